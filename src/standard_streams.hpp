// SPDX-License-Identifier: MIT
// The process's standard streams, as the failure line needs them: always
// open, and written to in one piece whatever they are connected to.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace hello_world {

// Opens /dev/null on whichever of standard input, output and error is closed,
// so that no file or connection opened later (GLUT's connection to the X
// server above all) takes their place and receives what is meant for them.
void keepStandardStreamsOpen() noexcept;

// Writes the pieces to standard error as one line, in a single write when
// they fit a pipe's atomic size, so that lines of processes sharing a pipe
// never interleave. A stream that is closed, full or a broken pipe loses the
// text but neither stops nor kills the process.
void writeToStandardError(std::initializer_list<std::string_view> pieces) noexcept;

// The platform's part of the above: one write to standard error, its result
// as the platform's write gives it (the bytes written, or -1 with errno set).
long writeSomeToStandardError(const char* data, std::size_t size) noexcept;

}  // namespace hello_world
