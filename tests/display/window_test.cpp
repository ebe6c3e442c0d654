// SPDX-License-Identifier: MIT
// The real program on real desktops with Mesa's pixels: what a person sees
// and does with its window on a bare X server, under an X window manager and
// on Wayland compositors through Xwayland (weston, and GNOME Shell).

#include "expected_picture.hpp"
#include "program_on_display.hpp"
#include "wine.hpp"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <sstream>
#include <thread>

using xprobe::DesktopKind;

class OnEveryDesktop : public ProgramOnDesktop {};

// The first frame and the stretching start slowly, as on a slow machine or
// under emulation: the program is held before its first frame while the
// window manager places it, and, when stretching, while it is resized.

TEST_P(OnEveryDesktop, IsTitledHelloWorldAtGlutsDefaultSizeOrItsTileAndSingleBuffered)
{
    ASSERT_TRUE(startHeldBeforeItsFirstFrame());
    EXPECT_EQ(client().title(window()), "Hello World");
    const xprobe::Size size = client().size(window());
    if (desktop().tilesWindows()) {
        EXPECT_TRUE(size.width > 300 && size.height > 300)
            << "the tile is " << size.width << "x" << size.height << ", not the whole screen";
    } else {
        EXPECT_EQ(size, (xprobe::Size{300, 300}));
    }
    // Wine chooses the X visual of its windows itself, whatever pixel format
    // the Windows program asked for: only a native window's visual tells.
    if (!runsUnderWine()) {
        EXPECT_FALSE(client().isDoubleBuffered(window()));
    }
    release();
    EXPECT_TRUE(showsThePicture("first-frame"));
}

TEST_P(OnEveryDesktop, StretchesThePictureWithTheWindowAndSurvivesATinyOne)
{
    ASSERT_TRUE(startHeldBeforeItsFirstFrame());
    // The tiniest window a person can make: 2x2 pixels, or, for a Windows
    // program, the smallest client area that Windows lets a window with a
    // caption have, which Wine 10 keeps it at, however another client
    // sizes it.
    xprobe::Size tiny{.width = 2, .height = 2};
    if (const auto build = xprobe::windowsBuildUnderTest()) {
        xprobe::WineLaunch asking = xprobe::launchBeside(*build, *build / "program/tools/window-minimum-size.exe",
                                                         {"window-minimum-size", "Hello World"});
        asking.environment["DISPLAY"] = displayName();
        xprobe::ChildProcess asker{asking.command.front(), asking.command, asking.environment};
        ASSERT_TRUE(asker.finish(patience_).exitedWith(0)) << asker.standardError();
        xprobe::Size least;
        std::istringstream{asker.standardOutput()} >> least.width >> least.height;
        tiny = {.width = std::max(least.width, 2), .height = std::max(least.height, 2)};
    }
    ASSERT_TRUE(desktop().resize(client(), window(), {640, 480}, patience)) << "before the first frame";
    release();
    EXPECT_TRUE(showsThePicture("640x480-before-the-first-frame"));

    for (const xprobe::Size size : {xprobe::Size{.width = 123, .height = 457}, tiny,
                                    xprobe::Size{.width = 301, .height = 299}}) {
        const std::string moment = std::to_string(size.width) + "x" + std::to_string(size.height);
        ASSERT_TRUE(desktop().resize(client(), window(), size, patience)) << moment;
        EXPECT_TRUE(showsThePicture(moment));
        ASSERT_TRUE(program().running()) << "after resizing to " << moment;
    }
}

TEST_P(OnEveryDesktop, StaysIdleAndUntouchedUntilAnExposureAsksForARepaint)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(showsThePicture("first-frame"));

    // A mark painted into the window stays as long as the program draws nothing.
    client().paintMark(window());
    const xprobe::Image marked = client().capture(window());
    ASSERT_FALSE(compareWithExpected(marked).matches()) << "the mark did not show";
    const long ticksBefore = xprobe::cpuTicks(program().pid());
    std::this_thread::sleep_for(std::chrono::seconds{1});
    EXPECT_EQ(xprobe::cpuTicks(program().pid()) - ticksBefore, 0)
        << "clock ticks of CPU used in a second while nothing happened";
    EXPECT_TRUE(client().capture(window()) == marked) << "the program repainted with no exposure";

    client().sendExpose(window());
    EXPECT_TRUE(showsThePicture("after-exposure"));
}

