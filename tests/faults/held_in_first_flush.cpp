// SPDX-License-Identifier: MIT
// Preloaded into the real program: held in the middle of its first repaint,
// at its first write to the X server once it flushes its first frame. There
// libxcb has already polled the connection and found it open, so that
// whatever happens to the server while the program is stopped (SIGSTOP)
// meets the write itself once it is continued (SIGCONT). Held any earlier,
// the program would poll again first, find the connection hung up and
// report the loss without ever writing to it.

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <csignal>

namespace {

// Only GLUT's thread flushes and writes to the server.
bool flushing = false;
bool held = false;

void holdAtTheFirstWriteOfTheFlush(int descriptor)
{
    struct stat status = {};
    if (flushing && !held && ::fstat(descriptor, &status) == 0 && S_ISSOCK(status.st_mode)) {
        held = true;
        // SIGSTOP can be neither caught nor refused: the process stops here.
        static_cast<void>(::kill(::getpid(), SIGSTOP));
    }
}

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" void glFlush()
{
    flushing = true;
    using Flush = void (*)();
    static const auto real = next<Flush>("glFlush");
    real();
}

// libxcb writes with writev, and with sendmsg where it passes descriptors.
// glibc names the parameters of its declarations with reserved names.
extern "C" ssize_t writev(int descriptor, const iovec* parts, int count)  // NOLINT(readability-inconsistent-declaration-parameter-name)
{
    holdAtTheFirstWriteOfTheFlush(descriptor);
    using Writev = ssize_t (*)(int, const iovec*, int);
    static const auto real = next<Writev>("writev");
    return real(descriptor, parts, count);
}

extern "C" ssize_t sendmsg(int descriptor, const msghdr* message, int flags)  // NOLINT(readability-inconsistent-declaration-parameter-name)
{
    holdAtTheFirstWriteOfTheFlush(descriptor);
    using Sendmsg = ssize_t (*)(int, const msghdr*, int);
    static const auto real = next<Sendmsg>("sendmsg");
    return real(descriptor, message, flags);
}
