// SPDX-License-Identifier: MIT
#include "wine.hpp"

#include <chrono>
#include <cstdlib>
#include <iterator>

namespace xprobe {

std::optional<std::filesystem::path> windowsBuildUnderTest()
{
    const char* folder = std::getenv("HELLO_WORLD_WINDOWS");
    return folder != nullptr && *folder != '\0' ? std::optional<std::filesystem::path>{folder} : std::nullopt;
}

namespace {

std::filesystem::path prefixOf(const std::filesystem::path& build)
{
    // A prefix of the tests' own, made once by the wine_prefix fixture.
    return build / "wineprefix";
}

}  // namespace

Patience patienceUnderWine(const std::filesystem::path& build)
{
    Patience patience;
    patience.whileIdle = std::chrono::seconds{20};
    patience.helpers = "WINEPREFIX=" + prefixOf(build).string();
    return patience;
}

WineLaunch launchBeside(const std::filesystem::path& build, const std::filesystem::path& program,
                        const std::vector<std::string>& arguments)
{
    WineLaunch launch{.command = {"/usr/lib/wine/wine64", program.string()},
                      .environment = {{"WINEPREFIX", prefixOf(build).string()}, {"WINEDEBUG", "-all"}}};
    if (!arguments.empty()) {
        launch.command.insert(launch.command.end(), std::next(arguments.begin()), arguments.end());
    }
    return launch;
}

WineLaunch launchUnderWine(const std::filesystem::path& build, const std::filesystem::path& program,
                           const std::vector<std::string>& arguments)
{
    WineLaunch launch = launchBeside(build, program, arguments);
    ChildProcess server{"/usr/lib/wine/wineserver", {"wineserver", "--kill"}, launch.environment};
    server.finish();
    return launch;
}

WineLaunch launchAsTheStartMenuDoes(const std::filesystem::path& build, const std::filesystem::path& target,
                                    const std::vector<std::string>& arguments)
{
    WineLaunch launch = launchUnderWine(build, target, arguments);
    const std::vector<std::string> start{"start", "/wait", "/unix"};
    launch.command.insert(std::next(launch.command.begin()), start.begin(), start.end());
    return launch;
}

}  // namespace xprobe
