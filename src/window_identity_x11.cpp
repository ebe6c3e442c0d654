// SPDX-License-Identifier: MIT
// X11: the properties by which desktops know a window (ICCCM and EWMH).
//
// GLUT sets WM_NAME, in Latin-1, and WM_CLIENT_MACHINE. GNOME Shell ties a
// window to its application by WM_CLASS: the instance, then the class,
// matched exactly against the StartupWMClass of the installed desktop
// entries, then against the entries' names. KDE Plasma's task manager looks
// the class up as a desktop entry's name, then among the entries'
// StartupWMClass. So the class is the application's id, which names the
// desktop entry and carries it as its StartupWMClass; the instance is the
// program's name, as ICCCM has it. Where no desktop entry is installed, task
// bars and window frames draw _NET_WM_ICON. _NET_WM_PID, with
// WM_CLIENT_MACHINE, lets a desktop find the process of a window that does
// not answer.
//
// Over a remote connection every wait on the server is a round trip of the
// link, and every byte ahead of the first frame delays it. WM_CLASS's atom is
// predefined, so it goes before the first frame at no wait and in a few
// bytes. The other three need their atoms from the server, all asked in one
// round trip, and the icon is the largest thing the program writes but its
// frames: they follow the first frame. The title in WM_NAME and the class are
// all a desktop needs meanwhile, and the icon is drawn at the sizes that task
// bars, window frames and switchers draw, 16 to 48 pixels; larger ones they
// take from the installed icon theme, through the desktop entry.

#include "window_icon_x11.hpp"
#include "window_identity.hpp"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <span>
#include <string_view>

namespace hello_world {
namespace {

// The title, kept for the second step; main's constant lives as long.
constinit std::string_view windowTitle;

}  // namespace

void identifyWindow(std::string_view title, std::string_view programName)
{
    // GLUT draws into its X window itself, which is the context's drawable.
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable window = glXGetCurrentDrawable();
    if (display == nullptr || window == 0) {
        return;
    }
    windowTitle = title;

    // Xlib takes the strings as writable; copies on the stack, so that
    // nothing here takes from the heap. A name too long is cut.
    std::array<char, 256> instance{};
    const std::string_view name = programName.empty() ? std::string_view{"hello-world"} : programName;
    name.copy(instance.data(), std::min(name.size(), instance.size() - 1));
    // The application's id, which names its desktop entry and its icon.
    std::array<char, sizeof HELLO_WORLD_APP_ID> className{HELLO_WORLD_APP_ID};
    XClassHint classHint{instance.data(), className.data()};
    XSetClassHint(display, window, &classHint);
    XFlush(display);
}

void finishIdentifyingWindow()
{
    static bool finished = false;
    if (finished) {
        return;
    }
    finished = true;
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable window = glXGetCurrentDrawable();
    if (display == nullptr || window == 0) {
        return;
    }

    std::array<char*, 4> names{const_cast<char*>("UTF8_STRING"), const_cast<char*>("_NET_WM_NAME"),
                               const_cast<char*>("_NET_WM_ICON"), const_cast<char*>("_NET_WM_PID")};
    std::array<Atom, names.size()> atoms{};
    if (XInternAtoms(display, names.data(), static_cast<int>(names.size()), False, atoms.data()) == 0) {
        return;
    }
    const auto [utf8String, netWmName, netWmIcon, netWmPid] = atoms;

    XChangeProperty(display, window, netWmName, utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(windowTitle.data()), static_cast<int>(windowTitle.size()));

    const std::span<const unsigned long> icon = windowIconCardinals();
    XChangeProperty(display, window, netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(icon.data()), static_cast<int>(icon.size()));

    // GLUT names the machine from the same host name; without one, the
    // process id would name a process on no known machine.
    std::array<char, HOST_NAME_MAX + 1> host{};
    if (gethostname(host.data(), host.size() - 1) == 0) {
        const auto pid = static_cast<unsigned long>(getpid());
        XChangeProperty(display, window, netWmPid, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
    }
    XFlush(display);
}

}  // namespace hello_world
