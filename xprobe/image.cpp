// SPDX-License-Identifier: MIT
#include "image.hpp"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace xprobe {

// Holds pixels in memory as packed RGB bytes and moves them to and from PNG files through libpng's
// simplified interface. Writing hands the pixel array straight to libpng; reading takes the size
// from the file's header, allocates an image to fit and has libpng decode into it. Failures on
// either path become exceptions that carry libpng's message.
std::string Rgb::describe() const
{
    return "(" + std::to_string(red) + ", " + std::to_string(green) + ", " + std::to_string(blue) +
           ")";
}

// The sizes are widened before they are multiplied, so a large image does not overflow int.
// Neither may be negative.
Image::Image(int imageWidth, int imageHeight, Rgb fill)
    : width{imageWidth},
      height{imageHeight},
      pixels(static_cast<std::size_t>(imageWidth) * static_cast<std::size_t>(imageHeight), fill)
{
}

void writePng(const Image& image, const std::filesystem::path& path)
{
    png_image description{};
    description.version = PNG_IMAGE_VERSION;
    description.width = static_cast<png_uint_32>(image.width);
    description.height = static_cast<png_uint_32>(image.height);
    description.format = PNG_FORMAT_RGB;
    static_assert(sizeof(Rgb) == 3, "pixels are handed to libpng as packed RGB bytes");
    // The zero before the pixels asks for no conversion to 8 bits, and the one after them means
    // rows without padding.
    if (png_image_write_to_file(&description, path.c_str(), 0, image.pixels.data(), 0, nullptr) ==
        0) {
        throw std::runtime_error("cannot write " + path.string() + ": " + description.message);
    }
}

Image readPng(const std::filesystem::path& path)
{
    png_image description{};
    description.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&description, path.c_str()) == 0) {
        throw std::runtime_error("cannot read " + path.string() + ": " + description.message);
    }
    // libpng frees its reader itself when reading fails, but not when the
    // pixels cannot be allocated; this frees it in every case.
    const std::unique_ptr<png_image, decltype(&png_image_free)> reader{&description, png_image_free};
    // Beginning the read filled in the file's own format; replacing it before the read finishes
    // makes libpng convert to three bytes per pixel, as the buffer expects.
    description.format = PNG_FORMAT_RGB;
    Image image{static_cast<int>(description.width), static_cast<int>(description.height)};
    if (png_image_finish_read(&description, nullptr, image.pixels.data(), 0, nullptr) == 0) {
        throw std::runtime_error("cannot read " + path.string() + ": " + description.message);
    }
    return image;
}

}  // namespace xprobe
