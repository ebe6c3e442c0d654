// SPDX-License-Identifier: MIT
// How a window system takes the frames that display() paints: the one thing
// about repainting that differs between platforms.
#pragma once

namespace hello_world {

// Readies the current window for its frames, before GLUT's event loop
// starts and before anything waits on the window system: on X11 it notes
// the size that the renderer took the window to have, and watches for the
// window's size to change from it until the first frame is out. Needs the
// window's GL context current; with none, and elsewhere, it does nothing.
void prepareFrames() noexcept;

// Runs one repaint of the current window by calling paint, as often as this
// window system needs for the frame to reach the window at its present size.
// Whatever paint throws passes on.
void paintFrame(void (*paint)());

}  // namespace hello_world