TEST_P(OnEveryDesktop, IgnoresKeysAndMouseButtons)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(showsThePicture("before-input"));
    const xprobe::Image before = client().capture(window());

    // Keys reach no X client under headless weston: typing them there would prove nothing.
    if (desktop().deliversKeys()) {
        client().typeKeys(window(), "a q Escape space Return F1 Left");
    }
    client().clickButtons(window(), 1, 5);

    // The program gets its events in the order they were sent: once it has
    // repainted for an exposure sent after the input, it has handled the
    // input too, however slowly. (A mark painted by another client stays
    // hidden beneath a Wine window's own child window; there the close
    // request below is what comes after the input.)
    if (!runsUnderWine()) {
        client().paintMark(window());
        client().sendExpose(window());
    }
    EXPECT_TRUE(showsThePicture("after-input"));
    EXPECT_TRUE(client().capture(window()) == before);
    client().sendDeleteWindow(window());
    EXPECT_TRUE(endsQuietlyWithStatusZero());
}

TEST_P(OnEveryDesktop, ClosesThroughTheWindowManagersDeleteRequest)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(showsThePicture("before-closing"));
    client().sendDeleteWindow(window());
    EXPECT_TRUE(endsQuietlyWithStatusZero());
}

// Another client destroying the window, as xdotool windowclose and some
// scripts do, ends the program as closing it does. GLUT alone ignores the
// destruction: the program would stay on, windowless, for good.
TEST_P(OnEveryDesktop, EndsQuietlyWithStatusZeroWhenAnotherClientDestroysItsWindow)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(showsThePicture("before-the-destruction"));
    const auto destroyed = std::chrono::steady_clock::now();
    client().destroyWindow(window());
    const ::testing::AssertionResult ended = endsQuietlyWithStatusZero();
    EXPECT_TRUE(ended);
    if (ended) {
        const auto took = std::chrono::steady_clock::now() - destroyed;
        std::cout << "The program ended within "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms of its window's destruction\n";
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, OnEveryDesktop,
                         ::testing::Values(DesktopKind::Xvfb, DesktopKind::Openbox, DesktopKind::Weston,
                                           DesktopKind::I3, DesktopKind::GnomeShell, DesktopKind::Twm),
                         DesktopName{});

// Covering a window erases its pixels on an X server's own screen, so
// uncovering it needs the program's repaint. Xwayland keeps them.
class WhereCoveringErasesTheWindow : public ProgramOnDesktop {};

TEST_P(WhereCoveringErasesTheWindow, RepaintsTheSamePictureAfterBeingCoveredAndUncovered)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(showsThePicture("before-covering"));
    const xprobe::Image before = client().capture(window());

    client().cover(window());
    const xprobe::Image covered = client().waitForPicture(
        window(), [&before](const xprobe::Image& seen) { return seen != before; }, patience);
    ASSERT_TRUE(covered != before) << "covering the window did not change what it holds";
    client().uncover();

    // The repaint is the program's: waited for as long as it is busy.
    xprobe::Image after;
    const xprobe::WaitOutcome waited = eventually([&] {
        after = client().capture(window());
        return after == before;
    });
    EXPECT_TRUE(after == before) << "the repaint after uncovering differs: "
                                 << compareWithExpected(after).describe() << "; " << waited.account;
}

INSTANTIATE_TEST_SUITE_P(Desktops, WhereCoveringErasesTheWindow,
                         ::testing::Values(DesktopKind::Xvfb, DesktopKind::Openbox, DesktopKind::Twm),
                         DesktopName{});

