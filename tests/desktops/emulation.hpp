// SPDX-License-Identifier: MIT
// qemu-user, which runs another processor's build of the program (ARM) in
// the tests, on this machine's X servers and with that processor's libraries.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace xprobe {

// The emulator when the tests run another processor's build, as
// HELLO_WORLD_EMULATOR names it; nullopt otherwise.
std::optional<std::filesystem::path> emulatorUnderTest();

// The command that runs the program under the emulator with exactly this
// argument vector, entry 0 included (which must not be empty).
std::vector<std::string> commandUnderEmulator(const std::filesystem::path& emulator,
                                              const std::filesystem::path& program,
                                              const std::vector<std::string>& arguments);

}  // namespace xprobe
