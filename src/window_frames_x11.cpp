// SPDX-License-Identifier: MIT
// X11: the first frame is painted twice when the window was resized before
// it, once otherwise.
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
// Putting the first frame makes Mesa read the size afresh, and a second
// paint is drawn at it; every later frame is drawn at the size read after the
// frame before it.
//
// The second paint is a whole frame more on the wire, which a remote display
// waits for before it can answer anything else, so it is made only where it
// can change what shows. The size Mesa read is the one the context's
// viewport starts at, before GLUT's reshape sets it. Each ConfigureNotify
// that tells the window's size passes Xlib's converter from the wire, which
// this layer watches once GLUT has made the window; those Xlib took off the
// connection before (with a window manager, GLUT waits on the server after
// mapping the window, and the manager may have placed it by then) wait in
// Xlib's queue, where they are looked at and left. One that differs from the
// size read, even if a later one goes back to it, has the first frame painted
// twice. None of it waits on the server. With GPU acceleration the driver
// follows the window's size itself, and the second paint repeats the first.

#include "window_frames.hpp"

// Before Xlibint.h, whose min and max macros would break it.
#include <array>

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlibint.h>

namespace hello_world {
namespace {

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

// Set before GLUT's event loop starts; afterwards, in the loop's thread,
// whether the window was resized and whether its first frame is out.
constinit ::Window framedWindow = 0;
constinit int readWidth = 0;
constinit int readHeight = 0;
constinit WireToEvent xlibConfigureNotify = nullptr;
constinit bool resizedBeforeFirstFrame = false;
constinit bool firstFramePut = false;

void noteSize(const XConfigureEvent& configure)
{
    if (configure.window == framedWindow && (configure.width != readWidth || configure.height != readHeight)) {
        resizedBeforeFirstFrame = true;
    }
}

Bool convertConfigureNotify(Display* display, XEvent* event, xEvent* wire)
{
    const Bool converted = xlibConfigureNotify(display, event, wire);
    noteSize(event->xconfigure);
    return converted;
}

// Looks at an event already in Xlib's queue, and leaves it there.
Bool noteQueuedSize(Display* /*display*/, XEvent* event, XPointer /*unused*/)
{
    if (event->type == ConfigureNotify) {
        noteSize(event->xconfigure);
    }
    return False;
}

}  // namespace

void prepareFrames() noexcept
{
    // GLUT draws into its X window itself, which is the context's drawable.
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable window = glXGetCurrentDrawable();
    if (display == nullptr || window == 0) {
        return;
    }
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    readWidth = viewport[2];
    readHeight = viewport[3];
    framedWindow = window;
    xlibConfigureNotify = XESetWireToEvent(display, ConfigureNotify, convertConfigureNotify);
    XEvent none{};
    static_cast<void>(XCheckIfEvent(display, &none, noteQueuedSize, nullptr));
}

void paintFrame(void (*paint)())
{
    paint();
    if (!firstFramePut) {
        firstFramePut = true;
        if (resizedBeforeFirstFrame) {
            paint();
        }
    }
}

}  // namespace hello_world
