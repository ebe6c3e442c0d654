#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the Wine prefix that the Windows build's tests run in, once:
#   make_wine_prefix.sh PREFIX
# Its Windows side gets a DISPLAY of its own, as a real Windows process has:
# freeglut takes DISPLAY for a Windows display device, and Wine would hand it
# the Unix one.
set -euo pipefail
here=$(dirname "$0")
. "$here/../../scripts/steps.sh"
WINEPREFIX=$(realpath -m "$1")
export WINEPREFIX WINEDEBUG=-all
wine=/usr/lib/wine/wine64
[ -f "$WINEPREFIX/.made-for-hello-world" ] && exit 0
. "$here/wine_session.sh"
rm -rf "$WINEPREFIX"
quietly "making the Wine prefix $WINEPREFIX" env -u DISPLAY "$wine" wineboot --init
quietly "setting the Windows side's DISPLAY" \
    env -u DISPLAY "$wine" reg add 'HKCU\Environment' /v DISPLAY /t REG_SZ /d '\\.\DISPLAY1' /f
quietly "waiting for the Wine server to finish" /usr/lib/wine/wineserver --wait
touch "$WINEPREFIX/.made-for-hello-world"
echo "made the Wine prefix $WINEPREFIX"
