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
# libraries and carry its version (1.0.0-1~deb12+1, 1.0.0-1~deb13+1, the
# last number one up for each rebuild: see scripts/debian-packages.sh);
# --debian makes the release for the other one instead, in a fresh system of
# that release (scripts/in-fresh-debian.sh).
# dist/apt/ is the release's apt repository (scripts/apt-repository.sh),
# with the source package, its AppStream catalog and by-hash indexes, which
# holds the other release's packages too when given its release.
#   release.sh [--allow-dirty] [--debian 12|13] [--build-number B] [--key KEY] [--gnupghome DIR] [--other-release DIR] [--valid-for DAYS] [--keys DIR]
#     --allow-dirty   a tree with uncommitted changes is refused unless this
#                     is given; the source archive is always the commit's
#     --debian N      the release for Debian N, which may be this machine's
#     --build-number B  the Debian packages' build of this source for this
#                     Debian release: 1 by default, 2 for a rebuild of the
#                     same commit (a new toolchain or library), and so on
#     --key KEY       the release's OpenPGP key, an id or fingerprint of a
#                     secret key in gpg's keyring, which signs the apt
#                     repository and SHA256SUMS (SHA256SUMS.asc); without a
#                     key (nor --gnupghome) the release is made unsigned
#     --gnupghome DIR the keyring to take the key from (gpg's GNUPGHOME);
#                     alone, its one secret key is the release's
#     --other-release DIR  the other Debian release's dist/, made by
#                     release.sh --debian N: its packages join this release's,
#                     in dist/ and in the apt repository
#     --valid-for DAYS  the apt repository's Release files are valid for DAYS
#                     days from the commit's time (Valid-Until), and must be
#                     re-signed before then (apt-repository.sh --re-sign);
#                     by default they stay valid (docs/releases.md weighs it)
#     --keys DIR      the keys the repository's keyring package ships (see
#                     scripts/archive-keyring.sh), instead of the project's
#                     (packaging/archive-keyring/keys/): a test's own keys
# The release's key must be one of the keyring package's keys: the
# repository's keyring is that package's (hello-world-archive-keyring).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/steps.sh"
. "$root/scripts/cross-builds.sh"
jobs=$(nproc)

usage() { echo "usage: $0 [--allow-dirty] [--debian 12|13] [--build-number B] [--key KEY] [--gnupghome DIR] [--other-release DIR] [--valid-for DAYS] [--keys DIR]" >&2; exit 2; }
allow_dirty=no build_number=1
key="" gnupghome="" other_release="" valid_for="" keyring_keys=""
here=$(. /etc/os-release && echo "${VERSION_ID:-}")
debian=$here
while [ $# -gt 0 ]; do
    case "$1" in
        --allow-dirty) allow_dirty=yes; shift ;;
        --debian) [ $# -ge 2 ] || usage; debian=$2; shift 2 ;;
        --build-number) [ $# -ge 2 ] || usage; build_number=$2; shift 2 ;;
        --key) [ $# -ge 2 ] || usage; key=$2; shift 2 ;;
        --gnupghome) [ $# -ge 2 ] || usage; gnupghome=$(realpath -- "$2"); shift 2 ;;
        --other-release) [ $# -ge 2 ] || usage; other_release=$(realpath -- "$2"); shift 2 ;;
        --valid-for) [ $# -ge 2 ] || usage; valid_for=$2; shift 2 ;;
        --keys) [ $# -ge 2 ] || usage; keyring_keys=$(realpath -- "$2"); shift 2 ;;
        *) usage ;;
    esac
done
[[ -z "$valid_for" || "$valid_for" =~ ^[1-9][0-9]{0,4}$ ]] ||
    { echo "$0: --valid-for takes a number of days from 1 to 99999, not '$valid_for'" >&2; exit 2; }
case "$debian" in
    12|13) ;;
    *) echo "$0: releases are made for Debian 12 or 13, not '$debian'" >&2; exit 2 ;;
esac
[[ "$build_number" =~ ^[1-9][0-9]*$ ]] || { echo "$0: --build-number is a whole number from 1, not '$build_number'" >&2; exit 2; }
if [ "$allow_dirty" = no ] && [ -n "$(git -C "$root" status --porcelain)" ]; then
    echo "The tree has uncommitted changes; commit them, or pass --allow-dirty:" >&2
    git -C "$root" status --short >&2
    exit 1
fi

# The release's key, found before anything is built.
if [ -n "$gnupghome" ]; then
    [ -d "$gnupghome" ] || { echo "$0: --gnupghome $gnupghome is not a folder" >&2; exit 2; }
    export GNUPGHOME=$gnupghome
fi
if [ -n "$key$gnupghome" ]; then
    command -v gpg >/dev/null || { echo "$0: gpg is missing (apt-get install gnupg), and the release is to be signed" >&2; exit 1; }
    keys=$(gpg --batch --with-colons --list-secret-keys ${key:+-- "$key"} 2>&1 |
        awk -F: '$1 == "sec" { primary = 1 } $1 == "fpr" && primary { print $10; primary = 0 }') || true
    case "$(wc -w <<<"$keys")" in
        1) key=$keys ;;
        0) echo "$0: no secret key ${key:+'$key' }in gpg's keyring (${GNUPGHOME:-~/.gnupg}) to sign the release with" >&2; exit 1 ;;
        *) echo "$0: several secret keys in ${GNUPGHOME:-~/.gnupg}${key:+ match '$key'}: name the release's with --key:" $keys >&2; exit 1 ;;
    esac
    [ "$debian" = "$here" ] || { echo "$0: the other release's packages are signed by the release made with them: make them with --debian $debian and no key, then pass their dist/ to --other-release" >&2; exit 2; }
