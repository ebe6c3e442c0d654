// SPDX-License-Identifier: MIT
// Standard streams on POSIX systems.
#include "standard_streams.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>

namespace hello_world {

static_assert(PIPE_BUF >= 4096, "a failure line must fit one atomic pipe write");

void keepStandardStreamsOpen() noexcept
{
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The lowest free descriptor is the closed one, as 0 to 2 are checked in order.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != descriptor) {
            ::dup2(opened, descriptor);
            ::close(opened);
        }
    }
}

long writeSomeToStandardError(const char* data, std::size_t size) noexcept
{
    // A reader that has gone away makes write fail with EPIPE instead of
    // killing the process, which still has its status to report.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    return static_cast<long>(::write(STDERR_FILENO, data, size));
}

}  // namespace hello_world
