// SPDX-License-Identifier: MIT
// Command lines built to break things. Each must end in the normal window and
// picture, in GLUT's own error and exit, or, for a geometry that no window
// can be made of, in the program's one line and status 1: never a signal,
// never a hang, never an X error's report, and nothing on standard output.

#include "expected_picture.hpp"
#include "program_on_display.hpp"

#include <gmock/gmock.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

// Window: the normal window and picture, at the size given when one is.
// GlutError: GLUT's (or Xlib's) own message and a non-zero exit. Refused:
// the program's own line and status 1, before any window.
enum class Outcome : std::uint8_t {
    Window,
    GlutError,
    Refused
};

struct HostileCase {
    const char* name;
    std::vector<std::string> arguments;
    Outcome outcome;
    // For GlutError: what standard error must match. For Refused: the
    // program's message, which its name and ": " start.
    const char* error = "";
    // For Window: the window's size, where the command line gives one.
    std::optional<xprobe::Size> size = std::nullopt;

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

const std::string longName = std::string((std::size_t{64} * 1024) - 16, 'd') + "/hello-world";
const std::string longArgument(std::size_t{100} * 1024, 'a');

}  // namespace

class HostileCommandLine : public ProgramOnDisplay, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileCommandLine, EndsInTheWindowOrInGlutsOwnErrorButNeverInASignal)
{
    const HostileCase& hostile = GetParam();
    const bool windowShown = launch(hostile.arguments);

    if (hostile.outcome == Outcome::Window) {
        ASSERT_TRUE(windowShown) << "no window; the program wrote \"" << program().standardError() << "\"";
        if (hostile.size) {
            EXPECT_EQ(client().size(window()), *hostile.size);
        }
        EXPECT_TRUE(showsThePicture("first-frame"));
        client().sendDeleteWindow(window());
        EXPECT_TRUE(endsQuietlyWithStatusZero());
        return;
    }
    ASSERT_FALSE(windowShown) << "a window appeared";
    const xprobe::Ending ending = program().finish(patience_);
    EXPECT_EQ(program().standardOutput(), "");
    if (hostile.outcome == Outcome::Refused) {
        EXPECT_TRUE(ending.exitedWith(1)) << ending.describe();
        EXPECT_EQ(program().standardError(), std::string{"hello-world: "} + hostile.error + "\n");
    } else {
        EXPECT_TRUE(ending.exited && ending.status != 0) << ending.describe();
        EXPECT_THAT(program().standardError(), ::testing::ContainsRegex(hostile.error));
        EXPECT_THAT(program().standardError(), ::testing::Not(::testing::HasSubstr("hello-world: ")));
    }
}

// clang-format off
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
        // A geometry leaves out what it likes, as X programs' geometries do:
        // GLUT's default size fills in.
        HostileCase{"GeometryWithAPositionAlone", {"hello-world", "-geometry", "+50+50"}, Outcome::Window, "",
                    xprobe::Size{300, 300}},
        HostileCase{"GeometryFromTheLowerRightCorner", {"hello-world", "-geometry", "-40-40"}, Outcome::Window, "",
                    xprobe::Size{300, 300}},
        HostileCase{"GeometryWithAHeightAlone", {"hello-world", "-geometry", "x200"}, Outcome::Window, "",
                    xprobe::Size{300, 200}},
        HostileCase{"GeometryWithAWidthAlone", {"hello-world", "-geometry", "200"}, Outcome::Window, "",
                    xprobe::Size{200, 300}},
        // No window can be made of these: one line before any window.
        HostileCase{"GeometryThatIsNotOne", {"hello-world", "-geometry", "xyz"}, Outcome::Refused,
                    R"(-geometry "xyz": not a geometry; give WIDTHxHEIGHT, +X+Y or both, such as 640x480+50+50)"},
        HostileCase{"GeometryThatIsEmpty", {"hello-world", "-geometry", ""}, Outcome::Refused,
                    R"(-geometry "": not a geometry; give WIDTHxHEIGHT, +X+Y or both, such as 640x480+50+50)"},
        HostileCase{"GeometryWithoutItsHeight", {"hello-world", "-geometry", "200x"}, Outcome::Refused,
                    R"(-geometry "200x": not a geometry; give WIDTHxHEIGHT, +X+Y or both, such as 640x480+50+50)"},
        HostileCase{"GeometryOfNoPixels", {"hello-world", "-geometry", "0x0"}, Outcome::Refused,
                    R"(-geometry "0x0": width and height must be 1 to 16384 pixels)"},
        HostileCase{"GeometryBeyondTheRenderer", {"hello-world", "-geometry", "99999x99999"}, Outcome::Refused,
                    R"(-geometry "99999x99999": width and height must be 1 to 16384 pixels)"},
        HostileCase{"GeometryWithAControlSequence", {"hello-world", "-geometry", "1\x1b[2J\n"}, Outcome::Refused,
                    R"(-geometry "1\x1b[2J\x0a": not a geometry; give WIDTHxHEIGHT, +X+Y or both, such as 640x480+50+50)"},
        // GLUT's other options: a window, or GLUT's own error. X servers
        // today refuse indirect contexts, and Xlib reports the refusal after
        // GLUT's line as GLUT closes the display.
        HostileCase{"Direct", {"hello-world", "-direct"}, Outcome::Window},
        HostileCase{"Synchronous", {"hello-world", "-sync"}, Outcome::Window},
        HostileCase{"GlDebug", {"hello-world", "-gldebug"}, Outcome::Window},
        HostileCase{"DisplayThatIsEmpty", {"hello-world", "-display", ""}, Outcome::Window},
        HostileCase{"Indirect", {"hello-world", "-indirect"}, Outcome::GlutError,
                    "^freeglut \\(hello-world\\): Unable to create OpenGL 1.0 context \\(flags 0, profile 0\\)\n"},
        HostileCase{"DirectAndIndirect", {"hello-world", "-direct", "-indirect"}, Outcome::GlutError,
                    "^freeglut \\(hello-world\\): parameters ambiguity, -direct and -indirect cannot be both "
                    "specified\n$"},
        HostileCase{"DisplayWithoutValue", {"hello-world", "-display"}, Outcome::GlutError,
                    "^freeglut \\(hello-world\\): -display parameter must be followed by display "
                    "name\n$"},
        HostileCase{"DisplayThatDoesNotExist", {"hello-world", "-display", ":999"}, Outcome::GlutError,
                    "^freeglut \\(hello-world\\): failed to open display ':999'\n$"},
        HostileCase{"DisplayThatIsNoName", {"hello-world", "-display", "no display"}, Outcome::GlutError,
                    "^freeglut \\(hello-world\\): failed to open display 'no display'\n$"}),
    [](const auto& info) { return std::string{info.param.name}; });
// clang-format on
