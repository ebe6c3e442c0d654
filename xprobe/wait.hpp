// SPDX-License-Identifier: MIT
// Waiting for something that another process brings about.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace xprobe {

// Checks the condition every 10 ms until it holds; false when the time ran out first.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds{10});
    }
    return true;
}

// How long to wait for a process to bring something about. A process that
// keeps using the CPU is slow, not broken, and is waited for up to the
// bound; one that sits idle while the thing has not come about never will
// bring it, and is given up on early.
struct Patience {
    // Given up on once the process has used no CPU for this long.
    std::chrono::milliseconds whileIdle{std::chrono::seconds{5}};
    // Given up on whatever the process does.
    std::chrono::milliseconds atMost{std::chrono::seconds{180}};
    // The processes that work for it while it waits on them, whose CPU
    // counts as its own: those whose environment holds this entry (Wine's
    // server, services and desktop process carry the program's WINEPREFIX).
    // Empty: the process alone. The initializer keeps GCC's
    // -Wmissing-field-initializers quiet where a designated initializer leaves it out.
    std::string helpers{};  // NOLINT(readability-redundant-member-init)
};

// A process's state letter, parent and CPU use so far, from /proc; state
// '?', parent 0 and ticks -1 once it can no longer be read (the process has
// been reaped).
struct ProcessActivity {
    char state = '?';
    pid_t parent = 0;
    long ticks = -1;
};
ProcessActivity activityOf(pid_t pid);

// The processes whose parent is the given one, each with the executable file
// it runs (empty where that cannot be read).
struct ChildOf {
    pid_t pid = 0;
    std::filesystem::path executable;
};
std::vector<ChildOf> childrenOf(pid_t parent);

// How a wait ended, and, when it failed, why: the process's state, the CPU it
// used and how long it was waited for.
struct WaitOutcome {
    bool met = false;
    std::string account;

    explicit operator bool() const { return met; }
};

// The CPU used so far by every process but this one whose environment holds
// the entry (NAME=value), and how many there are.
struct HelpersActivity {
    long ticks = 0;
    int count = 0;
};
HelpersActivity activityOfHelpers(const std::string& entry);

// Watches a process's CPU use, with its helpers', while a wait goes on, at
// most every 100 ms, so that a fast-polling wait reads /proc seldom.
class ActivityWatch {
public:
    explicit ActivityWatch(pid_t pid, std::string helpers = {});

    // Whether to go on waiting: the process has used CPU within the idle
    // limit and the bound is not reached.
    bool worthWaiting(const Patience& patience);
    // What the watch saw, for a failed wait's message.
    [[nodiscard]] std::string account() const;

private:
    using Clock = std::chrono::steady_clock;

    pid_t pid_;
    std::string helpers_;
    HelpersActivity firstHelpers_;
    HelpersActivity lastHelpers_;
    Clock::time_point started_ = Clock::now();
    Clock::time_point lastRead_ = started_;
    Clock::time_point lastActive_ = started_;
    ProcessActivity first_;
    ProcessActivity last_;
    bool idle_ = false;
};

// Checks the condition every interval until it holds, for as long as the
// process is worth waiting for.
template <typename Condition>
WaitOutcome waitWhileActive(const Condition& condition, pid_t pid, const Patience& patience,
                            std::chrono::microseconds interval = std::chrono::milliseconds{10})
{
    ActivityWatch watch{pid, patience.helpers};
    while (!condition()) {
        if (!watch.worthWaiting(patience)) {
            return {.met = false, .account = watch.account()};
        }
        std::this_thread::sleep_for(interval);
    }
    return {.met = true, .account = {}};
}

}  // namespace xprobe
