// SPDX-License-Identifier: MIT
// Windows and web browsers: the window system ends the program with its
// window by itself (GLUT's window procedure, the page), and no library's exit
// handler needs keeping from running, so the process ends as C++ ends one.

#include "window_ending.hpp"

#include <cstdlib>

namespace hello_world {

void endWithTheWindow() noexcept {}

void endProcess(int status) noexcept
{
    std::exit(status);
}

}  // namespace hello_world
