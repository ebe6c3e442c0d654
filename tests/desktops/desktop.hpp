// SPDX-License-Identifier: MIT
// The desktops the program meets: a bare X server, an X server with a window
// manager, and a Wayland compositor that serves X programs through Xwayland.
// Each is private to the process that starts it and stops with the object.
#pragma once

#include "child_process.hpp"
#include "desktop_client.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace xprobe {

// As wide as an int: the benchmark's options (CLI11) would show a one-byte
// enum's values as characters.
enum class DesktopKind {  // NOLINT(performance-enum-size)
    Xvfb,                 // Xvfb alone: no window manager, no decorations
    Openbox,              // Xvfb with openbox, a classic X window manager
    Weston,               // weston, headless, with Xwayland and weston's own X window manager
    I3,                   // Xvfb with i3, a tiling window manager: each new window fills its tile
    GnomeShell,           // GNOME Shell, headless, with Xwayland, the program's desktop entry and icons installed
    Twm,                  // Xvfb with twm, X's own classic stacking window manager: neither EWMH nor WM_S0
};

std::string nameOf(DesktopKind kind);

// How test frameworks print a kind, GoogleTest's among them.
inline void PrintTo(DesktopKind kind, std::ostream* out)
{
    *out << nameOf(kind);
}

class Desktop {
public:
    static std::unique_ptr<Desktop> start(DesktopKind kind);

    virtual ~Desktop() = default;
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;
    Desktop(Desktop&&) = delete;
    Desktop& operator=(Desktop&&) = delete;

    [[nodiscard]] DesktopKind kind() const { return kind_; }
    // The X display that programs on this desktop connect to, such as ":3".
    [[nodiscard]] virtual const std::string& displayName() const = 0;
    // The entry (NAME=value) in the environment of every process that makes
    // up this desktop, its X server, window manager or compositor: a wait on
    // a program here counts their CPU as the program's (Patience::helpers),
    // for the program does nothing while it waits on them.
    [[nodiscard]] const std::string& processEntry() const { return processEntry_; }

    // Whether key presses reach X clients: headless weston has no keyboard
    // focus to give, so none do there.
    [[nodiscard]] bool deliversKeys() const { return !isWayland(); }
    // Whether covering a window destroys its pixels, so that uncovering it
    // needs a repaint: Xwayland keeps a covered window's pixels.
    [[nodiscard]] bool coveringErasesPixels() const { return !isWayland(); }
    // Whether X programs reach it through Xwayland.
    [[nodiscard]] bool isWayland() const { return kind_ == DesktopKind::Weston || kind_ == DesktopKind::GnomeShell; }
    // Whether the window manager sizes every new window to its tile, whatever
    // size the program asked for.
    [[nodiscard]] bool tilesWindows() const { return kind_ == DesktopKind::I3; }

    // Resizes the window the way a person can on this desktop and waits until
    // it has the size: asking the X server, which the window managers here
    // honour, or, on a tiling one, floating the window and sizing it there.
    virtual bool resize(DesktopClient& client, Window window, Size wanted, std::chrono::milliseconds timeout);

    // Closes the window the way a user does on this desktop: openbox's close
    // action (wmctrl -c), a click on the close button of weston's frame or
    // of twm's title bar, or i3's kill command, which its keyboard binding
    // runs.
    // False where there is no such way, or it could not be done.
    virtual bool closeAsAUser(DesktopClient& client, Window window, const std::string& title);

    // The application that the desktop itself attributes the window with this
    // title to, by its desktop entry's id; nullopt where the desktop keeps no
    // such account, or does not know the window yet.
    virtual std::optional<std::string> applicationOf(const std::string& title);

    // Saves the whole screen as the desktop draws it, its own panels
    // included, as a PNG file; false where it cannot.
    virtual bool saveScreen(const std::string& path);

    // Ends the desktop abruptly, as a crash or a killed session would.
    virtual void kill() = 0;

    // What of the desktop has ended: nullopt while its X server and its
    // window manager, or its compositor, run; else which of them ended, how,
    // and what it wrote. A case is only worth its verdict on a desktop that
    // lived through it.
    [[nodiscard]] virtual std::optional<std::string> ending() = 0;

protected:
    explicit Desktop(DesktopKind kind);

    // The environment for one of the desktop's own processes: the changes
    // given, and the entry that marks it as the desktop's.
    [[nodiscard]] EnvironmentChanges ownProcess(EnvironmentChanges changes) const;

private:
    DesktopKind kind_;
    std::string processValue_;
    std::string processEntry_;
};

}  // namespace xprobe
