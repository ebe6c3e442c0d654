// SPDX-License-Identifier: MIT
#include "desktop.hpp"

#include "gnome_shell_bus.hpp"
#include "private_directory.hpp"
#include "virtual_display.hpp"
#include "wait.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>

namespace xprobe {
namespace {

constexpr std::chrono::seconds startPatience{60};

// Asks the window manager to close the window with this title, as its close
// button does (EWMH _NET_CLOSE_WINDOW, which wmctrl -c sends).
bool closeThroughTheWindowManager(const std::string& displayName, const std::string& title)
{
    ChildProcess close{"/usr/bin/wmctrl", {"wmctrl", "-c", title}, {{"DISPLAY", displayName}}};
    return close.finish().exitedWith(0);
}

// Nothing while the process runs; else what it is, how it ended and what it wrote.
std::optional<std::string> endingOf(const std::string& name, ChildProcess& process)
{
    const std::optional<Ending> ended = process.waitFor(std::chrono::milliseconds{0});
    if (!ended) {
        return std::nullopt;
    }
    return name + " " + ended->describe() + "; it wrote: \"" + process.standardError() + "\"";
}

class XvfbDesktop : public Desktop {
public:
    XvfbDesktop() : XvfbDesktop{DesktopKind::Xvfb} {}
    [[nodiscard]] const std::string& displayName() const override { return server_.name(); }
    void kill() override { server_.stop(); }
    std::optional<std::string> ending() override { return server_.ending(); }

protected:
    explicit XvfbDesktop(DesktopKind kind) : Desktop{kind}, server_{1280, 1024, ownProcess({})} {}

    // The server's ending, or else the window manager's.
    std::optional<std::string> endingWith(const std::string& name, ChildProcess& windowManager)
    {
        if (auto server = server_.ending()) {
            return server;
        }
        return endingOf(name, windowManager);
    }

private:
    VirtualDisplay server_;
};

class OpenboxDesktop : public XvfbDesktop {
public:
    OpenboxDesktop()
        : XvfbDesktop{DesktopKind::Openbox},
          windowManager_{"/usr/bin/openbox", {"openbox", "--sm-disable"}, ownProcess({{"DISPLAY", displayName()}})}
    {
        // Openbox names its theme on the root window once it has loaded it, the
        // last step before it manages windows. Its first start on a new
        // machine builds caches, hence the long wait.
        DesktopClient watcher{displayName()};
        if (!waitUntil([&watcher] { return watcher.hasWindowManager() && watcher.rootHasProperty("_OB_THEME"); },
                       startPatience)) {
            throw std::runtime_error("openbox did not come up; it wrote: " + windowManager_.standardError());
        }
    }

    bool closeAsAUser(DesktopClient& /*client*/, Window /*window*/, const std::string& title) override
    {
        // openbox's close action.
        return closeThroughTheWindowManager(displayName(), title);
    }

    std::optional<std::string> ending() override { return endingWith("openbox", windowManager_); }

private:
    ChildProcess windowManager_;
};

// i3 as a person runs it, less the status bar, and with no borders: each new
// window fills its tile, here the whole screen, and a floating window takes
// any size it is given.
constexpr const char* i3Configuration = R"(# i3 config file (v4)
font pango:DejaVu Sans Mono 8
default_border none
default_floating_border none
floating_minimum_size -1 x -1
focus_follows_mouse no
)";

class I3Desktop : public XvfbDesktop {
public:
    I3Desktop() : XvfbDesktop{DesktopKind::I3}, directory_{"i3"}
    {
        const std::filesystem::path configuration = directory_ / "config";
        std::ofstream{configuration} << i3Configuration << "ipc-socket " << (directory_ / "ipc").string() << "\n";
        windowManager_ = std::make_unique<ChildProcess>(
            "/usr/bin/i3", std::vector<std::string>{"i3", "-c", configuration.string()},
            // i3 keeps its log socket and error log in a folder of its own
            // in the runtime folder, else in a new /tmp/i3-USER.XXXXXX that
            // nobody removes: here it goes with the desktop.
            ownProcess({{"DISPLAY", displayName()}, {"XDG_RUNTIME_DIR", directory_.string()}}));
        // i3 names its command socket on the root window and marks it as an
        // EWMH window manager's once it is ready to manage windows.
        DesktopClient watcher{displayName()};
        if (!waitUntil([&watcher] { return watcher.hasWindowManager() && watcher.rootHasProperty("I3_SOCKET_PATH"); },
                       startPatience)) {
            throw std::runtime_error("i3 did not come up; it wrote: " + windowManager_->standardError());
        }
    }

