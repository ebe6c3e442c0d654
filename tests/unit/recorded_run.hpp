// SPDX-License-Identifier: MIT
// Runs hello-world-recorded, the program linked against the recording stand-in
// for GL, GLUT and its heap, and hands back the calls it made.
#pragma once

#include "child_process.hpp"

#include <string>
#include <vector>

struct RecordedRun {
    xprobe::Ending ending;
    std::vector<std::string> calls;
    std::string standardOutput;
    std::string standardError;
};

RecordedRun runRecorded(const std::vector<std::string>& arguments,
                        const xprobe::EnvironmentChanges& environment = {});

// The calls the texture set-up makes, block 1 being its texel buffer.
// The program's name in its glutInit call and failure lines when invoked by
// this path: its last component natively; under Wine, which invokes the
// Windows twin by its own path, always hello-world.exe.
std::string expectedProgramName(const std::string& invokedPath);
// How a failure line ends: "\n", or "\r\n" on Windows.
std::string expectedLineEnd();

std::vector<std::string> expectedTextureCalls();

// The calls by which the X11 layer finds the window, after the window is
// made: to tell the desktop about it, to end with it, and to note the size
// its first frame is drawn at. The Windows program makes none.
std::vector<std::string> expectedWindowLayerCalls();
// The calls by which the X11 layer finds the window once its first frame is
// out, to tell the desktop the rest; none after any later frame, and none by
// the Windows program.
std::vector<std::string> expectedCallsAfterTheFirstFrame();

// The 22 calls of one repaint.
std::vector<std::string> expectedRepaintCalls();
// How often the first display callback paints with no window resized before
// it, as with the stand-in: once natively, where the X11 layer paints twice
// only after a resize; twice under Wine, where the first frame put on the
// window is what makes Mesa's software renderer read the window's size.
int paintsOfTheFirstFrame();
