// SPDX-License-Identifier: MIT
// Preloaded into the real program: a start as slow as a test wants it. The
// program stops itself (SIGSTOP) as it enters GLUT's event loop, with its
// window mapped and its texture set up but no frame drawn yet, and goes on
// into the real loop once it is continued (SIGCONT). Whatever happens to
// the window meanwhile happens before its first frame, on every machine.

#include <dlfcn.h>
#include <unistd.h>

#include <csignal>

extern "C" void glutMainLoop()
{
    // SIGSTOP can be neither caught nor refused: the process stops here.
    static_cast<void>(::kill(::getpid(), SIGSTOP));
    using MainLoop = void (*)();
    static const auto next = reinterpret_cast<MainLoop>(dlsym(RTLD_NEXT, "glutMainLoop"));
    next();
}