    bool resize(DesktopClient& client, Window window, Size wanted, std::chrono::milliseconds timeout) override
    {
        // A tiled window keeps its tile's size; a person floats it to give it
        // another, here in the middle of the screen, where all of it shows.
        return command("[id=" + std::to_string(window) + "] floating enable, resize set " +
                       std::to_string(wanted.width) + " px " + std::to_string(wanted.height) +
                       " px, move position center") &&
               waitUntil([&] { return client.size(window) == wanted; }, timeout);
    }

    bool closeAsAUser(DesktopClient& /*client*/, Window window, const std::string& /*title*/) override
    {
        return command("[id=" + std::to_string(window) + "] kill");
    }

    std::optional<std::string> ending() override { return endingWith("i3", *windowManager_); }

private:
    bool command(const std::string& text)
    {
        ChildProcess message{"/usr/bin/i3-msg", {"i3-msg", "-q", text}, {{"DISPLAY", displayName()}}};
        return message.finish().exitedWith(0);
    }

    // Declared first, so that it goes last: i3 writes into it to the end.
    PrivateDirectory directory_;
    std::unique_ptr<ChildProcess> windowManager_;
};

// twm as a person might set it up. Its own defaults name a "variable" font
// that a minimal system lacks, and twm dies at start without it: every font
// here is "fixed", which every X server has (in the C locale, which twm is
// started in, that is the one character set its font sets need). It places
// each new window itself rather than waiting for a click to place it, and
// its title bar holds one button, a close button, which sends the delete
// request (f.delete).
constexpr const char* twmConfiguration = R"(NoDefaults
TitleFont "fixed"
ResizeFont "fixed"
MenuFont "fixed"
IconFont "fixed"
IconManagerFont "fixed"
RandomPlacement
NoGrabServer
RightTitleButton ":delete" = f.delete
)";

// twm: a stacking window manager that frames each window in a title bar of
// its own, and knows neither EWMH nor the WM_S0 selection of ICCCM 2.0.
class TwmDesktop : public XvfbDesktop {
public:
    TwmDesktop() : XvfbDesktop{DesktopKind::Twm}, directory_{"twm"}
    {
        const std::filesystem::path configuration = directory_ / "twmrc";
        std::ofstream{configuration} << twmConfiguration;
        windowManager_ = std::make_unique<ChildProcess>(
            "/usr/bin/twm", std::vector<std::string>{"twm", "-f", configuration.string()},
            ownProcess({{"DISPLAY", displayName()}, {"LC_ALL", "C"}}));
        // twm marks the root window with nothing that says it is ready: its
        // one property there, _MIT_PRIORITY_COLORS, it sets before it loads
        // its fonts, which may still fail. Ready is when it manages a window:
        // it has marked one of this client's with WM_STATE, as a window
        // manager does each window it takes on.
        DesktopClient watcher{displayName()};
        const Window first = watcher.showWindow("twm's first window");
        if (!waitUntil([&] { return watcher.isManaged(first) || !windowManager_->running(); }, startPatience) ||
            !watcher.isManaged(first)) {
            throw std::runtime_error("twm did not come up to manage a window; " +
                                     endingOf("it", *windowManager_).value_or("it still runs"));
        }
        // twm answers a window's end in its own time, naming the window by
        // its id: it marks it withdrawn (WM_STATE) and puts it back on the
        // root window. The server gives the next client to connect this
        // client's place, so its first window this one's id, and were twm
        // still behind then, it would mark that window managed, an
        // override-redirect one too. twm is done with the window when it has
        // destroyed its frame, and till then this client stays connected.
        const std::optional<Frame> frame = watcher.frameOf(first);
        watcher.destroyWindow(first);
        const auto framed = [&] { return frame && watcher.exists(frame->window); };
        if (!frame || !waitUntil([&] { return !framed() || !windowManager_->running(); }, startPatience) || framed()) {
            throw std::runtime_error("twm did not let go of the window it managed; " +
                                     endingOf("it", *windowManager_).value_or("it still runs"));
        }
    }

