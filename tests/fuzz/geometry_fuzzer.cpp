// SPDX-License-Identifier: MIT
// completedGeometry against Xlib's XParseGeometry, the parser X programs
// read -geometry with. For every input, either both take it, with the same
// width, height, offsets and signs once the sides the input leaves out are
// GLUT's 300 pixels, or the program refuses it for one of these reasons:
//
// - Xlib refuses it too;
// - what Xlib reads lies beyond the program's limits: a side of 0 or beyond
//   16384 pixels, an offset beyond 32767 (window_geometry.hpp);
// - Xlib is loose where the program is not, and reads something no X
//   program's user means:
//   - a sign inside a number: Xlib reads a number with its own sign wherever
//     one starts, so that "x-5" is a height of -5 (a huge unsigned one),
//     "+-5" an offset of -5 from the left, "++" an offset of 0;
//   - a number beyond INT_MAX, which Xlib's reading wraps (signed overflow in
//     its ReadInteger), so that "4294967596" is a width of 300.
//
// Anything else is a divergence: the input is written where libFuzzer
// writes a crash's, and the run fails.

#include "window_geometry.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// What XParseGeometry reads from a geometry.
struct XlibReading {
    int mask = 0;
    int x = 0;
    int y = 0;
    unsigned int width = 0;
    unsigned int height = 0;

    [[nodiscard]] bool has(int value) const { return (mask & value) != 0; }
};

XlibReading readByXlib(const std::string& geometry)
{
    XlibReading reading;
    reading.mask = XParseGeometry(geometry.c_str(), &reading.x, &reading.y, &reading.width, &reading.height);
    return reading;
}

std::string describe(const XlibReading& reading)
{
    if (reading.mask == 0) {
        return "refused";
    }
    std::string text = "mask " + std::to_string(reading.mask);
    if (reading.has(WidthValue)) {
        text += ", width " + std::to_string(reading.width);
    }
    if (reading.has(HeightValue)) {
        text += ", height " + std::to_string(reading.height);
    }
    if (reading.has(XValue)) {
        text += ", x " + std::to_string(reading.x) + (reading.has(XNegative) ? " from the right" : "");
    }
    if (reading.has(YValue)) {
        text += ", y " + std::to_string(reading.y) + (reading.has(YNegative) ? " from the bottom" : "");
    }
    return text;
}

// What was typed, as C would write it.
std::string shown(std::string_view typed)
{
    std::string text = "\"";
    for (const char character : typed) {
        const auto code = static_cast<unsigned char>(character);
        if (code >= 0x20 && code < 0x7f && character != '"' && character != '\\') {
            text += character;
        } else {
            constexpr std::string_view hexDigits = "0123456789abcdef";
            text += "\\x";
            text += hexDigits[code >> 4U];
            text += hexDigits[code & 0x0fU];
        }
    }
    return text + "\"";
}

[[noreturn]] void diverge(const std::string& typed, const std::string& what)
{
    (void)std::fprintf(stderr, "-geometry %s: the program and XParseGeometry diverge: %s\n", shown(typed).c_str(),
                       what.c_str());
    std::abort();
}

bool isSign(char character)
{
    return character == '+' || character == '-';
}

// Whether Xlib reads a sign at the start of a number: after the x of a
// height, or right after an offset's own sign. A width cannot start with
// one: XParseGeometry reads no width where a sign stands.
bool hasSignInsideANumber(std::string_view typed)
{
    for (std::size_t index = 1; index < typed.size(); ++index) {
        const char before = typed[index - 1];
        if (isSign(typed[index]) && (before == 'x' || before == 'X' || isSign(before))) {
            return true;
        }
    }
    return false;
}

// Whether a run of digits, leading zeros aside, is a number beyond INT_MAX.
bool hasANumberBeyondAnInt(std::string_view typed)
{
    const std::string largest = std::to_string(std::numeric_limits<int>::max());
    std::size_t index = 0;
    while (index < typed.size()) {
        if (typed[index] < '0' || typed[index] > '9') {
            ++index;
            continue;
        }
        while (index < typed.size() && typed[index] == '0') {
            ++index;
        }
        const std::size_t first = index;
        while (index < typed.size() && typed[index] >= '0' && typed[index] <= '9') {
            ++index;
        }
        const std::string_view digits = typed.substr(first, index - first);
        if (digits.size() > largest.size() || (digits.size() == largest.size() && digits > largest)) {
            return true;
        }
    }
    return false;
}

