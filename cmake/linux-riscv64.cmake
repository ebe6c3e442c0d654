# SPDX-License-Identifier: MIT
# 64-bit RISC-V Linux (Debian's riscv64, an official architecture from Debian 13 on).
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(HELLO_WORLD_DEBIAN_ARCHITECTURE riscv64)
set(HELLO_WORLD_CROSS_TRIPLET riscv64-linux-gnu)
set(HELLO_WORLD_QEMU_PROCESSOR riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
