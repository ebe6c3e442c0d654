#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Inside a fresh Debian system, in a fresh clone: follows one of the README's
# routes as written (tests/fresh/newcomer.sh says which), leaving each
# picture that scripts/run.sh saves in /out. Two things stand in for the
# person: as root, "sudo " is left off (a minimal Debian has no sudo), and apt
# takes every question as answered yes.
set -euo pipefail
route=$1
checkout=$PWD
echo 'APT::Get::Assume-Yes "true";' >/etc/apt/apt.conf.d/90newcomer-answers-yes

fail() { echo "FAIL: $*"; exit 1; }

# The commands of a README section: its indented lines, in order.
readme_commands() {
    awk -v heading="$1" '
        $0 == heading { inside = 1; next }
        /^## / { inside = 0 }
        inside && /^    [^ ]/ { sub(/^    /, ""); print }' "$checkout/README.md"
}

# Runs one command line of the README as root, saying what it runs.
as_written() {
    local line=${1#sudo }
    echo "\$ $1"
    bash -euo pipefail -c "$line" || fail "'$1' ended with status $?"
}

# The program started directly, with no X server: GLUT's own line, status 1.
ends_without_a_display() {
    local said status=0
    said=$("$@" 2>&1) || status=$?
    [ "$status" -eq 1 ] && [[ "$said" == *"failed to open display"* ]] ||
        fail "$* with no display: status $status, said: $said"
}

by_hand() {
    local line commands
    apt-get update -qq
    echo "== Building by hand"
    mapfile -t commands < <(readme_commands "## Building by hand")
    [ ${#commands[@]} -ge 3 ] || fail "the README's \"Building by hand\" has no commands"
    for line in "${commands[@]}"; do
        if [ "$line" = build/hello-world ]; then
            echo "\$ $line"
            ends_without_a_display build/hello-world
        else
            as_written "$line"
        fi
    done

    echo "== Installing"
    mapfile -t commands < <(readme_commands "## Installing")
    [ ${#commands[@]} -ge 5 ] || fail "the README's \"Installing\" has no commands"
    for line in "${commands[@]}"; do
        as_written "$line"
        case "$line" in
            *"cmake --install build"*)
                [ -x /usr/local/bin/hello-world ] || fail "the install left no /usr/local/bin/hello-world"
                ls /usr/local/share/applications/*.desktop >/dev/null || fail "the install left no menu entry"
                ends_without_a_display /usr/local/bin/hello-world ;;
            *"apt install ../hello-world_"*)
                depends=$(dpkg-query -W -f='${Depends}' hello-world)
                echo "Version: $(dpkg-query -W -f='${Version}' hello-world); Depends: $depends"
                [[ "$depends" == *libglut* && "$depends" == *libc6* ]] ||
                    fail "the package states no real dependencies: '$depends'"
                ends_without_a_display /usr/bin/hello-world ;;
            *"apt remove hello-world"*)
                [ ! -e /usr/bin/hello-world ] || fail "removing the package left /usr/bin/hello-world" ;;
        esac
    done

    echo "== scripts/run.sh with no display, after the build by hand"
    (cd /out && "$checkout/scripts/run.sh") || fail "scripts/run.sh ended with status $?"
    mv /out/hello-world.png /out/run-as-root.png
}

as_a_user() {
    local said status=0 line home=/home/newcomer
    useradd --create-home newcomer
    user() { runuser -u newcomer -- env HOME="$home" "$@"; }
    # The clone a user makes of the project: here from the root-owned one,
    # which git trusts only when told.
    user git config --global --add safe.directory "$checkout/.git"
    user git clone --quiet "$checkout" "$home/hello-world"

    echo "== scripts/run.sh as a user, on a system without the packages"
    said=$(cd /out && user "$home/hello-world/scripts/run.sh" 2>&1) || status=$?
    echo "$said"
    [ "$status" -eq 1 ] || fail "without the packages, scripts/run.sh as a user ended with status $status, not 1"
    line=$(sed -n 's/^  \(apt-get update && apt-get install .*\)$/\1/p' <<<"$said")
    [ -n "$line" ] || fail "scripts/run.sh printed no apt-get line to run"

    echo "== The printed line, as root"
    as_written "$line"

    echo "== scripts/run.sh as the user again, with no display"
    (cd /out && user "$home/hello-world/scripts/run.sh") || fail "scripts/run.sh ended with status $?"
    mv /out/hello-world.png /out/run-as-a-user.png

    echo "== scripts/run.sh as the user, on a desktop (the snapshot tool's virtual X server)"
    (cd /out && user "$home/hello-world/build/hello-world-snapshot" --timeout 300 \
        --program "$home/hello-world/scripts/run.sh" --output /out/run-on-a-desktop.png) ||
        fail "scripts/run.sh on a desktop ended with status $?"
}

case "$route" in
    by-hand) by_hand ;;
    as-a-user) as_a_user ;;
    *) fail "no such route: $route" ;;
esac
