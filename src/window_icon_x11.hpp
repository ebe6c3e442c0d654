// SPDX-License-Identifier: MIT
// The program's icon as X11's _NET_WM_ICON holds it, made at build time from
// the icon that the package installs (packaging/x11_window_icon.cmake).
#pragma once

#include <span>

namespace hello_world {

// For each size, its width and height, then its pixels as ARGB, row by row
// from the top.
std::span<const unsigned long> windowIconCardinals();

}  // namespace hello_world
