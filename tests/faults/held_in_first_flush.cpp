// SPDX-License-Identifier: MIT
// Preloaded into the real program: held in the middle of its first repaint.
// The program stops itself (SIGSTOP) as it flushes its first frame, drawn
// but not yet sent to the X server, and sends it once it is continued
// (SIGCONT). Whatever happens to the server meanwhile meets the program's
// next writes to its connection, on every machine.

#include <dlfcn.h>
#include <unistd.h>

#include <csignal>

extern "C" void glFlush()
{
    static bool held = false;
    if (!held) {
        held = true;
        // SIGSTOP can be neither caught nor refused: the process stops here.
        static_cast<void>(::kill(::getpid(), SIGSTOP));
    }
    using Flush = void (*)();
    static const auto next = reinterpret_cast<Flush>(dlsym(RTLD_NEXT, "glFlush"));
    next();
}
