#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the Debian packages that dpkg-buildpackage built from the source
# package (scripts/debian-packages.sh) as a Debian user gets them: packages
# lintian finds nothing in that has no override with its reason, a build log
# in which blhc finds every hardening flag, the control fields, the files, a
# -dbgsym package with the program's debugging symbols, a copyright that
# states LICENSE, a valid desktop entry naming an icon at every size, valid
# software-centre metadata, a manual page that renders without warnings, a
# binary that hardening-check finds hardened, and that shows the right
# picture on a real X server.
# Also checks the Windows icon gathered beside the native build.
#   check_package.sh [--build] [--windows-icon ICO] PACKAGES ARCHITECTURE DISPLAY_TESTS VERSION
#     --build       first build the source package and this machine's binary
#                   packages into PACKAGES (scripts/debian-packages.sh)
#     --windows-icon ICO  the .ico the build gathered, which must hold every size
#     PACKAGES      the folder with the .dsc, the .deb files and the build log
#     ARCHITECTURE  the packages' Debian architecture
# With the source package (the native case), lints that too.
set -Eeuo pipefail
# A step that fails where no check expects it still says which it was.
trap 'echo "FAIL: ${0##*/}, line $LINENO: \"$BASH_COMMAND\" failed (status $?)" >&2' ERR
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=no windows_icon=""
while [ $# -gt 0 ]; do
    case "$1" in
        --build) build=yes; shift ;;
        --windows-icon) [ $# -ge 2 ] || break; windows_icon=$2; shift 2 ;;
        *) break ;;
    esac
