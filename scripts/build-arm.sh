#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds hello-world for ARM Linux, 64-bit (arm64) and 32-bit (armhf),
# with Debian's cross compilers and each architecture's libraries through
# multiarch, and packages each as a .deb. Leaves in build-arm64/ and
# build-armhf/: hello-world, the package hello-world_<version>-1_<arch>.deb,
# and the fault libraries that the tests preload into the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/steps.sh"
jobs=$(nproc)

"$root/scripts/install-dependencies.sh" arm

# Presets are read from the current folder.
cd "$root"
for arch in arm64 armhf; do
    echo "== hello-world for $arch"
    quietly "configuring the $arch build" cmake --preset "$arch"
    cmake --build --preset "$arch" --parallel "$jobs"
    (cd "build-$arch" && quietly "packaging for $arch" cpack -G DEB -B "$root/build-$arch/packages")
    rm -rf "build-$arch/packages/_CPack_Packages"
    ls -1 "build-$arch"/packages/*.deb | sed "s|^$root/|  |"
done
