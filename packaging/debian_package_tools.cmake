# SPDX-License-Identifier: MIT
# Read by cpack before it makes a package. A Debian package's dependencies
# come from dpkg-shlibdeps (dpkg-dev), and CPack types its files with file:
# without them it would stop with a bare line, or, worse, make a package
# with no Depends at all. Either way, say what to install.
if(CPACK_GENERATOR STREQUAL "DEB")
    find_program(HELLO_WORLD_DPKG_SHLIBDEPS dpkg-shlibdeps)
    find_program(HELLO_WORLD_FILE file)
    if(NOT HELLO_WORLD_DPKG_SHLIBDEPS OR NOT HELLO_WORLD_FILE)
        message(FATAL_ERROR "The Debian package needs dpkg-shlibdeps and file, to state its dependencies: "
            "apt-get install dpkg-dev file")
    endif()
endif()
