// SPDX-License-Identifier: MIT
// hello-world: one window titled "Hello World" showing two quads textured with
// a 2x2 four-colour texture on black, repainted whenever GLUT says it needs it.

#include "display_callback.hpp"
#include "failure.hpp"
#include "glut_arguments.hpp"
#include "standard_streams.hpp"
#include "texture.hpp"
#include "window_ending.hpp"
#include "window_frames.hpp"
#include "window_identity.hpp"

#include <GL/freeglut_std.h>

#include <string_view>

namespace {

// The window's title, as GLUT and the desktop show it.
constexpr const char* windowTitle = "Hello World";

}  // namespace

int main(int argc, char** argv)
{
    using namespace hello_world;

    // Standard input, output and error stay open, on /dev/null where one was
    // closed, so that the X connection never takes their place.
    keepStandardStreamsOpen();

    // The program's name, the last component of the path it was invoked by,
    // starts the line that reports a failure.
    const std::string_view programName = programNameOf(argc, argv);
    setProgramName(programName);

    // A failure in any step ends the process: "<name>: <message>", status 1.
    // Without a console, GLUT's own fatal errors are shown the same way.
    showGlutFailuresAsOwn();
    return runReportingFailure([argc, argv, programName] {
        // GLUT takes the options it knows from its own copy of the command line,
        // which lives as long as GLUT's event loop runs.
        GlutArguments arguments{argc, argv};
        glutInit(arguments.count(), arguments.vector());

        // Open the window with GLUT's default mode, size and place; it and its
        // GL context become current.
        glutCreateWindow(windowTitle);

        // Tell the desktop which application it is, for its name and icon;
        // the rest follows the first frame.
        identifyWindow(windowTitle, programName);

        // Note the size the first frame will be drawn at, to paint it again
        // should the window be resized before it.
        prepareFrames();

        // End when the window is gone, however it goes.
        endWithTheWindow();

        // Give the context its texture before the first repaint.
        setupTexture();

        // Repaint through display() whenever the window needs it.
        registerDisplayCallback();

        // GLUT's event loop runs until the window is closed.
        glutMainLoop();
    });
}
