// SPDX-License-Identifier: MIT
// A small X client that does to the program's window what a person and a
// window manager would: find it by title, look at it, resize, cover and
// uncover it, type and click into it, and close it.
#pragma once

#include "image.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Xlib's display connection, kept out of the header so that its macros
// (None, Bool, Status) do not reach code that includes this one.
struct _XDisplay;  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace xprobe {

// An X window id, as Xlib's Window is.
using Window = unsigned long;

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// The frame a window manager puts around a window: the frame window, where
// it lies on the root window, its size, and where the window lies inside it.
struct Frame {
    Window window = 0;
    int x = 0;
    int y = 0;
    Size size;
    int clientX = 0;
    int clientY = 0;
};

// A point on the root window.
struct Position {
    int x = 0;
    int y = 0;
};

// What a window tells desktops about itself (ICCCM and EWMH properties);
// empty where a property is missing.
struct WindowIdentity {
    std::string instance;             // WM_CLASS, its first part
    std::string className;            // WM_CLASS, its second part
    std::string utf8Title;            // _NET_WM_NAME
    std::string clientMachine;        // WM_CLIENT_MACHINE
    std::vector<unsigned long> pid;   // _NET_WM_PID
    std::vector<unsigned long> icon;  // _NET_WM_ICON: width, height and ARGB pixels, for each size
};

// A window manager's close button: the WM_DELETE_WINDOW client message, sent
// on the given connection and flushed.
void sendDeleteWindow(_XDisplay* display, Window window);

class DesktopClient {
public:
    explicit DesktopClient(const std::string& displayName);
    ~DesktopClient();
    DesktopClient(const DesktopClient&) = delete;
    DesktopClient& operator=(const DesktopClient&) = delete;
    DesktopClient(DesktopClient&&) = delete;
    DesktopClient& operator=(DesktopClient&&) = delete;

    // The viewable window whose WM_NAME is the title, once one appears: a
    // program's own top-level window, never a frame that a window manager,
    // or a client drawing frames for it, puts around one and titles alike.
    std::optional<Window> waitForWindow(const std::string& title, std::chrono::milliseconds timeout);
    std::string title(Window window);
    WindowIdentity identityOf(Window window);
    // X hands out the pixels of a window only while all of it lies on the
    // screen; without a window manager to place it, GLUT's default position
    // leaves the border just off the top-left corner.
    void moveOnScreen(Window window);
    Size size(Window window);
    // Where the window's top-left corner lies on the screen.
    Position positionOnScreen(Window window);
    bool isDoubleBuffered(Window window);

    // The window's pixels as the X server holds them now.
    Image capture(Window window);
    // One pixel of the window, read alone: a cheap look while waiting.
    std::optional<Rgb> pixelAt(Window window, int column, int rowFromTop);
    // Captures until the picture passes the check, or the timeout ends; returns the last capture.
    Image waitForPicture(Window window, const std::function<bool(const Image&)>& check,
                         std::chrono::milliseconds timeout);

    // Asks for a new size and waits until the window has it.
    bool resize(Window window, Size wanted, std::chrono::milliseconds timeout);
    // The same, moving the window there too, as a person drags a window
    // where all of it will show before stretching it.
    bool moveAndResize(Window window, Position where, Size wanted, std::chrono::milliseconds timeout);
    // Lays a white window over the program's window; uncover() takes it away.
    void cover(Window window);
    void uncover();

    // Shows a small window of this client's, titled so, that no window
    // manager manages (override-redirect), as none manages the frames that
    // a client draws for a window manager; WM_CLASS "unmanaged",
    // "Unmanaged". It goes when this client does.
    Window showUnmanagedWindow(const std::string& title);

    // Shows a small plain top-level window of this client's, titled so, for
    // a window manager to manage. It goes when this client does.
    Window showWindow(const std::string& title);
    // Whether a window manager has taken the window on: ICCCM has it mark
    // each window it manages with WM_STATE, and nothing else sets it.
    bool isManaged(Window window);
    // Whether the window exists still, whichever client made it.
    bool exists(Window window);
    // Has the server tell this client when the window goes: call it before
    // whatever makes the window go, then waitUntilGone.
    void watchForGoing(Window window);
    // Waits, without polling the server, until the watched window is
    // destroyed, whichever client destroys it, or the timeout ends.
    bool waitUntilGone(Window window, std::chrono::milliseconds timeout);

    // Paints a white square into the window's lower-left corner, as if
    // from the program; only a repaint of the program's takes it away.
    void paintMark(Window window);
    // What the server sends when part of a window needs repainting.
    void sendExpose(Window window);

    // Keys and clicks through XTest, at the window's centre.
    void typeKeys(Window window, const std::string& keysymNames);
    void clickButtons(Window window, int firstButton, int lastButton);

    // A click of the first button at a point of the root window, through XTest.
    void clickAt(int x, int y);
    // The window manager's frame around the window; nullopt when it has none.
    std::optional<Frame> frameOf(Window window);
    // The window with this title that the window manager keeps iconified
    // (ICCCM WM_STATE IconicState), if there is one now.
    std::optional<Window> iconifiedWindow(const std::string& title);
    // Asks the window manager to bring the window up, as a task bar does,
    // restoring it from an icon (EWMH _NET_ACTIVE_WINDOW).
    void activate(Window window);
    // Asks the window manager to maximize the window, or to restore it (EWMH _NET_WM_STATE).
    void setMaximized(Window window, bool maximized);

    // A window manager's close button: the WM_DELETE_WINDOW client message.
    void sendDeleteWindow(Window window);
    // What xdotool windowclose and some scripts do: destroys the window from
    // this client, without asking its program.
    void destroyWindow(Window window);
    // What xkill and xdotool windowkill do: has the X server close the
    // connection of the client that made the window (XKillClient).
    void killClientOf(Window window);
    // Whether an EWMH window manager runs on the display.
    bool hasWindowManager();
    // Whether the root window has the property, such as a window manager's mark of readiness.
    bool rootHasProperty(const std::string& name);
    // What became of windows with this title: "none", or each one's id and
    // map state, and whether it is not a program's top-level window (a frame).
    std::string describeWindowsTitled(const std::string& title);
    // The viewable windows whose WM_CLASS names this class: "none", or each
    // one's id and title.
    std::string describeViewableWindowsOfClass(const std::string& className);

private:
    void sync();
    // Once the server has the request, waits until the window has the size.
    bool waitForSize(Window window, Size wanted, std::chrono::milliseconds timeout);

    _XDisplay* display_;
    Window cover_ = 0;
};

}  // namespace xprobe
