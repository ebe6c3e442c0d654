#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds hello-world for 64-bit Windows and packages it, leaving in
# build-windows/: hello-world.exe and its twin without a console,
# hello-worldw.exe, a zip (cpack -G ZIP) and an installer
# (cpack -G NSIS). freeglut for Windows is built once from Debian's own
# source package and kept in build-windows/freeglut for later builds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/steps.sh"
out="$root/build-windows"
jobs=$(nproc)

"$root/scripts/install-dependencies.sh" windows

# Unpacks freeglut's source into tree/ in the current, empty folder: Debian's
# whole source package where the archive serves it, otherwise its upstream
# tarball alone. Debian's own changes are none that a static Windows library
# has: in Debian 12's package, its packaging and the so-version of its shared
# library for Linux.
fetch_freeglut_source() {
    local log listing line uri file size hash algorithm expected found
    log=$(mktemp "${TMPDIR:-/tmp}/hello-world-step.XXXXXX")
    # What the archive's Sources index says of each file of the version that
    # apt-get source takes: its address, name, size and checksum. apt checked
    # that index against the archive's signed Release file, and reads it
    # however it is kept (compressed or not, one-line or deb822 sources).
    # Asked first, in the empty folder: apt leaves out files already there.
    if ! listing=$(apt-get source --print-uris -qq freeglut 2>"$log"); then
        echo "${0##*/}: apt cannot tell freeglut's source files (apt-get source --print-uris freeglut):" >&2
        cat "$log" >&2
        rm -f "$log"
        exit 1
    fi
    if apt-get source --download-only -qq freeglut >"$log" 2>&1; then
        rm -f "$log"
        quietly "unpacking Debian's freeglut source package" dpkg-source -x freeglut_*.dsc tree
        return
    fi
    echo "Debian's whole freeglut source package could not be fetched:"
    grep -E '^(E|Err):' "$log" | sed 's/^/  /' || sed 's/^/  /' "$log"
    rm -f "$log"
    line=$(grep -E "^'[^']+' freeglut_[^ ]+\.orig\.tar\.[a-z0-9]+ [0-9]+ [A-Za-z0-9]+:[0-9a-f]+$" <<<"$listing" || true)
    if [ -z "$line" ] || [ "$(wc -l <<<"$line")" -ne 1 ]; then
        echo "${0##*/}: the archive's Sources index names no single upstream tarball for freeglut; it lists:" >&2
        echo "$listing" >&2
        exit 1
    fi
    read -r uri file size hash <<<"$line"
    uri=${uri//\'/}
    algorithm=${hash%%:*} expected=${hash#*:}
    case "$algorithm" in
        SHA256|SHA512) ;;
        *) echo "${0##*/}: the archive's Sources index gives $file only a $algorithm checksum, too weak to trust" >&2; exit 1 ;;
    esac
    echo "Building from the upstream tarball alone, $file ($size bytes), checked against the $algorithm that the archive's Sources index gives"
    # apt-get source may have fetched it before failing on the others; apt
    # keeps a file only once it matched, but it is checked here all the same.
    if [ ! -f "$file" ]; then
        quietly "downloading $file" /usr/lib/apt/apt-helper download-file "$uri" "$PWD/$file" "$hash"
    fi
    found=$("${algorithm,,}sum" "$file")
    found=${found%% *}
    if [ "$found" != "$expected" ]; then
        echo "${0##*/}: $file does not match the archive's Sources index: its $algorithm is $found, the index gives $expected" >&2
        exit 1
    fi
    mkdir tree
    quietly "unpacking $file" tar -xf "$file" -C tree --strip-components=1
}

freeglut="$out/freeglut"
if [ ! -f "$freeglut/install/lib/cmake/FreeGLUT/FreeGLUTConfig.cmake" ]; then
    echo "== freeglut for Windows, from Debian's source package (once)"
    "$root/scripts/enable-debian-sources.sh"
    rm -rf "$freeglut" && mkdir -p "$freeglut/source"
    (cd "$freeglut/source" && fetch_freeglut_source)
    quietly "configuring freeglut for Windows" cmake -S "$freeglut/source/tree" -B "$freeglut/build" \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DFREEGLUT_BUILD_STATIC_LIBS=ON -DFREEGLUT_BUILD_SHARED_LIBS=OFF -DFREEGLUT_BUILD_DEMOS=OFF \
        -DCMAKE_INSTALL_PREFIX="$freeglut/install"
    quietly "building freeglut for Windows" cmake --build "$freeglut/build" --parallel "$jobs"
    quietly "installing freeglut for Windows" cmake --install "$freeglut/build"
fi

echo "== hello-world for Windows"
# Presets are read from the current folder.
cd "$root"
quietly "configuring the Windows build" cmake --preset windows
cmake --build --preset windows --parallel "$jobs"
cp "$out/program/hello-world.exe" "$out/program/hello-worldw.exe" "$out/"
(cd "$out/program" && quietly "making the zip" cpack -G ZIP -B "$out" &&
    quietly "making the installer" cpack -G NSIS -B "$out")
rm -rf "$out/_CPack_Packages"
echo "Built:"
ls -1 "$out"/hello-world.exe "$out"/hello-worldw.exe "$out"/*.zip "$out"/hello-world-*.exe | sed "s|^$root/|  |"
