// SPDX-License-Identifier: MIT
// A Windows program without a console, as the Start menu starts it: nothing
// reads its standard error, so a failure shows in a message box titled with
// the program's name, GLUT's own fatal errors included.
#include "failure.hpp"

#include <GL/freeglut.h>
#include <windows.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace hello_world {
namespace {

// The text in the platform's narrow encoding, as the command line came, as UTF-16.
std::wstring wide(std::string_view text)
{
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    std::wstring converted(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0)),
                           L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), size, converted.data(), static_cast<int>(converted.size()));
    return converted;
}

// GLUT's fatal error: it has stopped, so the process ends here.
void glutFailure(const char* format, va_list arguments)
{
    std::array<char, 1024> message{};
    std::vsnprintf(message.data(), message.size(), format, arguments);
    exitWithFailure(message.data());
}

}  // namespace

void showFailure(std::string_view name, std::string_view message) noexcept
{
    try {
        MessageBoxW(nullptr, wide(message).c_str(), wide(name).c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    } catch (...) {
        // Without memory for the text there is nothing left to show it with.
    }
}

void showGlutFailuresAsOwn() noexcept
{
    glutInitErrorFunc(glutFailure);
}

}  // namespace hello_world
