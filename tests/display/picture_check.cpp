// SPDX-License-Identifier: MIT
// hello-world-picture-check PNG: checks a picture of the program's window
// taken elsewhere (a browser's screenshot of its canvas) by the same rule as
// the display tests, and as sharp: every pixel black or a texel's colour,
// the quads' edges too. Prints what it found; exits 0 when the picture is
// right, 1 when it is not, 2 when the file cannot be read.

#include "expected_picture.hpp"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: hello-world-picture-check PNG\n";
        return 2;
    }
    try {
        const xprobe::Image picture = xprobe::readPng(argv[1]);
        const PictureComparison comparison = compareWithExpected(picture);
        const PictureComparison sharpness = pixelsOutsideThePalette(picture);
        std::cout << comparison.describe() << "; sharpness: " << sharpness.describe() << "\n";
        return comparison.matches() && sharpness.matches() ? 0 : 1;
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << "\n";
        return 2;
    }
}
