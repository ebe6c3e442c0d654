#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Debian's checks of the package, as Debian runs them on every package, in a
# fresh minimal Debian system of a release (scripts/in-fresh-debian.sh):
# one system builds the source package and the binary packages from it,
# then runs lintian, blhc, the autopkgtest and piuparts in turn
# (tests/debian/checks_inside.sh), each leaving its output and status in
# RESULTS; each check is then a CTest case of its own, which shows that
# output and ends with that status.
#   debian_checks.sh run RELEASE SCRATCH RESULTS   makes the system and runs the checks
#   debian_checks.sh verdict RESULTS CHECK         one check's output and status
# Both exit 77 (skipped) where no Debian system can be made: not root, or no mmdebstrap.
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
usage() { echo "usage: $0 run 12|13 SCRATCH RESULTS | verdict RESULTS CHECK" >&2; exit 2; }

case "${1:-}" in
    run)
        [ $# -eq 4 ] || usage
        release=$2 scratch=$3 results=$4
        rm -rf "$results" && mkdir -p "$results" "$scratch"
        if [ "$(id -u)" -ne 0 ] || ! command -v mmdebstrap >/dev/null; then
            echo "SKIPPED: making a fresh Debian system needs root and mmdebstrap" | tee "$results/skipped"
            exit 77
        fi
        TMPDIR=$scratch "$source/scripts/in-fresh-debian.sh" --cache "$scratch/debs" --out "$results" \
            "$release" bash tests/debian/checks_inside.sh ;;
    verdict)
        [ $# -eq 3 ] || usage
        results=$2 check=$3
        [ ! -f "$results/skipped" ] || { cat "$results/skipped"; exit 77; }
        [ -f "$results/$check.status" ] ||
            { echo "FAIL: no $check was run: the fresh system's checks did not get so far (see their own case)"; exit 1; }
        cat "$results/$check.log"
        status=$(cat "$results/$check.status")
        [ "$status" -eq 0 ] || { echo "FAIL: $check ended with status $status"; exit 1; } ;;
    *) usage ;;
esac
