// SPDX-License-Identifier: MIT
// Command lines built to break things. Each must end in the normal window and
// picture, or in GLUT's own error and exit: never a signal, never a hang, and
// nothing of the program's own on standard output or standard error.

#include "expected_picture.hpp"
#include "program_on_display.hpp"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

// Window: the normal window and picture. GlutError: GLUT's (or Xlib's) own
// message and a non-zero exit. Either: a window that closes cleanly, or an
// X or GLUT error and a non-zero exit, before or after a window shows.
enum class Outcome { Window, GlutError, Either };

struct HostileCase {
    const char* name;
    std::vector<std::string> arguments;
    Outcome outcome;
    // For GlutError: what standard error must match.
    const char* errorPattern = "";

    friend void PrintTo(const HostileCase& hostile, std::ostream* out) { *out << hostile.name; }
};

std::vector<std::string> manyArguments(int count)
{
    std::vector<std::string> arguments{"hello-world"};
    for (int index = 1; index <= count; ++index) {
        arguments.push_back("argument-" + std::to_string(index));
    }
    return arguments;
}

const std::string longName = std::string(std::size_t{64} * 1024 - 16, 'd') + "/hello-world";
const std::string longArgument(std::size_t{100} * 1024, 'a');

}  // namespace

class HostileCommandLine : public ProgramOnDisplay, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileCommandLine, EndsInTheWindowOrInGlutsOwnErrorButNeverInASignal)
{
    const HostileCase& hostile = GetParam();
    const bool windowShown = launch(hostile.arguments);

    if (hostile.outcome == Outcome::Either) {
        if (windowShown) {
            client().sendDeleteWindow(window());
        }
        const xprobe::Ending ending = program().finish(patience);
        const std::string error = program().standardError();
        ASSERT_TRUE(ending.exited) << ending.describe();
        if (ending.status == 0) {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_THAT(error, ::testing::ContainsRegex("^(X Error of failed request|freeglut \\(hello-world\\): )"));
        }
        EXPECT_THAT(error, ::testing::Not(::testing::HasSubstr("hello-world: ")));
        EXPECT_EQ(program().standardOutput(), "");
    } else if (hostile.outcome == Outcome::Window) {
        ASSERT_TRUE(windowShown) << "no window; the program wrote \"" << program().standardError() << "\"";
        EXPECT_TRUE(showsThePicture("first-frame"));
        client().sendDeleteWindow(window());
        EXPECT_TRUE(endsQuietlyWithStatusZero());
    } else {
        ASSERT_FALSE(windowShown) << "a window appeared";
        const xprobe::Ending ending = program().finish(patience);
        EXPECT_TRUE(ending.exited && ending.status != 0) << ending.describe();
        EXPECT_THAT(program().standardError(), ::testing::ContainsRegex(hostile.errorPattern));
        EXPECT_THAT(program().standardError(), ::testing::Not(::testing::HasSubstr("hello-world: ")));
        EXPECT_EQ(program().standardOutput(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, HostileCommandLine,
    ::testing::Values(
        HostileCase{"EmptyArgumentVector", {}, Outcome::Window},
        HostileCase{"EmptyProgramName", {""}, Outcome::Window},
        HostileCase{"RootDirectory", {"/"}, Outcome::Window},
        HostileCase{"DirectoryWithTrailingSlash", {"dir/"}, Outcome::Window},
        HostileCase{"WindowsDriveRoot", {"C:\\"}, Outcome::Window},
        HostileCase{"LoneBackslash", {"\\"}, Outcome::Window},
        HostileCase{"ProgramName64KiB", {longName}, Outcome::Window},
        HostileCase{"ProgramNameNotUtf8", {"/tmp/\xff\xfe\xc3(hello"}, Outcome::Window},
        HostileCase{"ProgramNameWithFormatDirectives", {"./%s%n%x%%"}, Outcome::Window},
        HostileCase{"TenThousandArguments", manyArguments(10000), Outcome::Window},
        HostileCase{"OneArgumentOf100KiB", {"hello-world", longArgument}, Outcome::Window},
        HostileCase{"GeometryWithoutValue", {"hello-world", "-geometry"}, Outcome::GlutError,
                    "^freeglut \\(hello-world\\): -geometry parameter must be followed by window "
                    "geometry settings\n$"},
        // freeglut sizes the window from variables that XParseGeometry leaves
        // unset when the geometry does not parse: whatever its stack holds. A
        // zero makes the X server refuse the window, a huge size makes Mesa's
        // first upload fail, and Xlib's error handler exits either way; a
        // sensible size gives a window that closes cleanly.
        HostileCase{"GeometryThatIsNotOne", {"hello-world", "-geometry", "xyz"}, Outcome::Either,
                    "^X Error of failed request:  BadValue"},
        HostileCase{"DisplayWithoutValue", {"hello-world", "-display"}, Outcome::GlutError,
                    "^freeglut \\(hello-world\\): -display parameter must be followed by display "
                    "name\n$"},
        HostileCase{"DisplayThatDoesNotExist", {"hello-world", "-display", ":999"}, Outcome::GlutError,
                    "^freeglut \\(hello-world\\): failed to open display ':999'\n$"}),
    [](const auto& info) { return std::string{info.param.name}; });
