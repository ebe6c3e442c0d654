// SPDX-License-Identifier: MIT
// The window's picture: two quads textured with the 2x2 texture on black.
#pragma once

#include <array>

namespace hello_world {

// A texture coordinate (s, t) and the position (x, y, z) it is pinned to.
// Positions are normalised device coordinates: the matrices stay identity.
struct QuadVertex {
    float s;
    float t;
    float x;
    float y;
    float z;
};

// Two quads, drawn in table order. The first stands upright from the
// window's centre to three quarters of its width and height; the second,
// near the upper-right corner, shows the texture mirrored across its diagonal.
inline constexpr std::array<QuadVertex, 8> quadVertices{{
    {.s = 0.0F, .t = 1.0F, .x = 0.0F, .y = 0.5F, .z = 0.0F},
    {.s = 0.0F, .t = 0.0F, .x = 0.0F, .y = 0.0F, .z = 0.0F},
    {.s = 1.0F, .t = 0.0F, .x = 0.5F, .y = 0.0F, .z = 0.0F},
    {.s = 1.0F, .t = 1.0F, .x = 0.5F, .y = 0.5F, .z = 0.0F},

    {.s = 0.0F, .t = 1.0F, .x = 0.7F, .y = 0.8F, .z = 0.0F},
    {.s = 0.0F, .t = 0.0F, .x = 0.8F, .y = 0.8F, .z = 0.0F},
    {.s = 1.0F, .t = 0.0F, .x = 0.8F, .y = 0.7F, .z = 0.0F},
    {.s = 1.0F, .t = 1.0F, .x = 0.7F, .y = 0.7F, .z = 0.0F},
}};

// Paints one frame into the current single-buffered window: clear to black,
// draw quadVertices with 2D texturing on, flush, texturing off again.
// Should anything throw while the quads are being drawn, glEnd is still issued
// and the exception passes on without the flush.
void display();

}  // namespace hello_world
