// SPDX-License-Identifier: MIT
// What the window must show, worked out from the picture's rules rather than
// from a stored screenshot: black, and two quads with four flat-coloured
// quarters each, placed as fractions of the window's width and height.
#pragma once

#include "desktop_client.hpp"
#include "image.hpp"

#include <filesystem>
#include <optional>
#include <string>

// The colour of the pixel, or nullopt where its centre lies within one pixel
// of a quad edge or a quarter line and either side may win.
std::optional<xprobe::Rgb> expectedColour(int column, int rowFromTop, xprobe::Size window);

// The expected picture, with the undecided pixels in grey, for people to look at.
xprobe::Image expectedImage(xprobe::Size window);

struct PictureComparison {
    int checked = 0;
    int wrong = 0;
    std::string firstWrong;

    [[nodiscard]] bool matches() const { return wrong == 0; }
    [[nodiscard]] std::string describe() const;
};

// Each decided pixel must be within the tolerance on every 8-bit channel.
PictureComparison compareWithExpected(const xprobe::Image& picture, int tolerance = 2);

// Pixels that are neither black nor one of the texture's colours, within the
// tolerance: a sharp picture has none, even along the edges the comparison
// leaves undecided; a picture scaled up after drawing has bands of blends.
PictureComparison pixelsOutsideThePalette(const xprobe::Image& picture, int tolerance = 2);

// A cheap first look, read pixel by pixel from the window: whether the middle
// of each quarter of the first quad, and the background, show their colours
// within the same tolerance. Only then is the whole picture worth comparing.
bool probesShowTheExpectedPicture(xprobe::DesktopClient& client, xprobe::Window window, int tolerance = 2);

// Writes <name>-seen.png and <name>-expected.png for a person to compare,
// and says where they went.
std::string savePicturesForInspection(const xprobe::Image& picture, const std::string& name);
