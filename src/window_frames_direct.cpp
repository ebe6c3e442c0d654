// SPDX-License-Identifier: MIT
// Web browsers: the canvas's current size is the one drawn at, from the
// first frame on, so each repaint paints once.

#include "window_frames.hpp"

namespace hello_world {

void prepareFrames() noexcept {}

void paintFrame(void (*paint)())
{
    paint();
}

}  // namespace hello_world
