// SPDX-License-Identifier: MIT
// The window's only texture: a 2x2 RGBA image of four flat colours.
#pragma once

#include <array>

namespace hello_world {

// Four texels of R, G, B, A, row 0 first; within a row, column 0 first.
//   texel 0 (column 0, row 0): blue       texel 1 (column 1, row 0): magenta, alpha 0.2
//   texel 2 (column 0, row 1): orange     texel 3 (column 1, row 1): red
inline constexpr std::array<float, 16> textureTexels{
    0.1F, 0.2F, 0.8F, 1.0F,
    1.0F, 0.0F, 1.0F, 0.2F,
    1.0F, 0.3F, 0.0F, 1.0F,
    0.9F, 0.0F, 0.0F, 1.0F};

// Configures the current context's default 2D texture (nearest filtering,
// clamped coordinates) and uploads textureTexels as its level 0 image.
// Throws std::runtime_error when the texel buffer cannot be allocated;
// the upload is then not made.
void setupTexture();

}  // namespace hello_world
