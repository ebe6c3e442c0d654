// SPDX-License-Identifier: MIT
// The copy of the command line that GLUT is initialised from, with random
// argument vectors. For every vector the copy is what glutInit must get, or
// it is refused exactly when a -geometry's value is:
//
// - the count is one more than the arguments that precede the first null
//   entry within argc, and the array ends with a null pointer there;
// - entry 0 is the last component of argv[0]'s path, or "hello-world"
//   with no argv[0] at all;
// - the other entries are the arguments, unchanged, but for each value that
//   GLUT takes as a -geometry's (the argument after -geometry, where
//   -display has not taken it as its own), which is completedGeometry's;
// - every entry is a string of its own, writable to its end, as GLUT may
//   write into them and reorder the array.
//
// A copy that differs, or any sanitizer's finding, fails the run, and
// libFuzzer writes the input beside its crashes.
//
// The input: byte 0 gives argc (as a signed byte; 0 means the number of
// arguments, -128 a null argv), the rest is the arguments, separated by NUL
// bytes.

#include "glut_arguments.hpp"
#include "window_geometry.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void diverge(const std::string& what)
{
    (void)std::fprintf(stderr, "the copy of the command line for GLUT is wrong: %s\n", what.c_str());
    std::abort();
}

struct Vector {
    int argc = 0;
    bool nullArgv = false;
    std::vector<std::string> arguments;
};

Vector vectorOf(std::string_view bytes)
{
    Vector vector;
    if (bytes.empty()) {
        vector.nullArgv = true;
        return vector;
    }
    const auto argc = static_cast<std::int8_t>(bytes.front());
    bytes.remove_prefix(1);
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\0');
        vector.arguments.emplace_back(bytes.substr(0, end));
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }
    vector.nullArgv = argc == -128;
    vector.argc = argc == 0 ? static_cast<int>(vector.arguments.size()) : argc;
    return vector;
}

// What glutInit must be handed, worked out from the rules above; nullopt
// where a -geometry value is refused.
std::optional<std::vector<std::string>> expectedCopy(const Vector& vector)
{
    const std::size_t given = vector.nullArgv || vector.argc <= 0 || vector.arguments.empty()
                                  ? 0
                                  : std::min(static_cast<std::size_t>(vector.argc), vector.arguments.size());
    std::vector<std::string> expected{given == 0 ? std::string{"hello-world"}
                                                 : std::string{hello_world::lastPathComponent(vector.arguments[0])}};
    for (std::size_t index = 1; index < given; ++index) {
        expected.push_back(vector.arguments[index]);
    }
    for (std::size_t index = 1; index + 1 < expected.size(); ++index) {
        if (expected[index] == "-geometry") {
            try {
                expected[index + 1] = hello_world::completedGeometry(expected[index + 1]);
            } catch (const std::runtime_error&) {
                return std::nullopt;
            }
            ++index;
        } else if (expected[index] == "-display") {
            ++index;
        }
    }
    return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Vector vector = vectorOf({reinterpret_cast<const char*>(data), size});  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
    std::vector<const char*> argv(vector.arguments.size() + 1, nullptr);
    std::ranges::transform(vector.arguments, argv.begin(), [](const std::string& argument) { return argument.c_str(); });

    const std::optional<std::vector<std::string>> expected = expectedCopy(vector);
    std::optional<hello_world::GlutArguments> copy;
    try {
        copy.emplace(vector.argc, vector.nullArgv ? nullptr : argv.data());
    } catch (const std::runtime_error& refused) {
        if (expected) {
            diverge(std::string{"refused ("} + refused.what() + "), though no -geometry value is refused");
        }
        return 0;
    }
    if (!expected) {
        diverge("a -geometry value is refused, yet the copy was made");
    }

    const int count = *copy->count();
    char** const handed = copy->vector();
    if (count < 1 || static_cast<std::size_t>(count) != expected->size() || handed[count] != nullptr) {
        diverge("the count is " + std::to_string(count) + ", not " + std::to_string(expected->size()) +
                ", or the array does not end with a null pointer there");
    }
    for (int index = 0; index < count; ++index) {
        const std::string entry{handed[index]};
        if (entry != (*expected)[static_cast<std::size_t>(index)]) {
            diverge("entry " + std::to_string(index) + " is \"" + entry + "\", not \"" +
                    (*expected)[static_cast<std::size_t>(index)] + "\"");
        }
        for (int other = 0; other < index; ++other) {
            if (handed[other] == handed[index]) {
                diverge("entries " + std::to_string(other) + " and " + std::to_string(index) + " share their string");
            }
        }
    }
    // GLUT may write into the strings and move the pointers about, as it
    // does to the options it takes: every byte to the end is the copy's own.
    for (int index = 0; index < count; ++index) {
        for (char* byte = handed[index]; *byte != '\0'; ++byte) {
            *byte = 'g';
        }
    }
    std::swap(handed[0], handed[count - 1]);
    handed[count - 1] = nullptr;
    return 0;
}
