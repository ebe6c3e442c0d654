// SPDX-License-Identifier: MIT
#include "wait.hpp"

#include "child_process.hpp"

#include <array>
#include <cstdio>
#include <sstream>

namespace xprobe {
namespace {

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
    const std::size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 2 >= text.size()) {
        return {};
    }
    std::istringstream fields{text.substr(nameEnd + 2)};
    // After the name: state is field 3, the parent 4, utime 14 and stime 15.
    ProcessActivity activity;
    long ticks = 0;
    std::string field;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 3) {
            activity.state = field.front();
        } else if (number == 4) {
            activity.parent = static_cast<pid_t>(std::stol(field));
        } else if (number == 14 || number == 15) {
            ticks += std::stol(field);
        }
    }
    activity.ticks = ticks;
    return activity;
}

ActivityWatch::ActivityWatch(pid_t pid) : pid_{pid}, first_{activityOf(pid)}, last_{first_} {}

bool ActivityWatch::worthWaiting(const Patience& patience)
{
    const auto now = Clock::now();
    if (now - lastRead_ >= std::chrono::milliseconds{100}) {
        const ProcessActivity activity = activityOf(pid_);
        if (activity.ticks != last_.ticks) {
            lastActive_ = now;
        }
        last_ = activity;
        lastRead_ = now;
    }
    idle_ = now - lastActive_ >= patience.whileIdle;
    return !idle_ && now - started_ < patience.atMost;
}

std::string ActivityWatch::account() const
{
    const auto now = Clock::now();
    const long used = last_.ticks >= 0 && first_.ticks >= 0 ? last_.ticks - first_.ticks : 0;
    std::string text = "waited " + seconds(now - started_) + "; the process (state " + describeState(last_.state) +
                       ") used " + std::to_string(used) + " clock ticks of CPU meanwhile, " +
                       std::to_string(last_.ticks) + " in all";
    if (idle_) {
        return text + ", and none in the last " + seconds(now - lastActive_) +
               ": it sat idle, so what was awaited will not come";
    }
    return text + ", still busy when the wait's bound ran out";
}

}  // namespace xprobe
