#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the release's apt repository from the Debian packages of one or both
# Debian releases: dists/bookworm and dists/trixie, component main, each
# with the architectures its packages are built for, indexed by Debian's
# apt-ftparchive over one pool; InRelease and Release.gpg signed by the
# release's OpenPGP key; that key, public part only, as a binary keyring for
# /etc/apt/keyrings/; and for each release a deb822 source naming it in
# Signed-By, hello-world-CODENAME.sources, to be installed as
# /etc/apt/sources.list.d/hello-world.sources.
#   apt-repository.sh [--key KEY] [--url URL] OUT RELEASE:FOLDER...
#     --key KEY       the release's key: an id or fingerprint of a secret key
#                     in gpg's keyring (GNUPGHOME's, where that is set);
#                     without one the repository is made all the same,
#                     unsigned, and the script says so
#     --url URL       where the repository is published (the .sources files
#                     name it); the project's address by default
#     OUT             the repository's folder, made anew
#     RELEASE:FOLDER  12 or 13, and a folder whose *.deb files are that
#                     release's packages
# Every file but the signatures is the same byte for byte from the same
# packages: the Release files' Date is SOURCE_DATE_EPOCH (the commit's time
# where that is unset). An OpenPGP signature holds its own time and a random
# salt, so InRelease and Release.gpg differ from one signing to the next.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/steps.sh"

usage() { echo "usage: $0 [--key KEY] [--url URL] OUT 12|13:FOLDER..." >&2; exit 2; }
fail() { echo "${0##*/}: $*" >&2; exit 1; }
# A published release lives at the project's pages, its repository in apt/.
url=https://hello-world-gl.github.io/hello-world/apt
key=""
while [ $# -gt 0 ]; do
    case "$1" in
        --key) [ $# -ge 2 ] || usage; key=$2; shift 2 ;;
        --url) [ $# -ge 2 ] || usage; url=${2%/}; shift 2 ;;
        --) shift; break ;;
        -*) usage ;;
        *) break ;;
    esac
