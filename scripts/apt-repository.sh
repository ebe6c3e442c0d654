#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the release's apt repository from the Debian packages of one or both
# Debian releases: dists/bookworm and dists/trixie, component main, each
# with the architectures its packages are built for and the source package
# they were built from, indexed by Debian's apt-ftparchive over one pool
# (Packages, Sources), with an AppStream catalog made by Debian's
# appstream-generator from the packages themselves (main/dep11/: the
# components and their cached icons, which software centres show before
# anything is installed), and every index a second time under its SHA-256
# (by-hash/SHA256/, as Release's Acquire-By-Hash says), so that apt never
# meets an index and a Release from two different moments of publishing;
# InRelease and Release.gpg signed by the release's OpenPGP key; the
# repository's keyring, hello-world-archive-keyring.pgp, for a person's first
# download (the hello-world-archive-keyring package, in the repository too,
# installs the same file and keeps it up to date); and for each release a
# deb822 source naming /usr/share/keyrings/hello-world-archive-keyring.pgp in
# Signed-By, for its packages and their source (Types: deb deb-src),
# hello-world-CODENAME.sources, to be installed as
# /etc/apt/sources.list.d/hello-world.sources.
#   apt-repository.sh [--key KEY [--keyring FILE]] [--url URL] [--valid-for DAYS] OUT RELEASE:FOLDER...
#   apt-repository.sh --re-sign --key KEY [--valid-for DAYS] OUT
#     --key KEY       the release's key: an id or fingerprint of a secret key
#                     in gpg's keyring (GNUPGHOME's, where that is set);
#                     without one the repository is made all the same,
#                     unsigned, and the script says so
#     --keyring FILE  the keyring to publish, which must hold KEY: the one
#                     the hello-world-archive-keyring package installs
#                     (scripts/archive-keyring.sh); by default KEY alone
#     --url URL       where the repository is published (the .sources files
#                     name it); the project's address by default
#     --valid-for DAYS  each Release is valid until DAYS days after its Date
#                     (Valid-Until), after which apt refuses it as expired:
#                     a replayed old Release is then found out, and the
#                     repository must be re-signed before it expires; by
#                     default a Release has no Valid-Until
#     --re-sign       OUT's repository, made before, given a new Date (the
#                     time now) and Valid-Until (DAYS from now with
#                     --valid-for, else as long after the Date as before, or
#                     none where it had none), and signed anew by KEY, which
#                     its keyring must hold; nothing else is changed
#     OUT             the repository's folder, made anew
#     RELEASE:FOLDER  12 or 13, and a folder holding that release's *.deb
#                     files and the source package they were built from
#                     (its .dsc and the files the .dsc names)
# Every file but the signatures is the same byte for byte from the same
# packages: the Release files' Date is SOURCE_DATE_EPOCH (the commit's time
# where that is unset). An OpenPGP signature holds its own time and a random
# salt, so InRelease and Release.gpg differ from one signing to the next.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/steps.sh"

usage() {
    echo "usage: $0 [--key KEY [--keyring FILE]] [--url URL] [--valid-for DAYS] OUT 12|13:FOLDER..." >&2
    echo "       $0 --re-sign --key KEY [--valid-for DAYS] OUT" >&2
    exit 2
}
fail() { echo "${0##*/}: $*" >&2; exit 1; }
# A published release lives at the project's pages, its repository in apt/.
url=https://hello-world-gl.github.io/hello-world/apt
key="" keyring="" valid_for="" re_sign=no
# The keyring's name, where it is published and where the package installs it.
keyring_name=hello-world-archive-keyring.pgp
while [ $# -gt 0 ]; do
    case "$1" in
        --key) [ $# -ge 2 ] || usage; key=$2; shift 2 ;;
        --url) [ $# -ge 2 ] || usage; url=${2%/}; shift 2 ;;
        --keyring) [ $# -ge 2 ] || usage; keyring=$(realpath -m -- "$2"); shift 2 ;;
        --valid-for) [ $# -ge 2 ] || usage; valid_for=$2; shift 2 ;;
        --re-sign) re_sign=yes; shift ;;
        --) shift; break ;;
        -*) usage ;;
        *) break ;;
    esac
