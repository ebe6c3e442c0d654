// SPDX-License-Identifier: MIT
#include "virtual_display.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace xprobe {
namespace {

// Reads what the server writes to its -displayfd: the display number and a line end.
std::string readDisplayNumber(int descriptor, std::chrono::milliseconds timeout)
{
    // The line may arrive in pieces, so reading goes on until its end is there: "1" and then "2\n"
    // give "12".
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (number.empty() || number.back() != '\n') {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The time left is worked out afresh each round, so several short reads share one deadline
        // instead of each getting the full timeout.
        pollfd reader{.fd = descriptor, .events = POLLIN, .revents = 0};
        if (left.count() <= 0 || ::poll(&reader, 1, static_cast<int>(left.count())) <= 0) {
            throw std::runtime_error("Xvfb did not report its display number in time");
        }
        std::array<char, 32> buffer{};
        const ssize_t got = ::read(descriptor, buffer.data(), buffer.size());
        // A read of 0 bytes means that no writing end is open any more; that can only show once
        // the constructor has closed its own copy.
        if (got <= 0) {
            throw std::runtime_error("Xvfb exited before it reported its display number");
        }
        number.append(buffer.data(), static_cast<std::size_t>(got));
    }
    number.pop_back();
    return number;
}

}  // namespace

VirtualDisplay::VirtualDisplay(int width, int height, const EnvironmentChanges& environment)
{
    // Both ends are close-on-exec. The F_DUPFD copy made below is not, so it stays open across the
    // exec, under a number of 10 or more.
    std::array<int, 2> pipeEnds{};
    if (::pipe2(pipeEnds.data(), O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string{"pipe: "} + std::strerror(errno));
    }
    // Only the server inherits the writing end, as its -displayfd.
    int writer = ::fcntl(pipeEnds[1], F_DUPFD, 10);
    ::close(pipeEnds[1]);
    try {
        server_ = std::make_unique<ChildProcess>(
            "/usr/bin/Xvfb",
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(writer), "-screen", "0",
                                     std::to_string(width) + "x" + std::to_string(height) + "x24",
                                     "-nolisten", "tcp", "-noreset"},
            environment);
        // Closed here, so that the read below sees the end should the server die.
        ::close(std::exchange(writer, -1));
        name_ = ":" + readDisplayNumber(pipeEnds[0], std::chrono::seconds{20});
    } catch (...) {
        // The exchange above leaves -1 once the writer is closed, so it is closed here only if
        // starting the server threw, and never twice.
        if (writer >= 0) {
            ::close(writer);
        }
        ::close(pipeEnds[0]);
        throw;
    }
    ::close(pipeEnds[0]);
}

VirtualDisplay::~VirtualDisplay()
{
    stop();
}

std::optional<std::string> VirtualDisplay::ending()
{
    // A zero timeout makes this a look, not a wait. stop() leaves server_ set, so asking after a
    // stop still works.
    const std::optional<Ending> ended = server_->waitFor(std::chrono::milliseconds{0});
    if (!ended) {
        return std::nullopt;
    }
    return "Xvfb " + ended->describe() + "; it wrote: " + server_->standardError();
}

void VirtualDisplay::stop()
{
    // The destructor comes here again after an explicit stop(), so terminate() has to bear being
    // called more than once.
    if (server_) {
        server_->terminate();
    }
}

}  // namespace xprobe
