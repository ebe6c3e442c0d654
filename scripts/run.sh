#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds hello-world and runs it: in a window on
# this desktop, or, with no display, on a virtual X server, saving the
# window's first frame as hello-world.png. Arguments go to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-dependencies.sh" run
# A build tree that the test command made keeps its tests; a new one needs none.
testing=()
[ -f "$root/build/CMakeCache.txt" ] || testing=(-DBUILD_TESTING=OFF)
cmake -S "$root" -B "$root/build" "${testing[@]}" -DHELLO_WORLD_XPROBE=ON >/dev/null
cmake --build "$root/build" --parallel >/dev/null

if [ -n "${DISPLAY:-}" ]; then
    exec "$root/build/hello-world" "$@"
fi
echo "No DISPLAY: running hello-world on a virtual X server."
exec "$root/build/hello-world-snapshot" --program "$root/build/hello-world" --output hello-world.png