done
[ $# -eq 4 ] || { echo "usage: $0 [--build] [--windows-icon ICO] PACKAGES ARCHITECTURE DISPLAY_TESTS VERSION" >&2; exit 2; }
packages=$1 architecture=$2 display_tests=$3 version=$4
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

if [ "$build" = yes ]; then
    rm -rf "$packages"
    "$source_dir/scripts/debian-packages.sh" "$packages" >"$scratch/build.log" 2>&1 ||
        { cat "$scratch/build.log" >&2; fail "the packages could not be built"; }
fi
release=$(. /etc/os-release && echo "${VERSION_ID:-}")
shopt -s nullglob
dsc=("$packages"/hello-world_*.dsc)
[ ${#dsc[@]} -eq 1 ] || fail "expected one source package in $packages, found: ${dsc[*]}"
source_version=$(sed -n 's/^Version: //p' "${dsc[0]}")
[ "${source_version%-*}" = "$version" ] || fail "the source package's version is $source_version, the project's is $version"
debs=("$packages/hello-world_$source_version~deb$release+"*"_$architecture.deb")
[ ${#debs[@]} -eq 1 ] || fail "expected one hello-world_$source_version~deb$release+BUILD_$architecture.deb in $packages, found: $(cd "$packages" && echo *.deb)"
binary_version=$(dpkg-deb -f "${debs[0]}" Version)
[[ "$binary_version" =~ ^"$source_version~deb$release+"[1-9][0-9]*$ ]] ||
    fail "the package's version is $binary_version, not $source_version~deb$release+BUILD"
deb="$packages/hello-world_${binary_version}_$architecture.deb"
dbgsym="$packages/hello-world-dbgsym_${binary_version}_$architecture.deb"
log="$packages/hello-world_${binary_version}_$architecture.build"
for file in "$deb" "$dbgsym" "$log"; do
    [ -f "$file" ] || fail "no $(basename "$file") in $packages: $(cd "$packages" && echo *)"
done
echo "built from ${dsc[0]##*/}: ${deb##*/}, ${dbgsym##*/}"

field() { dpkg-deb -f "$1" "$2"; }
[ "$(field "$deb" Package)" = hello-world ] || fail "Package is '$(field "$deb" Package)'"
[ "$(field "$deb" Architecture)" = "$architecture" ] || fail "Architecture is '$(field "$deb" Architecture)'"
[ "$(field "$deb" Source)" = "hello-world ($source_version)" ] ||
    fail "Source is '$(field "$deb" Source)', not the source package hello-world ($source_version)"
[ -n "$(field "$deb" Maintainer)" ] || fail "no Maintainer"
[ -n "$(field "$deb" Description)" ] || fail "no Description"
depends=$(field "$deb" Depends)
for library in libglut3.12 libopengl0 libglx0 libc6; do
    grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done
echo "Version: $binary_version; Depends: $depends"
# As dpkg orders them, each below the next: Debian 12's builds of this
# source (the first, a rebuild), then 13's, then Debian's own build of the
# same source (and a checkout's, which has its version), then the source's
# next revision's first build for Debian 12.
revision=${source_version##*-}
upward=("$source_version~deb12+1" "$source_version~deb12+2" "$source_version~deb12+10"
    "$source_version~deb13+1" "$source_version~deb13+2" "$source_version"
    "${source_version%-*}-$((revision + 1))~deb12+1")
for ((i = 1; i < ${#upward[@]}; i++)); do
    dpkg --compare-versions "${upward[i - 1]}" lt "${upward[i]}" ||
        fail "dpkg does not order ${upward[i - 1]} below ${upward[i]}"
done
order=$(printf ' < %s' "${upward[@]}")
echo "dpkg orders ${order# < }"
[ "$(field "$dbgsym" Depends)" = "hello-world (= $binary_version)" ] ||
    fail "the -dbgsym package depends on '$(field "$dbgsym" Depends)'"

# lintian, as Debian's archive runs it and pedantic, on the binary packages,
# and on the source package in the native case.
lint=("$deb" "$dbgsym")
[ "$architecture" != "$(dpkg --print-architecture)" ] || lint=("${dsc[0]}" "${lint[@]}")
"$source_dir/tests/debian/lint.sh" "${lint[@]}" || fail "lintian finds tags that no override justifies"

# Every compile and link line of the build has Debian's hardening flags for
# the architecture.
check blhc blhc --all --arch="$architecture" "$log" || fail "blhc finds lines of the build without hardening"
echo "blhc: every compile and link line of ${log##*/} has the hardening flags for $architecture"

root="$scratch/root"
id=io.github.hello_world_gl.HelloWorld
dpkg-deb -x "$deb" "$root"
sizes=(16 24 32 48 64 128 256)
expected=(usr/bin/hello-world "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml"
    "usr/share/icons/hicolor/scalable/apps/$id.svg" usr/share/man/man1/hello-world.1.gz
    usr/share/doc/hello-world/copyright usr/share/doc/hello-world/changelog.Debian.gz
    "usr/share/doc/hello-world/changelog.Debian.$architecture.gz" usr/share/lintian/overrides/hello-world)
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
# The changelog: the source's entries, and this release's binary-only one.
zcat "$root/usr/share/doc/hello-world/changelog.Debian.gz" | head -1 | grep -q "^hello-world ($source_version) " ||
    fail "the changelog's first entry is not for $source_version"
zcat "$root/usr/share/doc/hello-world/changelog.Debian.$architecture.gz" | head -1 |
    grep -q "^hello-world ($binary_version) .*binary-only=yes" ||
    fail "the binary-only changelog entry is not for $binary_version"
# The copyright states the licence as LICENSE words it.
stated=$(awk '/^License: Expat$/ && seen++ { inside = 1; next } inside && !/^ / { exit } inside { sub(/^ /, ""); if ($0 == ".") $0 = ""; print }' \
    "$root/usr/share/doc/hello-world/copyright")
licence=$(sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE")
[ "$stated" = "$licence" ] || fail "the copyright's Expat licence is not LICENSE's: $(diff <(echo "$licence") <(echo "$stated") | tr '\n' ' ')"
holder=$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")
grep -qx "Copyright: $holder" "$root/usr/share/doc/hello-world/copyright" ||
    fail "the copyright names another holder than LICENSE's $holder"

# The debugging symbols of the program, where a debugger looks for them.
build_id=$(readelf -n "$root/usr/bin/hello-world" | sed -n 's/^ *Build ID: //p')
[ -n "$build_id" ] || fail "the program has no build id"
dpkg-deb -c "$dbgsym" >"$scratch/dbgsym.list"
grep -q " \./usr/lib/debug/\.build-id/${build_id:0:2}/${build_id:2}\.debug$" "$scratch/dbgsym.list" ||
    fail "the -dbgsym package lacks usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug"
echo "the -dbgsym package holds the symbols of build id $build_id"

# The binary, as hardening-check reads it: PIE, stack protector, read-only
# relocations with immediate binding. Fortify is not required, yet the
# functions it finds unfortified are only those that the lintian override
# of hardening-no-fortify-functions gives its reason for.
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
# The architecture's compiler and objdump, which built and read the program.
triplet=$(dpkg-architecture -a "$architecture" -qDEB_HOST_GNU_TYPE 2>/dev/null)
if [ "$architecture" = "$(dpkg --print-architecture)" ]; then
    compiler=g++ objdump=objdump
else
    compiler=$triplet-g++ objdump=$triplet-objdump
fi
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
check hardening-check hardening-check --verbose "${hardening[@]}" "$program" ||
    fail "the packaged program lacks hardening"
reasoned=(gethostname memcpy memmove)
for function in $(sed -n 's/^[[:space:]]*unprotected: //p' "$scratch/check.log"); do
    [[ " ${reasoned[*]} " == *" $function "* ]] ||
        fail "hardening-check finds $function unfortified, which the override of hardening-no-fortify-functions gives no reason for (it names ${reasoned[*]})"
done

check desktop-file-validate desktop-file-validate "$root/usr/share/applications/$id.desktop" ||
    fail "the desktop entry does not validate"
warnings=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/hello-world.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page renders with warnings: $warnings"
MANWIDTH=80 man -l "$root/usr/share/man/man1/hello-world.1.gz" 2>/dev/null | grep -q "hello-world \[GLUT options\]" ||
    fail "the manual page lacks its synopsis"

HELLO_WORLD_PROGRAM_UNDER_TEST="$root/usr/bin/hello-world" "$display_tests" \
    --gtest_filter='Desktops/OnEveryDesktop.IsTitledHelloWorldAtGlutsDefaultSizeOrItsTileAndSingleBuffered/Xvfb:Desktops/OnEveryDesktop.ClosesThroughTheWindowManagersDeleteRequest/Xvfb' ||
    fail "the unpacked program does not show the right picture"
if [ -n "$windows_icon" ]; then
    [ "$(icotool --list "$windows_icon" | grep -c -- '--icon')" -eq ${#sizes[@]} ] ||
        fail "the Windows icon does not hold the ${#sizes[@]} sizes"
fi
echo "package ok"