fi
if [ -n "$other_release" ]; then
    [ "$debian" = "$here" ] || { echo "$0: --other-release joins the other release's packages to this machine's release, not to --debian $debian's" >&2; exit 2; }
    compgen -G "$other_release/*.deb" >/dev/null || { echo "$0: --other-release $other_release holds no .deb file" >&2; exit 2; }
fi

if [ "$debian" != "$here" ]; then
    # Another release's system gets a clone of the commit, and nothing else.
    [ "$allow_dirty" = no ] || { echo "$0: --debian $debian releases the commit alone: uncommitted changes cannot come along" >&2; exit 2; }
    rm -rf "$root/dist" && mkdir -p "$root/dist"
    echo "== The release for Debian $debian, made in a fresh Debian $debian system, into dist/"
    exec "$root/scripts/in-fresh-debian.sh" --out "$root/dist" "$debian" sh -c 'scripts/release.sh --build-number "$1" && cp -R dist/. /out/' sh "$build_number"
fi
echo "== The release for $(. /etc/os-release && echo "$PRETTY_NAME"), into dist/"

"$root/scripts/install-dependencies.sh" release

export SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct)
export TZ=UTC LC_ALL=C.UTF-8
umask 022
version=$(sed -n 's/^ *VERSION \([0-9.]*\)$/\1/p' "$root/CMakeLists.txt" | head -1)
dist="$root/dist"
rm -rf "$dist" && mkdir -p "$dist"

# The keyring package first: the release's key must be among its keys,
# which apt checks the repository's signatures with.
echo "== The repository's keyring package, hello-world-archive-keyring"
keyring_package="$root/build-release/archive-keyring"
rm -rf "$keyring_package"
"$root/scripts/archive-keyring.sh" ${keyring_keys:+--keys "$keyring_keys"} "$keyring_package" | sed 's/^/  /'
if [ -n "$key" ]; then
    gpg --batch --show-keys --with-colons "$keyring_package/hello-world-archive-keyring.pgp" 2>/dev/null |
        awk -F: -v key="$key" '$1 == "fpr" && $10 == key { found = 1 } END { exit !found }' ||
        { echo "$0: the release's key $key is not among the keyring package's keys (${keyring_keys:-packaging/archive-keyring/keys/}): add it there first" >&2; exit 1; }
fi
cp "$keyring_package"/hello-world-archive-keyring_* "$dist/"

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
packages="$root/build-release/debian"
rm -rf "$packages"
quietly "the Debian packages for $(dpkg --print-architecture)" \
    "$root/scripts/debian-packages.sh" --build-number "$build_number" --orig "$dist/hello-world-$version.tar.gz" "$packages"
for arch in "${cross_architectures[@]}"; do
    quietly "the Debian packages for $arch" \
        "$root/scripts/debian-packages.sh" --build-number "$build_number" --host-arch "$arch" "$packages"
done
cp "$packages"/hello-world_*.orig.tar.gz "$packages"/hello-world_*.dsc "$packages"/hello-world_*.debian.tar.xz \
    "$packages"/*.deb "$dist/"

echo "== Windows zip and installer"
quietly "the Windows build" "$root/scripts/build-windows.sh"
cp "$root/build-windows/hello-world-$version-win64.zip" "$root/build-windows/hello-world-$version-win64.exe" "$dist/"

echo "== Web page"
quietly "the web build" "$root/scripts/build-web.sh"
cp "$root/build-web/hello-world-$version-web.zip" "$dist/"

# --- The apt repository and the signatures (scripts/apt-repository.sh) ---
echo "== The apt repository, in apt/"
# This machine's release, and the other, where its packages are given.
releases=("$here:$dist")
if [ -n "$other_release" ]; then
    releases+=("$((here == 12 ? 13 : 12)):$other_release")
fi
"$root/scripts/apt-repository.sh" ${key:+--key "$key" --keyring "$keyring_package/hello-world-archive-keyring.pgp"} ${valid_for:+--valid-for "$valid_for"} "$dist/apt" "${releases[@]}" | sed 's/^/  /'
# The other release's packages are the release's too; the keyring package
# is both releases' one.
if [ -n "$other_release" ]; then
    for deb in "$other_release"/*.deb; do
        if [ -e "$dist/${deb##*/}" ]; then
            cmp -s "$deb" "$dist/${deb##*/}" || { echo "$0: both releases have a ${deb##*/}, and they differ" >&2; exit 1; }
        else
            cp "$deb" "$dist/"
        fi
    done
fi
(cd "$dist" && find . -maxdepth 1 -type f ! -name 'SHA256SUMS*' -printf '%f\n' | sort | xargs -d '\n' sha256sum -- >"$dist/SHA256SUMS.part")
mv "$dist/SHA256SUMS.part" "$dist/SHA256SUMS"
if [ -n "$key" ]; then
    quietly "signing SHA256SUMS" gpg --batch --yes --digest-algo SHA512 --local-user "$key" \
        --armor --detach-sign --output "$dist/SHA256SUMS.asc" "$dist/SHA256SUMS"
    quietly "verifying SHA256SUMS.asc with the repository's keyring" \
        gpgv --keyring "$dist/apt/hello-world-archive-keyring.pgp" "$dist/SHA256SUMS.asc" "$dist/SHA256SUMS"
else
    echo "NOT SIGNED: no release key was given (--key, --gnupghome): SHA256SUMS has no SHA256SUMS.asc,"
    echo "nor the apt repository its InRelease, Release.gpg and keyring; all else is made."
fi
# ---
echo "Released in ${dist#"$root/"}/ (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)${key:+, signed by $key}:"
(cd "$dist" && cat SHA256SUMS | sed 's/^/  /')
