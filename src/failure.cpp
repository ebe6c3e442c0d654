// SPDX-License-Identifier: MIT
#include "failure.hpp"

#include "window_ending.hpp"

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
    showFailure(programName, message);
    // The line is written, in one piece and unbuffered: nothing is left to do.
    endProcess(EXIT_FAILURE);
}

}  // namespace hello_world
