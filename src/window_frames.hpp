// SPDX-License-Identifier: MIT
// How a window system takes the frames that display() paints: the one thing
// about repainting that differs between platforms.
#pragma once

namespace hello_world {

// Runs one repaint of the current window by calling paint, as often as this
// window system needs for the frame to reach the window at its present size.
// Whatever paint throws passes on.
void paintFrame(void (*paint)());

}  // namespace hello_world
