#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Lets apt-get source fetch Debian's source packages: adds deb-src entries
# that mirror this machine's deb entries, in files of their own, unless some
# deb-src entry exists already. Says so when it adds them.
set -euo pipefail
shopt -s nullglob
. "$(dirname "$0")/steps.sh"
# Another of this project's builds on the machine may be adding them at this
# moment: wait until it has, lists and all, before looking.
exec 9</etc/apt/sources.list.d
flock 9
lists=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list)
stanzas=(/etc/apt/sources.list.d/*.sources)
existing=("${lists[@]}" "${stanzas[@]}")
if grep -qsE '^(Types:.*\bdeb-src\b|deb-src )' "${existing[@]}"; then
    exit 0
fi
[ "$(id -u)" -eq 0 ] || { echo "enable-debian-sources.sh: deb-src entries are missing; run it as root" >&2; exit 1; }

added=/etc/apt/sources.list.d/hello-world-deb-src
# deb822 files: each stanza whose Types name deb, as deb-src.
if [ ${#stanzas[@]} -gt 0 ]; then
    awk 'BEGIN { RS = ""; ORS = "\n\n" } /(^|\n)Types:([^\n]*[ \t])?deb([ \t\n]|$)/ {
            sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' \
        "${stanzas[@]}" >"$added.sources"
fi
# One-line files: each deb line, as deb-src.
grep -shE '^deb ' "${lists[@]}" | sed 's/^deb /deb-src /' >"$added.list" || true
[ -s "$added.list" ] || rm -f "$added.list"
[ ! -f "$added.sources" ] || [ -s "$added.sources" ] || rm -f "$added.sources"
written=("$added".*)
[ ${#written[@]} -gt 0 ] || { echo "enable-debian-sources.sh: apt's sources hold no deb entry to mirror" >&2; exit 1; }
echo "Added deb-src entries that mirror the deb entries: ${written[*]}"
quietly "updating apt's package lists, with the sources" apt-get update
