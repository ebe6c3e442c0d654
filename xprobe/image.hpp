// SPDX-License-Identifier: MIT
// An 8-bit RGB image, row 0 at the top as X hands it out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace xprobe {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    bool operator==(const Rgb&) const = default;
    [[nodiscard]] std::string describe() const;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    Image() = default;
    Image(int imageWidth, int imageHeight, Rgb fill = {});

    Rgb& at(int column, int rowFromTop) { return pixels[index(column, rowFromTop)]; }
    [[nodiscard]] const Rgb& at(int column, int rowFromTop) const { return pixels[index(column, rowFromTop)]; }
    bool operator==(const Image&) const = default;

private:
    [[nodiscard]] std::size_t index(int column, int rowFromTop) const
    {
        return (static_cast<std::size_t>(rowFromTop) * static_cast<std::size_t>(width)) +
               static_cast<std::size_t>(column);
    }
};

// Writes the image as an 8-bit RGB PNG; throws std::runtime_error on failure.
void writePng(const Image& image, const std::filesystem::path& path);
// Reads a PNG as 8-bit RGB, composed on black where it has alpha; throws
// std::runtime_error on failure.
Image readPng(const std::filesystem::path& path);

}  // namespace xprobe
