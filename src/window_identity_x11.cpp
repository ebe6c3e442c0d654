// SPDX-License-Identifier: MIT
// X11: the properties by which desktops know a window (ICCCM and EWMH).
//
// GLUT sets only WM_NAME, in Latin-1. GNOME Shell ties a window to its
// application by WM_CLASS: the instance, then the class, matched exactly
// against the StartupWMClass of the installed desktop entries, then against
// the entries' names. KDE Plasma's task manager looks the class up as a
// desktop entry's name, then among the entries' StartupWMClass. So the class
// is the application's id, which names the desktop entry and carries it as
// its StartupWMClass; the instance is the program's name, as ICCCM has it.
// Where no desktop entry is installed, task bars and window frames draw
// _NET_WM_ICON. _NET_WM_PID, with WM_CLIENT_MACHINE, lets a desktop find the
// process of a window that does not answer.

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

void setCardinals(Display* display, ::Window window, const char* name, const unsigned long* values, int count)
{
    XChangeProperty(display, window, XInternAtom(display, name, False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values), count);
}

}  // namespace

void identifyWindow(std::string_view title, std::string_view programName)
{
    // GLUT draws into its X window itself, which is the context's drawable.
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable window = glXGetCurrentDrawable();
    if (display == nullptr || window == 0) {
        return;
    }

    // Xlib takes the strings as writable; copies on the stack, so that
    // nothing here takes from the heap. A name too long is cut.
    std::array<char, 256> instance{};
    const std::string_view name = programName.empty() ? std::string_view{"hello-world"} : programName;
    name.copy(instance.data(), std::min(name.size(), instance.size() - 1));
    // The application's id, which names its desktop entry and its icon.
    std::array<char, sizeof HELLO_WORLD_APP_ID> className{HELLO_WORLD_APP_ID};
    XClassHint classHint{instance.data(), className.data()};
    XSetClassHint(display, window, &classHint);

    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));

    const std::span<const unsigned long> icon = windowIconCardinals();
    setCardinals(display, window, "_NET_WM_ICON", icon.data(), static_cast<int>(icon.size()));

    std::array<char, HOST_NAME_MAX + 1> host{};
    if (gethostname(host.data(), host.size() - 1) == 0) {
        char* hostName = host.data();
        XTextProperty machine{};
        if (XStringListToTextProperty(&hostName, 1, &machine) != 0) {
            XSetWMClientMachine(display, window, &machine);
            XFree(machine.value);
            const auto pid = static_cast<unsigned long>(getpid());
            setCardinals(display, window, "_NET_WM_PID", &pid, 1);
        }
    }
    XFlush(display);
}

}  // namespace hello_world
