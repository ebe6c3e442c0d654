# SPDX-License-Identifier: MIT
# Sourced by the scripts: the other processors that this machine's Debian
# release cross-builds hello-world for, packages, releases and runs under
# qemu-user. Every release has ARM, 64-bit (arm64) and 32-bit (armhf);
# riscv64 is an official Debian architecture from Debian 13 on, and Debian
# 12 has no riscv64 archive to take its libraries from.
#   cross_architectures   the Debian architectures, in build order
#   cross_left_out        a line for each architecture this release has not
#   cross_emulator_package  the Debian package of qemu-user's programs
#   cross_emulator PROCESSOR  prints the path of qemu-user's program for it

cross_architectures=(arm64 armhf)
cross_left_out=()
cross_release=$(. /etc/os-release && echo "${VERSION_ID:-}")
if [[ "$cross_release" =~ ^[0-9]+$ ]] && [ "$cross_release" -lt 13 ]; then
    cross_left_out+=("riscv64: Debian $cross_release has no riscv64 archive (Debian 13 has), so no riscv64 build here")
    # qemu-user's programs are qemu-PROCESSOR, dynamically linked, in
    # Debian 12; the static ones, which need no library of this machine's,
    # are qemu-user-static's.
    cross_emulator_package=qemu-user-static
else
    cross_architectures+=(riscv64)
    # From Debian 13 on, qemu-user's programs are static themselves, and
    # qemu-user-static only brings them with the kernel's binfmt entries.
    cross_emulator_package=qemu-user
fi
unset cross_release

cross_emulator() {
    command -v "qemu-$1-static" || command -v "qemu-$1" || {
        echo "${0##*/}: no qemu-user program for $1 (qemu-$1-static or qemu-$1): install $cross_emulator_package" >&2
        return 1
    }
}
