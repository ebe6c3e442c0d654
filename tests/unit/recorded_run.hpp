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
// made: to tell the desktop about it, then to end with it. The Windows
// program makes none.
std::vector<std::string> expectedWindowLayerCalls();

// The 22 calls of one repaint.
std::vector<std::string> expectedRepaintCalls();
// How often the first display callback paints: twice on every desktop, where
// the first frame put on the window is what makes Mesa's software renderer
// read the window's size (natively, and under Wine).
int paintsOfTheFirstFrame();
