// SPDX-License-Identifier: MIT
// Wine, which runs the Windows build's programs in the tests.
#pragma once

#include "child_process.hpp"
#include "wait.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace xprobe {

// The Windows build's folder (scripts/build-windows.sh) when the tests run
// its programs under Wine, as HELLO_WORLD_WINDOWS names it; nullopt otherwise.
std::optional<std::filesystem::path> windowsBuildUnderTest();

// How long to wait for a Windows program of the build: it waits, without
// CPU of its own, while Wine's server, services and desktop process start
// for it and work for it, so their CPU counts as its own; and a while longer
// for the X server they all wait on in turn.
Patience patienceUnderWine(const std::filesystem::path& build);

// How to start a Windows program under Wine: the command and its environment.
struct WineLaunch {
    std::vector<std::string> command;
    EnvironmentChanges environment;
};

// Prepares a run of a program of the Windows build in the build's own prefix,
// with the arguments after entry 0 (Wine hands the program its own path as
// entry 0). Whatever Wine still runs in the prefix, its desktop process
// included, is ended first, so that the program starts a session of its own
// on the X display it is given, not on the one an earlier program had.
WineLaunch launchUnderWine(const std::filesystem::path& build, const std::filesystem::path& program,
                           const std::vector<std::string>& arguments);

// The same, started as the Start menu and Explorer start a program or a
// shortcut (start /wait /unix): with no console of its caller's, and ending
// with the program's status.
WineLaunch launchAsTheStartMenuDoes(const std::filesystem::path& build, const std::filesystem::path& target,
                                    const std::vector<std::string>& arguments);

// Runs a program in the build's prefix beside whatever already runs there.
WineLaunch launchBeside(const std::filesystem::path& build, const std::filesystem::path& program,
                        const std::vector<std::string>& arguments);

}  // namespace xprobe
