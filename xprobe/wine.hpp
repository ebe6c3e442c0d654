// SPDX-License-Identifier: MIT
// Wine, which runs the Windows build's programs in the tests.
#pragma once

#include "child_process.hpp"

#include <filesystem>
#include <string>

namespace xprobe {

inline const std::string wineLoader = "/usr/lib/wine/wine64";

// Ends whatever Wine still runs in the prefix, its desktop process included,
// so that the next Windows program starts a session of its own on the X
// display it is given, not on the one an earlier program had.
void endWineSession(const std::filesystem::path& prefix);

// What a Windows program needs in its environment to run in the prefix quietly.
EnvironmentChanges wineEnvironment(const std::filesystem::path& prefix);

}  // namespace xprobe
