#include "failure.hpp"

#include <cstdio>

namespace hello_world {
namespace {

// Trivially destructible, so that nothing of the program's runs when GLUT
// ends the process from inside its event loop.
constinit std::string_view programName;

void writeToStandardError(std::string_view text) noexcept
{
    // Nothing can be done about a standard error that does not take the line.
    static_cast<void>(std::fwrite(text.data(), 1, text.size(), stderr));
}

}  // namespace

void setProgramName(std::string_view name)
{
    programName = name;
}

void exitWithFailure(std::string_view message) noexcept
{
    // Written as data, never as a format: a name such as "%s%n" prints as it is.
    writeToStandardError(programName);
    writeToStandardError(": ");
    writeToStandardError(message);
    writeToStandardError("\n");
    std::exit(EXIT_FAILURE);
}

}  // namespace hello_world