done
[ -z "$keyring" ] || [ -n "$key" ] || fail "--keyring is published beside the signatures of a key: name it with --key"
[ -z "$keyring" ] || [ -f "$keyring" ] || fail "--keyring $keyring: no such file"
if [ "$re_sign" = yes ]; then
    [ $# -eq 1 ] || usage
    [ -n "$key" ] || fail "--re-sign signs with a key: name it with --key"
else
    [ $# -ge 2 ] || usage
fi
[[ -z "$valid_for" || "$valid_for" =~ ^[1-9][0-9]{0,4}$ ]] ||
    fail "--valid-for takes a number of days from 1 to 99999, not '$valid_for'"
out=$(realpath -m -- "$1")
shift
if [ "$re_sign" = no ]; then
    for tool in apt-ftparchive dpkg-deb gzip appstream-generator; do
        command -v "$tool" >/dev/null ||
            fail "$tool is missing (apt-get install apt-utils dpkg gzip appstream-generator)"
    done
fi
if [ -n "$key" ]; then
    for tool in gpg gpgv; do
        command -v "$tool" >/dev/null || fail "$tool is missing (apt-get install gnupg gpgv), and the repository is to be signed"
    done
    gpg --batch --list-secret-keys -- "$key" >/dev/null 2>&1 ||
        fail "the release key '$key' is no secret key in gpg's keyring (${GNUPGHOME:-~/.gnupg}): $(gpg --batch --list-secret-keys -- "$key" 2>&1 | head -3)"
fi
export TZ=UTC LC_ALL=C.UTF-8
umask 022
# rfc2822 EPOCH: a time as Release files give it.
rfc2822() { date -u -d "@$1" '+%a, %d %b %Y %H:%M:%S +0000'; }

# The signatures, by the key's signing (sub)key, with a SHA-512 digest,
# which apt's verifiers (gpgv, and sqv from Debian 13 on) accept; each
# checked, as apt will check it, with the published keyring alone.
#   sign CODENAME...
sign() {
    local codename dists
    for codename in "$@"; do
        dists=$out/dists/$codename
        quietly "signing $codename's Release (InRelease)" gpg --batch --yes --digest-algo SHA512 \
            --local-user "$key" --clearsign --output "$dists/InRelease" "$dists/Release"
        quietly "signing $codename's Release (Release.gpg)" gpg --batch --yes --digest-algo SHA512 \
            --local-user "$key" --armor --detach-sign --output "$dists/Release.gpg" "$dists/Release"
        quietly "verifying $codename's InRelease with the keyring" gpgv --keyring "$out/$keyring_name" "$dists/InRelease"
        quietly "verifying $codename's Release.gpg with the keyring" \
            gpgv --keyring "$out/$keyring_name" "$dists/Release.gpg" "$dists/Release"
    done
    echo "Signed by $(gpg --batch --quiet --no-auto-check-trustdb --with-colons --fingerprint -- "$key" | awk -F: '$1 == "fpr" { print $10; exit }')"
}

if [ "$re_sign" = yes ]; then
    # Only Release changes, and its signatures: every index it lists, and
    # their by-hash copies, stay as they are.
    [ -f "$out/$keyring_name" ] || fail "$out holds no repository to re-sign: no $keyring_name"
    shopt -s nullglob
    releases=("$out"/dists/*/Release)
    shopt -u nullglob
    [ ${#releases[@]} -gt 0 ] || fail "$out holds no repository to re-sign: no dists/*/Release"
    # The key must be one the published keyring holds, or apt would refuse
    # the re-signed repository: tried before anything is changed.
    probe=$(mktemp "${TMPDIR:-/tmp}/hello-world-re-sign.XXXXXX")
    trap 'rm -f "$probe" "$probe.asc" "$probe.log"' EXIT
    echo "re-signing $out" >"$probe"
    quietly "signing with $key" gpg --batch --yes --local-user "$key" --armor --detach-sign --output "$probe.asc" "$probe"
    gpgv --keyring "$out/$keyring_name" "$probe.asc" "$probe" >"$probe.log" 2>&1 ||
        fail "the key $key is not in the repository's keyring $out/$keyring_name, so apt would refuse what it signs: $(cat "$probe.log")"
    now=$(date -u +%s)
    codenames=()
    for release in "${releases[@]}"; do
        codename=${release%/Release}
        codename=${codename##*/}
        old_date=$(sed -n 's/^Date: //p' "$release")
        old_until=$(sed -n 's/^Valid-Until: //p' "$release")
        old_epoch=$(date -u -d "${old_date:-no date}" +%s 2>/dev/null) ||
            fail "$release has no Date that can be read: '$old_date'"
        if [ -n "$valid_for" ]; then
            until=$((now + valid_for * 86400))
        elif [ -n "$old_until" ]; then
            until=$(date -u -d "$old_until" +%s 2>/dev/null) || fail "$release has a Valid-Until that cannot be read: '$old_until'"
            until=$((now + until - old_epoch))
        else
            until=""
        fi
        awk -v date="$(rfc2822 "$now")" -v until="${until:+$(rfc2822 "$until")}" '
            /^Valid-Until: / { next }
            /^Date: / { print "Date: " date; if (until != "") print "Valid-Until: " until; next }
            { print }' "$release" >"$release.new"
        mv "$release.new" "$release"
        codenames+=("$codename")
        echo "$codename: Date: $(rfc2822 "$now")${until:+, Valid-Until: $(rfc2822 "$until")}"
    done
    sign "${codenames[@]}"
    exit 0
fi

epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
date=$(rfc2822 "$epoch")
# apt-ftparchive writes a Valid-Until only when given a validity (ValidTime),
# counted from the clock: the field itself is given, counted from the Date.
validity=()
[ -z "$valid_for" ] || validity=(-o APT::FTPArchive::Release::ValidTime=$((valid_for * 86400))
    -o APT::FTPArchive::Release::Valid-Until="$(rfc2822 $((epoch + valid_for * 86400)))")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/hello-world-apt.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
rm -rf "$out" && mkdir -p "$out/pool"

# pool_place SOURCE_PACKAGE: the pool's folder for a source package's files.
pool_place() {
    case "$1" in lib?*) echo "pool/main/${1:0:4}/$1" ;; *) echo "pool/main/${1:0:1}/$1" ;; esac
}
# into_pool FILE PLACE CODENAME: FILE in the pool as PLACE, and in the
# release's own view of the pool, in the scratch folder, which
# apt-ftparchive indexes for that release.
into_pool() {
    if [ -e "$out/$2" ]; then
        cmp -s "$1" "$out/$2" || fail "two different files are both ${2##*/}, $1 and another:" \
            "each Debian release's package, and each rebuild (release.sh --build-number), needs a version of its own"
    else
        mkdir -p "$out/${2%/*}"
        cp "$1" "$out/$2"
    fi
    mkdir -p "$scratch/$3/${2%/*}"
    cp "$1" "$scratch/$3/$2"
}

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
    dscs=("$folder"/*.dsc)
    shopt -u nullglob
    [ ${#debs[@]} -gt 0 ] || fail "$folder holds no .deb file for Debian ${given%%:*}"
    [ ${#dscs[@]} -gt 0 ] || fail "$folder holds no source package (.dsc) for Debian ${given%%:*}'s packages"
    [[ " ${codenames[*]} " != *" $codename "* ]] || fail "Debian ${given%%:*} is named twice"
    codenames+=("$codename")

    # Each package goes to the pool under Debian's name for it, in its
    # source package's folder, and so does the source package: its .dsc and
    # the files that the .dsc names.
    for deb in "${debs[@]}"; do
        package=$(dpkg-deb --field "$deb" Package)
        version=$(dpkg-deb --field "$deb" Version)
        architecture=$(dpkg-deb --field "$deb" Architecture)
        source=$(dpkg-deb --field "$deb" Source)
        source=${source%% *}
        source=${source:-$package}
        into_pool "$deb" "$(pool_place "$source")/${package}_${version#*:}_$architecture.deb" "$codename"
    done
    for dsc in "${dscs[@]}"; do
        source=$(sed -n 's/^Source: //p' "$dsc")
        [ -n "$source" ] || fail "$dsc names no source package (Source:)"
        parts=$(awk '/^[^ ]/ { inside = $1 == "Checksums-Sha256:" } inside && /^ / { print $3 }' "$dsc")
        [ -n "$parts" ] || fail "$dsc lists no files (Checksums-Sha256:)"
        into_pool "$dsc" "$(pool_place "$source")/${dsc##*/}" "$codename"
        for part in $parts; do
            [ -f "${dsc%/*}/$part" ] || fail "$part, which ${dsc##*/} names, is not beside it in $folder"
            into_pool "${dsc%/*}/$part" "$(pool_place "$source")/$part" "$codename"
        done
    done

    architectures=$(for deb in "${debs[@]}"; do dpkg-deb --field "$deb" Architecture; done |
        grep -vx all | sort -u | tr '\n' ' ')
    architectures=${architectures% }
    [ -n "$architectures" ] || fail "$folder holds only architecture-independent packages"
    dists=$out/dists/$codename
    # SHA-256 alone, as Debian's archive lists its indexes: apt counts MD5
    # and SHA-1 as too weak to trust, and asks for an index by the strongest
    # hash Release gives, whose by-hash copies there must then be.
    strong=(-o APT::FTPArchive::MD5=false -o APT::FTPArchive::SHA1=false -o APT::FTPArchive::SHA512=false)
    for architecture in $architectures; do
        mkdir -p "$dists/main/binary-$architecture"
        (cd "$scratch/$codename" && apt-ftparchive "${strong[@]}" --arch "$architecture" packages pool) \
            >"$dists/main/binary-$architecture/Packages" 2>"$scratch/ftparchive.log" ||
            { cat "$scratch/ftparchive.log" >&2; fail "apt-ftparchive could not index $codename's $architecture packages"; }
        gzip -9n <"$dists/main/binary-$architecture/Packages" >"$dists/main/binary-$architecture/Packages.gz"
    done
    mkdir -p "$dists/main/source"
    (cd "$scratch/$codename" && apt-ftparchive "${strong[@]}" sources pool) \
        >"$dists/main/source/Sources" 2>"$scratch/ftparchive.log" ||
        { cat "$scratch/ftparchive.log" >&2; fail "apt-ftparchive could not index $codename's source packages"; }
    gzip -9n <"$dists/main/source/Sources" >"$dists/main/source/Sources.gz"

    # The AppStream catalog, from the packages as the Packages files list
    # them: their metainfo, desktop entries and icons. No downloads (the
    # screenshots stay at their address) and no times, so that the same
    # packages give the same catalog; the icon tarballs are packed again
    # with the release's time, in name order, the icons' modes not the
    # tool's. Each is there uncompressed too, as Packages is: apt fetches
    # an index only where Release lists the file it names (its MetaKey,
    # Components-ARCH.yml, icons-64x64.tar), whichever compressed form it
    # takes.
    workspace=$scratch/appstream-$codename
    mkdir -p "$workspace"
    cat >"$workspace/asgen-config.json" <<JSON
{
  "ProjectName": "hello-world",
  "ArchiveRoot": "$out",
  "Backend": "debian",
  "Features": {
    "noDownloads": true, "metadataTimestamps": false, "optimizePNGSize": false, "immutableSuites": false,
    "processFonts": false, "processGStreamer": false, "processLocale": false, "screenshotVideos": false
  },
  "Suites": { "$codename": { "sections": ["main"], "architectures": [$(printf '"%s",' $architectures | sed 's/,$//')] } },
  "Icons": { "48x48": {"cached": true}, "64x64": {"cached": true}, "128x128": {"cached": true} }
}
JSON
    quietly "making $codename's AppStream catalog (appstream-generator)" \
        appstream-generator process --workspace "$workspace" "$codename"
    made=$workspace/export/data/$codename/main
    mkdir -p "$dists/main/dep11"
    for architecture in $architectures; do
        [ -f "$made/Components-$architecture.yml.gz" ] ||
            fail "appstream-generator made no catalog for $codename's $architecture packages"
        cp "$made/Components-$architecture.yml.gz" "$dists/main/dep11/"
        zcat "$made/Components-$architecture.yml.gz" >"$dists/main/dep11/Components-$architecture.yml"
    done
    zcat "$dists/main/dep11/Components-"*.yml.gz | awk '/^ID: / { found = 1 } END { exit !found }' ||
        fail "appstream-generator found no component in $codename's packages; its hints:" \
            "$(zcat "$workspace/export/hints/$codename/main/"Hints-*.json.gz 2>&1)"
    for size in 48x48 64x64 128x128; do
        rm -rf "$scratch/icons" && mkdir "$scratch/icons"
        tar -xzf "$made/icons-$size.tar.gz" -C "$scratch/icons"
        (cd "$scratch/icons" && find . -type f -printf '%P\n' | sort |
            tar --create --no-recursion --files-from=- --mtime="@$epoch" --mode=0644 \
                --owner=0 --group=0 --numeric-owner --format=gnu --file "$dists/main/dep11/icons-$size.tar")
        gzip -9n <"$dists/main/dep11/icons-$size.tar" >"$dists/main/dep11/icons-$size.tar.gz"
    done

    (cd "$dists" && apt-ftparchive "${strong[@]}" \
        -o APT::FTPArchive::Release::Origin=hello-world \
        -o APT::FTPArchive::Release::Label=hello-world \
        -o APT::FTPArchive::Release::Suite="$codename" \
        -o APT::FTPArchive::Release::Codename="$codename" \
        -o APT::FTPArchive::Release::Date="$date" \
        "${validity[@]}" \
        -o APT::FTPArchive::Release::Architectures="$architectures" \
        -o APT::FTPArchive::Release::Components=main \
        -o APT::FTPArchive::Release::Description="hello-world for Debian ${given%%:*} ($codename)" \
        -o APT::FTPArchive::Release::Acquire-By-Hash=yes \
        release .) >"$scratch/Release"
    mv "$scratch/Release" "$dists/Release"
    # Each index Release lists, a second time under its SHA-256 beside it,
    # where apt takes it from (Acquire-By-Hash).
    awk '/^[^ ]/ { inside = $1 == "SHA256:" } inside && /^ / { print $1, $3 }' "$dists/Release" |
        while read -r sum file; do
            mkdir -p "$dists/$(dirname "$file")/by-hash/SHA256"
            cp "$dists/$file" "$dists/$(dirname "$file")/by-hash/SHA256/$sum"
        done

    {
        echo "Types: deb deb-src"
        echo "URIs: $url"
        echo "Suites: $codename"
        echo "Components: main"
        echo "Signed-By: /usr/share/keyrings/$keyring_name"
    } >"$out/hello-world-$codename.sources"
    echo "$codename ($architectures): $(printf '%s\n' "${debs[@]##*/}" "${dscs[@]##*/}" | sort | tr '\n' ' ')"
done

if [ -z "$key" ]; then
    echo "NOT SIGNED: no release key was given (--key), so the repository has no InRelease, Release.gpg"
    echo "or keyring, and apt refuses it; everything else is made."
    exit 0
fi
if [ -n "$keyring" ]; then
    signer=$(gpg --batch --quiet --no-auto-check-trustdb --with-colons --fingerprint -- "$key" | awk -F: '$1 == "fpr" { print $10; exit }')
    gpg --batch --show-keys --with-colons "$keyring" 2>/dev/null |
        awk -F: -v key="$signer" '$1 == "fpr" && $10 == key { found = 1 } END { exit !found }' ||
        fail "the keyring $keyring does not hold the key $signer that signs the repository: apt would refuse it"
    cp "$keyring" "$out/$keyring_name"
else
    gpg --batch --export --export-options export-minimal -- "$key" >"$out/$keyring_name"
fi
sign "${codenames[@]}"
