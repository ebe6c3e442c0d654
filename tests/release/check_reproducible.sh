#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the release of the project's commit twice, as two people would: from
# two clones at different paths, some seconds apart, under different umasks.
# Every file in dist/ must be the same byte for byte; for one that is not,
# diffoscope shows where the two differ.
#   check_reproducible.sh SOURCE_DIR
set -euo pipefail
source=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
commit=$(git -C "$source" rev-parse HEAD 2>/dev/null) || { echo "not a git checkout: no commit to release"; exit 77; }
scratch=$(mktemp -d /tmp/hello-world-reproducible-XXXXXX)
trap 'rm -rf "$scratch"' EXIT

release() {  # WHERE UMASK
    mkdir -p "$(dirname "$1")"
    (umask "$2" && git clone --quiet --no-local "$source" "$1" && git -C "$1" checkout --quiet "$commit" &&
        "$1/scripts/release.sh") >"$1.log" 2>&1 || { cat "$1.log" >&2; fail "the release in $1 failed"; }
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
while read -r file; do
    if cmp -s "$first/dist/$file" "$second/dist/$file"; then
        echo "identical: ${file#./} $(sha256sum <"$first/dist/$file" | cut -c1-16)…"
    else
        differing+=("${file#./}")
        echo "DIFFERS: ${file#./}; diffoscope's report:"
        diffoscope --text - "$first/dist/$file" "$second/dist/$file" | head -200 || true
    fi
done <"$scratch/first.list"
[ ${#differing[@]} -eq 0 ] || fail "not reproducible: ${differing[*]}"
echo "two releases of $commit, from different paths and times, are identical"
