#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds hello-world for 64-bit Windows and packages it, leaving in
# build-windows/: hello-world.exe and its twin without a console,
# hello-worldw.exe, a zip (cpack -G ZIP) and an installer
# (cpack -G NSIS). freeglut for Windows is built once from Debian's own
# source package and kept in build-windows/freeglut for later builds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-windows"
jobs=$(nproc)

"$root/scripts/install-dependencies.sh" windows

freeglut="$out/freeglut"
if [ ! -f "$freeglut/install/lib/cmake/FreeGLUT/FreeGLUTConfig.cmake" ]; then
    echo "== freeglut for Windows, from Debian's source package (once)"
    "$root/scripts/enable-debian-sources.sh"
    rm -rf "$freeglut" && mkdir -p "$freeglut/source"
    (cd "$freeglut/source" && apt-get source --download-only -qq freeglut >/dev/null 2>&1 &&
        dpkg-source --no-check -x freeglut_*.dsc tree >/dev/null)
    cmake -S "$freeglut/source/tree" -B "$freeglut/build" \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DFREEGLUT_BUILD_STATIC_LIBS=ON -DFREEGLUT_BUILD_SHARED_LIBS=OFF -DFREEGLUT_BUILD_DEMOS=OFF \
        -DCMAKE_INSTALL_PREFIX="$freeglut/install" >/dev/null
    cmake --build "$freeglut/build" --parallel "$jobs" >/dev/null
    cmake --install "$freeglut/build" >/dev/null
fi

echo "== hello-world for Windows"
# Presets are read from the current folder.
cd "$root"
cmake --preset windows >/dev/null
cmake --build --preset windows --parallel "$jobs"
cp "$out/program/hello-world.exe" "$out/program/hello-worldw.exe" "$out/"
(cd "$out/program" && cpack -G ZIP -B "$out" >/dev/null && cpack -G NSIS -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
echo "Built:"
ls -1 "$out"/hello-world.exe "$out"/hello-worldw.exe "$out"/*.zip "$out"/hello-world-*.exe | sed "s|^$root/|  |"
