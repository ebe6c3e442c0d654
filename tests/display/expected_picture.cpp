// SPDX-License-Identifier: MIT
#include "expected_picture.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using xprobe::Rgb;

// The texture's texels in 8-bit, by texel index: (0,0), (1,0), (0,1), (1,1).
constexpr std::array<Rgb, 4> texelColours{{
    {.red = 26, .green = 51, .blue = 204},  // 0.1 0.2 0.8
    {.red = 255, .green = 0, .blue = 255},  // 1.0 0.0 1.0
    {.red = 255, .green = 77, .blue = 0},   // 1.0 0.3 0.0
    {.red = 230, .green = 0, .blue = 0},    // 0.9 0.0 0.0
}};
// Doubles as the background, returned for pixels outside both quads, and as the one allowed colour
// that is not in texelColours.
constexpr Rgb black{.red = 0, .green = 0, .blue = 0};

// A quad as fractions of the window, and the texel shown in each quarter.
struct Quad {
    // Vertical fractions count upwards from the window's lower edge, so bottom is less than top.
    // expectedColour relies on that and on left being less than right.
    double left;
    double right;
    double bottom;
    double top;
    // These four index texelColours, so they must stay within 0 to 3.
    int lowerLeft;
    int lowerRight;
    int upperLeft;
    int upperRight;
};

// clang-format off
constexpr std::array<Quad, 2> quads{{
    // upright
    {.left = 0.50, .right = 0.75, .bottom = 0.50, .top = 0.75,
     .lowerLeft = 0, .lowerRight = 1, .upperLeft = 2, .upperRight = 3},
    // mirrored across its diagonal
    {.left = 0.85, .right = 0.90, .bottom = 0.85, .top = 0.90,
     .lowerLeft = 3, .lowerRight = 1, .upperLeft = 2, .upperRight = 0},
}};
// clang-format on

bool withinTolerance(const Rgb& seen, const Rgb& expected, int tolerance)
{
    // A difference equal to the tolerance still passes: with tolerance 2, a red of 28 matches 26
    // and a red of 29 does not.
    const auto off = [tolerance](int a, int b) { return std::abs(a - b) > tolerance; };
    return !off(seen.red, expected.red) && !off(seen.green, expected.green) && !off(seen.blue, expected.blue);
}

// Serves both directions: "along" is the point's coordinate parallel to the segment and "across"
// the one at right angles to it, so callers swap x and y for vertical lines.
double distanceToSegment(double along, double across, double line, double from, double to)
{
    // Zero while the point lies beside the segment. Past an end it is the overshoot, and hypot
    // then gives the distance to that end point, so a line does not reach on beyond its quad.
    const double outside = std::max({0.0, from - along, along - to});
    return std::hypot(across - line, outside);
}

}  // namespace

// In a 300x300 window the first quad spans 150 to 225 with its middle at 187.5. Column 168, row
// 131 has its centre at (168.5, 168.5), left of and below the middle, which gives texel 0: (26,
// 51, 204).
std::optional<Rgb> expectedColour(int column, int rowFromTop, xprobe::Size window)
{
    // Pixel centre, origin at the lower left as GL has it.
    const double x = column + 0.5;
    // Flips the row: in a window 300 high, row 0 has its centre at 299.5 and row 299 at 0.5.
    const double y = window.height - rowFromTop - 0.5;
    const double w = window.width;
    const double h = window.height;

    for (const Quad& quad : quads) {
        const double left = quad.left * w;
        const double right = quad.right * w;
        const double bottom = quad.bottom * h;
        const double top = quad.top * h;
        const double middleX = (left + right) / 2;
        const double middleY = (bottom + top) / 2;
        const std::array<double, 3> verticals{left, middleX, right};
        const std::array<double, 3> horizontals{bottom, middleY, top};
        // Exactly one pixel away still counts as near. With the left edge at 150, columns 149 and
        // 150 are undecided beside the quad, while 148 (centre 148.5) and 151 (centre 151.5) are
        // decided. In a 40x40 window the second quad is only 2 pixels wide, so all of it is
        // undecided.
        const bool nearALine =
            std::ranges::any_of(verticals,
                                [&](double line) { return distanceToSegment(y, x, line, bottom, top) <= 1.0; }) ||
            std::ranges::any_of(horizontals,
                                [&](double line) { return distanceToSegment(x, y, line, left, right) <= 1.0; });
        if (nearALine) {
            return std::nullopt;
        }
        // Pixels on an edge or a quarter line have already returned above, so these strict
        // comparisons never have to settle a tie.
        if (x > left && x < right && y > bottom && y < top) {
            const bool rightHalf = x > middleX;
            const int upperTexel = rightHalf ? quad.upperRight : quad.upperLeft;
            const int lowerTexel = rightHalf ? quad.lowerRight : quad.lowerLeft;
            const int texel = y > middleY ? upperTexel : lowerTexel;
            return texelColours[static_cast<std::size_t>(texel)];
        }
    }
    // Reached only when the pixel is neither near a line of either quad nor inside one.
    return black;
}

xprobe::Image expectedImage(xprobe::Size window)
{
    // Grey where no colour is expected: along the quads' edges.
    constexpr Rgb unchecked{.red = 128, .green = 128, .blue = 128};
    xprobe::Image image{window.width, window.height};
    for (int row = 0; row < window.height; ++row) {
        for (int column = 0; column < window.width; ++column) {
            image.at(column, row) = expectedColour(column, row, window).value_or(unchecked);
        }
    }
    return image;
}

