#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the .deb from the build tree, unpacks it into a scratch root and
# checks what a Debian user gets: a package lintian finds nothing in, the
# control fields, the files, a valid desktop entry naming an icon at every
# size, valid software-centre metadata, a manual page that renders without
# warnings, and a binary that shows the right picture on a real X server.
# Also checks the Windows icon gathered beside it.
#   check_package.sh BUILD_DIR DISPLAY_TESTS VERSION
set -Eeuo pipefail
# A step that fails where no check expects it still says which it was.
trap 'echo "FAIL: ${0##*/}, line $LINENO: \"$BASH_COMMAND\" failed (status $?)" >&2' ERR
build=$1
display_tests=$2
version=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# check WHAT COMMAND [ARGUMENT...]: runs a checking tool, shows each line it
# prints after "WHAT: ", and gives its status, so that a failing check's
# own message still follows.
check() {
    local what=$1 status=0
    shift
    "$@" >"$scratch/check.log" 2>&1 || status=$?
    sed "s/^/$what: /" "$scratch/check.log"
    return "$status"
}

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
architecture=$(field Architecture)
depends=$(field Depends)
for library in libglut3.12 libopengl0 libglx0 libc6; do
    grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done
echo "Depends: $depends"

# Every error and warning tag fails, and so does any hardening tag, even
# an informational one; pedantic ones are shown. One informational tag is
# the exception: hardening-no-fortify-functions says only that the binary
# calls no fortified libc function, as where the compiler has proven every
# call's bounds itself (the copy of the host name into an array of its own
# size); that the program is built with _FORTIFY_SOURCE is checked below,
# against dpkg-buildflags. lintian leaves a database file behind in its
# temporary folder, so that folder is the scratch one.
mkdir "$scratch/tmp"
TMPDIR="$scratch/tmp" lintian --pedantic --display-info "$deb" >"$scratch/lintian.log" 2>&1 || true
sed -e '/^running with root privileges/d' -e 's/^/lintian: /' "$scratch/lintian.log"
! grep -qE '^[EW]: ' "$scratch/lintian.log" || fail "lintian reports errors or warnings"
! grep -E '^[EWIP]: .*(hardening-|binary-has-unneeded-section)' "$scratch/lintian.log" |
    grep -qvE '^I: [^ ]+: hardening-no-fortify-functions ' ||
    fail "lintian finds the binary built or stripped without Debian's hardening"
echo "lintian: no error, no warning, no hardening tag but that no libc call needed fortifying"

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
check appstreamcli appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" ||
    fail "the AppStream metadata does not validate"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$id.metainfo.xml" ||
    fail "the AppStream metadata lacks a release entry for $version"
zcat "$root/usr/share/doc/hello-world/changelog.Debian.gz" | head -1 | grep -q "^hello-world ($version-1) " ||
    fail "the changelog's first entry is not for $version-1"

# Built as this release's Debian builds its packages for the package's
# processor: every hardening flag that the machine's dpkg-buildflags gives
# that architecture is in the program's compile and link commands.
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
link_command=$(cat "$build/src/CMakeFiles/hello-world.dir/link.txt")
compile_commands=$(grep -F "\"command\": " "$build/compile_commands.json" | grep -F -- " -c $source_dir/src/" || true)
[ -n "$compile_commands" ] || fail "$build/compile_commands.json holds no compile command for $source_dir/src"
debian_flags=$(for variable in CPPFLAGS CXXFLAGS LDFLAGS; do
        env -i PATH="$PATH" DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_HOST_ARCH="$architecture" \
            dpkg-buildflags --get "$variable"
    done | tr ' ' '\n' |
    grep -E '^(-fstack-protector.*|-fstack-clash-protection|-fcf-protection.*|-mbranch-protection=.*|-D_FORTIFY_SOURCE=.*|-Wformat|-Werror=format-security|-Wl,-z,(relro|now))$' |
    sort -u)
missing=()
for flag in $debian_flags; do
    if [[ $flag == -Wl,* ]]; then
        [[ " $link_command " == *" $flag "* ]] || missing+=("$flag (linking)")
    else
        while read -r command; do
            [[ " ${command%\",} " == *" $flag "* ]] || { missing+=("$flag"); break; }
        done <<<"$compile_commands"
    fi
