#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Once the Windows build's tests are done with their Wine prefix:
#   remove_wine_server_folder.sh PREFIX
# waits for its server to end and removes the folder that the server keeps
# in the temporary directory for the prefix, named in PREFIX/wineserver.
# Left behind, one such folder would outlive every clone of the project.
set -euo pipefail
WINEPREFIX=$(realpath -m "$1")
export WINEPREFIX
/usr/lib/wine/wineserver --wait
record="$WINEPREFIX/wineserver"
[ -f "$record" ] || exit 0
name=$(cat "$record")
# The name is mkdtemp's; anything else is not Wine's to remove.
if [[ ! $name =~ ^wine-[A-Za-z0-9]{6}$ ]]; then
    echo "remove_wine_server_folder.sh: $record names no Wine server folder: $name" >&2
    exit 1
fi
rm -rf "${TMPDIR:-/tmp}/$name"
rm -f "$record"
