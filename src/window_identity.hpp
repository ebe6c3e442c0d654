// SPDX-License-Identifier: MIT
// Tells the desktop which application the window belongs to, so that its
// top bar, dock, task bar and window switcher show the program's name and
// icon however it was started.
#pragma once

#include <string_view>

namespace hello_world {

// Gives the current window what the window system reads to know it: on X11
// its class, which desktops match with the installed desktop entry, its
// title in UTF-8, its icon, and the process and machine that own it. The
// Windows program's icon comes with its window class (GLUT_ICON), and a
// browser knows the page by its own, so there this does nothing. Needs the
// window's GL context current; with none it does nothing.
void identifyWindow(std::string_view title, std::string_view programName);

}  // namespace hello_world
