// SPDX-License-Identifier: MIT
// Linked into a test-only twin of the Windows program, which Wine runs: a
// start as slow as a test wants it, as the preloaded hold gives the Linux
// program. As the program enters GLUT's event loop, with its window shown
// and its texture set up but no frame drawn yet, it says "held" on standard
// output and waits on standard input; whatever the test then does to the
// window happens before the first frame. A byte, or the input's end, lets
// it go on into the real loop.

#include <windows.h>

extern "C" void __real_glutMainLoop();  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

extern "C" void __wrap_glutMainLoop()  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
{
    const char held[] = "held\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), held, sizeof held - 1, &written, nullptr);
    char release = 0;
    DWORD read = 0;
    ReadFile(GetStdHandle(STD_INPUT_HANDLE), &release, 1, &read, nullptr);
    __real_glutMainLoop();
}