    bool resize(DesktopClient& client, Window window, Size wanted, std::chrono::milliseconds timeout) override
    {
        // twm places each new window a step further down and right, so a
        // window grown where it is may reach past the screen's edge: a
        // person drags it up to the left first.
        return client.moveAndResize(window, {.x = 32, .y = 32}, wanted, timeout);
    }

    bool closeAsAUser(DesktopClient& client, Window window, const std::string& /*title*/) override
    {
        // The close button of twm's title bar, with the configuration above:
        // "fixed" makes the title bar 17 pixels high, inside the frame's
        // top, and its one button 9 pixels square, 2 pixels below the title
        // bar's top and 5 in from its right end.
        const auto frame = client.frameOf(window);
        if (!frame) {
            return false;
        }
        client.clickAt(frame->x + frame->size.width - 5 - 5, frame->y + 2 + 4);
        return true;
    }

    std::optional<std::string> ending() override { return endingWith("twm", *windowManager_); }

private:
    PrivateDirectory directory_;
    std::unique_ptr<ChildProcess> windowManager_;
};

// X servers keep their sockets in /tmp/.X11-unix, which a machine's boot
// makes world-writable and sticky (1777). A Wayland compositor that starts
// Xwayland on a machine that has not made it yet makes it itself, under the
// umask (1755), and mutter then refuses it ever after as "not writable". So
// a directory of this user's own is put right before a compositor starts.
void prepareX11SocketDirectory()
{
    const char* const directory = "/tmp/.X11-unix";
    if (::mkdir(directory, 01777) != 0 && errno != EEXIST) {
        return;
    }
    struct stat status = {};
    if (::lstat(directory, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid() &&
        (status.st_mode & 07777) != 01777) {
        ::chmod(directory, 01777);
    }
}

// Removes the lock file and socket of an X display whose owner has gone, as
// a killed compositor leaves them; a live owner's stay.
void removeStaleDisplayFiles(const std::string& number)
{
    const std::filesystem::path lock = "/tmp/.X" + number + "-lock";
    const std::string owner = readFile(lock);
    char* end = nullptr;
    const long pid = std::strtol(owner.c_str(), &end, 10);
    if (end == owner.c_str() || pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) {
        std::error_code ignored;
        std::filesystem::remove(lock, ignored);
        std::filesystem::remove("/tmp/.X11-unix/X" + number, ignored);
    }
}

class WestonDesktop : public Desktop {
public:
    // weston insists on a runtime directory of its user's own, mode 0700.
    WestonDesktop() : Desktop{DesktopKind::Weston}, runtimeDirectory_{"weston"}
    {
        try {
            comeUp();
        } catch (...) {
            tearDown();
            throw;
        }
    }

    ~WestonDesktop() override { tearDown(); }
    WestonDesktop(const WestonDesktop&) = delete;
    WestonDesktop& operator=(const WestonDesktop&) = delete;
    WestonDesktop(WestonDesktop&&) = delete;
    WestonDesktop& operator=(WestonDesktop&&) = delete;

    [[nodiscard]] const std::string& displayName() const override { return name_; }

    void kill() override
    {
        ::kill(compositor_->pid(), SIGKILL);
        compositor_->finish();
        cleanUp();
    }

    std::optional<std::string> ending() override { return endingOf("weston", *compositor_); }

    bool closeAsAUser(DesktopClient& client, Window window, const std::string& /*title*/) override
    {
        // weston's frame: a 32-pixel shadow margin around a 6-pixel border,
        // and a title bar between the border and the window, whose close
        // button is centred 20 pixels in from the border's right edge.
        const auto frame = client.frameOf(window);
        if (!frame) {
            return false;
        }
        constexpr int border = 6;
        const int margin = frame->clientX - border;
        client.clickAt(frame->x + frame->size.width - frame->clientX - 20,
                       frame->y + ((margin + frame->clientY) / 2));
        return true;
    }

private:
    void comeUp()
    {
        static std::atomic<int> started{0};
        const std::string socket = "hello-world-" + std::to_string(::getpid()) + "-" + std::to_string(started++);
        const std::filesystem::path log = runtimeDirectory_ / "weston.log";
        prepareX11SocketDirectory();
        compositor_ = std::make_unique<ChildProcess>(
            "/usr/bin/weston",
            std::vector<std::string>{"weston", "--backend=headless-backend.so", "--use-pixman", "--xwayland",
                                     "--socket=" + socket, "--width=1024", "--height=768", "--no-config",
                                     "--idle-time=0", "--log=" + log.string()},
            ownProcess({{"XDG_RUNTIME_DIR", runtimeDirectory_.string()},
                        {"WAYLAND_DISPLAY", std::nullopt},
                        {"DISPLAY", std::nullopt}}));

        // weston picks the X display itself and says which in its log.
        const std::regex listening{"xserver listening on display :([0-9]+)"};
        std::smatch found;
        std::string text;
        const bool reported = waitUntil(
            [&] {
                text = readFile(log);
                return std::regex_search(text, found, listening) || !compositor_->running();
            },
            startPatience);
        if (!reported || found.empty()) {
            throw std::runtime_error("weston did not start Xwayland; its log: " + text +
                                     compositor_->standardError());
        }
        number_ = found[1];
        name_ = ":" + number_;

        // Xwayland starts on the first X connection; weston's window manager
        // then marks the root window. Both happen here, before anything is timed.
        DesktopClient first{name_};
        if (!waitUntil([&first] { return first.hasWindowManager(); }, startPatience)) {
            throw std::runtime_error("weston's X window manager did not come up; its log: " + readFile(log));
        }
    }

    void tearDown()
    {
        if (compositor_) {
            compositor_->terminate();
        }
        cleanUp();
    }

    void cleanUp()
    {
        if (!number_.empty()) {
            removeStaleDisplayFiles(number_);
        }
    }

    PrivateDirectory runtimeDirectory_;
    std::unique_ptr<ChildProcess> compositor_;
    std::string number_;
    std::string name_;
};

// GNOME Shell, which waits on the way up for services that a private
// session lacks, each until its D-Bus call times out, may take minutes to
// start on a busy machine.
constexpr std::chrono::seconds gnomeShellStartPatience{180};

// GNOME Shell as a person's session runs it, headless, on a virtual monitor,
// serving X programs through the Xwayland it starts; with buses, a home and
// a data folder of its own, where the program's desktop entry and icons are
// installed as the package installs them.
class GnomeShellDesktop : public Desktop {
public:
    GnomeShellDesktop() : Desktop{DesktopKind::GnomeShell}, directory_{"gnome-shell"}
    {
        try {
            comeUp();
        } catch (...) {
            stop();
            throw;
        }
    }

    ~GnomeShellDesktop() override { stop(); }
    GnomeShellDesktop(const GnomeShellDesktop&) = delete;
    GnomeShellDesktop& operator=(const GnomeShellDesktop&) = delete;
    GnomeShellDesktop(GnomeShellDesktop&&) = delete;
    GnomeShellDesktop& operator=(GnomeShellDesktop&&) = delete;

    [[nodiscard]] const std::string& displayName() const override { return name_; }

    void kill() override
    {
        ::kill(shell_->pid(), SIGKILL);
        shell_->finish();
    }

    std::optional<std::string> ending() override { return endingOf("GNOME Shell", *shell_); }

    bool closeAsAUser(DesktopClient& /*client*/, Window /*window*/, const std::string& title) override
    {
        // What the close button in the window's title bar asks for (EWMH _NET_CLOSE_WINDOW).
        return closeThroughTheWindowManager(name_, title);
    }

    std::optional<std::string> applicationOf(const std::string& title) override
    {
        return bus_->applicationOfWindowTitled(title);
    }

    bool saveScreen(const std::string& path) override { return bus_->screenshot(path); }

    // GNOME Shell 43 starts ibus-daemon through GLib.spawn_async with a
    // child setup written in JavaScript, which runs in the forked child; a
    // lock that another thread held at the fork leaves that child waiting
    // for ever, and the Shell with it. A person's session, whose systemd
    // starts ibus, never takes that path; one without systemd, such as this,
    // meets it now and then. Desktop::start starts such a Shell anew.
    struct StuckInAFork : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

private:
    void comeUp()
    {
        const std::filesystem::path home = directory_ / "home";
        const std::filesystem::path runtime = directory_ / "run";
        const std::filesystem::path data = directory_ / "data";
        const std::filesystem::path bin = directory_ / "bin";
        installTheProgram(bin, data);
        // Without this mark a one-time banner about the screen lock covers part of the screen.
        std::filesystem::create_directories(home / ".local/share/gnome-shell");
        const std::ofstream mark{home / ".local/share/gnome-shell/lock-warning-shown"};
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);

        // A session bus of its own, and an empty system bus: without one it
        // dies setting up its login manager. The session's whole environment
        // is the buses' too, so that the services they start for the Shell
        // (dconf, the accessibility bus, gvfs, …) keep to this session's
        // folders and never meet those of another session on the machine.
        sessionBusAddress_ = "unix:path=" + (directory_ / "session-bus").string();
        const std::string systemBusAddress = "unix:path=" + (directory_ / "system-bus").string();
        const EnvironmentChanges session = ownProcess({{"HOME", home.string()},
                                                       {"XDG_RUNTIME_DIR", runtime.string()},
                                                       {"XDG_CONFIG_HOME", (home / ".config").string()},
                                                       {"XDG_DATA_HOME", (home / ".local/share").string()},
                                                       {"XDG_CACHE_HOME", (home / ".cache").string()},
                                                       {"XDG_DATA_DIRS", data.string() + ":/usr/local/share:/usr/share"},
                                                       {"PATH", bin.string() + ":/usr/local/bin:/usr/bin:/bin"},
                                                       {"DBUS_SESSION_BUS_ADDRESS", sessionBusAddress_},
                                                       {"DBUS_SYSTEM_BUS_ADDRESS", systemBusAddress},
                                                       {"DISPLAY", std::nullopt},
                                                       {"WAYLAND_DISPLAY", std::nullopt},
                                                       {"XAUTHORITY", std::nullopt}});
        sessionBus_ = startBus(sessionBusAddress_, session);
        systemBus_ = startBus(systemBusAddress, session);

        static std::atomic<int> started{0};
        prepareX11SocketDirectory();
        shell_ = std::make_unique<ChildProcess>(
            "/usr/bin/gnome-shell",
            std::vector<std::string>{"gnome-shell", "--headless", "--wayland", "--virtual-monitor", "1280x1024",
                                     "--wayland-display=hello-world-" + std::to_string(::getpid()) + "-" +
                                         std::to_string(started++)},
            session);

        // It picks the X display itself and says which; its Xwayland admits
        // the clients that hold the cookie it writes into the runtime folder.
        const std::regex listening{"Using public X11 display :([0-9]+)"};
        std::smatch found;
        std::string log;
        const bool inTime = waitUntil(
            [&] {
                log = shell_->standardError();
                return std::regex_search(log, found, listening) || !shell_->running();
            },
            gnomeShellStartPatience);
        if (!inTime || found.empty()) {
            throw std::runtime_error("GNOME Shell did not start Xwayland; it wrote: " + log);
        }
        number_ = found[1];
        name_ = ":" + number_;
        for (const auto& entry : std::filesystem::directory_iterator(runtime)) {
            if (entry.path().filename().string().starts_with(".mutter-Xwaylandauth.")) {
                ::setenv("XAUTHORITY", entry.path().c_str(), 1);
            }
        }

        // It starts in the Activities overview, which a person leaves to see
        // the windows; the top bar then names the focused window's application.
        bus_ = std::make_unique<GnomeShellBus>(sessionBusAddress_);
        const WaitOutcome up = waitWhileActive(
            [&] {
                log = shell_->standardError();
                return log.find("GNOME Shell started") != std::string::npos || !shell_->running();
            },
            shell_->pid(), {.whileIdle = std::chrono::seconds{10}, .atMost = gnomeShellStartPatience});
        if (!up) {
            throwStuckOrLate(log, up.account);
        }
        if (!waitUntil(
                [this] {
                    const std::optional<bool> active = bus_->overviewActive();
                    if (active.has_value() && !*active) {
                        return true;
                    }
                    bus_->setOverviewActive(false);
                    return false;
                },
                gnomeShellStartPatience)) {
            throw std::runtime_error("GNOME Shell did not come up to its desktop; it wrote: " + log);
        }
        DesktopClient first{name_};
        if (!waitUntil([&first] { return first.hasWindowManager(); }, gnomeShellStartPatience)) {
            throw std::runtime_error("GNOME Shell's X window manager did not come up; it wrote: " +
                                     shell_->standardError());
        }
    }

    // The Shell's children that it forked and that never became another
    // program: still running the Shell's own binary.
    [[nodiscard]] std::vector<pid_t> forkedChildren() const
    {
        std::vector<pid_t> children;
        for (const ChildOf& child : childrenOf(shell_->pid())) {
            if (child.executable == "/usr/bin/gnome-shell") {
                children.push_back(child.pid);
            }
        }
        return children;
    }

    [[noreturn]] void throwStuckOrLate(const std::string& log, const std::string& account)
    {
        const std::vector<pid_t> stuck = forkedChildren();
        for (const pid_t child : stuck) {
            ::kill(child, SIGKILL);
        }
        stop();
        if (!stuck.empty()) {
            throw StuckInAFork{"GNOME Shell hung in a child it forked to start ibus (" + account + ")"};
        }
        throw std::runtime_error("GNOME Shell did not come up to its desktop (" + account + "); it wrote: " + log);
    }

    void stop()
    {
        bus_.reset();
        if (shell_) {
            shell_->terminate();
        }
        shell_.reset();
        sessionBus_.reset();
        systemBus_.reset();
        ::unsetenv("XAUTHORITY");
        if (!number_.empty()) {
            removeStaleDisplayFiles(number_);
        }
    }

    // As the package installs it: the program on the PATH (a desktop entry
    // whose program cannot be found is no application), its desktop entry
    // and its icons.
    static void installTheProgram(const std::filesystem::path& bin, const std::filesystem::path& data)
    {
        std::filesystem::create_directories(bin);
        std::filesystem::create_symlink(HELLO_WORLD_PROGRAM, bin / "hello-world");
        std::filesystem::create_directories(data / "applications");
        std::filesystem::copy_file(HELLO_WORLD_DESKTOP_ENTRY,
                                   data / "applications" / std::filesystem::path{HELLO_WORLD_DESKTOP_ENTRY}.filename());
        for (const auto& size : std::filesystem::directory_iterator(HELLO_WORLD_ICON_FOLDER)) {
            const std::filesystem::path apps = data / "icons/hicolor" / size.path().filename() / "apps";
            std::filesystem::create_directories(apps);
            for (const auto& icon : std::filesystem::directory_iterator(size.path())) {
                std::filesystem::copy_file(icon.path(), apps / icon.path().filename());
            }
        }
    }

    static std::unique_ptr<ChildProcess> startBus(const std::string& address, const EnvironmentChanges& session)
    {
        auto bus = std::make_unique<ChildProcess>(
            "/usr/bin/dbus-daemon",
            std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address},
            session);
        const std::filesystem::path socket = address.substr(std::string{"unix:path="}.size());
        if (!waitUntil([&] { return std::filesystem::exists(socket) || !bus->running(); }, startPatience) ||
            !bus->running()) {
            throw std::runtime_error("dbus-daemon did not start; it wrote: " + bus->standardError());
        }
        return bus;
    }

    PrivateDirectory directory_;
    std::string sessionBusAddress_;
    std::unique_ptr<ChildProcess> sessionBus_;
    std::unique_ptr<ChildProcess> systemBus_;
    std::unique_ptr<ChildProcess> shell_;
    std::unique_ptr<GnomeShellBus> bus_;
    std::string number_;
    std::string name_;
};

}  // namespace

