// SPDX-License-Identifier: MIT
// X11 with Mesa's software renderer (an X server without GPU acceleration:
// Xvfb, Xwayland on most compositors, a remote or virtual desktop).
//
// Mesa's software path reads the window's size when GLUT first makes the
// context current, in glutCreateWindow before the window is even mapped, and
// then only after each frame it puts on the window. A window resized before
// its first frame is put (a tiling window manager giving it its tile as it
// maps it, a person resizing a slowly starting program) therefore gets that
// frame drawn at its old size, with a viewport for its new one: the quads are
// clipped away. GLUT repaints only when the window system asks, so nothing
// would ever correct it. Painting the first frame twice mends it: putting the
// first makes Mesa read the size afresh, and the second is drawn at it.
// Every later frame is drawn at the size read after the frame before it.

#include "window_frames.hpp"

namespace hello_world {

void paintFrame(void (*paint)())
{
    static bool framePut = false;
    if (!framePut) {
        paint();
        framePut = true;
    }
    paint();
}

}  // namespace hello_world
