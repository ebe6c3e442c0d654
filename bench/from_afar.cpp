// SPDX-License-Identifier: MIT
#include "from_afar.hpp"

#include "child_process.hpp"
#include "desktop_client.hpp"
#include "image.hpp"
#include "ssh_server.hpp"
#include "virtual_display.hpp"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

// A point of the picture, as fractions of the window from its upper left,
// and the colour it shows there: the four quarters of the large quad, each
// a texel of its own, and the black beside it.
struct Probe {
    double column = 0;
    double rowFromTop = 0;
    xprobe::Rgb colour;
};

// The fractions scale with the window, so one table serves any size: at 300x300 the first probe
// reads pixel (168, 131), from 168.75 and 131.25 cut to whole pixels.
constexpr std::array<Probe, 5> probes{{
    {.column = 9.0 / 16, .rowFromTop = 7.0 / 16, .colour = {.red = 26, .green = 51, .blue = 204}},
    {.column = 11.0 / 16, .rowFromTop = 7.0 / 16, .colour = {.red = 255, .green = 0, .blue = 255}},
    {.column = 9.0 / 16, .rowFromTop = 5.0 / 16, .colour = {.red = 255, .green = 77, .blue = 0}},
    {.column = 11.0 / 16, .rowFromTop = 5.0 / 16, .colour = {.red = 230, .green = 0, .blue = 0}},
    {.column = 1.0 / 4, .rowFromTop = 3.0 / 4, .colour = {}},
}};

// The tolerance absorbs rounding from a colour's fraction to 8 bits: 0.1 of 255 is 25.5, so an
// expected 26 accepts 24 to 28.
bool near(std::uint8_t seen, std::uint8_t expected)
{
    return std::abs(static_cast<int>(seen) - static_cast<int>(expected)) <= 2;
}

}  // namespace

const std::vector<AfarLink>& afarLinks()
{
    // Built once, on the first call, so the returned reference stays valid and later calls see the
    // same list.
    static const std::vector<AfarLink> links = [] {
        std::vector<AfarLink> each;
        // clang-format off
        const std::vector<std::pair<std::string, Link>> plainLinks{
            {"none", {.name = "no link", .delayMilliseconds = 0, .megabitsPerSecond = 0}},
            {"10ms-100M", {.name = "10 ms each way, 100 Mbit/s", .delayMilliseconds = 10, .megabitsPerSecond = 100}},
            {"50ms-10M", {.name = "50 ms each way, 10 Mbit/s", .delayMilliseconds = 50, .megabitsPerSecond = 10}},
            {"50ms-2M", {.name = "50 ms each way, 2 Mbit/s", .delayMilliseconds = 50, .megabitsPerSecond = 2}}};
        // clang-format on
        for (const auto& [id, link] : plainLinks) {
            // Each plain link is followed at once by its compressed twin, so plain links sit at
            // even indices. The harness relies on this order: it takes index 4, the plain
            // 50ms-10M, for its screenshot.
            each.push_back({.id = id, .link = link, .compressed = false});
            Link compressed = link;
            compressed.name += ", ssh -C";
            each.push_back({.id = id + "-C", .link = compressed, .compressed = true});
        }
        return each;
    }();
    return links;
}

// Member order matters: the client's initialiser needs the desktop's name, and destruction in
// reverse order ends the desktop last.
struct FromAfar::Parts {
    xprobe::VirtualDisplay desktop;
    xprobe::DesktopClient client{desktop.name()};
    xprobe::SshServer server;

    explicit Parts(const std::filesystem::path& opensshServer) : server{opensshServer}
    {
        server.authorize(desktop.name());
    }

    bool showsThePicture(xprobe::Window window)
    {
        const xprobe::Size size = client.size(window);
        // A pixel that cannot be read counts as a mismatch, so the caller simply polls again.
        return std::ranges::all_of(probes, [&](const Probe& probe) {
            const auto seen = client.pixelAt(window, static_cast<int>(probe.column * size.width),
                                             static_cast<int>(probe.rowFromTop * size.height));
            return seen && near(seen->red, probe.colour.red) && near(seen->green, probe.colour.green) &&
                   near(seen->blue, probe.colour.blue);
        });
    }
};

