#include "glut_arguments.hpp"

#include <algorithm>
#include <iterator>

namespace hello_world {

std::string programNameOf(std::string_view invokedPath)
{
    const std::size_t lastSeparator = invokedPath.find_last_of("/\\");
    if (lastSeparator == std::string_view::npos) {
        return std::string{invokedPath};
    }
    return std::string{invokedPath.substr(lastSeparator + 1)};
}

GlutArguments::GlutArguments(int argc, const char* const* argv)
{
    const bool hasArguments = argc > 0 && argv != nullptr && argv[0] != nullptr;
    strings_.push_back(hasArguments ? programNameOf(argv[0]) : std::string{"hello-world"});
    for (int index = 1; hasArguments && index < argc && argv[index] != nullptr; ++index) {
        strings_.emplace_back(argv[index]);
    }

    // The strings are complete, so the pointers into them stay valid from here on.
    pointers_.reserve(strings_.size() + 1);
    std::transform(strings_.begin(), strings_.end(), std::back_inserter(pointers_),
                   [](std::string& argument) { return argument.data(); });
    pointers_.push_back(nullptr);
    count_ = static_cast<int>(strings_.size());
}

}  // namespace hello_world
