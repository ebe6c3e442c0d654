// SPDX-License-Identifier: MIT
#include "standard_streams.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace hello_world {

// The most that a pipe takes in one piece (PIPE_BUF on Linux): a line that
// fits goes out in a single write that no other writer can split.
constexpr std::size_t atomicLineSize = 4096;

namespace {

// Writes all of it, resuming after short and interrupted writes; gives up on
// any other error, since nothing else can be done with the text.
void writeAllToStandardError(const char* data, std::size_t size) noexcept
{
    while (size > 0) {
        const long written = writeSomeToStandardError(data, size);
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

void writeToStandardError(std::initializer_list<std::string_view> pieces) noexcept
{
    // Gathered on the stack: the line may be reporting that the heap is exhausted.
    std::array<char, atomicLineSize> line{};
    std::size_t used = 0;
    for (std::string_view piece : pieces) {
        while (!piece.empty()) {
            if (used == line.size()) {
                writeAllToStandardError(line.data(), used);
                used = 0;
            }
            const std::size_t taken = std::min(piece.size(), line.size() - used);
            std::memcpy(line.data() + used, piece.data(), taken);
            used += taken;
            piece.remove_prefix(taken);
        }
    }
    writeAllToStandardError(line.data(), used);
}

}  // namespace hello_world
