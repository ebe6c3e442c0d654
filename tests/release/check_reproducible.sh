#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the release of the project's commit twice, as two people would: from
# two clones at different paths, some seconds apart, under different umasks,
# signed with a key made for the test. Every file in dist/ must be the same
# byte for byte but the signatures, which hold the time they were made and a
# random salt: the apt repository's InRelease and Release.gpg, and
# SHA256SUMS.asc. Those must verify with the release's keyring instead, and
# InRelease sign the very Release beside it. For a file that differs,
# diffoscope shows where.
#   check_reproducible.sh SOURCE_DIR
set -euo pipefail
source=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
commit=$(git -C "$source" rev-parse HEAD 2>/dev/null) || { echo "not a git checkout: no commit to release"; exit 77; }
scratch=$(mktemp -d /tmp/hello-world-reproducible-XXXXXX)
export GNUPGHOME="$scratch/gnupg"
trap 'gpgconf --kill all; rm -rf "$scratch"' EXIT
mkdir -m 0700 "$GNUPGHOME"
gpg --batch --passphrase '' --quick-gen-key 'hello-world release (test) <release@hello-world.invalid>' \
    default default never >"$scratch/key.log" 2>&1 || { cat "$scratch/key.log" >&2; fail "no key could be made"; }
# The repository's keyring package ships the test's key.
mkdir "$scratch/keys"
gpg --batch --export 'hello-world release (test) <release@hello-world.invalid>' >"$scratch/keys/release.pgp"

release() {  # WHERE UMASK
    mkdir -p "$(dirname "$1")"
    (umask "$2" && git clone --quiet --no-local "$source" "$1" && git -C "$1" checkout --quiet "$commit" &&
        "$1/scripts/release.sh" --gnupghome "$GNUPGHOME" --keys "$scratch/keys") >"$1.log" 2>&1 || { cat "$1.log" >&2; fail "the release in $1 failed"; }
}
first="$scratch/first/hello-world"
second="$scratch/second/a/longer/path/hello-world"
release "$first" 022
sleep 3
release "$second" 077

(cd "$first/dist" && find . -type f | sort) >"$scratch/first.list"
(cd "$second/dist" && find . -type f | sort) >"$scratch/second.list"
cmp -s "$scratch/first.list" "$scratch/second.list" ||
    fail "the two releases hold different files: $(diff "$scratch/first.list" "$scratch/second.list" | tr '\n' ' ')"
differing=()
keyring="$first/dist/apt/hello-world-archive-keyring.pgp"
cmp -s "$keyring" "$second/dist/apt/hello-world-archive-keyring.pgp" || fail "the two releases' keyrings differ"
signatures=0
while read -r file; do
    case "$file" in
        ./SHA256SUMS.asc | ./apt/dists/*/InRelease | ./apt/dists/*/Release.gpg)
            signatures=$((signatures + 1))
            for dist in "$first/dist" "$second/dist"; do
                case "$file" in
                    */InRelease)
                        gpgv --keyring "$keyring" --output "$scratch/signed" "$dist/$file" 2>"$scratch/gpgv.log" &&
                            cmp -s "$scratch/signed" "$dist/${file%/*}/Release" ;;
                    */Release.gpg) gpgv --keyring "$keyring" "$dist/$file" "$dist/${file%/*}/Release" 2>"$scratch/gpgv.log" ;;
                    *) gpgv --keyring "$keyring" "$dist/$file" "$dist/SHA256SUMS" 2>"$scratch/gpgv.log" ;;
                esac || { cat "$scratch/gpgv.log" >&2; fail "${file#./} of $dist does not verify with the release's keyring"; }
                rm -f "$scratch/signed"
            done
            echo "signature, verified in both: ${file#./}"
            continue ;;
    esac
    if cmp -s "$first/dist/$file" "$second/dist/$file"; then
        echo "identical: ${file#./} $(sha256sum <"$first/dist/$file" | cut -c1-16)…"
    else
        differing+=("${file#./}")
        echo "DIFFERS: ${file#./}; diffoscope's report:"
        diffoscope --text - "$first/dist/$file" "$second/dist/$file" | head -200 || true
    fi
done <"$scratch/first.list"
[ ${#differing[@]} -eq 0 ] || fail "not reproducible: ${differing[*]}"
[ "$signatures" -ge 3 ] || fail "the releases hold $signatures signatures, not SHA256SUMS.asc and each Debian release's InRelease and Release.gpg"
echo "two releases of $commit, from different paths and times, are identical but for their $signatures signatures, which verify"
