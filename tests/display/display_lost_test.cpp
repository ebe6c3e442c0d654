// SPDX-License-Identifier: MIT
// The X connection lost under the running program: the desktop going away,
// as when a session ends, an SSH forwarding drops or the compositor
// crashes, and the program's own connection closed by another client, as
// xkill does. The program ends at once through Xlib's own report and status
// 1, with no hang, no signal, no line of its own and nothing written after
// the report.

#include "program_on_display.hpp"

#include <gmock/gmock.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

// The text, as a POSIX extended regular expression that matches it alone.
std::string literally(const std::string& text)
{
    std::string pattern;
    for (const char character : text) {
        if (std::string{"\\^$.|?*+()[]{}"}.find(character) != std::string::npos) {
            pattern += '\\';
        }
        pattern += character;
    }
    return pattern;
}

// Standard error holds Xlib's report of the lost connection and nothing
// else, byte for byte. Xlib words it one of two ways, depending on where the
// loss meets it: a broken connection, or an I/O error with its errno and
// Xlib's request counts, which vary from run to run.
void expectXlibsReportAlone(const std::string& standardError, const std::string& displayName)
{
    if (standardError.starts_with("XIO:")) {
        EXPECT_THAT(standardError,
                    ::testing::MatchesRegex("XIO:  fatal IO error [0-9]+ \\([^\r\n]*\\) on X server \"" +
                                            literally(displayName) +
                                            "\"\r\n      after [0-9]+ requests \\([0-9]+ known processed\\) "
                                            "with [0-9]+ events remaining\\.\r\n"));
    } else {
        EXPECT_EQ(standardError, "X connection to " + displayName + " broken (explicit kill or server shutdown).\r\n");
    }
}

// The program, whose desktop has gone, ends through Xlib's report alone and
// status 1. Weston's window manager keeps no save-set: as the compositor
// dies, Xwayland may destroy its frames, the program's window with them,
// before it goes itself (weston 10 does; weston 14 goes first). A program
// that learns of its destroyed window first ends as a closed window ends it.
void expectEndedByTheLoss(xprobe::ChildProcess& program, const xprobe::Patience& patience, xprobe::DesktopKind desktop,
                          const std::string& displayName)
{
    const xprobe::Ending ending = program.finish(patience);
    EXPECT_EQ(program.standardOutput(), "");
    if (desktop == xprobe::DesktopKind::Weston && ending.exitedWith(0)) {
        EXPECT_EQ(program.standardError(), "") << "after its window was destroyed with the desktop";
        std::cout << "The program's window went before its connection, and the program ended with status 0\n";
        return;
    }
    EXPECT_TRUE(ending.exitedWith(1)) << "after its desktop went away, the program " << ending.describe();
    expectXlibsReportAlone(program.standardError(), displayName);
}

// Whether the X server of the display has gone: its socket (Linux's
// abstract one, which every X server here listens on) refuses a connection.
// A compositor's Xwayland outlives the compositor for a moment.
bool serverGone(const std::string& displayName)
{
    const std::string number = displayName.substr(1, displayName.find('.') - 1);
    const std::string path = std::string{'\0'} + "/tmp/.X11-unix/X" + number;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(static_cast<char*>(address.sun_path), sizeof address.sun_path);
    const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0) {
        return false;
    }
    const bool refused =
        ::connect(connection, reinterpret_cast<const sockaddr*>(&address),
                  static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size())) != 0 &&
        errno == ECONNREFUSED;
    ::close(connection);
    return refused;
}

}  // namespace

// Runs on a desktop of its own, which it then ends.
class DesktopLost : public ProgramOnDesktop {};

TEST_P(DesktopLost, EndsTheProgramPromptlyWithXlibsReportAloneAndStatusOne)
{
    auto lost = xprobe::Desktop::start(GetParam());
    patience_ = patienceOn(*lost);
    xprobe::ChildProcess program{programUnderTest(), {"hello-world"}, programEnvironment(lost->displayName())};
    {
        // The client lets go of the server before it goes: Xlib would end this process too.
        xprobe::DesktopClient client{lost->displayName()};
        std::optional<xprobe::Window> window;
        const xprobe::WaitOutcome waited = xprobe::waitWhileActive(
            [&] {
                window = client.waitForWindow("Hello World", std::chrono::milliseconds{0});
                return window.has_value() || !program.running();
            },
            program.pid(), patience_);
        if (!window) {
            FAIL() << "no window; the program " << (program.running() ? "still runs" : "ended") << " ("
                   << waited.account << "), standard error \"" << program.standardError() << "\"";
        }
        client.moveOnScreen(*window);
        ASSERT_TRUE(showsThePicture(client, *window, program, patience_, "before-the-loss"));
    }
    lost->kill();
    expectEndedByTheLoss(program, patience_, GetParam(), lost->displayName());
}

