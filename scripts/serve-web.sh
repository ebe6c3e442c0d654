#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the page and serves it on this machine alone (127.0.0.1), printing
# the address to open in a browser; Ctrl-C stops it.
#   serve-web.sh [PORT]    8000 unless given
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
port=${1:-8000}
"$root/scripts/build-web.sh" >/dev/null
echo "Open http://127.0.0.1:$port/ in a web browser; Ctrl-C stops serving."
# Debian's own Python: its http.server serves .wasm as application/wasm.
exec /usr/bin/python3 -m http.server --bind 127.0.0.1 --directory "$root/build-web" "$port" 2>/dev/null