done
[ $# -ge 2 ] || usage
out=$(realpath -m -- "$1")
shift
for tool in apt-ftparchive dpkg-deb gzip; do
    command -v "$tool" >/dev/null || fail "$tool is missing (apt-get install apt-utils dpkg gzip)"
done
if [ -n "$key" ]; then
    for tool in gpg gpgv; do
        command -v "$tool" >/dev/null || fail "$tool is missing (apt-get install gnupg gpgv), and the repository is to be signed"
    done
    gpg --batch --list-secret-keys -- "$key" >/dev/null 2>&1 ||
        fail "the release key '$key' is no secret key in gpg's keyring (${GNUPGHOME:-~/.gnupg}): $(gpg --batch --list-secret-keys -- "$key" 2>&1 | head -3)"
fi
export TZ=UTC LC_ALL=C.UTF-8
umask 022
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
date=$(date -u -d "@$epoch" '+%a, %d %b %Y %H:%M:%S +0000')

scratch=$(mktemp -d "${TMPDIR:-/tmp}/hello-world-apt.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
rm -rf "$out" && mkdir -p "$out/pool"
codenames=()
for given in "$@"; do
    case "$given" in
        12:*) codename=bookworm ;;
        13:*) codename=trixie ;;
        *) usage ;;
    esac
    folder=${given#*:}
    [ -d "$folder" ] || fail "$folder: no such folder of Debian ${given%%:*}'s packages"
    shopt -s nullglob
    debs=("$folder"/*.deb)
    shopt -u nullglob
    [ ${#debs[@]} -gt 0 ] || fail "$folder holds no .deb file for Debian ${given%%:*}"
    [[ " ${codenames[*]} " != *" $codename "* ]] || fail "Debian ${given%%:*} is named twice"
    codenames+=("$codename")

    # Each package goes to the pool under Debian's name for it, in its
    # source package's folder; the release's own view of the pool, in the
    # scratch folder, is what apt-ftparchive indexes for that release.
    for deb in "${debs[@]}"; do
        package=$(dpkg-deb --field "$deb" Package)
        version=$(dpkg-deb --field "$deb" Version)
        architecture=$(dpkg-deb --field "$deb" Architecture)
        source=$(dpkg-deb --field "$deb" Source)
        source=${source%% *}
        source=${source:-$package}
        case "$source" in lib?*) prefix=${source:0:4} ;; *) prefix=${source:0:1} ;; esac
        place=pool/main/$prefix/$source/${package}_${version#*:}_$architecture.deb
        if [ -e "$out/$place" ]; then
            cmp -s "$deb" "$out/$place" || fail "two different packages are both ${place##*/}, $deb and another:" \
                "each Debian release's package, and each rebuild (release.sh --build-number), needs a version of its own"
        else
            mkdir -p "$out/${place%/*}"
            cp "$deb" "$out/$place"
        fi
        mkdir -p "$scratch/$codename/${place%/*}"
        cp "$deb" "$scratch/$codename/$place"
    done

    architectures=$(for deb in "${debs[@]}"; do dpkg-deb --field "$deb" Architecture; done |
        grep -vx all | sort -u | tr '\n' ' ')
    architectures=${architectures% }
    [ -n "$architectures" ] || fail "$folder holds only architecture-independent packages"
    dists=$out/dists/$codename
    # SHA-256 and SHA-512 alone: apt counts MD5 and SHA-1 as too weak to trust.
    strong=(-o APT::FTPArchive::MD5=false -o APT::FTPArchive::SHA1=false)
    for architecture in $architectures; do
        mkdir -p "$dists/main/binary-$architecture"
        (cd "$scratch/$codename" && apt-ftparchive "${strong[@]}" --arch "$architecture" packages pool) \
            >"$dists/main/binary-$architecture/Packages" 2>"$scratch/ftparchive.log" ||
            { cat "$scratch/ftparchive.log" >&2; fail "apt-ftparchive could not index $codename's $architecture packages"; }
        gzip -9n <"$dists/main/binary-$architecture/Packages" >"$dists/main/binary-$architecture/Packages.gz"
    done
    (cd "$dists" && apt-ftparchive "${strong[@]}" \
        -o APT::FTPArchive::Release::Origin=hello-world \
        -o APT::FTPArchive::Release::Label=hello-world \
        -o APT::FTPArchive::Release::Suite="$codename" \
        -o APT::FTPArchive::Release::Codename="$codename" \
        -o APT::FTPArchive::Release::Date="$date" \
        -o APT::FTPArchive::Release::Architectures="$architectures" \
        -o APT::FTPArchive::Release::Components=main \
        -o APT::FTPArchive::Release::Description="hello-world for Debian ${given%%:*} ($codename)" \
        release .) >"$scratch/Release"
    mv "$scratch/Release" "$dists/Release"

    {
        echo "Types: deb"
        echo "URIs: $url"
        echo "Suites: $codename"
        echo "Components: main"
        echo "Signed-By: /etc/apt/keyrings/hello-world.gpg"
    } >"$out/hello-world-$codename.sources"
    echo "$codename ($architectures): $(printf '%s\n' "${debs[@]##*/}" | sort | tr '\n' ' ')"
done

if [ -z "$key" ]; then
    echo "NOT SIGNED: no release key was given (--key), so the repository has no InRelease, Release.gpg"
    echo "or keyring, and apt refuses it; everything else is made."
    exit 0
fi
# The signatures, by the key's signing (sub)key, with a SHA-512 digest,
# which apt's verifiers (gpgv, and sqv from Debian 13 on) accept.
gpg --batch --export --export-options export-minimal -- "$key" >"$out/hello-world.gpg"
for codename in "${codenames[@]}"; do
    dists=$out/dists/$codename
    quietly "signing $codename's Release (InRelease)" gpg --batch --yes --digest-algo SHA512 \
        --local-user "$key" --clearsign --output "$dists/InRelease" "$dists/Release"
    quietly "signing $codename's Release (Release.gpg)" gpg --batch --yes --digest-algo SHA512 \
        --local-user "$key" --armor --detach-sign --output "$dists/Release.gpg" "$dists/Release"
    # What apt will check, checked here with the published keyring alone.
    quietly "verifying $codename's InRelease with the keyring" gpgv --keyring "$out/hello-world.gpg" "$dists/InRelease"
    quietly "verifying $codename's Release.gpg with the keyring" \
        gpgv --keyring "$out/hello-world.gpg" "$dists/Release.gpg" "$dists/Release"
done
echo "Signed by $(gpg --batch --quiet --no-auto-check-trustdb --with-colons --fingerprint -- "$key" | awk -F: '$1 == "fpr" { print $10; exit }')"