done
[ ${#missing[@]} -eq 0 ] ||
    fail "the program was built without hardening that dpkg-buildflags gives $architecture: ${missing[*]}"
echo "built with each hardening flag that dpkg-buildflags gives $architecture:" $debian_flags

# The binary, as hardening-check reads it: PIE, stack protector, read-only
# relocations with immediate binding. Fortify is not required: where every
# call's bounds are known, the compiler leaves nothing for it to check.
program="$root/usr/bin/hello-world"
hardening=(--nofortify)
skipped() { echo "hardening-check: skipped '$1': $2"; }
# Of the checks of control-flow protection, only the one for the package's
# processor applies: each looks for the marking that the linker gives a
# program all of whose objects the compiler built with it.
declare -A note=(["Control flow integrity"]="x86 feature: IBT, SHSTK" ["Branch Protection"]="AArch64 feature: BTI, PAC")
declare -A option=(["Control flow integrity"]=--nocfprotection ["Branch Protection"]=--nobranchprotection)
declare -A instructions=(["Control flow integrity"]=endbr64 ["Branch Protection"]='bti|paciasp')
# Its options, from its usage text (which it ends with status 1).
help=$(hardening-check --help || true)
case "$architecture" in
    amd64) applies="Control flow integrity" ;;
    arm64) applies="Branch Protection" ;;
    *) applies="" ;;
esac
for protection in "Control flow integrity" "Branch Protection"; do
    knows=false
    ! grep -qE -- "${option[$protection]}\b" <<<"$help" || knows=true
    if [ "$protection" != "$applies" ]; then
        if [ -n "$applies" ]; then
            reason="it looks for the marking '${note[$protection]}', which no $architecture program can carry; $architecture's own is checked as '$applies'"
        else
            reason="it looks for the marking '${note[$protection]}'; $architecture has no control-flow protection of that kind, and Debian builds its packages for it without"
        fi
        skipped "$protection" "$reason"
        ! $knows || hardening+=("${option[$protection]}")
        continue
    fi
    # The start files (the C library's and the compiler's) are linked into
    # every program: one unmarked leaves no program marked, whatever it was
    # built with. The program's own code then shows the protection in its
    # instructions, beyond those that the start files bring.
    compiler=${link_command%% *}
    objdump=$(sed -n 's/^CMAKE_OBJDUMP:FILEPATH=//p' "$build/CMakeCache.txt")
    pattern="\s(${instructions[$protection]})\b"
    unmarked=() brought=0
    for start in Scrt1.o crti.o crtn.o crtbeginS.o crtendS.o; do
        file=$(realpath -m "$("$compiler" -print-file-name="$start")")
        [ -f "$file" ] || fail "$compiler has no $start"
        readelf -n "$file" | grep -qF "Properties: ${note[$protection]}" || unmarked+=("$file")
        brought=$((brought + $("$objdump" -d "$file" | grep -cE "$pattern" || true)))
    done
    if [ ${#unmarked[@]} -gt 0 ]; then
        count=$("$objdump" -d "$program" | grep -cE "$pattern" || true)
        [ "$count" -gt "$brought" ] ||
            fail "the packaged program's own code has no ${instructions[$protection]//|/ or } instruction (the start files bring $brought of its $count): built without $protection"
        skipped "$protection" "start files (${unmarked[*]}) lack the marking '${note[$protection]}', so the linker marks no program linked with them; the program's own code has it: $count ${instructions[$protection]//|/ or } instructions, $brought of them from the start files"
        ! $knows || hardening+=("${option[$protection]}")
    elif ! $knows; then
        # This release's hardening-check lacks the check: the same look here.
        readelf -n "$program" | grep -qF "Properties: ${note[$protection]}" ||
            fail "the packaged program lacks the marking '${note[$protection]}': built without $protection"
        echo "hardening-check: $protection (read here: this hardening-check lacks it): yes"
    fi
done
check hardening-check hardening-check "${hardening[@]}" "$program" ||
    fail "the packaged program lacks hardening"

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
