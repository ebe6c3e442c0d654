#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the Debian source package of the project (debian/ over the source
# archive, which leaves debian/ out, as its .orig tarball) and builds from it, with dpkg-buildpackage,
# the binary packages for this machine's Debian release: the program's
# package and its -dbgsym package, natively or, with --host-arch, by Debian's
# cross-building. Everything lands in OUT:
#   hello-world_VERSION.orig.tar.gz      the source archive (git archive)
#   hello-world_VERSION-REVISION.dsc     the source package, with its
#     and .debian.tar.xz                 debian/ (debian/changelog's version)
#   hello-world[-dbgsym]_VERSION-REVISION~debN+B_ARCH.deb  the binary packages
#   hello-world_VERSION-REVISION~debN+B_ARCH.build         the build's log (for blhc)
#     and .buildinfo, .changes
# One source package serves both releases; each release's binary packages
# get a version of their own, as Debian's build daemons give a package built
# again for a suite: a binary-only changelog entry (binary-only=yes) on top
# of the source's, for version REVISION~deb12+B on Debian 12 and ~deb13+B on
# 13, B being the build of that source for that release (1 first, then one
# up for each rebuild, a new toolchain or library, with no new source).
# dpkg orders 1.0.0-1~deb12+1 < 1.0.0-1~deb12+2 < 1.0.0-1~deb13+1 < 1.0.0-1
# < 1.0.0-2~deb12+1: one repository holds both releases', a rebuild passes
# the build before it, a system upgraded from 12 to 13 moves to 13's, and
# Debian's own build of the same source (1.0.0-1), should Debian carry the
# program, passes them all, as it does a backport's (~bpo12+1). The entry is
# dated by SOURCE_DATE_EPOCH (the commit's time if unset), not the clock as
# dch would, so that a release is the same whenever it is made; its source
# stays the one source package.
#   debian-packages.sh [--host-arch ARCH] [--orig FILE] [--build-number B] OUT
#     --host-arch ARCH  build for that Debian architecture (arm64, armhf,
#                       riscv64), with crossbuild-essential-ARCH and the
#                       build dependencies for it (apt-get build-dep -a ARCH)
#     --build-number B  this build's number among the builds of this source
#                       for this release: 1 (the default), 2 for the first
#                       rebuild, and so on
#     --orig FILE       the source archive to use; by default it is made
#                       with git archive from the checkout's tracked files
#                       as they are (its last commit, where nothing changed)
# The source package is made once in OUT; a second call (another
# architecture) uses it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/steps.sh"

usage() { echo "usage: $0 [--host-arch ARCH] [--orig FILE] [--build-number B] OUT" >&2; exit 2; }
host_arch="" orig="" build_number=1
while [ $# -gt 0 ]; do
    case "$1" in
        --host-arch) [ $# -ge 2 ] || usage; host_arch=$2; shift 2 ;;
        --build-number) [ $# -ge 2 ] || usage; build_number=$2; shift 2 ;;
        --orig) [ $# -ge 2 ] || usage; orig=$(realpath -- "$2"); shift 2 ;;
        -*) usage ;;
        *) break ;;
    esac
done
[ $# -eq 1 ] || usage
[[ "$build_number" =~ ^[1-9][0-9]*$ ]] ||
    { echo "$0: --build-number is a whole number from 1, not '$build_number'" >&2; exit 2; }
mkdir -p "$1"
out=$(realpath -- "$1")
for tool in dpkg-buildpackage dpkg-source dh git; do
    command -v "$tool" >/dev/null ||
        { echo "$0: $tool is missing: apt-get install dpkg-dev debhelper git, and the build's packages (apt-get build-dep .)" >&2; exit 1; }
done

release=$(. /etc/os-release && echo "${VERSION_ID:-}")
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
case "$release" in
    12|13) ;;
    *) echo "$0: the packages are built for Debian 12 or 13, not '${release:-unknown}'" >&2; exit 1 ;;
esac
name=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Source)
source_version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
upstream=${source_version%-*}
binary_version=$source_version~deb$release+$build_number
maintainer=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Maintainer)
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
export LC_ALL=C.UTF-8 TZ=UTC

# The .orig tarball: the release's source archive, under Debian's name for it.
work="$out/work"
if [ ! -f "$out/${name}_$source_version.dsc" ]; then
    # The tracked files as they are: the last commit's, unless some changed.
    snapshot=$(git -C "$root" stash create)
    if [ -n "$orig" ]; then
        cp "$orig" "$out/${name}_$upstream.orig.tar.gz"
    else
        git -C "$root" archive --format=tar.gz --prefix="$name-$upstream/" \
            -o "$out/${name}_$upstream.orig.tar.gz" "${snapshot:-HEAD}"
    fi
    echo "== The source package ${name}_$source_version, over ${name}_$upstream.orig.tar.gz"
    rm -rf "$work/source" && mkdir -p "$work/source/$name-$upstream/debian"
    tar -xzf "$out/${name}_$upstream.orig.tar.gz" -C "$work/source"
    # The source archive leaves debian/ out (.gitattributes): it comes from
    # the same commit.
    git -C "$root" archive --format=tar "${snapshot:-HEAD}:debian" | tar -x -C "$work/source/$name-$upstream/debian"
    cp "$out/${name}_$upstream.orig.tar.gz" "$work/source/"
    (cd "$work/source" && quietly "making the source package" dpkg-source --build "$name-$upstream")
    cp "$work/source/${name}_$source_version.dsc" "$work/source/${name}_$source_version.debian.tar.xz" "$out/"
fi

arch=${host_arch:-$(dpkg --print-architecture)}
echo "== ${name}_${binary_version}_$arch, for Debian $release ($codename)${host_arch:+, cross-built}"
# Built from the source package, as Debian's build daemons build.
tree="$work/$arch/$name-$upstream"
rm -rf "$work/$arch" && mkdir -p "$work/$arch"
quietly "unpacking the source package" dpkg-source --extract "$out/${name}_$source_version.dsc" "$tree"
changelog=$(cat "$tree/debian/changelog")
cat >"$tree/debian/changelog" <<EOF
$name ($binary_version) $codename; urgency=medium, binary-only=yes

  * Built for Debian $release ($codename)$([ "$build_number" -eq 1 ] || echo ", build $build_number of this source").

 -- $maintainer  $(date -u -R -d "@$SOURCE_DATE_EPOCH")

$changelog
EOF
# One job: blhc reads each compile line after make's message for it, which
# parallel jobs interleave; the build takes seconds either way.
log="$out/${name}_${binary_version}_$arch.build"
status=0
(cd "$tree" && dpkg-buildpackage --unsigned-source --unsigned-changes --build=any \
    --jobs=1 ${host_arch:+--host-arch "$host_arch"}) >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
    tail -n 60 "$log" >&2
    echo "$0: dpkg-buildpackage failed for $arch (status $status); the whole log: $log" >&2
    exit "$status"
fi
for file in "$work/$arch"/*_"${binary_version}_$arch".{deb,buildinfo,changes}; do
    cp "$file" "$out/"
    echo "  ${file##*/}"
done
