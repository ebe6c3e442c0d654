#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The release upgrade, as a person who installed from the project's apt
# repository on Debian 12 makes it: the repository of both releases'
# packages (as Debian's checks built them in fresh systems of each, and the
# keyring package), made here by scripts/apt-repository.sh and signed with
# a key made for the test; then, in a fresh minimal Debian 12 system
# (scripts/in-fresh-debian.sh), served on 127.0.0.1, added and installed
# from by the README's commands, and the system upgraded to 13 as Debian's
# release notes say (tests/fresh/routes.sh release-upgrade): hello-world
# must end at 13's version and show the picture.
#   release_upgrade.sh PICTURE_CHECK SCRATCH PACKAGES_12 PACKAGES_13
#     PACKAGES_N  a folder of Debian N's packages and their source package
# Exits 77 (skipped) where no Debian system can be made: not root, or no mmdebstrap.
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 PICTURE_CHECK SCRATCH PACKAGES_12 PACKAGES_13" >&2; exit 2; }
check=$(realpath -- "$1") scratch=$(realpath -m -- "$2")
packages_12=$(realpath -m -- "$3") packages_13=$(realpath -m -- "$4")
source=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAIL: $*"; exit 1; }

if [ "$(id -u)" -ne 0 ] || ! command -v mmdebstrap >/dev/null; then
    echo "SKIPPED: making a fresh Debian system needs root and mmdebstrap"
    exit 77
fi
for folder in "$packages_12" "$packages_13"; do
    compgen -G "$folder/hello-world_*.deb" >/dev/null ||
        fail "no hello-world package in $folder: Debian's checks in a fresh system build it (ctest -L debian)"
done
mkdir -p "$scratch"
out=$(mktemp -d "$scratch/release-upgrade.XXXXXX")
export GNUPGHOME="$out/gnupg"
trap 'gpgconf --kill all 2>/dev/null || true; rm -rf "$out"' EXIT
mkdir -m 0700 "$GNUPGHOME"
# The person's pictures are written as root inside; the folder is seen as /out.
chmod 0755 "$out"

echo "== The repository of both releases, signed with a key made for the test"
gpg --batch --passphrase '' --quick-gen-key 'hello-world release (test) <release@hello-world.invalid>' \
    default default never >"$out/key.log" 2>&1 || { cat "$out/key.log"; fail "no key could be made"; }
key=$(gpg --batch --with-colons --fingerprint | awk -F: '$1 == "fpr" { print $10; exit }')
mkdir -p "$out/keys" "$out/12" "$out/13"
gpg --batch --export "$key" >"$out/keys/release.pgp"
# The version names the key: apt takes a downloaded package of the right
# size from its cache unread, and the fresh systems share one.
"$source/scripts/archive-keyring.sh" --keys "$out/keys" --version "1+${key:0:16}" "$out/keyring" || fail "the keyring package: status $?"
for release in 12 13; do
    folder=packages_$release
    cp "${!folder}"/*.deb "${!folder}"/*.dsc "${!folder}"/*.tar.* "$out/$release/"
    cp "$out/keyring"/hello-world-archive-keyring_* "$out/$release/"
done
# The .sources files name the address the route's server will have: it
# writes it in when it starts.
"$source/scripts/apt-repository.sh" --key "$key" --keyring "$out/keyring/hello-world-archive-keyring.pgp" \
    --url http://127.0.0.1:PORT/apt "$out/site/apt" "12:$out/12" "13:$out/13" || fail "making the repository: status $?"
echo "$key" >"$out/site/key"

TMPDIR=$scratch "$source/scripts/in-fresh-debian.sh" --cache "$scratch/debs" --out "$out" \
    12 bash tests/fresh/routes.sh release-upgrade

status=0
shopt -s nullglob
pictures=("$out"/*.png)
[ ${#pictures[@]} -gt 0 ] || fail "the route saved no picture"
for picture in "${pictures[@]}"; do
    said=$("$check" "$picture") || status=1
    echo "${picture##*/}: $said"
done
exit "$status"
