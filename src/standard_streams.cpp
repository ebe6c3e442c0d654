// SPDX-License-Identifier: MIT
#include "standard_streams.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

namespace hello_world {
namespace {

// Writes all of it, resuming after short and interrupted writes; gives up on
// any other error, since nothing else can be done with the text.
void writeAll(int descriptor, const char* data, std::size_t size) noexcept
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

}  // namespace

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

void writeToStandardError(std::initializer_list<std::string_view> pieces) noexcept
{
    // A reader that has gone away makes write fail with EPIPE instead of
    // killing the process, which still has its status to report.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));

    // Gathered on the stack: the line may be reporting that the heap is exhausted.
    std::array<char, PIPE_BUF> line{};
    std::size_t used = 0;
    for (std::string_view piece : pieces) {
        while (!piece.empty()) {
            if (used == line.size()) {
                writeAll(STDERR_FILENO, line.data(), used);
                used = 0;
            }
            const std::size_t taken = std::min(piece.size(), line.size() - used);
            std::memcpy(line.data() + used, piece.data(), taken);
            used += taken;
            piece.remove_prefix(taken);
        }
    }
    writeAll(STDERR_FILENO, line.data(), used);
}

}  // namespace hello_world