FromAfar::FromAfar(const std::filesystem::path& opensshServer) : parts_{std::make_unique<Parts>(opensshServer)} {}

// Defined here because unique_ptr needs the complete Parts to delete it, and the header only
// declares it.
FromAfar::~FromAfar() = default;

AfarFigures FromAfar::measure(const std::filesystem::path& subject, const Link& link, bool compressed,
                              const std::filesystem::path& firstFramePng)
{
    // A new proxy for each run makes its byte count start with this run. ssh is pointed at the
    // proxy's port, not the server's, so its traffic crosses the link.
    LinkProxy proxy{link, parts_->server.port()};
    std::vector<std::string> options{"-Y", "-p", std::to_string(proxy.port())};
    if (compressed) {
        options.emplace_back("-C");
    }
    std::vector<std::string> remoteCommand{subject.string()};
    if (!firstFramePng.empty()) {
        // GLUT places its window a pixel off the screen's corner, where the
        // server cannot read it whole.
        remoteCommand.insert(remoteCommand.end(), {"-geometry", "+0+0"});
    }
    const std::vector<std::string> command = parts_->server.command(options, remoteCommand);
    xprobe::EnvironmentChanges environment = parts_->server.clientEnvironment();
    environment["DISPLAY"] = parts_->desktop.name();

    AfarFigures figures;
    // Taken before ssh starts, so connecting and logging in count towards the first frame.
    const auto started = Clock::now();
    xprobe::ChildProcess ssh{command.front(), command, environment};
    const auto seenFor = [&ssh](const std::string& what) {
        return std::runtime_error(what + ": " + ssh.standardError());
    };
    const std::optional<xprobe::Window> window = parts_->client.waitForWindow("Hello World", std::chrono::minutes{2});
    if (!window) {
        throw seenFor("no window came from afar in two minutes");
    }
    // A fresh two minutes, counted from the window's appearance and not from the start.
    const auto deadline = Clock::now() + std::chrono::minutes{2};
    while (!parts_->showsThePicture(*window)) {
        if (Clock::now() > deadline || !ssh.running()) {
            throw seenFor("the window from afar showed no correct frame");
        }
        // The pause adds about a millisecond at least to the grain of the measured time, besides
        // the cost of reading the probes.
        std::this_thread::sleep_for(std::chrono::milliseconds{1});
    }
    // Time and bytes are read before the screenshot, so capturing and writing it weigh on neither.
    figures.firstFrameMs = Milliseconds(Clock::now() - started).count();
    figures.bytesToFirstFrame = static_cast<double>(proxy.bytesDelivered());
    if (!firstFramePng.empty()) {
        xprobe::writePng(parts_->client.capture(*window), firstFramePng);
    }

    // The pidfd turns readable when ssh exits, without reaping it, which leaves the exit status
    // for finish() below.
    const int exitWatch = static_cast<int>(::syscall(SYS_pidfd_open, ssh.pid(), 0));
    // The watch is set before the request, so that a window that goes quickly is not missed.
    parts_->client.watchForGoing(*window);
    const auto closing = Clock::now();
    parts_->client.sendDeleteWindow(*window);
    if (!parts_->client.waitUntilGone(*window, std::chrono::minutes{2})) {
        throw seenFor("the window from afar stayed two minutes after the close request");
    }
    figures.windowGoneMs = Milliseconds(Clock::now() - closing).count();
    pollfd exited{.fd = exitWatch, .events = POLLIN, .revents = 0};
    // Waits up to 120000 ms, two minutes. The result is dropped because the ending checked below
    // decides whether the run counts. Both close figures start from the same instant, so closeMs
    // is never below windowGoneMs.
    static_cast<void>(::poll(&exited, 1, 120000));
    figures.closeMs = Milliseconds(Clock::now() - closing).count();
    ::close(exitWatch);
    const xprobe::Ending ending = ssh.finish();
    if (!ending.exitedWith(0)) {
        throw seenFor("ssh and the subject from afar did not end with status 0 on the close request (" +
                      ending.describe() + ")");
    }
    // A total since the proxy began, so it includes the bytes to the first frame.
    figures.bytesToClose = static_cast<double>(proxy.bytesDelivered());
    return figures;
}

}  // namespace bench
