#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The documents' check run on its fixture (fixture/): a tree whose list has
# a desktop that its table lacks and whose cases run on one neither has,
# whose table names a desktop and a label the suite lacks and leaves out a
# label its tests carry, whose --core column misses two of the core's
# labels, and whose README counts the desktops and gives -L a label that is
# none. The check must fail and name each.
#   check_refuses_stale.sh CHECK FIXTURE
set -euo pipefail
check=$1 fixture=$2
if said=$("$check" "$fixture" /nowhere "$fixture/display_tests" "$fixture/ctest" "" 2>&1); then
    echo "the check passed the fixture's stale lists; it said:" >&2
    echo "$said" >&2
    exit 1
fi
expected=(
    "desktops: Twm is in tests/desktops/desktops.list but not in docs/testing.md's table \"The desktops\""
    "desktops: Openbox is in the display tests' cases but not in tests/desktops/desktops.list"
    "desktops: Fvwm is in docs/testing.md's table \"The desktops\" but not in tests/desktops/desktops.list"
    "labels: static-analysis, which tests carry, is missing from docs/testing.md's table \"Labels\""
    "labels: docs/testing.md's table \"Labels\" names gone, which no test carries"
    "labels of --core: display is in scripts/test.sh but not in docs/testing.md's table \"Labels\""
    "labels of --core: static-analysis is in scripts/test.sh but not in docs/testing.md's table \"Labels\""
    "README.md:3:It runs the real program on five private desktops; \`ctest -L arm\` runs the: counts the desktops: link to docs/testing.md#the-desktops instead"
    "README.md: -L arm names no label of docs/testing.md's table"
)
missing=0
for line in "${expected[@]}"; do
    grep -qxF -- "$line" <<<"$said" || { echo "the check did not say: $line" >&2; missing=1; }
done
if [ "$missing" -ne 0 ]; then
    echo "it said:" >&2
    echo "$said" >&2
    exit 1
fi
# arm64, which only another build has, is no difference.
if grep -q arm64 <<<"$said"; then
    echo "the check refused arm64, a processor of scripts/cross-builds.sh; it said:" >&2
    echo "$said" >&2
    exit 1
fi
echo "the check refused each of the fixture's $(( ${#expected[@]} )) stale entries"
