// SPDX-License-Identifier: MIT
// Tells the desktop which application the window belongs to, so that its
// top bar, dock, task bar and window switcher show the program's name and
// icon however it was started.
#pragma once

#include <string_view>

namespace hello_world {

// Gives the current window what the window system reads to know it, in two
// steps. First, before the window's first frame, what costs no wait on the
// window system: on X11 its class, which desktops match with the installed
// desktop entry. The Windows program's icon comes with its window class
// (GLUT_ICON), and a browser knows the page by its own, so there this does
// nothing. Needs the window's GL context current; with none it does nothing.
void identifyWindow(std::string_view title, std::string_view programName);

// Then, once the first frame is out, the rest, which would keep it waiting:
// on X11 its title in UTF-8, its icon and its process. Does it on its first
// call only, with the window's GL context current.
void finishIdentifyingWindow();

}  // namespace hello_world
