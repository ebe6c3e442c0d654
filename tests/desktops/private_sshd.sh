#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# private_sshd.sh SERVER FOLDER
# Runs Debian's sshd, unpacked in SERVER, with the configuration, keys and
# account in FOLDER, in the foreground. It must run as root in mount and PID
# namespaces of its own (unshare --mount --propagation private --pid --fork
# --kill-child), where it changes nothing of the machine's: sshd wants its
# privilege separation directory, /run/sshd, and its user, sshd, which only
# the package's installation makes; here they are a private /run and a
# private copy of /etc/passwd. When the server ends, the kernel ends every
# process of its namespace: its connections and the sessions they run.
set -euo pipefail
server=$1 folder=$2
mount -t tmpfs -o mode=0755 hello-world-sshd /run
mkdir -m 0755 /run/sshd
cp /etc/passwd "$folder/passwd"
if ! getent passwd sshd >/dev/null; then
    echo "sshd:x:65534:65534:sshd privilege separation:/run/sshd:/usr/sbin/nologin" >>"$folder/passwd"
fi
mount --bind "$folder/passwd" /etc/passwd
exec "$server/usr/sbin/sshd" -D -e -f "$folder/sshd_config"
