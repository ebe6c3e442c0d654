# SPDX-License-Identifier: MIT
# Sourced by the scripts: runs their long steps quietly, yet never hides why
# one failed.

# quietly WHAT COMMAND [ARGUMENT...]: runs the command with its output kept
# aside; should it fail, prints which step failed and all that the command
# printed, and ends the script with the command's status.
quietly() {
    local what=$1 log status=0
    shift
    log=$(mktemp "${TMPDIR:-/tmp}/hello-world-step.XXXXXX")
    "$@" >"$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        {
            echo "${0##*/}: $what failed (status $status): $*"
            cat "$log"
        } >&2
        rm -f "$log"
        exit "$status"
    fi
    rm -f "$log"
}
