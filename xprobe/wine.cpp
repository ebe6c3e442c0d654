// SPDX-License-Identifier: MIT
#include "wine.hpp"

#include <chrono>

namespace xprobe {

EnvironmentChanges wineEnvironment(const std::filesystem::path& prefix)
{
    return {{"WINEPREFIX", prefix.string()}, {"WINEDEBUG", "-all"}};
}

void endWineSession(const std::filesystem::path& prefix)
{
    ChildProcess server{"/usr/lib/wine/wineserver", {"wineserver", "--kill"}, wineEnvironment(prefix)};
    server.finish(std::chrono::seconds{30});
}

}  // namespace xprobe
