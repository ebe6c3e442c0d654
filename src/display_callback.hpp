// SPDX-License-Identifier: MIT
// The window's one callback: GLUT repaints it by running display().
#pragma once

namespace hello_world {

// Registers the display callback with GLUT for the current window, for the
// rest of the run. Throws std::runtime_error when no window is current.
// A failure inside a repaint never passes back into GLUT: it ends the process.
void registerDisplayCallback();

}  // namespace hello_world
