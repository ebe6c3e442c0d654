// SPDX-License-Identifier: MIT
// X11: the ends that GLUT leaves to the program.
//
// A window destroyed by another client (a script's or a tool's
// XDestroyWindow, as xdotool windowclose does): freeglut asks for the
// window's DestroyNotify and then ignores it, so the program would stay on,
// windowless, blocked on its connection for good. The event is caught as
// Xlib takes it off the connection, by the display's hook that converts
// DestroyNotify from the wire, and ends the process there, with status 0
// and nothing written, as closing the window ends it. With _exit: Xlib holds
// the display's lock around the hook (libX11 1.8 makes every display
// thread-safe), and exit's handlers, GLUT's own closing the display among
// them, would wait on that lock for ever. The program has nothing to flush
// or release. GLUT, closing on the delete request or the close button,
// destroys the window itself as it ends the process, and takes that
// DestroyNotify in closing the display: that ending stays GLUT's.
//
// A lost connection (the X server gone, this client killed by XKillClient as
// xkill does, an SSH forwarding dropped): Xlib's handler writes its report
// and calls exit(1), whose handlers then run against the connection that is
// gone. GLUT's closes the display; Mesa, destroying the context, asks the
// server for MIT-SHM, and Xlib, unable to ask, reports it missing in a second
// line. So the handler registers one more exit handler before Xlib's report:
// the last registered runs first, and it ends the process at once, with
// Xlib's status. A write that meets the closed connection first, as when
// the server goes in the middle of a repaint, would kill the process with
// SIGPIPE before Xlib saw the loss; with SIGPIPE ignored the write fails with
// EPIPE, and Xlib reports the loss as it reports any other.

#include "window_ending.hpp"

#include <GL/glx.h>
#include <X11/Xlibint.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace hello_world {
namespace {

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

// Set once, before GLUT's event loop starts, and only read afterwards.
constinit ::Window endingWindow = 0;
constinit WireToEvent xlibDestroyNotify = nullptr;
constinit XIOErrorHandler xlibConnectionLost = nullptr;

Bool convertDestroyNotify(Display* display, XEvent* event, xEvent* wire)
{
    const Bool converted = xlibDestroyNotify(display, event, wire);
    if (event->xdestroywindow.window == endingWindow && (display->flags & XlibDisplayClosing) == 0) {
        endProcess(EXIT_SUCCESS);
    }
    return converted;
}

// Xlib's exit after its report of a lost connection, with its status.
void endAfterXlibsReport()
{
    endProcess(EXIT_FAILURE);
}

int reportConnectionLost(Display* display)
{
    static_cast<void>(std::atexit(endAfterXlibsReport));
    return xlibConnectionLost(display);
}

}  // namespace

void endWithTheWindow() noexcept
{
    // GLUT draws into its X window itself, which is the context's drawable.
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable window = glXGetCurrentDrawable();
    if (display == nullptr || window == 0) {
        return;
    }
    endingWindow = window;
    xlibDestroyNotify = XESetWireToEvent(display, DestroyNotify, convertDestroyNotify);
    xlibConnectionLost = XSetIOErrorHandler(reportConnectionLost);
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
}

// Once the program's last line is out (its failure line, Xlib's report),
// the libraries' exit handlers have nothing to do, and some do harm: GLUT's
// closes the display, which destroys the context. On riscv64, where llvmpipe
// compiles with LLVM's ORC JIT, Mesa deletes the JIT in an exit handler
// registered as the first context is made, after GLUT's, so that it runs
// first (Mesa 25.0, gallivm/lp_bld_init_orc.cpp): the context's destruction
// then uses the deleted JIT, and the process would die of SIGSEGV after its
// line instead of ending with status 1. Nothing is buffered: the program's
// line goes out in one write, Xlib's report on unbuffered stderr.
void endProcess(int status) noexcept
{
    ::_exit(status);
}

}  // namespace hello_world
