#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the apt repository's keyring package, hello-world-archive-keyring,
# a source package of its own (packaging/archive-keyring/, 3.0 native) and
# its one binary package (Architecture: all), which installs the keys of
# keys/ as /usr/share/keyrings/hello-world-archive-keyring.pgp, the keyring
# the repository's apt sources name in Signed-By. Everything lands in OUT:
#   hello-world-archive-keyring_VERSION.dsc, .tar.xz   the source package
#   hello-world-archive-keyring_VERSION_all.deb        the binary package
#   hello-world-archive-keyring.pgp                    the keyring it installs
# The version is debian/changelog's, dated there: the same keys give the
# same files whenever and wherever they are made.
#   archive-keyring.sh [--keys DIR [--version VERSION]] OUT
#     --keys DIR          the keys to ship instead of the project's: DIR's
#                         *.pgp files, each a binary OpenPGP public key
#                         (gpg --export); a keyring of keys made for a test
#     --version VERSION   the version of the package of those keys: a
#                         changelog entry of its own on top of the project's;
#                         0 by default, below every version of the project's
#                         own keyring
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/steps.sh"

usage() { echo "usage: $0 [--keys DIR [--version VERSION]] OUT" >&2; exit 2; }
keys="" version=""
while [ $# -gt 0 ]; do
    case "$1" in
        --keys) [ $# -ge 2 ] || usage; keys=$(realpath -- "$2"); shift 2 ;;
        --version) [ $# -ge 2 ] || usage; version=$2; shift 2 ;;
        -*) usage ;;
        *) break ;;
    esac
done
[ $# -eq 1 ] || usage
if [ -n "$version" ] && [ -z "$keys" ]; then
    echo "$0: --version is that of the keys given with --keys; the project's keys have debian/changelog's" >&2
    exit 2
fi
[ -z "$keys" ] || version=${version:-0}
for tool in dpkg-buildpackage dh gpg; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is missing (apt-get install dpkg-dev debhelper gpg)" >&2; exit 1; }
done
mkdir -p "$1"
out=$(realpath -- "$1")
export LC_ALL=C.UTF-8 TZ=UTC
umask 022

name=hello-world-archive-keyring
work=$(mktemp -d "${TMPDIR:-/tmp}/$name.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree="$work/$name"
mkdir -p "$tree"
cp -R "$root/packaging/archive-keyring/debian" "$tree/"
mkdir "$tree/keys"
if [ -n "$keys" ]; then
    compgen -G "$keys/*.pgp" >/dev/null || { echo "$0: --keys $keys holds no .pgp file" >&2; exit 2; }
    cp "$keys"/*.pgp "$tree/keys/"
    changelog=$(cat "$tree/debian/changelog")
    maintainer=$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Maintainer)
    date=$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Date)
    cat >"$tree/debian/changelog" <<END
$name ($version) unstable; urgency=medium

  * The keys of $keys.

 -- $maintainer  $date

$changelog
END
else
    cp "$root/packaging/archive-keyring/keys"/*.pgp "$tree/keys/"
fi
# The source's modes are not the checkout's umask's.
chmod -R u=rwX,go=rX "$tree"
chmod 0755 "$tree/debian/rules"
# Each file one public key, unexpired, that can sign: what apt checks a
# Release's signature against.
for key in "$tree/keys"/*.pgp; do
    listed=$(gpg --batch --show-keys --with-colons "$key" 2>&1) ||
        { echo "$0: ${key##*/} is no OpenPGP key: $listed" >&2; exit 1; }
    [ "$(grep -c '^pub:' <<<"$listed")" -eq 1 ] || { echo "$0: ${key##*/} holds more than one key" >&2; exit 1; }
    awk -F: '$1 == "pub" && $12 ~ /S/ && $2 !~ /[er]/ { found = 1 } END { exit !found }' <<<"$listed" ||
        { echo "$0: ${key##*/} is expired or revoked, or cannot sign" >&2; exit 1; }
done
version=$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Version)
# Its files' times are its changelog's, whatever the time of the commit
# that releases it: one version, one file.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Timestamp)
export SOURCE_DATE_EPOCH
echo "== $name $version: $(gpg --batch --show-keys --with-colons "$tree/keys"/*.pgp 2>/dev/null | awk -F: '$1 == "pub" { primary = 1 } $1 == "fpr" && primary { printf "%s ", $10; primary = 0 }')"
(cd "$tree" && quietly "building $name" dpkg-buildpackage --unsigned-source --unsigned-changes --build=source,all)
cp "$work/${name}_$version.dsc" "$work/${name}_$version.tar.xz" "$work/${name}_${version}_all.deb" "$out/"
dpkg-deb --fsys-tarfile "$out/${name}_${version}_all.deb" |
    tar -xO "./usr/share/keyrings/$name.pgp" >"$out/$name.pgp"
echo "  ${name}_${version}_all.deb"
