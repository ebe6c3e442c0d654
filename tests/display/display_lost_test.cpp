// SPDX-License-Identifier: MIT
// The desktop going away under the running program, as when a session ends,
// an SSH forwarding drops or the compositor crashes: the program ends at once
// through Xlib's own report, with no hang, no signal and no line of its own.

#include "program_on_display.hpp"

#include <gmock/gmock.h>

#include <optional>

// Runs on a desktop of its own, which it then ends.
class DesktopLost : public ProgramOnDesktop {};

TEST_P(DesktopLost, EndsTheProgramPromptlyWithXlibsReportAndStatusOne)
{
    auto lost = xprobe::Desktop::start(GetParam());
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

    const xprobe::Ending ending = program.finish(patience_);
    EXPECT_TRUE(ending.exitedWith(1)) << "after its desktop went away, the program " << ending.describe();
    // Xlib words it one way or the other, depending on where the loss meets it.
    EXPECT_THAT(program.standardError(),
                ::testing::ContainsRegex("^(XIO:  fatal IO error|X connection to .* broken)"));
    EXPECT_THAT(program.standardError(), ::testing::Not(::testing::HasSubstr("hello-world: ")));
    EXPECT_EQ(program.standardOutput(), "");
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopLost, ::testing::Values(xprobe::DesktopKind::Xvfb, xprobe::DesktopKind::Weston),
                         DesktopName{});