// Whether what Xlib read, with the missing sides at GLUT's default, lies
// beyond the program's limits. Only for input without a sign inside a
// number or a number beyond an int: there each value is its digits' own.
bool isBeyondTheLimits(const XlibReading& reading)
{
    const auto side = [](bool given, unsigned int value) {
        return given ? static_cast<long long>(value) : hello_world::glutDefaultWindowSide;
    };
    const auto offset = [](bool negative, int value) {
        return negative ? -static_cast<long long>(value) : static_cast<long long>(value);
    };
    const auto outOfRange = [](long long length) { return length < 1 || length > hello_world::longestWindowSide; };
    return outOfRange(side(reading.has(WidthValue), reading.width)) ||
           outOfRange(side(reading.has(HeightValue), reading.height)) ||
           (reading.has(XValue) && offset(reading.has(XNegative), reading.x) > hello_world::farthestWindowOffset) ||
           (reading.has(YValue) && offset(reading.has(YNegative), reading.y) > hello_world::farthestWindowOffset);
}

// A refusal names the option and quotes what was typed, as one line of printable ASCII.
void checkTheRefusalsLine(const std::string& typed, const std::string& message)
{
    if (!message.starts_with("-geometry \"")) {
        diverge(typed, "the refusal does not start with -geometry and the quoted input: " + message);
    }
    for (const char character : message) {
        const auto code = static_cast<unsigned char>(character);
        if (code < 0x20 || code >= 0x7f) {
            diverge(typed, "the refusal holds the byte " + std::to_string(code) + ", which is no printable ASCII");
        }
    }
}

void checkAcceptance(const std::string& typed, const std::string& completed, const XlibReading& typedReading)
{
    if (typedReading.mask == 0) {
        diverge(typed, "the program completes it as \"" + completed + "\", Xlib refuses it");
    }
    const XlibReading completedReading = readByXlib(completed);
    const auto expectedSide = [](bool given, unsigned int value) {
        return given ? value : static_cast<unsigned int>(hello_world::glutDefaultWindowSide);
    };
    constexpr int position = XValue | YValue | XNegative | YNegative;
    const bool same =
        completedReading.has(WidthValue) && completedReading.has(HeightValue) &&
        completedReading.width == expectedSide(typedReading.has(WidthValue), typedReading.width) &&
        completedReading.height == expectedSide(typedReading.has(HeightValue), typedReading.height) &&
        (completedReading.mask & position) == (typedReading.mask & position) &&
        (!typedReading.has(XValue) || completedReading.x == typedReading.x) &&
        (!typedReading.has(YValue) || completedReading.y == typedReading.y);
    if (!same) {
        diverge(typed, "the program completes it as \"" + completed + "\", which Xlib reads as " +
                           describe(completedReading) + "; Xlib reads what was typed as " + describe(typedReading));
    }
    if (isBeyondTheLimits(completedReading)) {
        diverge(typed, "the program completes it as \"" + completed + "\", beyond its own limits");
    }
}

void checkRefusal(const std::string& typed, const std::string& message, const XlibReading& typedReading)
{
    checkTheRefusalsLine(typed, message);
    if (typedReading.mask == 0 || hasSignInsideANumber(typed) || hasANumberBeyondAnInt(typed) ||
        isBeyondTheLimits(typedReading)) {
        return;
    }
    diverge(typed, "the program refuses it (" + message + "), Xlib reads it within the program's limits as " +
                       describe(typedReading));
}

}  // namespace

// The input is one command-line argument: what comes before a NUL byte, as
// no argument can hold one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes{reinterpret_cast<const char*>(data), size};  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
    const std::string typed{bytes.substr(0, bytes.find('\0'))};
    const XlibReading typedReading = readByXlib(typed);
    std::optional<std::string> completed;
    try {
        completed = hello_world::completedGeometry(typed);
    } catch (const std::runtime_error& refused) {
        checkRefusal(typed, refused.what(), typedReading);
        return 0;
    }
    checkAcceptance(typed, *completed, typedReading);
    return 0;
}