// The desktop goes in the middle of a repaint: the program is held in its
// first write of its first frame, after libxcb found the connection open,
// so that the write meets a connection that is gone, which would raise
// SIGPIPE. That ends it as any loss does, through Xlib's report and status
// 1, not by the signal.
TEST_P(DesktopLost, InTheMiddleOfARepaintEndsTheProgramWithXlibsReportAloneAndStatusOne)
{
    auto lost = xprobe::Desktop::start(GetParam());
    patience_ = patienceOn(*lost);
    xprobe::ChildProcess program{
        programUnderTest(),
        {"hello-world"},
        programEnvironment(lost->displayName(), {{"LD_PRELOAD", faultLibrary(HELLO_WORLD_HELD_IN_FIRST_FLUSH)}})};
    const xprobe::WaitOutcome held = xprobe::waitWhileActive(
        [&] { return xprobe::activityOf(program.pid()).state == 'T' || !program.running(); }, program.pid(),
        patience_);
    ASSERT_TRUE(program.running()) << "the program " << program.finish(patience_).describe() << ", standard error \""
                                   << program.standardError() << "\"";
    ASSERT_TRUE(held) << "the program did not stop in its first write of its first frame (" << held.account << ")";
    lost->kill();
    ASSERT_TRUE(xprobe::waitUntil([&] { return serverGone(lost->displayName()); }, patience))
        << "the desktop's X server still takes connections";
    ::kill(program.pid(), SIGCONT);
    expectEndedByTheLoss(program, patience_, GetParam(), lost->displayName());
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopLost,
                         ::testing::Values(xprobe::DesktopKind::Xvfb, xprobe::DesktopKind::Openbox,
                                           xprobe::DesktopKind::Weston, xprobe::DesktopKind::I3,
                                           xprobe::DesktopKind::GnomeShell, xprobe::DesktopKind::Twm),
                         DesktopName{});

// Another client has the X server close the program's connection, as xkill
// and xdotool windowkill do: the desktop stays, the program's connection goes.
class ConnectionKilled : public ProgramOnDesktop {};

TEST_P(ConnectionKilled, EndsTheProgramPromptlyWithXlibsReportAloneAndStatusOne)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(showsThePicture("before-the-kill"));
    client().killClientOf(window());

    const xprobe::Ending ending = program().finish(patience_);
    EXPECT_TRUE(ending.exitedWith(1)) << "after its connection was killed, the program " << ending.describe();
    expectXlibsReportAlone(program().standardError(), displayName());
    EXPECT_EQ(program().standardOutput(), "");
}

INSTANTIATE_TEST_SUITE_P(Desktops, ConnectionKilled,
                         ::testing::Values(xprobe::DesktopKind::Xvfb, xprobe::DesktopKind::Openbox,
                                           xprobe::DesktopKind::Weston, xprobe::DesktopKind::I3,
                                           xprobe::DesktopKind::GnomeShell, xprobe::DesktopKind::Twm),
                         DesktopName{});

namespace {

// The child of this process that runs the program, such as a window manager
// that a desktop started; 0 where there is none.
pid_t childRunning(const std::string& program)
{
    const std::vector<xprobe::ChildOf> children = xprobe::childrenOf(::getpid());
    const auto found = std::ranges::find_if(
        children, [&program](const xprobe::ChildOf& child) { return child.executable.filename() == program; });
    return found == children.end() ? 0 : found->pid;
}

}  // namespace

// The window manager dies under the running program, as a crash or a person
// replacing it does. X hands the program's window back to the root window,
// as the window manager's save-set asks, and the program goes on with its
// picture; the desktop says its window manager ended, which is how every
// case on a desktop learns that it ran on a bare X server.
struct WindowManagerOf {
    xprobe::DesktopKind desktop;
    const char* program;

    friend void PrintTo(const WindowManagerOf& manager, std::ostream* out) { *out << manager.program; }
};

class WindowManagerLost : public ProgramOnDisplay, public ::testing::WithParamInterface<WindowManagerOf> {};

TEST_P(WindowManagerLost, LeavesTheProgramWithItsPictureAndTheDesktopSaysSo)
{
    const auto lost = xprobe::Desktop::start(GetParam().desktop);
    ASSERT_EQ(lost->ending(), std::nullopt) << "before the window manager was killed";
    xprobe::ChildProcess program{programUnderTest(), {"hello-world"}, programEnvironment(lost->displayName())};
    xprobe::DesktopClient client{lost->displayName()};
    std::optional<xprobe::Window> window;
    xprobe::waitWhileActive(
        [&] {
            window = client.waitForWindow("Hello World", std::chrono::milliseconds{0});
            return window.has_value() || !program.running();
        },
        program.pid(), patience_);
    if (!window) {
        FAIL() << "no window; standard error \"" << program.standardError() << "\"";
    }
    const xprobe::Window shown = *window;
    ASSERT_TRUE(showsThePicture(client, shown, program, patience_, "under-the-window-manager"));

    const pid_t windowManager = childRunning(GetParam().program);
    ASSERT_NE(windowManager, 0) << "no " << GetParam().program << " among this process's children";
    ::kill(windowManager, SIGKILL);
    std::optional<std::string> ending;
    EXPECT_TRUE(xprobe::waitUntil(
        [&] {
            ending = lost->ending();
            return ending.has_value();
        },
        patience))
        << "the desktop did not say that its window manager ended";
    EXPECT_THAT(ending.value_or(""), ::testing::StartsWith(std::string{GetParam().program} + " killed by signal 9"));

    // Back on the root window, the same window, which the program repaints.
    EXPECT_TRUE(xprobe::waitUntil(
        [&] { return client.waitForWindow("Hello World", std::chrono::milliseconds{0}) == shown; }, patience))
        << "the program's window is not back on the root window: "
        << client.describeWindowsTitled("Hello World");
    client.moveOnScreen(shown);
    client.sendExpose(shown);
    EXPECT_TRUE(showsThePicture(client, shown, program, patience_, "without-a-window-manager"));
    EXPECT_TRUE(program.running()) << "the program " << program.finish(patience_).describe();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, WindowManagerLost,
                         ::testing::Values(WindowManagerOf{xprobe::DesktopKind::Openbox, "openbox"},
                                           WindowManagerOf{xprobe::DesktopKind::I3, "i3"},
                                           WindowManagerOf{xprobe::DesktopKind::Twm, "twm"}),
                         [](const auto& info) { return xprobe::nameOf(info.param.desktop); });
