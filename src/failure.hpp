// SPDX-License-Identifier: MIT
// How the program fails: one line "<program name>: <message>" on standard
// error, then exit status 1. Nothing else of its own is ever printed.
#pragma once

#include <cstdlib>
#include <exception>
#include <string_view>
#include <utility>

namespace hello_world {

// The name that starts the failure line. Only the view is kept: the text must
// outlive every failure, as argv[0] and string literals do.
void setProgramName(std::string_view name);

[[noreturn]] void exitWithFailure(std::string_view message) noexcept;

// The kind of program decides how a failure reaches the person: a console
// program writes "<name>: <message>" on standard error; a Windows program
// without a console shows the message in a box titled with the name.
void showFailure(std::string_view name, std::string_view message) noexcept;

// Has GLUT's own fatal errors shown as the program's are, where standard
// error reaches nobody; a console program leaves them to GLUT.
void showGlutFailuresAsOwn() noexcept;

// Runs a step to its end and returns EXIT_SUCCESS; whatever it throws ends the process.
template <typename Step>
int runReportingFailure(Step&& step) noexcept
{
    try {
        std::forward<Step>(step)();
        return EXIT_SUCCESS;
    } catch (const std::exception& failure) {
        exitWithFailure(failure.what());
    } catch (...) {
        exitWithFailure("unknown failure");
    }
}

}  // namespace hello_world
