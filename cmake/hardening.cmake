# SPDX-License-Identifier: MIT
# Compiler and linker hardening for everything this project builds, as
# Debian builds its own packages (dpkg-buildflags with hardening=+all):
# position-independent executables, a strong stack protector, stack-clash
# protection, control-flow protection where the processor has it (Intel CET
# on x86, pointer authentication and branch targets on 64-bit ARM; 32-bit
# ARM and RISC-V have none), fortified libc calls where the code is optimised, and
# relocations made read-only with immediate binding. On
# Windows the stack protector comes from mingw-w64's libssp, which the
# program links statically; the PE flags that Windows enforces (ASLR with a
# high-entropy base, no-execute data) are binutils' defaults there.
# WebAssembly has none of these: its sandbox keeps code and data apart itself.
if(EMSCRIPTEN)
    return()
endif()

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong)
add_link_options(-fstack-protector-strong)
if(NOT WIN32)
    # On RISC-V, GCC 14 probes only the stack allocated as a function runs
    # (alloca, variable-length arrays), not a large fixed frame, and Debian's
    # dpkg-buildflags leaves the flag out there; it costs nothing to keep.
    add_compile_options(-fstack-clash-protection)
    # The compiler's own target decides, not the machine's: a Raspberry Pi
    # with a 64-bit kernel under a 32-bit system builds for 32-bit ARM. GCC
    # takes each flag only for the processors that have the protection.
    include(CheckCXXCompilerFlag)
    foreach(flag -fcf-protection -mbranch-protection=standard)
        string(MAKE_C_IDENTIFIER "HELLO_WORLD_COMPILER_TAKES${flag}" taken)
        check_cxx_compiler_flag(${flag} ${taken})
        if(${taken})
            add_compile_options(${flag})
        endif()
    endforeach()
    add_link_options(LINKER:-z,relro LINKER:-z,now)
    # Fortified calls need the optimiser, and the sanitizers check the same
    # accesses themselves.
    if(NOT HELLO_WORLD_SANITIZE)
        add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
    endif()
endif()
