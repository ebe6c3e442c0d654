// SPDX-License-Identifier: MIT
#include "window_geometry.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace hello_world {
namespace {

// No geometry is longer; what is typed beyond this is not shown.
constexpr std::size_t longestShownGeometry = 40;

// What was typed, quoted as one line of printable ASCII: any other byte, a
// quote and a backslash as \xNN, so that nothing typed can break the line
// or reach the terminal as a control sequence.
std::string quoted(std::string_view typed)
{
    std::string text = "\"";
    for (const char byte : typed.substr(0, longestShownGeometry)) {
        const auto code = static_cast<unsigned char>(byte);
        if (code >= 0x20 && code < 0x7f && byte != '"' && byte != '\\') {
            text += byte;
        } else {
            constexpr std::string_view hexDigits = "0123456789abcdef";
            text += "\\x";
            text += hexDigits[code >> 4U];
            text += hexDigits[code & 0x0fU];
        }
    }
    return text + (typed.size() > longestShownGeometry ? "...\"" : "\"");
}

[[noreturn]] void refuse(std::string_view typed, std::string_view reason)
{
    throw std::runtime_error("-geometry " + quoted(typed) + ": " + std::string{reason});
}

bool isDigit(char character)
{
    return character >= '0' && character <= '9';
}

// Takes the decimal digits at the front of rest off it; nullopt when there
// are none. A number too large for an int reads as the largest int.
std::optional<int> takeNumber(std::string_view& rest)
{
    const auto digits = static_cast<std::size_t>(std::find_if_not(rest.begin(), rest.end(), isDigit) - rest.begin());
    if (digits == 0) {
        return std::nullopt;
    }
    const std::string_view number = rest.substr(0, digits);
    int value = 0;
    if (std::from_chars(number.data(), number.data() + number.size(), value).ec == std::errc::result_out_of_range) {
        value = std::numeric_limits<int>::max();
    }
    rest.remove_prefix(digits);
    return value;
}

}  // namespace

std::string completedGeometry(std::string_view typed)
{
    // [=][WIDTH][{xX}HEIGHT][{+-}X[{+-}Y]], the form XParseGeometry reads.
    std::string_view rest = typed;
    if (rest.starts_with('=')) {
        rest.remove_prefix(1);
    }
    const std::optional<int> width = takeNumber(rest);
    std::optional<int> height;
    bool malformed = false;
    // After a width either x starts the height; without one only the
    // lower-case x does, as XParseGeometry reads it ("X200" is no geometry).
    if (rest.starts_with('x') || (width && rest.starts_with('X'))) {
        rest.remove_prefix(1);
        height = takeNumber(rest);
        malformed = !height;
    }
    const std::string_view position = rest;
    std::array<int, 2> offsets{};
    std::size_t offsetCount = 0;
    while (!malformed && offsetCount < offsets.size() && (rest.starts_with('+') || rest.starts_with('-'))) {
        rest.remove_prefix(1);
        const std::optional<int> offset = takeNumber(rest);
        malformed = !offset;
        offsets.at(offsetCount++) = offset.value_or(0);
    }
    if (malformed || !rest.empty() || (!width && !height && offsetCount == 0)) {
        refuse(typed, "not a geometry; give WIDTHxHEIGHT, +X+Y or both, such as 640x480+50+50");
    }

    const int completedWidth = width.value_or(glutDefaultWindowSide);
    const int completedHeight = height.value_or(glutDefaultWindowSide);
    if (std::min(completedWidth, completedHeight) < 1 || std::max(completedWidth, completedHeight) > longestWindowSide) {
        refuse(typed, "width and height must be 1 to " + std::to_string(longestWindowSide) + " pixels");
    }
    if (std::max(offsets[0], offsets[1]) > farthestWindowOffset) {
        refuse(typed, "the position must lie within " + std::to_string(farthestWindowOffset) +
                          " pixels of the screen's edges");
    }
    return std::to_string(completedWidth) + "x" + std::to_string(completedHeight) + std::string{position};
}

}  // namespace hello_world