std::string nameOf(DesktopKind kind)
{
    switch (kind) {
    case DesktopKind::Xvfb:
        return "Xvfb";
    case DesktopKind::Openbox:
        return "Openbox";
    case DesktopKind::Weston:
        return "Weston";
    case DesktopKind::I3:
        return "I3";
    case DesktopKind::GnomeShell:
        return "GnomeShell";
    case DesktopKind::Twm:
        return "Twm";
    }
    return "unknown";
}

namespace {

constexpr const char* desktopProcessName = "XPROBE_DESKTOP";

}  // namespace

// This process's id and a count: unique among the desktops of every test
// process on the machine.
Desktop::Desktop(DesktopKind kind)
    : kind_{kind}, processValue_{[] {
          static std::atomic<int> started{0};
          return std::to_string(::getpid()) + "-" + std::to_string(started++);
      }()},
      processEntry_{std::string{desktopProcessName} + "=" + processValue_}
{
}

EnvironmentChanges Desktop::ownProcess(EnvironmentChanges changes) const
{
    changes[desktopProcessName] = processValue_;
    return changes;
}

std::unique_ptr<Desktop> Desktop::start(DesktopKind kind)
{
    switch (kind) {
    case DesktopKind::Openbox:
        return std::make_unique<OpenboxDesktop>();
    case DesktopKind::Weston:
        return std::make_unique<WestonDesktop>();
    case DesktopKind::I3:
        return std::make_unique<I3Desktop>();
    case DesktopKind::Twm:
        return std::make_unique<TwmDesktop>();
    case DesktopKind::GnomeShell:
        for (int attempt = 1;; ++attempt) {
            try {
                return std::make_unique<GnomeShellDesktop>();
            } catch (const GnomeShellDesktop::StuckInAFork&) {
                if (attempt == 3) {
                    throw;
                }
            }
        }
    case DesktopKind::Xvfb:
        break;
    }
    return std::make_unique<XvfbDesktop>();
}

bool Desktop::resize(DesktopClient& client, Window window, Size wanted, std::chrono::milliseconds timeout)
{
    return client.resize(window, wanted, timeout);
}

std::optional<std::string> Desktop::applicationOf(const std::string& /*title*/)
{
    return std::nullopt;
}

bool Desktop::saveScreen(const std::string& /*path*/)
{
    return false;
}

bool Desktop::closeAsAUser(DesktopClient& /*client*/, Window /*window*/, const std::string& /*title*/)
{
    return false;
}

}  // namespace xprobe
