// SPDX-License-Identifier: MIT
// hello-world-installed-check PROGRAM PNG: the installed program, started as
// a person starts it on a desktop (here a private virtual X server), shows
// the exact picture by the display tests' rule, stays idle, and closes with
// status 0 and nothing written when the window manager asks it to. Saves
// the first frame as PNG, prints what it saw at each step, and exits 0 when
// every step held, 1 when one did not. The Debian package's autopkgtest runs
// it against /usr/bin/hello-world.

#include "child_process.hpp"
#include "desktop_client.hpp"
#include "expected_picture.hpp"
#include "virtual_display.hpp"
#include "wait.hpp"

#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

void check(bool held, const std::string& what)
{
    if (!held) {
        throw std::runtime_error(what);
    }
    std::cout << "ok: " << what << "\n";
}

int checkInstalledProgram(const std::filesystem::path& program, const std::filesystem::path& output)
{
    const xprobe::Patience patience;
    xprobe::VirtualDisplay display;
    xprobe::DesktopClient client{display.name()};
    xprobe::ChildProcess running{program, {program.string()}, {{"DISPLAY", display.name()}}};

    const auto window = client.waitForWindow("Hello World", patience.atMost);
    if (!window) {
        throw std::runtime_error("no window titled \"Hello World\" appeared; the program " +
                                 running.finish(patience).describe() + " and wrote: " + running.standardError());
    }
    client.moveOnScreen(*window);

    // A few probe pixels first, the whole window only once they are right,
    // for as long as the program keeps working at it.
    const xprobe::WaitOutcome waited = xprobe::waitWhileActive(
        [&] {
            return !running.running() || (probesShowTheExpectedPicture(client, *window) &&
                                          compareWithExpected(client.capture(*window)).matches());
        },
        running.pid(), patience);
    const xprobe::Image first = client.capture(*window);
    xprobe::writePng(first, output);
    const PictureComparison comparison = compareWithExpected(first);
    const PictureComparison sharpness = pixelsOutsideThePalette(first);
    std::cout << "first frame (" << first.width << "x" << first.height << ", saved as " << output.string()
              << "): " << comparison.describe() << "; sharpness: " << sharpness.describe() << "\n";
    check(comparison.matches() && sharpness.matches(),
          "the first frame is the expected picture" + (waited ? std::string{} : " (" + waited.account + ")"));

    // A mark painted into the window stays as long as the program draws nothing.
    client.paintMark(*window);
    const xprobe::Image marked = client.capture(*window);
    check(!compareWithExpected(marked).matches(), "a mark painted into the window shows");
    const long ticksBefore = xprobe::cpuTicks(running.pid());
    std::this_thread::sleep_for(std::chrono::seconds{1});
    const long ticks = xprobe::cpuTicks(running.pid()) - ticksBefore;
    check(ticks == 0, "idle: " + std::to_string(ticks) + " clock ticks of CPU used in a second while nothing happened");
    check(client.capture(*window) == marked, "idle: no repaint without an exposure");

    client.sendDeleteWindow(*window);
    const xprobe::Ending ending = running.finish(patience);
    const std::string said = running.standardOutput() + running.standardError();
    check(ending.exitedWith(0) && said.empty(),
          "closed by the delete request: the program " + ending.describe() + ", writing \"" + said + "\"");
    return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: hello-world-installed-check PROGRAM PNG\n";
        return 2;
    }
    try {
        return checkInstalledProgram(argv[1], argv[2]);
    } catch (const std::exception& failure) {
        std::cout << "FAIL: " << failure.what() << "\n";
        return EXIT_FAILURE;
    }
}
