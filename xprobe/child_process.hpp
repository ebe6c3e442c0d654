// SPDX-License-Identifier: MIT
// Runs a program as a child process with an exact argument vector and
// environment, its standard output and error captured in files. The child
// is killed should the process that started it end first, however that
// ends: a test that dies leaves no server, desktop or program behind.
#pragma once

#include "wait.hpp"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace xprobe {

// How a child ended: an exit status, or the signal that killed it.
struct Ending {
    bool exited = false;
    int status = 0;
    int signal = 0;
    // Peak resident memory over the child's life, as wait4 reports it.
    long maxResidentKiB = 0;

    // Why the child was killed or is not known to have ended: empty when it
    // ended by itself and was reaped.
    std::string trouble;

    [[nodiscard]] bool exitedWith(int code) const { return exited && status == code; }
    [[nodiscard]] std::string describe() const;
};

// Environment changes for the child: a value sets the variable, nullopt unsets it.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

// Where one of the child's standard streams goes.
struct Stream {
    enum class Kind : std::uint8_t {
        Captured,
        Closed,
        Path,
        Descriptor
    };
    Kind kind = Kind::Captured;
    std::string path;
    int descriptor = -1;

    // Output and error into a file of the child's own, read back by
    // standardOutput() and standardError(); input from /dev/null.
    static Stream captured() { return {}; }
    static Stream closed() { return {.kind = Kind::Closed, .path = {}, .descriptor = -1}; }
    // Opened for reading (input) or writing (output and error), such as /dev/full.
    static Stream opened(std::string path) { return {.kind = Kind::Path, .path = std::move(path), .descriptor = -1}; }
    // One of the caller's descriptors, such as a pipe's writing end.
    static Stream inherited(int descriptor) { return {.kind = Kind::Descriptor, .path = {}, .descriptor = descriptor}; }
};

struct StandardStreams {
    Stream input;
    Stream output;
    Stream error;
};

class ChildProcess {
public:
    // arguments is the whole argument vector, entry 0 included; it may be empty.
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const EnvironmentChanges& environment = {}, const StandardStreams& streams = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ChildProcess(ChildProcess&&) = delete;
    ChildProcess& operator=(ChildProcess&&) = delete;

    [[nodiscard]] pid_t pid() const { return pid_; }
    bool running();
    // The ending, or nullopt while the child still runs after the timeout.
    std::optional<Ending> waitFor(std::chrono::milliseconds timeout);
    // Waits for the child to end for as long as it is worth waiting for (see
    // Patience); one that does not end by then is killed, and its ending
    // says so.
    Ending finish(const Patience& patience = {});
    // Asks a child that still runs to end (SIGTERM), as a session ending
    // does, and finishes it.
    void terminate(const Patience& patience = {});

    [[nodiscard]] std::string standardOutput() const;
    [[nodiscard]] std::string standardError() const;

private:
    // Kills the child and waits, however long, until the kernel has reaped it.
    Ending killAndReap(const std::string& why);

    std::filesystem::path outputDirectory_;
    pid_t pid_ = -1;
    std::optional<Ending> ending_;
};

std::string readFile(const std::filesystem::path& path);

// User and system time of a whole process, all its threads, in clock ticks.
long cpuTicks(pid_t pid);

}  // namespace xprobe
