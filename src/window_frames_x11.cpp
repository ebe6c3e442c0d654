// SPDX-License-Identifier: MIT
// X11: the first frame is painted twice.
//
// Mesa's software renderer, which draws on any X server without GPU
// acceleration (Xvfb, Xwayland on most compositors, virtual and remote
// desktops), reads the window's size when GLUT first makes the context
// current, in glutCreateWindow before the window is even mapped, and after
// that only once it has put a frame on the window. A window resized in
// between (a tiling window manager giving it its tile as it maps it, a person
// resizing a slowly starting program) would get its first frame drawn at its
// old size, with a viewport for its new one: the quads clipped away. GLUT
// repaints only when the window system asks, so nothing would correct it.
// Putting the first frame makes Mesa read the size afresh, and the second
// paint is drawn at it; every later frame is drawn at the size read after the
// frame before it. Elsewhere on X11 the second paint only repeats the first.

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
