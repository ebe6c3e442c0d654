#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian 12 or 13 packages that hello-world needs and this machine lacks.
#   install-dependencies.sh run    to build and run the program (and its headless screenshot)
#   install-dependencies.sh windows  to cross-build it for Windows and package it
#   install-dependencies.sh web    to build it for web browsers
#   install-dependencies.sh cross  to cross-build it for other processors' Linux (arm64, armhf;
#                                  riscv64 from Debian 13 on) and package it
#   install-dependencies.sh release  to make a release: the Debian package and the Windows ones
#   install-dependencies.sh core-test  to build it and run the suite's core (scripts/test.sh --core)
#   install-dependencies.sh test   to build it and run every test and check, and the benchmark,
#                                  the Windows build's under Wine included
# As root it runs apt-get itself, otherwise through sudo; failing both it
# prints the apt-get line to run and exits with status 1.
set -euo pipefail
. "$(dirname "$0")/steps.sh"
. "$(dirname "$0")/cross-builds.sh"

run_packages=(
    cmake g++ make                      # toolchain
    libglut-dev libgl-dev             # the program's GLUT and OpenGL
    libgl1-mesa-dri                     # Mesa's software renderer (llvmpipe)
    xvfb libx11-dev libxtst-dev         # a virtual X server, and the client that drives it
    libpng-dev libcli11-dev             # screenshots, and the snapshot tool's options
    librsvg2-bin icoutils               # the icon, rendered at every size, and decoded for the X11 window
)
# The command line's fuzz targets: clang with libFuzzer and the sanitizers'
# runtimes (clang 14 on Debian 12, 19 on 13).
fuzz_packages=(clang libclang-rt-dev)
# The program used from another machine: over SSH's X11 forwarding, with an
# OpenSSH server that the tests take from Debian's package without installing
# it (no service of the machine's starts or listens), and through VNC.
remote_packages=(
    openssh-client xauth                # the client, and X authority for the forwarded display
    x11vnc tigervnc-viewer              # a VNC server on a virtual display, and a viewer on another
)
# The libraries of Debian's sshd that a machine without it may lack: TCP
# wrappers, and on Debian 13 the login records' database.
remote_packages+=(libwrap0)
if [ "$(. /etc/os-release && echo "$VERSION_ID")" != 12 ]; then
    remote_packages+=(libwtmpdb0)
fi
# The display tests' desktops, each with the packages that its line of
# tests/desktops/desktops.list names; those of the label display are the
# suite's core.
desktops_list=$(dirname "$0")/../tests/desktops/desktops.list
[ -r "$desktops_list" ] || { echo "$0: cannot read the desktops' list, $desktops_list" >&2; exit 1; }
desktop_packages=()
core_desktop_packages=()
while read -r _ label _ packages; do
    read -ra packages <<<"${packages%%#*}"
    desktop_packages+=("${packages[@]}")
    [ "$label" != display ] || core_desktop_packages+=("${packages[@]}")
done < <(grep -E '^[A-Za-z]' "$desktops_list")
test_packages=(
    libgtest-dev libgmock-dev           # unit and display tests
    "${desktop_packages[@]}"            # the display tests' desktops
    pkg-config libglib2.0-dev           # GIO, to ask GNOME Shell what it sees
    valgrind clang-tidy cppcheck        # memcheck, callgrind and static analysis
    clang-format                        # the sources' layout, checked against .clang-format
    desktop-file-utils man-db           # desktop entry and manual page checks
    dpkg-dev debhelper                  # the Debian packages, from the source package (debian/)
    lintian blhc appstream file         # package, build log, software-centre metadata and icon checks
    devscripts                          # hardening-check, on the packaged program
    diffoscope-minimal                  # shows how two builds of a release differ, should they
    mmdebstrap                          # fresh Debian systems, for the README's routes as a newcomer meets them
    "${fuzz_packages[@]}" "${remote_packages[@]}"
    gnuplot-nox                         # the benchmark's plot of CPU per repaint against the window's pixels
)

