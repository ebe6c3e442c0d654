// SPDX-License-Identifier: MIT
// How the process ends beside GLUT's own close handling (the close button,
// the window manager's delete request), which stays GLUT's: when its window
// is gone without GLUT, and once its failure line is written.
#pragma once

namespace hello_world {

// Has the process end with the current window: with status 0 and nothing
// written when another client destroys the window, as a closed window ends
// it; and, should the connection to the window system be lost, with status 1
// right after the window system's own report. Needs the window's GL context
// current; with none, and where the window system ends the program by
// itself (Windows, a browser), it does nothing.
void endWithTheWindow() noexcept;

// Ends the process with this status, at once: the program has nothing left
// to do, and where libraries' exit handlers would still run and fail after
// its last line (a display closed that is gone, a renderer torn down after
// its own parts), none runs.
[[noreturn]] void endProcess(int status) noexcept;

}  // namespace hello_world
