// SPDX-License-Identifier: MIT
// Windows and web browsers: the window system knows the window otherwise,
// by the GLUT_ICON resource of the window's class or by the page.

#include "window_identity.hpp"

namespace hello_world {

void identifyWindow(std::string_view /*title*/, std::string_view /*programName*/) {}

void finishIdentifyingWindow() {}

}  // namespace hello_world