# The suite's core, which runs on the other Debian release too: the unit
# tests, the display tests on the desktops of the label display, static
# analysis, the package check, the fuzz targets and the remote cases.
core_test_packages=(
    libgtest-dev libgmock-dev "${core_desktop_packages[@]}"
    pkg-config libglib2.0-dev valgrind clang-tidy cppcheck clang-format
    desktop-file-utils man-db dpkg-dev debhelper lintian blhc appstream file devscripts
    "${fuzz_packages[@]}" "${remote_packages[@]}"
)

windows_packages=(
    cmake make dpkg-dev                 # toolchain, and apt-get source for freeglut
    g++-mingw-w64-x86-64                # the cross-compiler for 64-bit Windows
    librsvg2-bin icoutils               # the icon, gathered into a .ico
    nsis                                # the installer
)
# Each other processor's libraries come through multiarch: the same
# packages as this machine's, for that architecture (the versions must match,
# so installing them may bring this machine's up to date). Which processors
# this release has: scripts/cross-builds.sh.
cross_packages=(
    cmake make                          # toolchain
    dpkg-dev debhelper                  # the packages, by Debian's cross-building (dpkg-buildpackage --host-arch)
    librsvg2-bin icoutils               # the icon, for the packages and the window
)
cross_test_packages=(
    "$cross_emulator_package"           # runs the other processors' programs, on this machine's X servers
)
for architecture in "${cross_architectures[@]}"; do
    cross_packages+=(crossbuild-essential-"$architecture" libglut-dev:"$architecture" libgl-dev:"$architecture"
                     libx11-dev:"$architecture" pkg-config:"$architecture")
    cross_test_packages+=(libgl1-mesa-dri:"$architecture")  # with Mesa's software renderer for each
done
release_packages=(
    git                                 # the source archive, and the commit's time
    dpkg-dev debhelper                  # the source package and the binary packages built from it
    apt-utils gnupg gpgv                # the apt repository (apt-ftparchive), its signatures and their check
    appstream-generator                 # the repository's AppStream catalog, for software centres
)
# Closure Compiler, which minifies the page's JavaScript, comes from npm
# (web/package.json, pinned by its lock file).
web_packages=(
    cmake make emscripten nodejs        # the program for web browsers
)
# The page in the three browser engines; their drivers come from npm
# (tests/web/package.json, pinned by its lock file).
web_test_packages=(
    nodejs xvfb                         # the tests' runtime, and the display Firefox and WebKit draw on
    chromium-headless-shell             # Chromium
    firefox-esr                         # Firefox
    webkit2gtk-driver                   # WebKit: WebKitGTK's MiniBrowser and its WebDriver
)
wine_packages=(
    wine64                              # runs the Windows build in the tests
)

case "${1:-}" in
    run) wanted=("${run_packages[@]}") ;;
    windows) wanted=("${windows_packages[@]}") ;;
    web) wanted=("${web_packages[@]}") ;;
    cross) wanted=("${cross_packages[@]}") ;;
    release) wanted=("${run_packages[@]}" "${windows_packages[@]}" "${web_packages[@]}" "${cross_packages[@]}"
                     "${release_packages[@]}") ;;
    core-test) wanted=("${run_packages[@]}" "${core_test_packages[@]}" "${cross_packages[@]}"
                       "${cross_test_packages[@]}") ;;
    test) wanted=("${run_packages[@]}" "${test_packages[@]}" "${windows_packages[@]}" "${web_packages[@]}"
                  "${web_test_packages[@]}" "${cross_packages[@]}" "${cross_test_packages[@]}"
                  "${release_packages[@]}" "${wine_packages[@]}") ;;
    *) echo "usage: $0 run|windows|web|cross|release|core-test|test" >&2; exit 2 ;;
esac

