#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds hello-world and runs it: in a window on
# this desktop, or, with no display, on a virtual X server, saving the
# window's first frame as hello-world.png. Arguments go to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/steps.sh"

"$root/scripts/install-dependencies.sh" run
# The program and its headless snapshot; a build tree that the test command
# made keeps its tests.
quietly "configuring the build" cmake -S "$root" -B "$root/build" -DHELLO_WORLD_SNAPSHOT=ON
quietly "building" cmake --build "$root/build" --parallel --target hello-world hello-world-snapshot

if [ -n "${DISPLAY:-}" ]; then
    exec "$root/build/hello-world" "$@"
fi
echo "No DISPLAY: running hello-world on a virtual X server."
exec "$root/build/hello-world-snapshot" --program "$root/build/hello-world" --output hello-world.png
