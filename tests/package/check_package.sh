#!/usr/bin/env bash
# Builds the .deb from the build tree, unpacks it into a scratch root and
# checks what a Debian user gets: the control fields, the files, a valid
# desktop entry, a manual page that renders without warnings, and a binary
# that shows the right picture on a real X server.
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
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', the project's is $version"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
for library in libglut3.12 libopengl0 libglx0 libc6; do
    grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done
echo "Depends: $depends"

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
for file in usr/bin/hello-world usr/share/applications/hello-world.desktop \
    usr/share/man/man1/hello-world.1.gz; do
    [ -e "$root/$file" ] || fail "the package lacks /$file"
done
unexpected=$(cd "$root" && find . -type f | grep -v -E '^\./usr/(bin/hello-world|share/applications/hello-world\.desktop|share/man/man1/hello-world\.1\.gz)$' || true)
[ -z "$unexpected" ] || fail "the package holds more than the program: $unexpected"

desktop-file-validate "$root/usr/share/applications/hello-world.desktop" ||
    fail "the desktop entry does not validate"
warnings=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/hello-world.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page renders with warnings: $warnings"
MANWIDTH=80 man -l "$root/usr/share/man/man1/hello-world.1.gz" 2>/dev/null | grep -q "hello-world \[GLUT options\]" ||
    fail "the manual page lacks its synopsis"

HELLO_WORLD_PROGRAM_UNDER_TEST="$root/usr/bin/hello-world" "$display_tests" \
    --gtest_filter='WindowOnDisplay.IsTitledHelloWorldAtGlutsDefaultSizeAndSingleBuffered:WindowOnDisplay.ClosesThroughTheWindowManagersDeleteRequest' ||
    fail "the unpacked program does not show the right picture"
echo "package ok"
