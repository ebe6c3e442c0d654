// SPDX-License-Identifier: MIT
#include "wine.hpp"

#include "private_directory.hpp"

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

// What every login session gives its programs, a desktop's among them: a
// runtime folder of the user's own, mode 0700 (XDG_RUNTIME_DIR), where the
// session's services keep their sockets, and which goes at logout. Wine 10
// looks there for a Wayland compositor when it has no X display, and
// libwayland says on standard error when a session has no such folder. As in
// a session on an X display, none is there: this process's own folder holds
// no compositor's socket, and the name of one that the tests were started
// beside (WAYLAND_DISPLAY) does not reach Wine.
const std::string& sessionRuntimeFolder()
{
    static const PrivateDirectory folder{"wine-session"};
    static const std::string path = folder.string();
    return path;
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
                      .environment = {{"WINEPREFIX", prefixOf(build).string()},
                                      {"WINEDEBUG", "-all"},
                                      {"XDG_RUNTIME_DIR", sessionRuntimeFolder()},
                                      {"WAYLAND_DISPLAY", std::nullopt}}};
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
