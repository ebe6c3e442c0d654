#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the .deb from the build tree, unpacks it into a scratch root and
# checks what a Debian user gets: a package lintian finds nothing in, the
# control fields, the files, a valid desktop entry naming an icon at every
# size, valid software-centre metadata, a manual page that renders without
# warnings, and a binary that shows the right picture on a real X server.
# Also checks the Windows icon gathered beside it.
#   check_package.sh BUILD_DIR DISPLAY_TESTS VERSION
set -euo pipefail
build=$1
display_tests=$2
version=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
    { cat "$scratch/cpack.log" >&2; fail "cpack could not build the package"; }
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, found: ${debs[*]}"
deb=${debs[0]}
echo "built $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = hello-world ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version-1" ] || fail "Version is '$(field Version)', the project's is $version"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
for library in libglut3.12 libopengl0 libglx0 libc6; do
    grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done
echo "Depends: $depends"

# Every error and warning tag fails, and so does any hardening tag, even
# an informational one; pedantic ones are shown. lintian leaves a database
# file behind in its temporary folder, so that folder is the scratch one.
mkdir "$scratch/tmp"
TMPDIR="$scratch/tmp" lintian --pedantic --display-info "$deb" >"$scratch/lintian.log" 2>&1 || true
sed -e '/^running with root privileges/d' -e 's/^/lintian: /' "$scratch/lintian.log"
! grep -qE '^[EW]: ' "$scratch/lintian.log" || fail "lintian reports errors or warnings"
! grep -qE '^[EWIP]: .*(hardening-|binary-has-unneeded-section)' "$scratch/lintian.log" ||
    fail "lintian finds the binary built or stripped without Debian's hardening"
echo "lintian: no error, no warning, no hardening tag"

root="$scratch/root"
id=io.github.hello_world_gl.HelloWorld
dpkg-deb -x "$deb" "$root"
sizes=(16 24 32 48 64 128 256)
expected=(usr/bin/hello-world "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml"
    "usr/share/icons/hicolor/scalable/apps/$id.svg" usr/share/man/man1/hello-world.1.gz
    usr/share/doc/hello-world/copyright usr/share/doc/hello-world/changelog.Debian.gz
    usr/share/lintian/overrides/hello-world)
for size in "${sizes[@]}"; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
held=$(cd "$root" && find . -type f | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[ "$held" = "$wanted" ] || fail "the package holds other files than expected: $(diff <(echo "$wanted") <(echo "$held") | grep '^[<>]' | tr '\n' ' ')"
for size in "${sizes[@]}"; do
    file "$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png" | grep -q "PNG image data, $size x $size," ||
        fail "the ${size}x${size} icon is not a PNG of that size"
done
grep -qx "Icon=$id" "$root/usr/share/applications/$id.desktop" || fail "the desktop entry names no icon $id"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" | sed 's/^/appstreamcli: /'
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "the AppStream metadata does not validate"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$id.metainfo.xml" ||
    fail "the AppStream metadata lacks a release entry for $version"
zcat "$root/usr/share/doc/hello-world/changelog.Debian.gz" | head -1 | grep -q "^hello-world ($version-1) " ||
    fail "the changelog's first entry is not for $version-1"

# Built as Debian hardens its packages: PIE, stack protector, read-only
# relocations with immediate binding. Fortify is not required: where every
# call's bounds are known, the compiler leaves nothing for it to check. Nor is
# control-flow protection, which the toolchain's own start-up objects lack.
# Branch protection (pointer authentication and branch targets) is 64-bit
# ARM's alone, yet hardening-check from Debian 13 on asks every processor for it.
not_this_processor=()
hardening_options=$(hardening-check --help 2>&1 || true)
if [ "$(field Architecture)" != arm64 ] && [[ "$hardening_options" == *--nobranchprotection* ]]; then
    not_this_processor+=(--nobranchprotection)
fi
hardening-check --nofortify --nocfprotection "${not_this_processor[@]}" "$root/usr/bin/hello-world" |
    sed 's/^/hardening-check: /'
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "the packaged program lacks hardening"

desktop-file-validate "$root/usr/share/applications/$id.desktop" ||
    fail "the desktop entry does not validate"
warnings=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/hello-world.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page renders with warnings: $warnings"
MANWIDTH=80 man -l "$root/usr/share/man/man1/hello-world.1.gz" 2>/dev/null | grep -q "hello-world \[GLUT options\]" ||
    fail "the manual page lacks its synopsis"

HELLO_WORLD_PROGRAM_UNDER_TEST="$root/usr/bin/hello-world" "$display_tests" \
    --gtest_filter='Desktops/OnEveryDesktop.IsTitledHelloWorldAtGlutsDefaultSizeOrItsTileAndSingleBuffered/Xvfb:Desktops/OnEveryDesktop.ClosesThroughTheWindowManagersDeleteRequest/Xvfb' ||
    fail "the unpacked program does not show the right picture"
windows_icon="$build/packaging/hello-world.ico"
[ "$(icotool --list "$windows_icon" | grep -c -- '--icon')" -eq ${#sizes[@]} ] ||
    fail "the Windows icon does not hold the ${#sizes[@]} sizes"
echo "package ok"
