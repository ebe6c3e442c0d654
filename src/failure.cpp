#include "failure.hpp"

#include <cstdio>

namespace hello_world {
namespace {

std::string& programName()
{
    static std::string name;
    return name;
}

void writeToStandardError(std::string_view text) noexcept
{
    // Nothing can be done about a standard error that does not take the line.
    static_cast<void>(std::fwrite(text.data(), 1, text.size(), stderr));
}

}  // namespace

void setProgramName(std::string name)
{
    programName() = std::move(name);
}

void exitWithFailure(std::string_view message) noexcept
{
    // Written as data, never as a format: a name such as "%s%n" prints as it is.
    writeToStandardError(programName());
    writeToStandardError(": ");
    writeToStandardError(message);
    writeToStandardError("\n");
    std::exit(EXIT_FAILURE);
}

}  // namespace hello_world
