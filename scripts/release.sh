#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes a release of the checked-out commit in dist/: the source archive, the
# Debian source package over it (the same archive as its .orig tarball) and
# the binary packages built from that with dpkg-buildpackage, each with its
# -dbgsym package (amd64, arm64, armhf, and riscv64 from Debian 13 on, by
# Debian's cross-building), the Windows zip and installer, the web page's
# zip, and SHA256SUMS over them.
# Every file is the same, byte for byte, whoever builds the same commit,
# wherever and whenever: times come from the commit (SOURCE_DATE_EPOCH),
# build paths are mapped away, and file modes do not follow the umask.
# The binary packages are built for this machine's Debian release, state its
# libraries and carry its version (1.0.0-1+deb12, 1.0.0-1+deb13: see
# scripts/debian-packages.sh); --debian makes the release for the other one
# instead, in a fresh system of that release (scripts/in-fresh-debian.sh).
#   release.sh [--allow-dirty] [--debian 12|13]
#     --allow-dirty   a tree with uncommitted changes is refused unless this
#                     is given; the source archive is always the commit's
#     --debian N      the release for Debian N, which may be this machine's
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/steps.sh"
. "$root/scripts/cross-builds.sh"
jobs=$(nproc)

usage() { echo "usage: $0 [--allow-dirty] [--debian 12|13]" >&2; exit 2; }
allow_dirty=no
here=$(. /etc/os-release && echo "${VERSION_ID:-}")
debian=$here
while [ $# -gt 0 ]; do
    case "$1" in
        --allow-dirty) allow_dirty=yes; shift ;;
        --debian) [ $# -ge 2 ] || usage; debian=$2; shift 2 ;;
        *) usage ;;
    esac
done
case "$debian" in
    12|13) ;;
    *) echo "$0: releases are made for Debian 12 or 13, not '$debian'" >&2; exit 2 ;;
esac
if [ "$allow_dirty" = no ] && [ -n "$(git -C "$root" status --porcelain)" ]; then
    echo "The tree has uncommitted changes; commit them, or pass --allow-dirty:" >&2
    git -C "$root" status --short >&2
    exit 1
fi

if [ "$debian" != "$here" ]; then
    # Another release's system gets a clone of the commit, and nothing else.
    [ "$allow_dirty" = no ] || { echo "$0: --debian $debian releases the commit alone: uncommitted changes cannot come along" >&2; exit 2; }
    rm -rf "$root/dist" && mkdir -p "$root/dist"
    echo "== The release for Debian $debian, made in a fresh Debian $debian system, into dist/"
    exec "$root/scripts/in-fresh-debian.sh" --out "$root/dist" "$debian" sh -c 'scripts/release.sh && cp dist/* /out/'
fi
echo "== The release for $(. /etc/os-release && echo "$PRETTY_NAME"), into dist/"

"$root/scripts/install-dependencies.sh" release

export SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct)
export TZ=UTC LC_ALL=C.UTF-8
umask 022
version=$(sed -n 's/^ *VERSION \([0-9.]*\)$/\1/p' "$root/CMakeLists.txt" | head -1)
dist="$root/dist"
rm -rf "$dist" && mkdir -p "$dist"

echo "== Source archive of $(git -C "$root" rev-parse --short HEAD)"
git -C "$root" archive --format=tar.gz --prefix="hello-world-$version/" \
    -o "$dist/hello-world-$version.tar.gz" HEAD

echo "== The Debian source package, and its packages for $(dpkg --print-architecture) ${cross_architectures[*]}"
for left_out in "${cross_left_out[@]}"; do
    echo "not released: $left_out"
done
# The source archive is the .orig tarball, under Debian's name for it;
# every binary package is built from the source package with
# dpkg-buildpackage, the other processors' by Debian's cross-building.
debian="$root/build-release/debian"
rm -rf "$debian"
quietly "the Debian packages for $(dpkg --print-architecture)" \
    "$root/scripts/debian-packages.sh" --orig "$dist/hello-world-$version.tar.gz" "$debian"
for arch in "${cross_architectures[@]}"; do
    quietly "the Debian packages for $arch" \
        "$root/scripts/debian-packages.sh" --host-arch "$arch" "$debian"
done
cp "$debian"/hello-world_*.orig.tar.gz "$debian"/hello-world_*.dsc "$debian"/hello-world_*.debian.tar.xz \
    "$debian"/*.deb "$dist/"

echo "== Windows zip and installer"
quietly "the Windows build" "$root/scripts/build-windows.sh"
cp "$root/build-windows/hello-world-$version-win64.zip" "$root/build-windows/hello-world-$version-win64.exe" "$dist/"

echo "== Web page"
quietly "the web build" "$root/scripts/build-web.sh"
cp "$root/build-web/hello-world-$version-web.zip" "$dist/"

(cd "$dist" && sha256sum -- * >SHA256SUMS)
echo "Released in ${dist#"$root/"}/ (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH):"
(cd "$dist" && cat SHA256SUMS | sed 's/^/  /')
