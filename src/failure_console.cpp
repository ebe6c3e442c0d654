// SPDX-License-Identifier: MIT
// A console program's failures: one line on standard error.
#include "failure.hpp"

#include "standard_streams.hpp"

namespace hello_world {

void showFailure(std::string_view name, std::string_view message) noexcept
{
    // Written as data, never as a format: a name such as "%s%n" prints as it is.
    writeToStandardError({name, ": ", message, "\n"});
}

void showGlutFailuresAsOwn() noexcept
{
    // GLUT writes its own line on the same standard error.
}

}  // namespace hello_world
