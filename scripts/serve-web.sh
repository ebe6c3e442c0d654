#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the page and serves it on this machine alone (127.0.0.1), printing
# the address to open in a browser once the server listens there; Ctrl-C
# stops it. A port that is not one, or that cannot be had (in use, or
# reserved to root), gets one line saying so and a non-zero status.
#   serve-web.sh [PORT]    8000 unless given
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
port=${1:-8000}
if ! [[ "$port" =~ ^[0-9]{1,5}$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
    echo "serve-web.sh: the port must be a number from 1 to 65535, not '$port'" >&2
    exit 2
fi
. "$root/scripts/steps.sh"
quietly "the web build" "$root/scripts/build-web.sh"
# Debian's own Python's http.server, bound before the invitation is printed.
exec /usr/bin/python3 - "$root/build-web" "$port" <<'PYTHON'
import functools
import http.server
import sys

directory, port = sys.argv[1], int(sys.argv[2])


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *arguments):
        pass


try:
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", port), functools.partial(QuietHandler, directory=directory))
except OSError as error:
    sys.exit(f"serve-web.sh: cannot serve on 127.0.0.1:{port}: {error.strerror}")
print(f"Open http://127.0.0.1:{port}/ in a web browser; Ctrl-C stops serving.", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
PYTHON
