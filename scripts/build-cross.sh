#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds hello-world for the other processors this Debian release has
# (scripts/cross-builds.sh): 64-bit and 32-bit ARM (arm64, armhf) everywhere,
# and 64-bit RISC-V (riscv64) from Debian 13 on, with Debian's cross
# compilers and each architecture's libraries through multiarch, and packages
# each from the Debian source package with dpkg-buildpackage --host-arch
# (scripts/debian-packages.sh). Leaves in build-ARCHITECTURE/ (build-arm64/,
# …): hello-world and the fault libraries that the tests preload into it,
# and in packages/ the source package, hello-world_<version>-1~debN+1_<arch>.deb,
# its -dbgsym package and the build's log. Says which
# architectures this release leaves out, and why.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/steps.sh"
. "$root/scripts/cross-builds.sh"
jobs=$(nproc)

"$root/scripts/install-dependencies.sh" cross

for left_out in "${cross_left_out[@]}"; do
    echo "== not built: $left_out"
done
# Presets are read from the current folder.
cd "$root"
for arch in "${cross_architectures[@]}"; do
    echo "== hello-world for $arch"
    quietly "configuring the $arch build" cmake --preset "$arch"
    cmake --build --preset "$arch" --parallel "$jobs"
    # The packages come from the source package, by Debian's cross-building.
    rm -rf "build-$arch/packages"
    quietly "packaging for $arch" "$root/scripts/debian-packages.sh" --host-arch "$arch" "build-$arch/packages"
    ls -1 "build-$arch"/packages/*.deb | sed "s|^$root/|  |"
done
