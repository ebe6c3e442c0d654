#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs
# the whole test suite; exits non-zero when any test fails or none ran.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/scripts/install-dependencies.sh" test

echo "== Build and test"
cmake -S "$root" -B "$root/build" -DBUILD_TESTING=ON -DHELLO_WORLD_XPROBE=ON \
    -DHELLO_WORLD_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$root/build" --parallel "$jobs"
ctest --test-dir "$root/build" --output-on-failure --no-tests=error -j "$jobs"
