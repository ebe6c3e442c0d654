#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command in a fresh minimal Debian system, as a newcomer's machine
# would run it: makes the system with mmdebstrap (minbase, with git and
# ca-certificates), clones this checkout's HEAD into /src/hello-world there,
# runs the command in that folder as root with no display, and removes the
# system, its mounts and every process the command left, however it ends.
# The command's status is the script's.
#   in-fresh-debian.sh [--out DIR] [--cache DIR] RELEASE COMMAND [ARGUMENT...]
#     RELEASE      12 (bookworm) or 13 (trixie)
#     --out DIR    a folder of this machine's, seen as /out in the system,
#                  for what the command leaves to look at
#     --cache DIR  downloaded .deb files kept here between systems, one
#                  folder a release (nothing else is shared)
# Only this machine's CA bundle (for a TLS proxy that only it trusts) and
# npm's settings are carried in.
#   in-fresh-debian.sh 13 scripts/run.sh
#   in-fresh-debian.sh --out /tmp/shot 12 sh -c 'cd /out && /src/hello-world/scripts/run.sh'
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/steps.sh"

usage() {
    echo "usage: $0 [--out DIR] [--cache DIR] 12|13 COMMAND [ARGUMENT...]" >&2
    exit 2
}
out="" cache=""
while [ $# -gt 0 ]; do
    case "$1" in
        --out) [ $# -ge 2 ] || usage; out=$(realpath -- "$2"); shift 2 ;;
        --cache) [ $# -ge 2 ] || usage; cache=$(realpath -m -- "$2"); shift 2 ;;
        --) shift; break ;;
        -*) usage ;;
        *) break ;;
    esac
done
[ $# -ge 2 ] || usage
case "$1" in
    12|bookworm) suite=bookworm ;;
    13|trixie) suite=trixie ;;
    *) echo "$0: no such release: '$1' (12 or 13)" >&2; exit 2 ;;
esac
shift
[ -z "$out" ] || [ -d "$out" ] || { echo "$0: --out $out is not a folder" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "$0: making a Debian system and entering it needs root" >&2; exit 1; }
for tool in mmdebstrap unshare git; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is missing (apt-get install mmdebstrap util-linux git)" >&2; exit 1; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/hello-world-debian-$suite.XXXXXX")
system="$scratch/system"
cleanup() {
    # The command ran in mount and process namespaces of its own: its mounts
    # and processes went with them. Only files are left.
    rm -rf --one-file-system "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mirror=http://deb.debian.org/debian
sources=("deb $mirror $suite main" "deb $mirror $suite-updates main"
         "deb http://deb.debian.org/debian-security $suite-security main")
hooks=(
    # The host's CA bundle, added to the system's own trust, so that a
    # renewal of Debian's bundle there keeps it.
    --customize-hook='mkdir -p "$1/usr/local/share/ca-certificates"'
    --customize-hook="copy-in /etc/ssl/certs/ca-certificates.crt /usr/local/share/ca-certificates/"
    --customize-hook='mv "$1/usr/local/share/ca-certificates/ca-certificates.crt" "$1/usr/local/share/ca-certificates/host-ca-bundle.crt"'
    --customize-hook='chroot "$1" update-ca-certificates --fresh'
)
[ ! -f /etc/npmrc ] || hooks+=(--customize-hook="copy-in /etc/npmrc /etc/")
if [ -n "$cache" ]; then
    mkdir -p "$cache/$suite"
    hooks+=(--skip=download/empty --skip=essential/unlink
            --setup-hook='mkdir -p "$1/var/cache/apt/archives"'
            --setup-hook="sync-in $cache/$suite /var/cache/apt/archives/"
            --customize-hook="sync-out /var/cache/apt/archives $cache/$suite")
fi
echo "== A fresh Debian $suite system (minbase) in $system"
quietly "making the Debian $suite system" \
    mmdebstrap --variant=minbase --include=git,ca-certificates "${hooks[@]}" "$suite" "$system" "${sources[@]}"
quietly "cloning the checkout" git clone --quiet --no-hardlinks "$root" "$system/src/hello-world"
mkdir -p "$system/out"

# apt in the system keeps what it downloads, and what it downloads goes to
# the cache afterwards: copied, so that systems running at once each have
# their own apt cache, and written under a temporary name, so that none
# reads a part of a file.
if [ -n "$cache" ]; then
    echo 'Binary::apt::APT::Keep-Downloaded-Packages "true";' >"$system/etc/apt/apt.conf.d/99keep-downloads"
    find "$cache/$suite" -maxdepth 1 -name '*.deb' -exec cp -t "$system/var/cache/apt/archives/" {} +
fi
keep_downloads() {
    local deb
    for deb in "$system"/var/cache/apt/archives/*.deb; do
        [ -e "$deb" ] && [ ! -e "$cache/$suite/${deb##*/}" ] || continue
        cp "$deb" "$cache/$suite/.${deb##*/}.part" && mv "$cache/$suite/.${deb##*/}.part" "$cache/$suite/${deb##*/}"
    done
}

echo "== In Debian $suite: $*"
# unshare waits out an interruption for the command in its namespace, so it
# runs beside this script, which ends it, and with it the namespace's every
# process, when it is interrupted itself.
unshare --mount --pid --fork --kill-child --propagation private -- \
    /bin/bash -euo pipefail -c '
        system=$1 out=$2
        shift 2
        # The system is a mount of its own, as a root is, so that a fresh
        # system made inside this one can be entered the same way.
        mount --bind "$system" "$system"
        mount -t proc proc "$system/proc"
        mount -t sysfs sys "$system/sys"
        mount --rbind /dev "$system/dev"
        mount -t tmpfs -o mode=1777 tmpfs "$system/dev/shm"
        mount -t tmpfs -o mode=1777 tmpfs "$system/tmp"
        [ -z "$out" ] || mount --bind "$out" "$system/out"
        cd "$system"
        exec chroot "$system" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" \
            PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin ${CI:+CI=$CI} \
            /bin/sh -c "cd /src/hello-world && exec \"\$@\"" sh "$@"
    ' in-fresh-debian "$system" "$out" "$@" </dev/null &
entered=$!
trap 'kill -KILL "$entered"; exit 130' INT TERM
status=0
wait "$entered" || status=$?
trap 'exit 130' INT TERM
[ -z "$cache" ] || keep_downloads
[ "$status" -eq 0 ] || echo "$0: in Debian $suite, '$*' ended with status $status" >&2
exit "$status"
