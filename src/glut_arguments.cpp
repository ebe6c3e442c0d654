// SPDX-License-Identifier: MIT
#include "glut_arguments.hpp"

#include "window_geometry.hpp"

#include <algorithm>
#include <iterator>

namespace hello_world {

namespace {

bool hasArguments(int argc, const char* const* argv)
{
    return argc > 0 && argv != nullptr && argv[0] != nullptr;
}

}  // namespace

std::string_view lastPathComponent(std::string_view invokedPath)
{
    const std::size_t lastSeparator = invokedPath.find_last_of("/\\");
    return lastSeparator == std::string_view::npos ? invokedPath
                                                   : invokedPath.substr(lastSeparator + 1);
}

std::string_view programNameOf(int argc, const char* const* argv)
{
    return hasArguments(argc, argv) ? lastPathComponent(argv[0]) : std::string_view{"hello-world"};
}

GlutArguments::GlutArguments(int argc, const char* const* argv)
{
    strings_.emplace_back(programNameOf(argc, argv));
    const int given = hasArguments(argc, argv) ? argc : 0;
    for (int index = 1; index < given && argv[index] != nullptr; ++index) {
        strings_.emplace_back(argv[index]);
    }
    // GLUT takes the argument after -display and after -geometry as their
    // values, whatever it is; a geometry is completed before GLUT parses it.
    for (std::size_t index = 1; index + 1 < strings_.size(); ++index) {
        if (strings_[index] == "-geometry") {
            strings_[index + 1] = completedGeometry(strings_[index + 1]);
            ++index;
        } else if (strings_[index] == "-display") {
            ++index;
        }
    }

    // The strings are complete, so the pointers into them stay valid from here on.
    pointers_.reserve(strings_.size() + 1);
    // GLUT takes char*, which only a string that is not const gives (cppcheck
    // takes data() for the const overload).
    std::transform(strings_.begin(), strings_.end(), std::back_inserter(pointers_),
                   [](std::string& argument) { return argument.data(); });  // cppcheck-suppress constParameterReference
    pointers_.push_back(nullptr);
    count_ = static_cast<int>(strings_.size());
}

}  // namespace hello_world
