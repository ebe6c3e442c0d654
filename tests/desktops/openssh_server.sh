#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# openssh_server.sh FOLDER
# Unpacks Debian's OpenSSH server into FOLDER, for the tests that run the
# program over SSH: its package is downloaded from Debian's archive and
# unpacked, never installed, so that no SSH service of the machine's is
# enabled, started or listening; each test starts the server itself
# (private_sshd.sh). The same version as the client where the archive
# still has it.
set -euo pipefail
. "$(dirname "$0")/../../scripts/steps.sh"
folder=$1
if [ -x "$folder/usr/sbin/sshd" ]; then
    echo "Debian's sshd is already unpacked in $folder"
    exit 0
fi
download=$(mktemp -d "${TMPDIR:-/tmp}/hello-world-openssh-server.XXXXXX")
trap 'rm -rf "$download"' EXIT
# apt reads the archive as its own user, which needs to write there.
chmod 0777 "$download"
client=$(dpkg-query -W -f='${Version}' openssh-client)
cd "$download"
if ! apt-get download "openssh-server=$client" >download.log 2>&1; then
    echo "The archive has no openssh-server $client, the client's version: taking its own"
    if ! apt-get download openssh-server >download.log 2>&1; then
        # Package lists older than the archive name files it no longer has.
        [ "$(id -u)" -eq 0 ] || { cat download.log >&2; exit 1; }
        quietly "updating apt's package lists" apt-get update
        quietly "downloading openssh-server" apt-get download openssh-server
    fi
fi
quietly "unpacking openssh-server" dpkg-deb -x openssh-server_*.deb "$folder.new"
# The package's libraries are this machine's; scripts/install-dependencies.sh
# test installs those that only the server needs.
lacking=0
for program in "$folder.new/usr/sbin/sshd" "$folder.new"/usr/lib/openssh/sshd-*; do
    [ -x "$program" ] || continue
    if ldd "$program" | grep -q 'not found'; then
        echo "${0##*/}: ${program#"$folder.new/"} needs libraries this machine lacks:" >&2
        ldd "$program" | grep 'not found' >&2
        lacking=1
    fi
done
if [ "$lacking" -ne 0 ]; then
    rm -rf "$folder.new"
    exit 1
fi
rm -rf "$folder" && mv "$folder.new" "$folder"
echo "Unpacked $(basename openssh-server_*.deb) into $folder: $("$folder/usr/sbin/sshd" -V 2>&1 || true)"
