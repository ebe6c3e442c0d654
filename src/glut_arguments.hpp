// SPDX-License-Identifier: MIT
// The copy of the command line that GLUT is initialised from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hello_world {

// The last component of an invoked path: everything up to and including the
// last '/' or '\' goes, an extension stays ("C:\demo\app.exe" gives "app.exe").
std::string_view lastPathComponent(std::string_view invokedPath);

// The program's name: the last component of the path in argv[0], or
// "hello-world" for a process started with no arguments at all. It views
// argv[0] or a literal, so finding it allocates nothing and cannot fail.
std::string_view programNameOf(int argc, const char* const* argv);

// A count and a null-terminated array of writable strings, as glutInit wants
// them: entry 0 is the program's name, the other arguments follow unchanged,
// but for the value of -geometry, completed (see window_geometry.hpp).
// GLUT may reorder and shorten the array; the strings stay owned here.
class GlutArguments {
public:
    // Throws std::runtime_error for a -geometry that no window can be made of.
    GlutArguments(int argc, const char* const* argv);

    [[nodiscard]] int* count() { return &count_; }
    [[nodiscard]] char** vector() { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
    int count_;
};

}  // namespace hello_world
