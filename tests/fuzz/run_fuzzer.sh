#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# run_fuzzer.sh FUZZER SEEDS DICTIONARY WORK SECONDS
# Runs a libFuzzer target for SECONDS from the seed corpus kept in the
# repository and the corpus it grew in WORK on earlier runs, with its
# dictionary. New inputs go to WORK/corpus; an input that makes it fail (a
# divergence, a crash, a sanitizer's finding, a time-out) is written to
# WORK/findings, and the run fails saying so. Ends with the target's figures:
# executions, executions per second, the corpus's size.
set -euo pipefail
fuzzer=$1 seeds=$2 dictionary=$3 work=$4 seconds=$5
mkdir -p "$work/corpus" "$work/findings"
status=0
"$fuzzer" -max_total_time="$seconds" -dict="$dictionary" -artifact_prefix="$work/findings/" \
    -error_exitcode=1 -timeout=10 -max_len=256 -print_final_stats=1 \
    "$work/corpus" "$seeds" || status=$?
if [ "$status" -ne 0 ]; then
    echo "${0##*/}: ${fuzzer##*/} failed (status $status); the input that failed it is in $work/findings:" >&2
    ls -l "$work/findings" >&2
    echo "Run it again alone with: $fuzzer $work/findings/FILE" >&2
    exit "$status"
fi
echo "${fuzzer##*/}: its corpus holds $(find "$work/corpus" -type f | wc -l) inputs grown here" \
    "and $(find "$seeds" -type f | wc -l) seeds"
