#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The suite's core on the other of the two Debian releases the project is
# proven on (13 from a Debian 12 machine, 12 from a Debian 13 one), in a
# fresh minimal system made in SCRATCH: scripts/test.sh --core there.
#   other_release.sh SCRATCH
# Exits 77 (skipped) where no Debian system can be made: not root, or no mmdebstrap.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 SCRATCH" >&2; exit 2; }
scratch=$1
source=$(cd "$(dirname "$0")/../.." && pwd)

if [ "$(id -u)" -ne 0 ] || ! command -v mmdebstrap >/dev/null; then
    echo "SKIPPED: making a fresh Debian system needs root and mmdebstrap"
    exit 77
fi
here=$(. /etc/os-release && echo "${VERSION_ID:-}")
case "$here" in
    12) other=13 ;;
    13) other=12 ;;
    *) echo "SKIPPED: this machine runs Debian '${here:-unknown}', not 12 or 13"; exit 77 ;;
esac
mkdir -p "$scratch"
TMPDIR=$scratch exec "$source/scripts/in-fresh-debian.sh" --cache "$scratch/debs" "$other" scripts/test.sh --core
