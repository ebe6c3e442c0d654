#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the repository's keyring package as scripts/archive-keyring.sh
# makes it from the project's keys: lintian finds nothing, the package
# (Architecture: all) installs exactly the keyring under /usr/share/keyrings/
# that the repository's sources name, the keyring holds every key of
# packaging/archive-keyring/keys/ and no other, and the README has the
# person check exactly those keys' fingerprints. Keys that apt could not
# check a Release with are refused, each with its reason.
#   check_archive_keyring.sh
set -Eeuo pipefail
trap 'echo "FAIL: ${0##*/}, line $LINENO: \"$BASH_COMMAND\" failed (status $?)" >&2' ERR
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
export GNUPGHOME="$scratch/gnupg"
trap 'gpgconf --kill all 2>/dev/null || true; rm -rf "$scratch"' EXIT
mkdir -m 0700 "$GNUPGHOME"
fail() { echo "FAIL: $*" >&2; exit 1; }
name=hello-world-archive-keyring
# fingerprints FILE...: the primary keys' fingerprints, sorted.
fingerprints() {
    gpg --batch --show-keys --with-colons "$@" 2>/dev/null |
        awk -F: '$1 == "pub" { primary = 1 } $1 == "fpr" && primary { print $10; primary = 0 }' | sort
}

"$source_dir/scripts/archive-keyring.sh" "$scratch/out" >"$scratch/build.log" 2>&1 ||
    { cat "$scratch/build.log" >&2; fail "the keyring package could not be made"; }
cat "$scratch/build.log"
debs=("$scratch/out/${name}"_*_all.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no one ${name}_VERSION_all.deb: $(ls "$scratch/out")"
"$source_dir/tests/debian/lint.sh" "$scratch/out/${name}"_*.dsc "${debs[0]}" || fail "lintian finds tags in the keyring package"

[ "$(dpkg-deb -f "${debs[0]}" Architecture)" = all ] || fail "the keyring package is not Architecture: all"
held=$(dpkg-deb -c "${debs[0]}" | awk '$1 !~ /^d/ { print $6 }' | sort)
wanted=$(printf '%s\n' ./usr/share/doc/$name/changelog.gz ./usr/share/doc/$name/copyright "./usr/share/keyrings/$name.pgp" | sort)
[ "$held" = "$wanted" ] || fail "the keyring package holds other files than expected: $(echo $held)"
keys=$(fingerprints "$source_dir"/packaging/archive-keyring/keys/*.pgp)
[ -n "$keys" ] || fail "packaging/archive-keyring/keys/ holds no key"
[ "$(fingerprints "$scratch/out/$name.pgp")" = "$keys" ] ||
    fail "the keyring holds $(fingerprints "$scratch/out/$name.pgp" | tr '\n' ' '), not the project's keys $(echo $keys)"
for key in "$source_dir"/packaging/archive-keyring/keys/*.pgp; do
    [ "${key##*/}" = "$(fingerprints "$key").pgp" ] || fail "${key##*/} is not named by its key's fingerprint, $(fingerprints "$key")"
done
grep -q "Signed-By: /usr/share/keyrings/\$keyring_name" "$source_dir/scripts/apt-repository.sh" &&
    grep -qx "keyring_name=$name.pgp" "$source_dir/scripts/apt-repository.sh" ||
    fail "the repository's sources do not name /usr/share/keyrings/$name.pgp in Signed-By"
shown=$(grep -oE 'fingerprint is `[0-9A-F]{40}`' "$source_dir/README.md" | grep -oE '[0-9A-F]{40}' | sort)
[ "$shown" = "$keys" ] || fail "the README prints the fingerprints $(echo $shown), the keyring holds $(echo $keys)"
echo "the keyring package holds the project's keys, whose fingerprints the README prints: $(echo $keys)"

# Keys that cannot check a Release, each refused in words of its own.
make_key() {  # USER_ID ALGORITHM USAGE EXPIRY [gpg's options]
    gpg --batch --passphrase '' "${@:5}" --quick-gen-key "$1" "$2" "$3" "$4" >"$scratch/key.log" 2>&1 ||
        { cat "$scratch/key.log" >&2; fail "the key $1 could not be made"; }
}
make_key 'certifying only <certifying@hello-world.invalid>' ed25519 cert never
make_key 'expired <expired@hello-world.invalid>' ed25519 sign 1d --faked-system-time 20200101T000000
mkdir -p "$scratch/none" "$scratch/not-a-key" "$scratch/certifying" "$scratch/expired" "$scratch/two"
echo 'not a key' >"$scratch/not-a-key/junk.pgp"
gpg --batch --export certifying@hello-world.invalid >"$scratch/certifying/key.pgp"
gpg --batch --export expired@hello-world.invalid >"$scratch/expired/key.pgp"
gpg --batch --export >"$scratch/two/key.pgp"
while read -r folder words; do
    status=0
    said=$("$source_dir/scripts/archive-keyring.sh" --keys "$scratch/$folder" "$scratch/refused" 2>&1) || status=$?
    [ "$status" -ne 0 ] && [[ "$said" == *"$words"* ]] ||
        fail "keys of $folder: status $status, not a refusal saying '$words': $said"
    echo "refused, keys of $folder: $said"
done <<'CASES'
none holds no .pgp file
not-a-key is no OpenPGP key
certifying cannot sign
expired is expired
two holds more than one key
CASES
[ ! -e "$scratch/refused" ] || [ -z "$(ls "$scratch/refused")" ] || fail "a refused keyring left files: $(ls "$scratch/refused")"
echo "keyring package ok"
