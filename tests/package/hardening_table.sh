#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The project's own hardening table (cmake/hardening.cmake), which hardens
# every build that dpkg-buildflags does not (a build by hand, the presets,
# the cross builds the emulation tests run), agrees with Debian's: each
# hardening flag that this release's dpkg-buildflags gives the build's
# architecture is on every compile line of the program and its link line,
# and, where dpkg-buildflags has the processor's own protections (Debian 13
# on), the build has those and no other.
#   hardening_table.sh BUILD_DIR ARCHITECTURE
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR ARCHITECTURE" >&2; exit 2; }
build=$1 architecture=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
link_command=$(cat "$build/src/CMakeFiles/hello-world.dir/link.txt")
compile_commands=$(grep -F "\"command\": " "$build/compile_commands.json" | grep -F -- " -c $source_dir/src/" || true)
[ -n "$compile_commands" ] || fail "$build/compile_commands.json holds no compile command for $source_dir/src"
hardening='^(-fstack-protector.*|-fstack-clash-protection|-fcf-protection.*|-mbranch-protection=.*|-D_FORTIFY_SOURCE=.*|-Wformat|-Werror=format-security|-Wl,-z,(relro|now))$'
processor='^(-fstack-clash-protection|-fcf-protection.*|-mbranch-protection=.*)$'
debian_flags=$(for variable in CPPFLAGS CXXFLAGS LDFLAGS; do
        env -i PATH="$PATH" DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_HOST_ARCH="$architecture" \
            dpkg-buildflags --get "$variable"
    done | tr ' ' '\n' | grep -E "$hardening" | sort -u)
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
    fail "the build lacks hardening that dpkg-buildflags gives $architecture: ${missing[*]}"
echo "the build has each hardening flag that dpkg-buildflags gives $architecture:" $debian_flags

# The processor's own: Debian 13's dpkg-buildflags names them, Debian 12's
# none (its GCC has them: the table gives them there too).
debian_own=$(grep -E "$processor" <<<"$debian_flags" || true)
built_own=$(head -1 <<<"$compile_commands" | tr ' ' '\n' | grep -E "$processor" | sort -u || true)
if [ -n "$debian_own" ] || [ "$architecture" = riscv64 ]; then
    [ "$built_own" = "$debian_own" ] ||
        fail "the table gives $architecture '$(echo $built_own)', dpkg-buildflags '$(echo $debian_own)'"
    echo "the processor's own protections, as dpkg-buildflags gives them: ${built_own:-none}" | tr '\n' ' '
    echo
else
    echo "the processor's own protections: $(echo ${built_own:-none}) (this dpkg-buildflags names none)"
fi
