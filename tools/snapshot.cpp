// SPDX-License-Identifier: MIT
// hello-world-snapshot: runs hello-world on a private virtual X server, waits
// for its first frame, saves the window's picture as a PNG file and closes the
// window the way a window manager's close button does.

#include "child_process.hpp"
#include "desktop_client.hpp"
#include "virtual_display.hpp"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace {

// Turns the command line into options and carries them out in a fixed order: start the display and
// the program, find the window, resize it if asked, wait for a lit picture, save it, then ask the
// window to close. A step that fails throws, which unwinds the child, the client and the display,
// and main turns the exception into one line on standard error and a failing exit status.
struct Options {
    std::filesystem::path program;
    std::filesystem::path output = "hello-world.png";
    // Zero means not given; the command line accepts only 1 to 4096, so it cannot be typed.
    int width = 0;
    int height = 0;
    // Each wait gets this whole time anew, so a run can last several times as long.
    double timeoutSeconds = 20;
};

// The first quad starts at the window's centre: a pixel inside its lower-left
// quarter is lit once the first frame is there.
bool firstFrameShown(const xprobe::Image& picture)
{
    if (picture.pixels.empty()) {
        return false;
    }
    // Right of the centre and above it: in a 300x300 picture this is x 168, y 131. Multiplying
    // before dividing keeps the integer division from giving 0.
    const xprobe::Rgb probe = picture.at(picture.width * 9 / 16, picture.height * 7 / 16);
    return probe != xprobe::Rgb{.red = 0, .green = 0, .blue = 0};
}

int takeSnapshot(const Options& options)
{
    // Fractions of a second survive down to the millisecond: 0.5 becomes 500 ms.
    const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::duration<double>{options.timeoutSeconds});
    // Destruction runs in reverse order, so the program is gone before the client and the display
    // it draws on.
    xprobe::VirtualDisplay display;
    xprobe::DesktopClient client{display.name()};
    xprobe::ChildProcess program{options.program,
                                 {options.program.string()},
                                 {{"DISPLAY", display.name()}}};

    const auto window = client.waitForWindow("Hello World", timeout);
    if (!window) {
        // Ends the program first, by force if need be, so that the message holds all it wrote.
        program.finish({.atMost = timeout});
        throw std::runtime_error("no window titled \"Hello World\" appeared; the program wrote: " +
                                 program.standardError());
    }
    client.moveOnScreen(*window);
    if (options.width > 0 && options.height > 0 &&
        !client.resize(*window, {.width = options.width, .height = options.height}, timeout)) {
        throw std::runtime_error("the window could not be resized");
    }
    const xprobe::Image picture = client.waitForPicture(*window, firstFrameShown, timeout);
    // The predicate is applied again because a returned picture does not by itself say that the
    // wait succeeded.
    if (!firstFrameShown(picture)) {
        throw std::runtime_error("the window showed no picture in time");
    }
    xprobe::writePng(picture, options.output);
    std::cout << "Saved the window's picture (" << picture.width << "x" << picture.height
              << ") to " << std::filesystem::absolute(options.output).string() << "\n";

    // Comes after the picture is saved, as the window may vanish at once. A bad exit after this
    // still fails the run, but the PNG file stays.
    client.sendDeleteWindow(*window);
    const xprobe::Ending ending = program.finish({.atMost = timeout});
    // Passed on before the status check, so the program's own messages also show when the check
    // throws.
    std::cerr << program.standardError();
    if (!ending.exitedWith(0)) {
        throw std::runtime_error("after the close request the program " + ending.describe());
    }
    return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv)
try {
    Options options;
    CLI::App app{"Runs hello-world on a virtual X server and saves its window as a PNG file."};
    app.add_option("--program", options.program, "the hello-world binary to run")
        ->required()
        ->check(CLI::ExistingFile);
    app.add_option("-o,--output", options.output, "where to write the PNG file")
        ->capture_default_str();
    app.add_option("--width", options.width, "resize the window to this width first")
        ->check(CLI::Range(1, 4096));
    app.add_option("--height", options.height, "resize the window to this height first")
        ->check(CLI::Range(1, 4096));
    app.add_option("--timeout", options.timeoutSeconds, "seconds to wait for each step")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    // Returns from main by itself on --help or a bad option; the handler below sees only later
    // failures.
    CLI11_PARSE(app, argc, argv);

    return takeSnapshot(options);
} catch (const std::exception& failure) {
    std::cerr << "hello-world-snapshot: " << failure.what() << "\n";
    return EXIT_FAILURE;
}
