#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/serve-web.sh as a newcomer meets it: a port that is not one, and a
# port that another server holds, each get one line and a non-zero status,
# never the invitation; a free port gets the invitation once the page is
# served there, with the program as JavaScript.
#   serve_web_test.sh SOURCE_DIR
set -euo pipefail
serve="$1/scripts/serve-web.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
holder=
server=
trap '[ -z "$server" ] || kill "$server" 2>/dev/null; [ -z "$holder" ] || kill "$holder" 2>/dev/null; rm -rf "$scratch"' EXIT

refused() {  # PORT STATUS LINE
    local said status=0
    said=$("$serve" "$1" 2>&1 </dev/null) || status=$?
    [ "$status" = "$2" ] && [ "$said" = "$3" ] || fail "port '$1': status $status, and it said: $said"
    echo "port '$1': status $status, \"$said\""
}
refused 80000 2 "serve-web.sh: the port must be a number from 1 to 65535, not '80000'"
refused abc 2 "serve-web.sh: the port must be a number from 1 to 65535, not 'abc'"
refused -1 2 "serve-web.sh: the port must be a number from 1 to 65535, not '-1'"

# A port that another server holds, then a free one, both from the kernel.
/usr/bin/python3 -c '
import socket, sys, time
held = socket.socket(); held.bind(("127.0.0.1", 0)); held.listen()
free = socket.socket(); free.bind(("127.0.0.1", 0)); port = free.getsockname()[1]; free.close()
print(held.getsockname()[1], port, flush=True); time.sleep(600)' >"$scratch/ports" &
holder=$!
for _ in $(seq 100); do [ -s "$scratch/ports" ] && break; sleep 0.1; done
read -r busy free <"$scratch/ports" || fail "no ports to try"
refused "$busy" 1 "serve-web.sh: cannot serve on 127.0.0.1:$busy: Address already in use"

"$serve" "$free" >"$scratch/said" 2>&1 </dev/null &
server=$!
for _ in $(seq 600); do [ -s "$scratch/said" ] || ! kill -0 "$server" 2>/dev/null && break; sleep 0.1; done
[ "$(cat "$scratch/said")" = "Open http://127.0.0.1:$free/ in a web browser; Ctrl-C stops serving." ] ||
    fail "on a free port it said: $(cat "$scratch/said")"
/usr/bin/python3 -c '
import sys, urllib.request
base = f"http://127.0.0.1:{sys.argv[1]}/"
for path, wanted in (("", "text/html"), ("icon.svg", "image/svg+xml")):
    with urllib.request.urlopen(base + path, timeout=10) as reply:
        kind = reply.headers.get_content_type()
        if reply.status != 200 or kind != wanted:
            sys.exit(f"FAIL: {base + path} came as {reply.status} {kind}, not 200 {wanted}")
' "$free"
echo "port $free: the invitation, then the page and its icon served"
