# SPDX-License-Identifier: MIT
# Cross-builds for another Debian architecture with Debian's cross compiler
# (crossbuild-essential-<arch>) and that architecture's libraries installed
# through multiarch (libglut-dev:<arch>, libgl-dev:<arch>). Included by a
# toolchain file that sets CMAKE_SYSTEM_PROCESSOR, the Debian architecture,
# the GNU triplet and qemu-user's name for the processor.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${HELLO_WORLD_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${HELLO_WORLD_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${HELLO_WORLD_CROSS_TRIPLET})
# This machine's pkg-config would name its own libraries; the target's
# wrapper names the target's.
set(PKG_CONFIG_EXECUTABLE /usr/bin/${HELLO_WORLD_CROSS_TRIPLET}-pkg-config CACHE FILEPATH "")
# The tools run during the build are this machine's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# Kept for the package's architecture, and for the tests, which run the
# build's programs under qemu-user.
set(HELLO_WORLD_DEBIAN_ARCHITECTURE ${HELLO_WORLD_DEBIAN_ARCHITECTURE} CACHE INTERNAL "")
set(HELLO_WORLD_QEMU_PROCESSOR ${HELLO_WORLD_QEMU_PROCESSOR} CACHE INTERNAL "")