// What a stacking window manager does to the window: frame it, maximize and
// restore it, as asked through EWMH's _NET_WM_STATE, as task bars and
// keyboard shortcuts ask. twm knows no EWMH: it maximizes only from its own
// menus and bindings.
class WhereWindowsMaximize : public ProgramOnDesktop {};

TEST_P(WhereWindowsMaximize, RepaintsTheWholeWindowWhenMaximizedAndRestored)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(showsThePicture("framed"));

    client().setMaximized(window(), true);
    ASSERT_TRUE(xprobe::waitUntil(
        [this] {
            const xprobe::Size now = client().size(window());
            return now.width > 300 && now.height > 300;
        },
        patience))
        << "the window did not grow when maximized";
    EXPECT_TRUE(showsThePicture("maximized"));

    client().setMaximized(window(), false);
    ASSERT_TRUE(xprobe::waitUntil([this] { return client().size(window()) == xprobe::Size{300, 300}; }, patience))
        << "the window did not return to 300x300";
    EXPECT_TRUE(showsThePicture("restored"));
}

INSTANTIATE_TEST_SUITE_P(Desktops, WhereWindowsMaximize,
                         ::testing::Values(DesktopKind::Openbox, DesktopKind::Weston), DesktopName{});

// Every window manager lets the user close the window.
class UnderAWindowManager : public ProgramOnDesktop {};

TEST_P(UnderAWindowManager, ClosesWhenTheUserClosesItOnThisDesktop)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(showsThePicture("before-closing"));
    ASSERT_TRUE(desktop().closeAsAUser(client(), window(), "Hello World"));
    EXPECT_TRUE(endsQuietlyWithStatusZero());
}

INSTANTIATE_TEST_SUITE_P(Desktops, UnderAWindowManager,
                         ::testing::Values(DesktopKind::Openbox, DesktopKind::Weston, DesktopKind::I3,
                                           DesktopKind::GnomeShell, DesktopKind::Twm),
                         DesktopName{});

// GLUT's -iconic: the window opens as an icon, and shows the picture once the
// person restores it, as from a task bar. Tiling window managers and weston's
// keep no icons; twm keeps one, but a task bar's request to restore it
// (EWMH's _NET_ACTIVE_WINDOW) is unknown to it.
class WhereWindowsIconify : public ProgramOnDesktop {};

TEST_P(WhereWindowsIconify, StartsAsAnIconWithIconicAndShowsThePictureOnceRestored)
{
    ASSERT_TRUE(startIconified());
    client().activate(window());
    const xprobe::WaitOutcome restored =
        eventually([this] { return client().waitForWindow("Hello World", std::chrono::milliseconds{0}) == window(); });
    ASSERT_TRUE(restored) << "the window was not restored: " << restored.account;
    EXPECT_TRUE(showsThePicture("restored"));
}

INSTANTIATE_TEST_SUITE_P(Desktops, WhereWindowsIconify, ::testing::Values(DesktopKind::Openbox), DesktopName{});

struct InvocationCase {
    const char* name;
    std::vector<std::string> arguments;

    friend void PrintTo(const InvocationCase& invocation, std::ostream* out) { *out << invocation.name; }
};

class PictureWhateverTheCommandLine : public ProgramOnDisplay,
                                      public ::testing::WithParamInterface<InvocationCase> {};

TEST_P(PictureWhateverTheCommandLine, IsTheSameAndTheProgramClosesCleanly)
{
    ASSERT_TRUE(start(GetParam().arguments));
    EXPECT_TRUE(showsThePicture("first-frame"));
    client().sendDeleteWindow(window());
    EXPECT_TRUE(endsQuietlyWithStatusZero());
}

INSTANTIATE_TEST_SUITE_P(
    Invocations, PictureWhateverTheCommandLine,
    ::testing::Values(InvocationCase{"ByFullPath", {HELLO_WORLD_PROGRAM}},
                      InvocationCase{"ByBareName", {"hello-world"}},
                      InvocationCase{"WithUnknownArguments", {"./hello-world", "--foo", "a b", ""}}),
    [](const auto& info) { return std::string{info.param.name}; });
