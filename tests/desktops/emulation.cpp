// SPDX-License-Identifier: MIT
#include "emulation.hpp"

#include <cstdlib>
#include <iterator>

namespace xprobe {

std::optional<std::filesystem::path> emulatorUnderTest()
{
    const char* emulator = std::getenv("HELLO_WORLD_EMULATOR");
    return emulator != nullptr && *emulator != '\0' ? std::optional<std::filesystem::path>{emulator}
                                                    : std::nullopt;
}

std::vector<std::string> commandUnderEmulator(const std::filesystem::path& emulator,
                                              const std::filesystem::path& program,
                                              const std::vector<std::string>& arguments)
{
    // qemu-user hands the program the entry 0 that -0 names, and its own
    // environment, so the guest's dynamic linker honours LD_PRELOAD.
    std::vector<std::string> command{emulator.string(), "-0", arguments.front(), program.string()};
    command.insert(command.end(), std::next(arguments.begin()), arguments.end());
    return command;
}

}  // namespace xprobe
