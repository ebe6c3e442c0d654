// SPDX-License-Identifier: MIT
// GLUT's -geometry option, as X programs take it: WIDTHxHEIGHT+X+Y, where
// the size, the position or either dimension of the size may be left out.
//
// GLUT sizes the window from whatever the parsed geometry leaves in its size,
// a dimension the geometry does not give included, and hands X any number
// it parsed. So a geometry is completed before GLUT sees it: a missing
// dimension takes GLUT's default, as X programs' own geometries do
// (XWMGeometry), and one that no window can be made of is refused.
#pragma once

#include <string>
#include <string_view>

namespace hello_world {

// GLUT's default window size, along either side.
inline constexpr int glutDefaultWindowSide = 300;
// The longest side a window may have: Mesa's software renderer, like many
// GPUs, draws at most 16384 pixels along a side, and a larger window would
// show the picture cut and shifted.
inline constexpr int longestWindowSide = 16384;
// The farthest a window's edge may lie from the screen's: X takes
// coordinates of 16 bits.
inline constexpr int farthestWindowOffset = 32767;

// The geometry with both dimensions of its size: "+50+50" gives
// "300x300+50+50", "x200" gives "300x200", "640x480-0-0" stays as it is.
// Throws std::runtime_error, saying what was typed and what is wrong, for a
// geometry that is malformed or gives a side or an offset out of range.
std::string completedGeometry(std::string_view typed);

}  // namespace hello_world
