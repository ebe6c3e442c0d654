# SPDX-License-Identifier: MIT
# 32-bit ARM Linux with hardware floating point (Debian's armhf: Raspberry Pi OS 32-bit).
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(HELLO_WORLD_DEBIAN_ARCHITECTURE armhf)
set(HELLO_WORLD_CROSS_TRIPLET arm-linux-gnueabihf)
set(HELLO_WORLD_QEMU_PROCESSOR arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
