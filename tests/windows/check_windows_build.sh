#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks what scripts/build-windows.sh leaves as a Windows user meets it:
# an .exe that needs no DLL beyond Windows' own and carries its icon and
# version, its twin without a console, a zip with both, README and licence,
# and an installer that installs silently under Wine, with a Start-menu entry
# that starts the twin, opening the picture's window alone, programs that
# show the right picture and a failure in a message box, and an uninstaller
# that removes what it put there.
#   check_windows_build.sh WINDOWS_BUILD DISPLAY_TESTS VERSION
set -euo pipefail
here=$(dirname "$0")
. "$here/../../scripts/steps.sh"
build=$(realpath "$1")
display_tests=$2
version=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
exe="$build/hello-world.exe"

# Windows' own DLLs only: the C++ and GCC runtimes are linked in.
allowed='^(ADVAPI32|GDI32|KERNEL32|msvcrt|OPENGL32|USER32|WINMM)\.dll$'
dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
echo "imports: $(echo $dlls)"
others=$(grep -viE "$allowed" <<<"$dlls" || true)
[ -z "$others" ] || fail "hello-world.exe needs DLLs beyond Windows' own: $others"

# What Windows enforces for a hardened program: ASLR with a high-entropy base
# and no-execute data; and the stack protector, seen in the unstripped build.
characteristics=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n '/^DllCharacteristics/,/^SizeOf/p')
for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
    grep -qw "$flag" <<<"$characteristics" || fail "hello-world.exe lacks $flag: $characteristics"
done
symbols=$(x86_64-w64-mingw32-nm "$build/program/hello-world.exe")
grep -qw __stack_chk_fail <<<"$symbols" || fail "hello-world.exe was built without the stack protector"
echo "hardening: HIGH_ENTROPY_VA, DYNAMIC_BASE, NX_COMPAT, stack protector"

# The console program for terminals and scripts, its twin without a console
# for the Start menu and Explorer.
for program in hello-world.exe:3 hello-worldw.exe:2; do
    subsystem=$(x86_64-w64-mingw32-objdump -p "$build/${program%:*}" | sed -n 's/^Subsystem\s*//p')
    [ "${subsystem%%[[:space:]]*}" = "0000000${program#*:}" ] || fail "${program%:*} has subsystem $subsystem"
    echo "${program%:*}: subsystem $subsystem"
done

resources=$(wrestool --list "$exe")
grep -q -- '--type=14' <<<"$resources" || fail "hello-world.exe has no icon: $resources"
grep -q -- '--type=16' <<<"$resources" || fail "hello-world.exe has no version resource: $resources"
strings -el "$exe" | grep -qx "$version" || fail "the version resource does not say $version"
echo "resources: icon and version $version"

zip="$build/hello-world-$version-win64.zip"
held=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
[ "$held" = "hello-world-$version-win64/LICENSE hello-world-$version-win64/README.md hello-world-$version-win64/bin/ hello-world-$version-win64/bin/hello-world.exe hello-world-$version-win64/bin/hello-worldw.exe " ] ||
    fail "the zip holds: $held"
echo "zip: $held"

export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
. "$here/wine_session.sh"
wine=/usr/lib/wine/wine64
drive_c="$WINEPREFIX/drive_c"
target='C:\Program Files\Hello World'
installed="$drive_c/Program Files/Hello World"
menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Hello World"
rm -rf "$installed" "$menu"
quietly "installing silently with the installer" \
    env -u DISPLAY "$wine" "$build/hello-world-$version-win64.exe" /S "/D=$target"
quietly "waiting for the Wine server to finish" /usr/lib/wine/wineserver --wait
for program in hello-world.exe hello-worldw.exe; do
    [ -f "$installed/bin/$program" ] || fail "the installer put no bin\\$program into $target"
done
[ -f "$installed/Uninstall.exe" ] || fail "the installer put no uninstaller into $target"
ls "$menu"/*.lnk >/dev/null 2>&1 || fail "the installer made no Start-menu entry"
echo "installed: $(cd "$installed" && find . -type f | sort | tr '\n' ' '); Start menu: $(cd "$menu" && ls | tr '\n' ' ')"

HELLO_WORLD_WINDOWS="$build" HELLO_WORLD_PROGRAM_UNDER_TEST="$installed/bin/hello-world.exe" "$display_tests" \
    --gtest_filter='Desktops/OnEveryDesktop.IsTitledHelloWorldAtGlutsDefaultSizeOrItsTileAndSingleBuffered/Xvfb' ||
    fail "the installed program does not show the right picture"
HELLO_WORLD_WINDOWS="$build" HELLO_WORLD_PROGRAM_UNDER_TEST="$installed/bin/hello-worldw.exe" \
    HELLO_WORLD_START_MENU_ENTRY="$menu/Hello World.lnk" "$display_tests" --gtest_filter='FromTheStartMenu.*' ||
    fail "started from the Start menu, the program does not show its picture alone, or its failure in a message box"

# _?= keeps the uninstaller in place, so that it has finished when wine returns.
quietly "uninstalling silently with the uninstaller" env -u DISPLAY "$wine" "$installed/Uninstall.exe" /S "_?=$target"
quietly "waiting for the Wine server to finish" /usr/lib/wine/wineserver --wait
left=$(cd "$installed" 2>/dev/null && find . -type f ! -name Uninstall.exe | sort | tr '\n' ' ' || true)
[ -z "$left" ] || fail "the uninstaller left: $left"
[ ! -e "$menu" ] || fail "the uninstaller left the Start-menu entry: $(ls "$menu")"
rm -rf "$installed"
echo "windows build ok"
