#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# lintian on Debian packages, as Debian's archive runs it and then with its
# pedantic, informational and experimental tags too: every tag it finds must
# have an override in debian/ that gives its reason (shown with it), or the
# check fails. On a source package, Debian 12's lintian (2.116) knows Policy
# only up to 4.6.2 and says that the package's Standards-Version, 4.7.2,
# Debian 13's, is newer than it can check: that tag alone is left out there
# (an override of it would be an unused one on Debian 13), and Debian 13's
# lintian checks the package against 4.7.2.
#   lint.sh PACKAGE...   (.dsc, .deb)
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 PACKAGE..." >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
release=$(. /etc/os-release && echo "${VERSION_ID:-}")
left_out=()
[ "$release" != 12 ] || left_out=(--suppress-tags newer-standards-version)
echo "$(lintian --version), on Debian $release: ${*##*/}"
for profile in archive pedantic; do
    status=0 options=()
    [ "$profile" = archive ] || options=(--pedantic --display-info --display-experimental --show-overrides)
    # lintian leaves a database file behind in its temporary folder, so
    # that folder is the scratch one.
    TMPDIR="$scratch" lintian "${options[@]}" "${left_out[@]}" "$@" >"$scratch/lintian.log" 2>&1 || status=$?
    sed -e '/^running with root privileges/d' -e "s/^/lintian ($profile): /" "$scratch/lintian.log"
    # lintian's own status is 1 for an error tag; 2 and above are its failures.
    [ "$status" -le 1 ] || { echo "FAIL: lintian itself failed (status $status)"; exit 1; }
    if grep -qE '^[EWIPX]: ' "$scratch/lintian.log"; then
        echo "FAIL: lintian ($profile) finds tags that no override justifies"
        exit 1
    fi
done
echo "lintian: nothing but what the overrides justify"
