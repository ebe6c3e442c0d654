#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds hello-world for web browsers with Emscripten and leaves in
# build-web/ the page (index.html, with its script, its style and the program
# in it), its icon, and both in one zip. A twin of the
# program with a test-only fault, for the tests, stays in build-web/program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-web"
. "$root/scripts/steps.sh"
jobs=$(nproc)

"$root/scripts/install-dependencies.sh" web
# emcc runs its JavaScript tools on node; a node other than Debian's own
# finds Debian's packages of them only here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

echo "== hello-world for web browsers"
# Presets are read from the current folder.
cd "$root"
quietly "configuring the web build" cmake --preset web
cmake --build --preset web --parallel "$jobs"
for file in index.html icon.svg; do
    cp "$out/program/$file" "$out/$file"
done
(cd "$out/program" && quietly "zipping the page" cpack -G ZIP -B "$out")
rm -rf "$out/_CPack_Packages"
echo "Built:"
ls -1 "$out"/index.html "$out"/icon.svg "$out"/*.zip | sed "s|^$root/|  |"
