// SPDX-License-Identifier: MIT
// A private X server for the program to run on: Xvfb with a 24-bit screen on
// a display number that it picks itself, stopped again with this object.
#pragma once

#include "child_process.hpp"

#include <memory>
#include <optional>
#include <string>

namespace xprobe {

class VirtualDisplay {
public:
    // The server runs with the environment changes given.
    explicit VirtualDisplay(int width = 1280, int height = 1024, const EnvironmentChanges& environment = {});
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    VirtualDisplay(VirtualDisplay&&) = delete;
    VirtualDisplay& operator=(VirtualDisplay&&) = delete;

    // The display's name, such as ":3", for DISPLAY or XOpenDisplay.
    [[nodiscard]] const std::string& name() const { return name_; }
    // Whether the server still runs, and if not, how it ended and what it wrote.
    [[nodiscard]] std::optional<std::string> ending();
    // Stops the server now, as the end of a desktop session does.
    void stop();

private:
    std::unique_ptr<ChildProcess> server_;
    std::string name_;
};

}  // namespace xprobe
