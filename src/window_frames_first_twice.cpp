// SPDX-License-Identifier: MIT
// Windows: the first frame is painted twice.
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
// frame before it.
//
// The Windows program meets the same renderer under Wine, whose OpenGL draws
// through the X server's GLX, and the same fault when its window is resized
// before its first frame; Wine's window, unlike an X window, does not tell
// the program when the X server resizes it, so the first frame is always
// painted twice. With a Windows GPU driver, which follows the window's size
// itself, the second paint only repeats the first. The X11 program paints it
// twice only when the window was resized (window_frames_x11.cpp).

#include "window_frames.hpp"

namespace hello_world {

void prepareFrames() noexcept {}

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
