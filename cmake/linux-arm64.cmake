# SPDX-License-Identifier: MIT
# 64-bit ARM Linux (Debian's arm64: Raspberry Pi OS 64-bit, ARM boards and laptops).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(HELLO_WORLD_DEBIAN_ARCHITECTURE arm64)
set(HELLO_WORLD_CROSS_TRIPLET aarch64-linux-gnu)
set(HELLO_WORLD_QEMU_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
