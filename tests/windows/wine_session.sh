# SPDX-License-Identifier: MIT
# Sourced by the scripts that run Wine: gives it what a login session gives
# its programs, a runtime folder of the user's own, mode 0700
# (XDG_RUNTIME_DIR), made new and removed when the script ends, as a
# session's goes at logout. Wine 10, with no X display, looks there for a
# Wayland compositor, and libwayland says on standard error when a session
# has no such folder. As in a session on an X display, none is there: the
# folder holds no compositor's socket, and the name of one that the script
# was started beside (WAYLAND_DISPLAY) does not reach Wine.
XDG_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/hello-world-wine-session-XXXXXX")
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
unset WAYLAND_DISPLAY
