// SPDX-License-Identifier: MIT
#include "wine.hpp"

#include <chrono>
#include <cstdlib>
#include <iterator>

namespace xprobe {

std::optional<std::filesystem::path> windowsBuildUnderTest()
{
    // getenv() returns null for an unset variable; one set to nothing counts as unset too.
    const char* folder = std::getenv("HELLO_WORLD_WINDOWS");
    return folder != nullptr && *folder != '\0' ? std::optional<std::filesystem::path>{folder} : std::nullopt;
}

WineLaunch launchUnderWine(const std::filesystem::path& build, const std::filesystem::path& program,
                           const std::vector<std::string>& arguments)
{
    // A prefix of the tests' own, made once by the wine_prefix fixture.
    const EnvironmentChanges environment{{"WINEPREFIX", (build / "wineprefix").string()}, {"WINEDEBUG", "-all"}};
    // Run to its end before the launch is put together, and with the same environment, since
    // WINEPREFIX decides which prefix's server gets killed.
    ChildProcess server{"/usr/lib/wine/wineserver", {"wineserver", "--kill"}, environment};
    server.finish(std::chrono::seconds{30});

    WineLaunch launch{{"/usr/lib/wine/wine64", program.string()}, environment};
    // The first argument is dropped: {"app", "-v"} adds only "-v" after the program's path. An
    // empty list has no first element to step over.
    if (!arguments.empty()) {
        launch.command.insert(launch.command.end(), std::next(arguments.begin()), arguments.end());
    }
    return launch;
}

}  // namespace xprobe
