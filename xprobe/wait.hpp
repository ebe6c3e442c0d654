// SPDX-License-Identifier: MIT
// Waiting for something that another process brings about.
#pragma once

#include <chrono>
#include <thread>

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

}  // namespace xprobe
