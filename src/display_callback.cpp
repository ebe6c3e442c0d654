// SPDX-License-Identifier: MIT
#include "display_callback.hpp"

#include "display.hpp"
#include "failure.hpp"
#include "window_frames.hpp"
#include "window_identity.hpp"

#include <GL/freeglut_std.h>

#include <stdexcept>

namespace hello_world {
namespace {

void repaint() noexcept
{
    runReportingFailure([] {
        paintFrame(display);
        // Once the first frame is out, what it need not wait for.
        finishIdentifyingWindow();
    });
}

}  // namespace

void registerDisplayCallback()
{
    // GLUT numbers windows from 1, so 0 means none is current.
    if (glutGetWindow() == 0) {
        throw std::runtime_error("getCallbackID: no current window");
    }
    glutDisplayFunc(repaint);
}

}  // namespace hello_world