# Whether PACKAGE[:ARCHITECTURE] is installed for that architecture, this
# machine's own where none is named: another architecture's copy of a library
# (libglut-dev:arm64) does not stand in for this machine's.
native=$(dpkg --print-architecture)
installed() {
    local name=${1%%:*} architecture=${1#*:}
    [ "$architecture" != "$1" ] || architecture=$native
    dpkg-query -W -f='${Status} ${Architecture}\n' "$name" 2>/dev/null |
        grep -qE "^install ok installed ($architecture|all)$"
}

# Installs those of the named Debian packages that are missing.
apt_install() {
    local wanted=("$@") missing=() foreign=() package architecture
    for package in "${wanted[@]}"; do
        # Lists may share a package: name each once.
        [[ " ${missing[*]} " == *" $package "* ]] && continue
        installed "$package" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    # Another architecture's packages need that architecture added to dpkg first.
    for package in "${missing[@]}"; do
        architecture=${package#*:}
        [ "$architecture" != "$package" ] || continue
        [[ " ${foreign[*]} " == *" $architecture "* ]] && continue
        dpkg --print-foreign-architectures | grep -qx "$architecture" || foreign+=("$architecture")
    done

    echo "Installing missing packages: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    # Another of this project's builds on the machine may be installing
    # too: apt refuses a second at once, so each waits for the other.
    exec 9</etc/apt/sources.list.d
    flock 9
    if [ "$(id -u)" -eq 0 ]; then
        for architecture in "${foreign[@]}"; do dpkg --add-architecture "$architecture"; done
        quietly "updating apt's package lists" apt-get update
        quietly "installing the packages" apt-get install -y --no-install-recommends "${missing[@]}"
    elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
        for architecture in "${foreign[@]}"; do sudo dpkg --add-architecture "$architecture"; done
        quietly "updating apt's package lists" sudo apt-get update
        quietly "installing the packages" \
            sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
    else
        echo "These packages are missing; install them as root, then run this again:" >&2
        for architecture in "${foreign[@]}"; do echo "  dpkg --add-architecture $architecture" >&2; done
        echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
    exec 9<&-
}

apt_install "${wanted[@]}"

# What debian/control's Build-Depends name for each architecture the
# packages are built for, as apt-get build-dep picks it (-a: by Debian's
# cross-building, with the other architecture's libraries through
# multiarch), where dpkg-checkbuilddeps finds some missing.
build_dep() {
    local architecture=$1 options=()
    [ "$architecture" = "$native" ] || options=(-a "$architecture")
    local unmet
    unmet=$(dpkg-checkbuilddeps "${options[@]}" "$source_root/debian/control" 2>&1) && return 0
    echo "Installing the build dependencies of the Debian package for $architecture (${unmet##*: })"
    export DEBIAN_FRONTEND=noninteractive
    exec 9</etc/apt/sources.list.d
    flock 9
    if [ "$(id -u)" -eq 0 ]; then
        quietly "installing the build dependencies for $architecture" \
            apt-get build-dep -y "${options[@]}" "$source_root"
    elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
        quietly "installing the build dependencies for $architecture" \
            sudo DEBIAN_FRONTEND=noninteractive apt-get build-dep -y "${options[@]}" "$source_root"
    else
        echo "The Debian package's build dependencies for $architecture are missing; as root, run:" >&2
        echo "  apt-get build-dep -y ${options[*]} $source_root" >&2
        exit 1
    fi
    exec 9<&-
}
source_root=$(cd "$(dirname "$0")/.." && pwd)
case "$1" in
    release|test|core-test) build_dep "$native" ;;
esac
case "$1" in
    cross|release|test|core-test)
        for architecture in "${cross_architectures[@]}"; do build_dep "$architecture"; done ;;
esac

# What comes from npm, as a folder's lock file pins it, installed into that
# folder's node_modules: again only when the lock file changed since.
npm_ci() {
    local folder what=$2
    folder="$(cd "$(dirname "$0")/.." && pwd)/$1"
    command -v npm >/dev/null 2>&1 || apt_install npm
    if ! cmp -s "$folder/package-lock.json" "$folder/node_modules/.installed-lock.json"; then
        echo "Installing $what (npm ci in $1)"
        (cd "$folder" && quietly "installing $what" npm ci --no-audit --no-fund --loglevel=error)
        cp "$folder/package-lock.json" "$folder/node_modules/.installed-lock.json"
    fi
}
case "$1" in
    web|release|test) npm_ci web "the web build's Closure Compiler" ;;
esac
if [ "$1" = test ]; then
    npm_ci tests/web "the web tests' drivers"
fi
