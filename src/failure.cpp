// SPDX-License-Identifier: MIT
#include "failure.hpp"

#include "standard_streams.hpp"

namespace hello_world {
namespace {

// Trivially destructible, so that nothing of the program's runs when GLUT
// ends the process from inside its event loop.
constinit std::string_view programName;

}  // namespace

void setProgramName(std::string_view name)
{
    programName = name;
}

void exitWithFailure(std::string_view message) noexcept
{
    // Written as data, never as a format: a name such as "%s%n" prints as it is.
    writeToStandardError({programName, ": ", message, "\n"});
    std::exit(EXIT_FAILURE);
}

}  // namespace hello_world
