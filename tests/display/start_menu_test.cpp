// SPDX-License-Identifier: MIT
// The Windows build as a person starts it, from the Start menu or Explorer:
// its entry starts hello-worldw.exe, the twin without a console, which
// opens only the picture's window and shows a failure in a message box.
// Run under Wine by the Windows build's check, after a silent install that
// made the entry: HELLO_WORLD_START_MENU_ENTRY names it, and the program
// under test is the installed hello-worldw.exe.

#include "expected_picture.hpp"
#include "program_on_display.hpp"
#include "wine.hpp"

#include <gmock/gmock.h>

#include <cstdlib>
#include <optional>

class FromTheStartMenu : public ProgramOnDisplay {
protected:
    void SetUp() override
    {
        if (!runsUnderWine()) {
            GTEST_SKIP() << "a Windows program's start from the Start menu needs Wine";
        }
        ProgramOnDisplay::SetUp();
        // Wine's start waits, idle, for the program it starts, which first
        // waits for Wine's server and desktop process.
        patience_.whileIdle = std::chrono::seconds{60};
    }
};

TEST_F(FromTheStartMenu, TheEntryStartsTheTwinWithoutAConsoleShowingThePicture)
{
    const char* entry = std::getenv("HELLO_WORLD_START_MENU_ENTRY");
    ASSERT_NE(entry, nullptr) << "HELLO_WORLD_START_MENU_ENTRY names no Start-menu entry";
    // Wine's start hands a shortcut's program over to Wine and returns at
    // once: what it started is seen by its window alone.
    spawnAsTheStartMenuDoes(entry, {});
    std::optional<xprobe::Window> found;
    const bool opened = xprobe::waitUntil(
        [&] { return (found = client().waitForWindow("Hello World", std::chrono::milliseconds{0})).has_value(); },
        patience_.atMost);
    if (!opened || !found) {
        FAIL() << "the entry opened no window titled \"Hello World\"";
    }
    client().moveOnScreen(*found);
    EXPECT_THAT(client().describeViewableWindowsOfClass("hello-worldw.exe"), ::testing::HasSubstr("\"Hello World\""));
    const xprobe::Image picture = client().waitForPicture(
        *found, [](const xprobe::Image& seen) { return compareWithExpected(seen).matches(); }, patience_.atMost);
    EXPECT_TRUE(compareWithExpected(picture).matches()) << compareWithExpected(picture).describe();
    EXPECT_EQ(client().describeViewableWindowsOfClass("conhost.exe"), "none") << "console windows";

    client().sendDeleteWindow(*found);
    EXPECT_TRUE(xprobe::waitUntil(
        [&] { return !client().waitForWindow("Hello World", std::chrono::milliseconds{0}).has_value(); },
        patience_.atMost))
        << "the window stayed after the close request";
}

TEST_F(FromTheStartMenu, TheTwinStartedAsExplorerDoesShowsThePictureAloneAndEndsWithStatusZero)
{
    ASSERT_TRUE(startAsTheStartMenuDoes(programUnderTest()));
    EXPECT_TRUE(showsThePicture("first-frame"));
    EXPECT_EQ(client().describeViewableWindowsOfClass("conhost.exe"), "none") << "console windows";
    client().sendDeleteWindow(window());
    EXPECT_TRUE(endsQuietlyWithStatusZero());
}

TEST_F(FromTheStartMenu, AFailureShowsInAMessageBoxTitledWithTheProgramAndEndsWithStatusOne)
{
    // GLUT's own failure, with the program's path as the message's: -display without its value.
    const std::string title = "hello-worldw.exe";
    spawnAsTheStartMenuDoes(programUnderTest(), {title, "-display"});
    std::optional<xprobe::Window> box;
    const xprobe::WaitOutcome shown = eventually([&] {
        box = client().waitForWindow(title, std::chrono::milliseconds{0});
        return box.has_value() || !program().running();
    });
    if (!box) {
        FAIL() << "no window titled " << title << " (" << shown.account << ")";
    }

    // Its text, read by a Windows tool in the same Wine session.
    const std::optional<std::filesystem::path> build = xprobe::windowsBuildUnderTest();
    if (!build) {
        FAIL() << "HELLO_WORLD_WINDOWS names no Windows build";
    }
    xprobe::WineLaunch reading =
        xprobe::launchBeside(*build, *build / "program/tools/message-box-text.exe", {"message-box-text", title});
    reading.environment["DISPLAY"] = displayName();
    xprobe::ChildProcess reader{reading.command.front(), reading.command, reading.environment};
    EXPECT_TRUE(reader.finish(patience_).exitedWith(0)) << reader.standardError();
    EXPECT_EQ(reader.standardOutput(), "-display parameter must be followed by display name\r\n");
    EXPECT_EQ(client().describeViewableWindowsOfClass("conhost.exe"), "none") << "console windows";

    // Return presses the box's one button, as a person would.
    client().typeKeys(*box, "Return");
    eventually([this] { return !program().running(); });
    const auto ending = program().waitFor(std::chrono::milliseconds{0});
    if (!ending) {
        FAIL() << "the program still runs after its message box was dismissed";
    }
    EXPECT_TRUE(ending->exitedWith(1)) << ending->describe();
}
