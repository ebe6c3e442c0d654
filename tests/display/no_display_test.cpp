// SPDX-License-Identifier: MIT
// Without an X server there is no window: GLUT says so and ends the process,
// and the program adds nothing of its own.

#include "child_process.hpp"
#include "program_on_display.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// Starts the program with no usable display, by an unset DISPLAY, a DISPLAY that names no server
// or a -display option that does, and expects a non-zero exit with GLUT's message. Each case
// carries its environment changes and its whole argument vector, program name included.
struct MissingServerCase {
    const char* name;
    xprobe::EnvironmentChanges environment;
    std::vector<std::string> arguments;

    friend void PrintTo(const MissingServerCase& missing, std::ostream* out) { *out << missing.name; }
};

// Not derived from ProgramOnDisplay, whose SetUp() would start a desktop; only its static
// programCommand() is borrowed.
class WithoutAnXServer : public ::testing::TestWithParam<MissingServerCase> {};

TEST_P(WithoutAnXServer, GlutReportsItAndTheProcessExitsWithoutASignal)
{
    const auto [executable, command] = ProgramOnDisplay::programCommand(GetParam().arguments);
    xprobe::ChildProcess program{executable, command, GetParam().environment};
    const xprobe::Ending ending = program.finish();

    EXPECT_TRUE(ending.exited && ending.status != 0) << ending.describe();
    // MatchesRegex must match the whole text, so a single extra line fails the test.
    EXPECT_THAT(program.standardError(),
                ::testing::MatchesRegex("freeglut \\(hello-world\\): failed to open display '[^']*'\n"));
    EXPECT_EQ(program.standardOutput(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Displays, WithoutAnXServer,
    ::testing::Values(
        MissingServerCase{"DisplayUnset", {{"DISPLAY", std::nullopt}}, {"hello-world"}},
        MissingServerCase{"DisplayThatDoesNotExist", {{"DISPLAY", ":987"}}, {"/usr/bin/hello-world"}},
        MissingServerCase{"DisplayOptionThatDoesNotExist",
                          {{"DISPLAY", std::nullopt}},
                          {"hello-world", "-display", ":988"}}),
    [](const auto& info) { return std::string{info.param.name}; });
