// SPDX-License-Identifier: MIT
// The -geometry values GLUT is handed: completed where X programs would fill
// in a default, refused with one clear reason where no window can be made.

#include "glut_arguments.hpp"
#include "window_geometry.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using hello_world::completedGeometry;

namespace {

// Checks how a typed -geometry value is turned into the one GLUT receives, or refused.
// GeometryCase serves two suites: in one its expected text is the completed geometry, in the other
// the whole message of the exception that completedGeometry throws. The messages are built from
// the shared reasons, so the cases differ only in what was typed and which reason applies. A last
// test goes through GlutArguments to check which entries of a command line are treated as
// geometries at all.
struct GeometryCase {
    const char* name;
    std::string typed;
    // The geometry GLUT is handed, or, when refused, the whole message.
    std::string expected;

    friend void PrintTo(const GeometryCase& geometry, std::ostream* out) { *out << geometry.name; }
};

const std::string notAGeometry = "not a geometry; give WIDTHxHEIGHT, +X+Y or both, such as 640x480+50+50";
const std::string sideOutOfRange = "width and height must be 1 to 16384 pixels";
const std::string offsetOutOfRange = "the position must lie within 32767 pixels of the screen's edges";

// Takes the typed text as the message shows it, already escaped or shortened, so a case spells out
// that form itself when it differs from the input.
std::string refusal(const std::string& shownTyped, const std::string& reason)
{
    return "-geometry \"" + shownTyped + "\": " + reason;
}

}  // namespace

class CompletedGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(CompletedGeometry, IsWhatGlutIsHanded)
{
    EXPECT_EQ(completedGeometry(GetParam().typed), GetParam().expected);
}

// A missing side becomes 300, so "200" gives 200x300 and "x200" gives 300x200, while a missing
// position stays missing. A leading equals sign and leading zeros are dropped and an upper-case X
// becomes lower-case. The largest case sits exactly on the limits, 16384 for a side and 32767 for
// an offset.
INSTANTIATE_TEST_SUITE_P(
    Geometries, CompletedGeometry,
    ::testing::Values(
        GeometryCase{"SizeAlone", "640x480", "640x480"},
        GeometryCase{"SizeAndPosition", "300x300+50+50", "300x300+50+50"},
        GeometryCase{"UpperCaseXAndEqualsSign", "=640X480-0-0", "640x480-0-0"},
        GeometryCase{"PositionAlone", "+50+50", "300x300+50+50"},
        GeometryCase{"PositionFromTheLowerRight", "-40-40", "300x300-40-40"},
        GeometryCase{"HorizontalOffsetAlone", "+50", "300x300+50"},
        GeometryCase{"WidthAlone", "200", "200x300"},
        GeometryCase{"HeightAlone", "x200", "300x200"},
        GeometryCase{"HeightAloneAfterAnEqualsSign", "=x200+5+5", "300x200+5+5"},
        GeometryCase{"UpperCaseXAfterAWidth", "200X100", "200x100"},
        GeometryCase{"LargestAndFarthest", "16384x1+32767-32767", "16384x1+32767-32767"},
        GeometryCase{"LeadingZeros", "0640x0480", "640x480"}),
    [](const auto& info) { return std::string{info.param.name}; });

class RefusedGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(RefusedGeometry, SaysWhatWasTypedAndWhatIsWrong)
{
    // Caught by hand so that the message can be compared too. FAIL leaves the test at once and
    // shows what a value that should have been refused was completed to.
    try {
        const std::string completed = completedGeometry(GetParam().typed);
        FAIL() << "completed as \"" << completed << "\"";
    } catch (const std::runtime_error& refused) {
        EXPECT_EQ(refused.what(), GetParam().expected);
    }
}

// The form is judged before the range: "200x" is not a geometry, whereas "0" reads as a width of 0
// and is refused for its size. 16385 and 32768 are one past the limits, and the values of eleven
// digits must be refused for their range rather than wrap round. The long case types 101
// characters, of which 40 are shown before the dots.
INSTANTIATE_TEST_SUITE_P(
    Geometries, RefusedGeometry,
    ::testing::Values(
        GeometryCase{"Empty", "", refusal("", notAGeometry)},
        GeometryCase{"EqualsSignAlone", "=", refusal("=", notAGeometry)},
        GeometryCase{"Letters", "abc", refusal("abc", notAGeometry)},
        GeometryCase{"HeightMissingAfterTheX", "200x", refusal("200x", notAGeometry)},
        // Xlib reads a height after an upper-case X only once a width was given.
        GeometryCase{"UpperCaseXWithoutAWidth", "X200", refusal("X200", notAGeometry)},
        GeometryCase{"UpperCaseXAfterAnEqualsSignWithoutAWidth", "=X200", refusal("=X200", notAGeometry)},
        GeometryCase{"UpperCaseXWithoutAWidthBeforeAPosition", "X200+5+5", refusal("X200+5+5", notAGeometry)},
        GeometryCase{"SignedHeight", "200x-5", refusal("200x-5", notAGeometry)},
        GeometryCase{"SignWithoutOffset", "640x480+", refusal("640x480+", notAGeometry)},
        GeometryCase{"ThreeOffsets", "+1+2+3", refusal("+1+2+3", notAGeometry)},
        GeometryCase{"TrailingText", "640x480 ", refusal("640x480 ", notAGeometry)},
        GeometryCase{"ZeroSize", "0x0", refusal("0x0", sideOutOfRange)},
        GeometryCase{"ZeroWidthWithDefaultHeight", "0", refusal("0", sideOutOfRange)},
        GeometryCase{"BeyondTheRenderer", "16385x100", refusal("16385x100", sideOutOfRange)},
        GeometryCase{"Huge", "99999x99999", refusal("99999x99999", sideOutOfRange)},
        GeometryCase{"BeyondAnInt", "99999999999x1", refusal("99999999999x1", sideOutOfRange)},
        GeometryCase{"OffsetBeyondX", "+32768+0", refusal("+32768+0", offsetOutOfRange)},
        GeometryCase{"NegativeOffsetBeyondX", "10x10+0-99999999999", refusal("10x10+0-99999999999", offsetOutOfRange)},
        // What was typed is shown as one line of printable text, and only so much of it.
        GeometryCase{"ControlsAndQuotes", "1\n\x1b[2J\"\\\xff", refusal(R"(1\x0a\x1b[2J\x22\x5c\xff)", notAGeometry)},
        GeometryCase{"Long", std::string(100, '1') + "x", refusal(std::string(40, '1') + "...", notAGeometry)}),
    [](const auto& info) { return std::string{info.param.name}; });

// GLUT takes the argument after -display or -geometry as their value, and so
// does the check: only a geometry's value is completed.
TEST(GlutArguments, CompletesTheValuesThatGlutTakesAsGeometriesAndNothingElse)
{
    // The first "-geometry" is the value of "-display", which leaves "x1" as an ordinary argument
    // that stays as typed. The second takes "+5+5" and completes it to "300x300+5+5"; the last has
    // no value after it and passes unchanged. The count of 7 leaves out the closing null.
    const std::vector<const char*> argv{"app", "-display", "-geometry", "x1", "-geometry", "+5+5", "-geometry", nullptr};
    hello_world::GlutArguments arguments{7, argv.data()};
    const std::vector<std::string> handed(arguments.vector(), arguments.vector() + *arguments.count());
    EXPECT_THAT(handed, ::testing::ElementsAre("app", "-display", "-geometry", "x1", "-geometry", "300x300+5+5",
                                               "-geometry"));
}
