#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Inside a fresh minimal Debian system (tests/debian/debian_checks.sh makes
# it), in a fresh clone, as Debian checks every package: the source package
# built and its binary packages built from it as the build daemons build
# them (after apt-get build-dep), then lintian on all of them, blhc on the
# build log, the autopkgtest against the built packages (the null virt
# server: this system is the testbed) and piuparts (install, remove and
# purge in a clean system of the release, made by mmdebstrap). Each check
# leaves its output and its status in /out: CHECK.log and CHECK.status; the
# packages go to /out/packages, the autopkgtest's first frame to
# /out/autopkgtest-first-frame.png.
set -uo pipefail
release=$(. /etc/os-release && echo "$VERSION_ID")
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
export DEBIAN_FRONTEND=noninteractive
packages=/out/packages

# run CHECK COMMAND...: the command's output into CHECK.log, its status into
# CHECK.status, and one line here.
run() {
    local check=$1 status=0 started=$SECONDS
    shift
    "$@" >"/out/$check.log" 2>&1 || status=$?
    echo "$status" >"/out/$check.status"
    echo "== $check: status $status, $((SECONDS - started)) s"
    return "$status"
}

build() {
    apt-get update -q &&
        apt-get install -y -q --no-install-recommends dpkg-dev debhelper lintian blhc autopkgtest piuparts mmdebstrap &&
        apt-get build-dep -y -q . &&
        scripts/debian-packages.sh "$packages"
}

blhc_on_the_log() {
    local log
    log=$(ls "$packages"/hello-world_*_"$(dpkg --print-architecture)".build)
    echo "blhc --all on ${log##*/}"
    blhc --all "$log" && echo "blhc: every compile and link line has the hardening flags"
}

autopkgtest_against_the_packages() {
    local status=0
    autopkgtest --output-dir /tmp/autopkgtest "$packages"/*.deb "$packages"/hello-world_*.dsc -- null || status=$?
    echo "== summary"
    cat /tmp/autopkgtest/summary
    cp /tmp/autopkgtest/artifacts/first-frame.png /out/autopkgtest-first-frame.png 2>/dev/null ||
        echo "no first frame among the artifacts"
    # What was installed for the tests goes again, as autopkgtest's null
    # server leaves it; piuparts makes systems of its own.
    return "$status"
}

piuparts_in_a_clean_system() {
    local mirror=http://deb.debian.org/debian
    mmdebstrap --variant=minbase "$suite" /tmp/piuparts-base.tar.gz "deb $mirror $suite main" \
        "deb $mirror $suite-updates main" "deb http://deb.debian.org/debian-security $suite-security main" &&
    piuparts --basetgz /tmp/piuparts-base.tar.gz --distribution "$suite" \
        --mirror "$mirror main" \
        --extra-repo "deb $mirror $suite-updates main" \
        --extra-repo "deb http://deb.debian.org/debian-security $suite-security main" \
        "$packages"/*.deb
}

if ! run build build; then
    for check in lintian blhc autopkgtest piuparts; do
        echo "not run: the packages could not be built" >"/out/$check.log"
        echo 1 >"/out/$check.status"
    done
    exit 0
fi
run lintian tests/debian/lint.sh "$packages"/hello-world_*.dsc "$packages"/*.deb
run blhc blhc_on_the_log
run autopkgtest autopkgtest_against_the_packages
run piuparts piuparts_in_a_clean_system
exit 0
