#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds everything with warnings as errors and runs
# the whole test suite; exits non-zero when any test fails or none ran.
#   test.sh          the whole suite
#   test.sh --core   its core alone: the build with warnings as errors, the
#                    unit tests, the display tests on the desktops of the
#                    label display (tests/desktops/desktops.list),
#                    static analysis, the package check, the fuzz targets,
#                    the program over SSH and VNC, and the cross builds
#                    under emulation with their packages (what the whole
#                    suite runs on the other Debian release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/steps.sh"
. "$root/scripts/cross-builds.sh"
jobs=$(nproc)
# The cross builds' folders, as the tests take them.
cross_builds=""
for arch in "${cross_architectures[@]}"; do cross_builds+="${cross_builds:+;}$root/build-$arch"; done

case "${1:-}" in
    "") ;;
    --core)
        "$root/scripts/install-dependencies.sh" core-test
        echo "== The cross builds (${cross_architectures[*]}), whose programs the tests run under emulation"
        "$root/scripts/build-cross.sh"
        echo "== Build and test: the core, on $(. /etc/os-release && echo "$PRETTY_NAME")"
        quietly "configuring the build with tests" \
            cmake -S "$root" -B "$root/build" -DBUILD_TESTING=ON -DHELLO_WORLD_SNAPSHOT=ON \
            -DHELLO_WORLD_WARNINGS_AS_ERRORS=ON -DHELLO_WORLD_FUZZING=ON -DHELLO_WORLD_CROSS_BUILDS="$cross_builds"
        cmake --build "$root/build" --parallel "$jobs"
        exec ctest --test-dir "$root/build" --output-on-failure --no-tests=error -j "$jobs" \
            -L '^(unit|display|static-analysis|package|fuzz|remote|cross)$' ;;
    *) echo "usage: $0 [--core]" >&2; exit 2 ;;
esac

"$root/scripts/install-dependencies.sh" test

echo "== The Windows build, whose tests run under Wine with the others"
"$root/scripts/build-windows.sh"

echo "== The web build, whose page the tests open in a browser"
"$root/scripts/build-web.sh"

echo "== The cross builds (${cross_architectures[*]}), whose programs the tests run under emulation"
"$root/scripts/build-cross.sh"

echo "== Build and test"
quietly "configuring the build with tests" \
    cmake -S "$root" -B "$root/build" -DBUILD_TESTING=ON -DHELLO_WORLD_SNAPSHOT=ON \
    -DHELLO_WORLD_WARNINGS_AS_ERRORS=ON -DHELLO_WORLD_FUZZING=ON -DHELLO_WORLD_WINDOWS_BUILD="$root/build-windows" \
    -DHELLO_WORLD_WEB_BUILD="$root/build-web" \
    -DHELLO_WORLD_CROSS_BUILDS="$cross_builds"
cmake --build "$root/build" --parallel "$jobs"
ctest --test-dir "$root/build" --output-on-failure --no-tests=error -j "$jobs"

echo "== The same under AddressSanitizer and UndefinedBehaviorSanitizer"
# Every test and every program a test starts stops at the first finding;
# leaks that lie inside freeglut and Mesa are suppressed, by library.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
quietly "configuring the sanitized build" \
    cmake -S "$root" -B "$root/build-sanitize" -DBUILD_TESTING=ON -DHELLO_WORLD_SNAPSHOT=ON \
    -DHELLO_WORLD_SANITIZE=ON -DHELLO_WORLD_WARNINGS_AS_ERRORS=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build "$root/build-sanitize" --parallel "$jobs"
ctest --test-dir "$root/build-sanitize" --output-on-failure --no-tests=error -j "$jobs"
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
