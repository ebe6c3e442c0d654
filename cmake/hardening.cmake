# SPDX-License-Identifier: MIT
# Compiler and linker hardening for everything this project builds, as
# Debian builds its own packages (dpkg-buildflags with hardening=+all):
# position-independent executables, a strong stack protector, format strings
# that cannot be another's (-Werror=format-security), fortified libc
# calls where the code is optimised, and relocations made read-only with
# immediate binding on every processor; and, as the processor has them, the
# protections in the table below. On Windows the stack protector comes from
# mingw-w64's libssp, which the program links statically; the PE flags that
# Windows enforces (ASLR with a high-entropy base, no-execute data) are
# binutils' defaults there. A browser's program has none of these: its
# engine's sandbox keeps code and data apart itself.
if(EMSCRIPTEN)
    return()
endif()

# Each processor's own, by Debian's name for it: what Debian 13's
# dpkg-buildflags gives that processor's packages. Debian 12's gives none of
# them (its dpkg predates them), though its GCC has them all: they are used
# there too. A Debian package's build gets them from dpkg-buildflags, and the
# table adds only what that leaves out (below); blhc checks its build log.
#   stack-clash protection on amd64 and ARM;
#   control-flow protection (Intel CET: IBT and shadow stacks) on amd64;
#   pointer authentication and branch targets (PAC and BTI) on 64-bit ARM;
#   32-bit ARM has neither of the last two; 64-bit RISC-V none of the three
#   (GCC takes no control-flow flag for it, and its stack-clash probing
#   covers only alloca and variable-length arrays, so Debian leaves it out).
set(hello_world_hardening_amd64 -fstack-clash-protection -fcf-protection)
set(hello_world_hardening_arm64 -fstack-clash-protection -mbranch-protection=standard)
set(hello_world_hardening_armhf -fstack-clash-protection)

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# The flags the build is given (CXXFLAGS and LDFLAGS, which CMake reads; a
# Debian package's come from dpkg-buildflags, which dh hands to CMake with
# CPPFLAGS added to CXXFLAGS) decide where they say anything: each flag of
# the table goes in only where the given ones hold none of its kind, so that
# a package's build has Debian's flags exactly once, and a level or a choice
# that they make (_FORTIFY_SOURCE=3, a -fno-...) is never overridden.
function(hello_world_harden kind flag)
    if(" ${CMAKE_CXX_FLAGS} " MATCHES " ${kind}")
        return()
    endif()
    add_compile_options(${flag})
endfunction()
function(hello_world_harden_linking kind flag)
    if(" ${CMAKE_EXE_LINKER_FLAGS} " MATCHES " ${kind}")
        return()
    endif()
    add_link_options(${flag})
endfunction()

hello_world_harden("-fn?o?-?stack-protector" -fstack-protector-strong)
hello_world_harden_linking("-fn?o?-?stack-protector" -fstack-protector-strong)
hello_world_harden("-Wn?o?-?format( |=)" -Wformat)
hello_world_harden("-Werror=format-security" -Werror=format-security)
if(NOT WIN32)
    # The compiler's own target decides, not the machine's: a Raspberry Pi
    # with a 64-bit kernel under a 32-bit system builds for 32-bit ARM.
    include(CheckCXXSymbolExists)
    check_cxx_symbol_exists(__x86_64__ "" HELLO_WORLD_TARGET_IS_X86_64)
    check_cxx_symbol_exists(__aarch64__ "" HELLO_WORLD_TARGET_IS_AARCH64)
    check_cxx_symbol_exists(__arm__ "" HELLO_WORLD_TARGET_IS_ARM)
    set(processor "")
    if(HELLO_WORLD_TARGET_IS_X86_64)
        set(processor amd64)
    elseif(HELLO_WORLD_TARGET_IS_AARCH64)
        set(processor arm64)
    elseif(HELLO_WORLD_TARGET_IS_ARM)
        set(processor armhf)
    endif()
    foreach(flag IN LISTS hello_world_hardening_${processor})
        string(REGEX REPLACE "^-(f(no-)?|m)|=.*$" "" name "${flag}")
        hello_world_harden("-(f|fno-|m)${name}" ${flag})
    endforeach()
    hello_world_harden_linking("-Wl,-z,relro" LINKER:-z,relro)
    hello_world_harden_linking("-Wl,-z,now" LINKER:-z,now)
    # Fortified calls need the optimiser, and the sanitizers check the same
    # accesses themselves.
    if(NOT HELLO_WORLD_SANITIZE AND NOT " ${CMAKE_CXX_FLAGS} " MATCHES " -[DU]_FORTIFY_SOURCE")
        add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
    endif()
endif()
