#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The documents' lists of the desktops and the labels against the suite's:
#   check_lists.sh SOURCE_DIR BUILD_DIR DISPLAY_TESTS CTEST LABELS_OF_OTHER_BUILDS
# Fails, naming each difference, when
# - the desktops of tests/desktops/desktops.list, those the display tests
#   run on (their Desktops/ cases' parameters) and the table "The desktops"
#   of docs/testing.md are not the same names;
# - the table "Labels" of docs/testing.md leaves out a label the build's
#   tests carry, or names one that neither they nor the builds named to the
#   configure step (LABELS_OF_OTHER_BUILDS, comma-separated, and the
#   processors of scripts/cross-builds.sh) have; or its "--core" column is
#   not the labels that scripts/test.sh --core runs;
# - a document gives `-L` a label that the table does not list;
# - a document counts the desktops ("five private desktops") rather than
#   linking to the list.
set -euo pipefail
source_dir=$1 build_dir=$2 display_tests=$3 ctest=$4 other_builds=$5
docs=("$source_dir/README.md" "$source_dir/CONTRIBUTING.md" "$source_dir"/docs/*.md)
testing=$source_dir/docs/testing.md
failures=0
fail() { echo "$*" >&2; failures=$((failures + 1)); }

# The first column's `names` of the table under a "## HEADING" of docs/testing.md.
table_names() {
    awk -v heading="## $1" '
        $0 == heading { inside = 1; next }
        inside && /^## / { exit }
        inside && /^\| `[^`]+` \|/ { split($0, cells, "`"); print cells[2] }' "$testing"
}
# Says each name one list has and the other lacks.
compare() {
    local what=$1 first_name=$2 first=$3 second_name=$4 second=$5 name
    for name in $(comm -23 <(sort -u <<<"$first") <(sort -u <<<"$second")); do
        fail "$what: $name is in $first_name but not in $second_name"
    done
    for name in $(comm -13 <(sort -u <<<"$first") <(sort -u <<<"$second")); do
        fail "$what: $name is in $second_name but not in $first_name"
    done
}

# The desktops.
listed=$(grep -E '^[A-Za-z]' "$source_dir/tests/desktops/desktops.list" | awk '{ print $1 }')
tested=$("$display_tests" --gtest_list_tests | awk '
    /^[^ ]/ { suite = $1; next }
    suite ~ /^Desktops\// && /GetParam\(\) = / { sub(/.*GetParam\(\) = /, ""); print }')
documented=$(table_names "The desktops")
[ -n "$listed" ] && [ -n "$tested" ] && [ -n "$documented" ] || {
    echo "read no desktops: the list ${listed:+has some}${listed:-has none}, the display tests" \
        "${tested:+have some}${tested:-have none}, docs/testing.md's table" \
        "${documented:+has some}${documented:-has none}" >&2
    exit 1
}
compare desktops tests/desktops/desktops.list "$listed" "the display tests' cases" "$tested"
compare desktops tests/desktops/desktops.list "$listed" "docs/testing.md's table \"The desktops\"" "$documented"

# The labels.
carried=$("$ctest" --test-dir "$build_dir" --print-labels | sed -n 's/^  //p')
processors=$(sed -nE 's/^ *cross_architectures\+?=\(([^)]*)\).*/\1/p' "$source_dir/scripts/cross-builds.sh" | tr ' ' '\n')
possible=$(printf '%s\n' "$carried" "$processors" ${other_builds//,/ } | grep . | sort -u)
table=$(table_names "Labels")
[ -n "$carried" ] && [ -n "$table" ] || { echo "read no labels: from ctest or from docs/testing.md's table" >&2; exit 1; }
for label in $(comm -23 <(sort -u <<<"$carried") <(sort -u <<<"$table")); do
    fail "labels: $label, which tests carry, is missing from docs/testing.md's table \"Labels\""
done
for label in $(comm -13 <(sort -u <<<"$possible") <(sort -u <<<"$table")); do
    fail "labels: docs/testing.md's table \"Labels\" names $label, which no test carries"
done
core=$(sed -nE "s/.*-L '\^\(([^)]*)\)\\$'.*/\1/p" "$source_dir/scripts/test.sh" | tr '|' '\n')
[ -n "$core" ] || { echo "read no labels of scripts/test.sh --core" >&2; exit 1; }
core_documented=$(awk '
    $0 == "## Labels" { inside = 1; next }
    inside && /^## / { exit }
    inside && /^\| `[^`]+` \|.*\| yes \|$/ { split($0, cells, "`"); print cells[2] }' "$testing")
compare "labels of --core" "scripts/test.sh" "$core" "docs/testing.md's table \"Labels\"" "$core_documented"

# What the documents give -L, and how they speak of the desktops.
for doc in "${docs[@]}"; do
    name=${doc#"$source_dir"/}
    while IFS= read -r given; do
        for label in $(tr -d "'^\$()" <<<"$given" | tr '|' ' '); do
            grep -qxF "$label" <<<"$table" || fail "$name: -L $label names no label of docs/testing.md's table"
        done
    done < <(grep -oE -- "-L ('[^']*'|[a-z0-9-]+)" "$doc" | sed 's/^-L //')
    counting=$(grep -nE -i "\b(two|three|four|five|six|seven|eight|nine|ten|[0-9]+) ([a-z]+ )?desktops\b" "$doc" || true)
    while IFS= read -r line; do
        [ -z "$line" ] || fail "$name:$line: counts the desktops: link to docs/testing.md#the-desktops instead"
    done <<<"$counting"
done

if [ "$failures" -gt 0 ]; then
    echo "$failures difference(s) between the documents and the suite" >&2
    exit 1
fi
echo "the documents list the suite's $(wc -w <<<"$listed") desktops and $(wc -w <<<"$table") labels"
