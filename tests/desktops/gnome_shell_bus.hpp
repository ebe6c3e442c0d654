// SPDX-License-Identifier: MIT
// GNOME Shell's own view of the desktop, through its D-Bus interfaces on a
// private session bus.
#pragma once

#include <optional>
#include <string>

// GIO's connection, kept out of the header with GIO's own.
struct _GDBusConnection;  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace xprobe {

// A connection to the session bus at this address that GNOME Shell answers
// as it answers its own portals: it owns the name of GNOME's desktop portal
// backend, one of the callers that the Shell's introspection and screenshot
// methods serve.
class GnomeShellBus {
public:
    explicit GnomeShellBus(const std::string& address);
    ~GnomeShellBus();
    GnomeShellBus(const GnomeShellBus&) = delete;
    GnomeShellBus& operator=(const GnomeShellBus&) = delete;
    GnomeShellBus(GnomeShellBus&&) = delete;
    GnomeShellBus& operator=(GnomeShellBus&&) = delete;

    // Whether the Shell shows its Activities overview; setting it false leaves it.
    std::optional<bool> overviewActive();
    bool setOverviewActive(bool active);

    // The application that the Shell attributes the window with this title
    // to, as its desktop entry's id ("….desktop", or "window:N" for a window
    // it knows no application of); nullopt while it knows no such window or
    // does not yet answer this caller.
    std::optional<std::string> applicationOfWindowTitled(const std::string& title);

    // Saves the whole screen as a PNG file, as the Shell draws it, top bar included.
    bool screenshot(const std::string& path);

private:
    _GDBusConnection* connection_;
};

}  // namespace xprobe
