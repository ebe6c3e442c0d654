// SPDX-License-Identifier: MIT
// What desktops read to know the window, as their task bars, docks, window
// switchers and top bars do: its application, by the class that the
// installed desktop entry names as its StartupWMClass; its title in UTF-8;
// its icon, the very icon installed with the program; and its process.

#include "program_on_display.hpp"

#include "image.hpp"

#include <gmock/gmock.h>

#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string hostName()
{
    std::array<char, HOST_NAME_MAX + 1> name{};
    return gethostname(name.data(), name.size() - 1) == 0 ? std::string{name.data()} : std::string{};
}

// A pixel of ARGB composed on black, as readPng composes the installed icon.
xprobe::Rgb onBlack(unsigned long argb)
{
    const unsigned long alpha = (argb >> 24U) & 0xffU;
    const auto channel = [alpha](unsigned long value) {
        return static_cast<std::uint8_t>((((value & 0xffU) * alpha) + 127U) / 255U);
    };
    return {.red = channel(argb >> 16U), .green = channel(argb >> 8U), .blue = channel(argb)};
}

bool near(std::uint8_t seen, std::uint8_t expected)
{
    return std::abs(static_cast<int>(seen) - static_cast<int>(expected)) <= 1;
}

// Each size in _NET_WM_ICON is the installed icon of that size, pixel for
// pixel (within 1 of 255, composed on black).
::testing::AssertionResult isTheInstalledIcon(const std::vector<unsigned long>& cardinals)
{
    if (cardinals.empty()) {
        return ::testing::AssertionFailure() << "the window has no _NET_WM_ICON";
    }
    std::string sizes;
    for (std::size_t at = 0; at < cardinals.size();) {
        if (cardinals.size() - at < 2) {
            return ::testing::AssertionFailure() << "_NET_WM_ICON ends in the middle of a size";
        }
        const auto width = static_cast<int>(cardinals[at]);
        const auto height = static_cast<int>(cardinals[at + 1]);
        at += 2;
        const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        if (cardinals.size() - at < count) {
            return ::testing::AssertionFailure() << "_NET_WM_ICON's " << width << "x" << height << " image is cut short";
        }
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        const xprobe::Image installed =
            xprobe::readPng(std::string{HELLO_WORLD_ICONS} + "/" + size + "/io.github.hello_world_gl.HelloWorld.png");
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                const xprobe::Rgb seen = onBlack(cardinals[at + static_cast<std::size_t>((row * width) + column)]);
                const xprobe::Rgb& expected = installed.at(column, row);
                if (!near(seen.red, expected.red) || !near(seen.green, expected.green) ||
                    !near(seen.blue, expected.blue)) {
                    return ::testing::AssertionFailure()
                           << "the " << size << " icon differs from the installed one at (" << column << ", " << row
                           << ") from the top left: " << seen.describe() << " on black, installed "
                           << expected.describe();
                }
            }
        }
        at += count;
        sizes += (sizes.empty() ? "" : ", ") + size;
    }
    return ::testing::AssertionSuccess() << "icons of " << sizes;
}

}  // namespace

class DesktopsKnowTheWindow : public ProgramOnDesktop {};

TEST_P(DesktopsKnowTheWindow, AsTheApplicationWithItsNameAndIcon)
{
    ASSERT_TRUE(start());
    // The window may show before the program has told all, and Wine gives
    // its windows the icon on its own time: each property is awaited. Until
    // the program's icon comes, a window manager may give the window one of
    // its own (openbox does, for pagers to show): the program's is awaited.
    xprobe::WindowIdentity identity;
    const xprobe::WaitOutcome told = eventually([&] {
        identity = client().identityOf(window());
        return isTheInstalledIcon(identity.icon) &&
               (runsUnderWine() || (!identity.pid.empty() && !identity.utf8Title.empty() &&
                                    !identity.className.empty() && !identity.clientMachine.empty()));
    });
    ASSERT_TRUE(told) << "the window's properties are still missing (_NET_WM_NAME \"" << identity.utf8Title
                      << "\", WM_CLASS \"" << identity.instance << "\", \"" << identity.className
                      << "\", WM_CLIENT_MACHINE \"" << identity.clientMachine << "\", " << identity.pid.size()
                      << " _NET_WM_PID, and " << isTheInstalledIcon(identity.icon).message()
                      << "): " << told.account;
    // A desktop that keeps its own account of the running applications, as
    // GNOME Shell's top bar, dock, overview and window switcher show them,
    // names ours: the desktop entry that holds its name and icon.
    if (desktop().applicationOf("Hello World") || desktop().kind() == xprobe::DesktopKind::GnomeShell) {
        std::optional<std::string> application;
        const xprobe::WaitOutcome known = eventually([&] {
            application = desktop().applicationOf("Hello World");
            return application == "io.github.hello_world_gl.HelloWorld.desktop";
        });
        EXPECT_TRUE(known) << "the desktop attributes the window to " << application.value_or("nothing") << " ("
                           << known.account << ")";
    }
    // Wine names the window of a Windows program, and its process, itself.
    if (!runsUnderWine()) {
        EXPECT_EQ(identity.instance, "hello-world");
        EXPECT_EQ(identity.className, "io.github.hello_world_gl.HelloWorld");
        EXPECT_EQ(identity.utf8Title, "Hello World");
        EXPECT_EQ(identity.clientMachine, hostName());
        EXPECT_THAT(identity.pid, ::testing::ElementsAre(static_cast<unsigned long>(program().pid())));
    }
}

// Beside the program's window a desktop may show another client's window
// titled alike that it does not manage: GNOME Shell 48 has mutter-x11-frames
// draw its frames, each titled as the window inside. What the desktop and
// these tests read is the program's own window all the same.
TEST_P(DesktopsKnowTheWindow, ApartFromAnotherClientsWindowTitledAlike)
{
    xprobe::DesktopClient other{desktop().displayName()};
    const xprobe::Window alike = other.showUnmanagedWindow("Hello World");
    ASSERT_TRUE(start());
    EXPECT_NE(window(), alike);
    // The window may show before the program has told its process.
    xprobe::WindowIdentity identity;
    const xprobe::WaitOutcome told = eventually([&] {
        identity = client().identityOf(window());
        return runsUnderWine() || !identity.pid.empty();
    });
    EXPECT_TRUE(told) << "the window carries no _NET_WM_PID: " << told.account;
    EXPECT_NE(identity.instance, "unmanaged");
    if (!runsUnderWine()) {
        EXPECT_THAT(identity.pid, ::testing::ElementsAre(static_cast<unsigned long>(program().pid())));
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopsKnowTheWindow,
                         ::testing::Values(xprobe::DesktopKind::Xvfb, xprobe::DesktopKind::Openbox,
                                           xprobe::DesktopKind::Weston, xprobe::DesktopKind::I3,
                                           xprobe::DesktopKind::GnomeShell, xprobe::DesktopKind::Twm),
                         DesktopName{});
