// SPDX-License-Identifier: MIT
#include "wait.hpp"

#include "child_process.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <vector>

namespace xprobe {
namespace {

// One decimal is kept: 2540 ms reads "2.5 s".
std::string seconds(std::chrono::steady_clock::duration duration)
{
    std::array<char, 32> text{};
    static_cast<void>(std::snprintf(text.data(), text.size(), "%.1f s",
                                    std::chrono::duration<double>(duration).count()));
    return text.data();
}

std::string describeState(char state)
{
    switch (state) {
    case 'R': return "R, running";
    case 'S': return "S, sleeping";
    case 'D': return "D, waiting on the disk";
    case 'T': return "T, stopped";
    case 't': return "t, stopped by a tracer";
    case 'Z': return "Z, ended and not yet reaped";
    case '?': return "gone";
    default: return std::string{state};
    }
}

}  // namespace

ProcessActivity activityOf(pid_t pid)
{
    const std::string text = readFile("/proc/" + std::to_string(pid) + "/stat");
    // The name stands in parentheses and may itself hold spaces and parentheses, so only the last
    // ')' ends it: in "7 (a) b) S 1" the state is the S two characters after it.
    const std::size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 2 >= text.size()) {
        return {};
    }
    std::istringstream fields{text.substr(nameEnd + 2)};
    // After the name: state is field 3, the parent 4, utime 14 and stime 15.
    ProcessActivity activity;
    // Summed apart from activity.ticks, whose default of -1 marks an unreadable process and would
    // make the sum one too small.
    long ticks = 0;
    std::string field;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 3) {
            activity.state = field.front();
        } else if (number == 4) {
            activity.parent = static_cast<pid_t>(std::stol(field));
        } else if (number == 14 || number == 15) {
            // User and system time together: 120 and 30 give 150 ticks.
            ticks += std::stol(field);
        }
    }
    activity.ticks = ticks;
    return activity;
}

std::vector<ChildOf> childrenOf(pid_t parent)
{
    std::vector<ChildOf> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Only the entries of /proc named by digits alone are processes; this also keeps std::stol
        // below from throwing on a name such as "self".
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const auto pid = static_cast<pid_t>(std::stol(name));
        // A process that ended since the listing reads as parent 0, so it drops out here unless 0
        // was asked for.
        if (activityOf(pid).parent == parent) {
            std::error_code unreadable;
            // With an error code the call leaves the path empty instead of throwing when the link
            // cannot be read, and the child is still listed.
            children.push_back({pid, std::filesystem::read_symlink(entry.path() / "exe", unreadable)});
        }
    }
    return children;
}

HelpersActivity activityOfHelpers(const std::string& entry)
{
    HelpersActivity helpers;
    const std::string self = std::to_string(::getpid());
    std::error_code error;
    for (const auto& process : std::filesystem::directory_iterator{"/proc", error}) {
        const std::string name = process.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos || name == self) {
            continue;
        }
        // The environment's entries, each ended by a NUL.
        const std::string environment = readFile(process.path() / "environ");
        for (std::size_t start = 0; start < environment.size();) {
            // The last entry may lack its NUL; find then gives npos, which min cuts back to the
            // end of the text.
            const std::size_t end = std::min(environment.find('\0', start), environment.size());
            // The whole entry has to match: "A=/x" does not count a process that has "A=/xy".
            if (environment.compare(start, end - start, entry) == 0) {
                const ProcessActivity activity = activityOf(static_cast<pid_t>(std::stol(name)));
                // The process may have gone since its environment was read; its -1 would otherwise
                // be taken off the sum.
                if (activity.ticks >= 0) {
                    helpers.ticks += activity.ticks;
                    ++helpers.count;
                }
                break;
            }
            start = end + 1;
        }
    }
    return helpers;
}

// Members are initialized in the order the class declares them, so helpers_ has to stay declared
// before firstHelpers_, which reads it. The parameter has been moved from by then.
ActivityWatch::ActivityWatch(pid_t pid, std::string helpers)
    : pid_{pid}, helpers_{std::move(helpers)},
      firstHelpers_{helpers_.empty() ? HelpersActivity{} : activityOfHelpers(helpers_)}, lastHelpers_{firstHelpers_},
      first_{activityOf(pid)}, last_{first_}
{
}

bool ActivityWatch::worthWaiting(const Patience& patience)
{
    const auto now = Clock::now();
    // lastRead_ begins at the start time, so the first look at /proc comes 100 ms in; calls in
    // between judge by the last readings.
    if (now - lastRead_ >= std::chrono::milliseconds{100}) {
        const ProcessActivity activity = activityOf(pid_);
        const HelpersActivity helpers = helpers_.empty() ? HelpersActivity{} : activityOfHelpers(helpers_);
        // A helper that ends takes its ticks along: any change is work done.
        if (activity.ticks != last_.ticks || helpers.ticks != lastHelpers_.ticks ||
            helpers.count != lastHelpers_.count) {
            lastActive_ = now;
        }
        // Kept even when nothing changed, so that the next look compares with this one. A watched
        // process that is reaped goes to -1 ticks, which counts as one last change, and idle time
        // runs from there.
        last_ = activity;
        lastHelpers_ = helpers;
        lastRead_ = now;
    }
    // Worked out on each call and kept for account(). With a limit of 5 s, CPU last seen used at 2
    // s ends the wait at 7 s; a process never seen using any is given up on at 5 s.
    idle_ = now - lastActive_ >= patience.whileIdle;
    return !idle_ && now - started_ < patience.atMost;
}

std::string ActivityWatch::account() const
{
    const auto now = Clock::now();
    // A reading of -1 is no count to subtract, so a process that is gone reports 0 used.
    const long used = last_.ticks >= 0 && first_.ticks >= 0 ? last_.ticks - first_.ticks : 0;
    std::string text = "waited " + seconds(now - started_) + "; the process (state " + describeState(last_.state) +
                       ") used " + std::to_string(used) + " clock ticks of CPU meanwhile, " +
                       std::to_string(last_.ticks) + " in all";
    if (!helpers_.empty()) {
        text += "; its " + std::to_string(lastHelpers_.count) + " helpers (" + helpers_ + ") " +
                std::to_string(lastHelpers_.ticks - firstHelpers_.ticks) + " meanwhile";
    }
    // When both limits are passed at once, idleness is the reason given.
    if (idle_) {
        return text + ", and none in the last " + seconds(now - lastActive_) +
               ": it sat idle, so what was awaited will not come";
    }
    return text + ", still busy when the wait's bound ran out";
}

}  // namespace xprobe
