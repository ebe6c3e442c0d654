#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes a release of the checked-out commit in dist/: the source archive, the
# Debian packages (amd64, arm64, armhf, and riscv64 from Debian 13 on), the
# Windows zip and installer, the web page's zip, and SHA256SUMS over them.
# Every file is the same, byte for byte, whoever builds the same commit,
# wherever and whenever: times come from the commit (SOURCE_DATE_EPOCH),
# build paths are mapped away, and file modes do not follow the umask.
#   release.sh [--allow-dirty]   a tree with uncommitted changes is refused
#                                unless this is given; the source archive is
#                                always the commit's
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/steps.sh"
. "$root/scripts/cross-builds.sh"
jobs=$(nproc)

case "${1:-}" in
    "") allow_dirty=no ;;
    --allow-dirty) allow_dirty=yes ;;
    *) echo "usage: $0 [--allow-dirty]" >&2; exit 2 ;;
esac
if [ "$allow_dirty" = no ] && [ -n "$(git -C "$root" status --porcelain)" ]; then
    echo "The tree has uncommitted changes; commit them, or pass --allow-dirty:" >&2
    git -C "$root" status --short >&2
    exit 1
fi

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

echo "== Debian package"
build="$root/build-release"
quietly "configuring the package build" cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBUILD_TESTING=OFF -DHELLO_WORLD_WARNINGS_AS_ERRORS=ON
quietly "building the package's program" cmake --build "$build" --parallel "$jobs"
(cd "$build" && quietly "packaging" cpack -G DEB -B "$build/packages")
cp "$build"/packages/*.deb "$dist/"

echo "== Debian packages for other processors: ${cross_architectures[*]}"
for left_out in "${cross_left_out[@]}"; do
    echo "not released: $left_out"
done
quietly "the cross builds" "$root/scripts/build-cross.sh"
for arch in "${cross_architectures[@]}"; do
    cp "$root/build-$arch"/packages/*.deb "$dist/"
done

echo "== Windows zip and installer"
quietly "the Windows build" "$root/scripts/build-windows.sh"
cp "$root/build-windows/hello-world-$version-win64.zip" "$root/build-windows/hello-world-$version-win64.exe" "$dist/"

echo "== Web page"
quietly "the web build" "$root/scripts/build-web.sh"
cp "$root/build-web/hello-world-$version-web.zip" "$dist/"

(cd "$dist" && sha256sum -- * >SHA256SUMS)
echo "Released in ${dist#"$root/"}/ (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH):"
(cd "$dist" && cat SHA256SUMS | sed 's/^/  /')
