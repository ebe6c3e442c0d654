// SPDX-License-Identifier: MIT
/* The floor: the same window and picture with no toolkit at all, straight
 * on Xlib and GLX. One single-buffered RGBA window of 300x300 titled
 * "Hello World", or of the size that "-geometry WIDTHxHEIGHT" asks for, as
 * the program and the peer take it from GLUT; repaints on exposure, follows
 * resizes with the viewport and ends with status 0 on the window manager's
 * close request. */

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "reference_picture.h"

int main(int argc, char** argv)
{
    unsigned width = 300;
    unsigned height = 300;
    if (argc == 3 && strcmp(argv[1], "-geometry") == 0) {
        char end = 0;
        if (sscanf(argv[2], "%ux%u%c", &width, &height, &end) != 2 || width == 0 || height == 0) {
            fputs("hello-world-floor: -geometry takes WIDTHxHEIGHT\n", stderr);
            return 1;
        }
    } else if (argc != 1) {
        fputs("usage: hello-world-floor [-geometry WIDTHxHEIGHT]\n", stderr);
        return 1;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fputs("hello-world-floor: cannot open the X display\n", stderr);
        return 1;
    }
    int attributes[] = {GLX_RGBA, GLX_RED_SIZE, 1, GLX_GREEN_SIZE, 1, GLX_BLUE_SIZE, 1, None};
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
    if (visual == NULL) {
        fputs("hello-world-floor: no single-buffered RGBA visual\n", stderr);
        return 1;
    }
    Window root = RootWindow(display, visual->screen);
    XSetWindowAttributes settings = {0};
    settings.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    settings.event_mask = ExposureMask | StructureNotifyMask;
    Window window = XCreateWindow(display, root, 0, 0, width, height, 0, visual->depth, InputOutput,
                                  visual->visual, CWColormap | CWEventMask, &settings);
    XStoreName(display, window, "Hello World");
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);

    GLXContext context = glXCreateContext(display, visual, NULL, True);
    glXMakeCurrent(display, window, context);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_FLOAT, texels);
    XMapWindow(display, window);

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == Expose && event.xexpose.count == 0) {
            drawPicture();
        } else if (event.type == ConfigureNotify) {
            glViewport(0, 0, event.xconfigure.width, event.xconfigure.height);
        } else if (event.type == ClientMessage &&
                   (Atom)event.xclient.data.l[0] == deleteWindow) {
            return 0;
        }
    }
}
