# SPDX-License-Identifier: MIT
# The same commit gives the same bytes wherever it is checked out and built:
# the source and build folders are mapped away in debug information, __FILE__
# and the like. (Times come from SOURCE_DATE_EPOCH, which the compiler, the
# linker and the packagers read themselves; scripts/release.sh sets it.)
add_compile_options(
    -ffile-prefix-map=${PROJECT_BINARY_DIR}=build
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)