std::string PictureComparison::describe() const
{
    // Looks at wrong alone, so code that finds a fault without checking a pixel must still raise
    // wrong.
    if (matches()) {
        return std::to_string(checked) + " pixels checked, all as expected";
    }
    return std::to_string(wrong) + " of " + std::to_string(checked) +
           " pixels checked are wrong; first: " + firstWrong;
}

PictureComparison compareWithExpected(const xprobe::Image& picture, int tolerance)
{
    PictureComparison comparison;
    // The expectation is scaled to the picture's own size, so this comparison cannot notice a
    // window of the wrong size. Callers who care must check the size themselves.
    const xprobe::Size window{.width = picture.width, .height = picture.height};
    if (picture.pixels.empty()) {
        // Without this the loops would find nothing wrong and an unreadable window would pass as a
        // match. checked stays 0.
        comparison.wrong = 1;
        comparison.firstWrong = "no picture could be read from the window";
        return comparison;
    }
    for (int row = 0; row < picture.height; ++row) {
        for (int column = 0; column < picture.width; ++column) {
            const auto expected = expectedColour(column, row, window);
            // Undecided pixels are left out of checked as well, so the total describe() reports is
            // smaller than width times height whenever a line crosses the picture.
            if (!expected) {
                continue;
            }
            ++comparison.checked;
            const Rgb seen = picture.at(column, row);
            if (!withinTolerance(seen, *expected, tolerance)) {
                // The old value is tested, so the text is built once, for the first wrong pixel
                // from the top row down, while later ones are only counted.
                if (comparison.wrong++ == 0) {
                    comparison.firstWrong = "at (" + std::to_string(column) + ", " +
                                            std::to_string(window.height - 1 - row) +
                                            ") from the lower left of a " +
                                            std::to_string(window.width) + "x" +
                                            std::to_string(window.height) + " window, expected " +
                                            expected->describe() + ", saw " + seen.describe();
                }
            }
        }
    }
    return comparison;
}

PictureComparison pixelsOutsideThePalette(const xprobe::Image& picture, int tolerance)
{
    PictureComparison comparison;
    for (int row = 0; row < picture.height; ++row) {
        for (int column = 0; column < picture.width; ++column) {
            // Counts each pixel, edges included, because no position is left undecided here.
            ++comparison.checked;
            const Rgb seen = picture.at(column, row);
            // Only the colour matters, not the place. A half-way blend of black and (255, 0, 255)
            // is about (128, 0, 128), far from every allowed colour, and so is caught.
            const auto near = [&](const Rgb& colour) { return withinTolerance(seen, colour, tolerance); };
            if (near(black) || std::ranges::any_of(texelColours, near)) {
                continue;
            }
            if (comparison.wrong++ == 0) {
                comparison.firstWrong = "at (" + std::to_string(column) + ", " +
                                        std::to_string(picture.height - 1 - row) + ") from the lower left, " +
                                        seen.describe() + ", neither black nor a texel's colour";
            }
        }
    }
    return comparison;
}

bool probesShowTheExpectedPicture(xprobe::DesktopClient& client, xprobe::Window window, int tolerance)
{
    // As fractions of the window from its lower left.
    // clang-format off
    constexpr std::array<std::array<double, 2>, 5> probes{{
        {0.5625, 0.5625}, {0.6875, 0.5625}, {0.5625, 0.6875}, {0.6875, 0.6875}, {0.25, 0.25}}};
    // clang-format on
    const xprobe::Size size = client.size(window);
    for (const auto& [across, up] : probes) {
        // Truncates to a whole pixel: 0.5625 of 300 is 168.75, so column 168. The same height
        // gives row 299 - 168 = 131 from the top.
        const int column = static_cast<int>(across * size.width);
        const int rowFromTop = size.height - 1 - static_cast<int>(up * size.height);
        const auto expected = expectedColour(column, rowFromTop, size);
        // In a tiny window a probe can fall beside a line: at 8x8 the first lands in column 4,
        // half a pixel from the left edge at 4. Such a probe decides nothing and is skipped.
        if (!expected) {
            continue;
        }
        const auto seen = client.pixelAt(window, column, rowFromTop);
        // A pixel that could not be read counts as a mismatch, and the first mismatch ends the
        // probing.
        if (!seen || !withinTolerance(*seen, *expected, tolerance)) {
            return false;
        }
    }
    return true;
}

std::string savePicturesForInspection(const xprobe::Image& picture, const std::string& name)
{
    // Relative to the working directory, but made absolute so that the returned message gives full
    // paths.
    const std::filesystem::path directory =
        std::filesystem::absolute("picture-failures");
    std::filesystem::create_directories(directory);
    std::string fileName = name;
    // A slash left in the name would be taken as a directory separator, and only picture-failures
    // itself is created: "a/b" becomes "a-b-seen.png".
    std::ranges::replace(fileName, '/', '-');
    const auto seen = directory / (fileName + "-seen.png");
    const auto expected = directory / (fileName + "-expected.png");
    // With no pixels neither file is written, and the message says so instead of naming paths.
    if (picture.pixels.empty()) {
        return "no image could be read from the window";
    }
    xprobe::writePng(picture, seen);
    // Drawn at the size of the picture seen, so the two images can be compared pixel for pixel.
    xprobe::writePng(expectedImage({.width = picture.width, .height = picture.height}), expected);
    return "window image: " + seen.string() + ", expected image: " + expected.string();
}
