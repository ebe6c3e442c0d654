#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's routes as a newcomer meets them, in a fresh minimal Debian
# system that nothing of this machine's leaks into (scripts/in-fresh-debian.sh):
#   newcomer.sh RELEASE ROUTE PICTURE_CHECK SCRATCH
#     RELEASE        12 or 13
#     ROUTE          by-hand: as root, exactly the packages "Building by hand"
#                    names and its commands, then "Installing" (system-wide,
#                    and the .deb built, installed and removed), then
#                    scripts/run.sh with no display, which installs the rest
#                    by itself;
#                    as-a-user: scripts/run.sh as a user without root, who
#                    runs as root the apt-get line it prints, then runs it
#                    again, with no display and with one;
#                    from-the-repository: the package built once, its signed
#                    apt repository served on 127.0.0.1, added by the
#                    README's commands, its indexes fetched by hash and its
#                    catalog searched before the install, its source
#                    fetched and rebuilt, an expired Release refused and
#                    re-signed, the key checked by its fingerprint and
#                    installed by the keyring package, a rebuild taken by
#                    apt upgrade, the key rotated, and refused when signed
#                    by a key never shipped or a package changed
#     PICTURE_CHECK  the suite's picture rule, for each saved picture
#     SCRATCH        where the systems are made, and downloads are kept
# Exits 77 (skipped) where no Debian system can be made: not root, or no mmdebstrap.
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 12|13 by-hand|as-a-user|from-the-repository PICTURE_CHECK SCRATCH" >&2; exit 2; }
release=$1 route=$2 check=$3 scratch=$4
source=$(cd "$(dirname "$0")/../.." && pwd)

if [ "$(id -u)" -ne 0 ] || ! command -v mmdebstrap >/dev/null; then
    echo "SKIPPED: making a fresh Debian system needs root and mmdebstrap"
    exit 77
fi
mkdir -p "$scratch"
pictures=$(mktemp -d "$scratch/pictures-$release-$route.XXXXXX")
trap 'rm -rf "$pictures"' EXIT
# The user of the as-a-user route writes its pictures here too.
chmod 0777 "$pictures"

TMPDIR=$scratch "$source/scripts/in-fresh-debian.sh" --cache "$scratch/debs" --out "$pictures" \
    "$release" bash tests/fresh/routes.sh "$route"

status=0
for picture in "$pictures"/*.png; do
    [ -e "$picture" ] || { echo "FAIL: the routes saved no picture"; exit 1; }
    said=$("$check" "$picture") || status=1
    echo "${picture##*/}: $said"
done
exit "$status"
