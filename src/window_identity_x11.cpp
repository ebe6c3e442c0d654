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
// bytes. The other three need their atoms from the server: they are asked
// for before the first frame too, without waiting, as Xlib's XInternAtoms
// asks, and Xlib hands over the answers as they come in, whenever it reads
// from the server (Mesa waits on it once it has put a frame). The properties
// themselves follow the first frame, with every answer in by then, at no
// wait either; the title in WM_NAME and the class are all a desktop needs
// meanwhile. The icon is the largest thing the program writes but its
// frames, and over a slow link it is still on its way behind the frame's
// last rows when the frame shows, ahead of whatever the program writes next,
// a close included. So it holds the sizes that task bars and window frames
// draw, 16 and 32 pixels (5 KiB, some 20 ms at 2 Mbit/s); docks and
// switchers draw larger ones, which they take from the installed icon theme,
// through the desktop entry, or scale.

#include "window_icon_x11.hpp"
#include "window_identity.hpp"

// Before Xlibint.h, whose min and max macros would break them.
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <span>
#include <string_view>

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

namespace hello_world {
namespace {

// The title, kept for the second step; main's constant lives as long.
constinit std::string_view windowTitle;

// The atoms the second step needs, asked for in the first; each request's
// sequence number until its answer is in, then the atom (0: refused).
constexpr std::array<const char*, 4> atomNames{"UTF8_STRING", "_NET_WM_NAME", "_NET_WM_ICON", "_NET_WM_PID"};
constinit std::array<unsigned long, atomNames.size()> atomRequests{};
constinit std::array<Atom, atomNames.size()> atoms{};
constinit std::size_t atomsAnswered = 0;
constinit _XAsyncHandler atomAnswers{};

// Called by Xlib, with the display locked, for each reply it reads that no
// one waits for: takes those to the atoms' requests.
Bool takeAtomAnswer(Display* display, xReply* reply, char* buffer, int length, XPointer /*unused*/)
{
    auto* const asked = std::ranges::find(atomRequests, display->last_request_read);
    if (asked == atomRequests.end() || *asked == 0) {
        return False;
    }
    const auto index = static_cast<std::size_t>(asked - atomRequests.begin());
    *asked = 0;
    ++atomsAnswered;
    if (reply->generic.type == X_Error) {
        return False;
    }
    xInternAtomReply answer{};
    const auto* taken = reinterpret_cast<const xInternAtomReply*>(
        _XGetAsyncReply(display, reinterpret_cast<char*>(&answer), reply, buffer, length,
                        (SIZEOF(xInternAtomReply) - SIZEOF(xReply)) >> 2, True));
    atoms.at(index) = taken->atom;
    return True;
}

// Sends the requests for the atoms, and has Xlib hand their answers to
// takeAtomAnswer, as XInternAtoms does, but without waiting for them.
// Xlib's request macros name the dpy dpy.
void askForAtoms(Display* dpy)
{
    LockDisplay(dpy);
    atomAnswers = {.next = dpy->async_handlers, .handler = takeAtomAnswer, .data = nullptr};
    dpy->async_handlers = &atomAnswers;
    for (std::size_t index = 0; index < atomNames.size(); ++index) {
        const auto length = static_cast<unsigned long>(std::strlen(atomNames.at(index)));
        xInternAtomReq* request = nullptr;
        GetReq(InternAtom, request);
        request->onlyIfExists = False;
        request->nbytes = static_cast<CARD16>(length);
        request->length += (length + 3) >> 2;
        Data(dpy, atomNames.at(index), static_cast<long>(length));
        atomRequests.at(index) = dpy->request;
    }
    UnlockDisplay(dpy);
    SyncHandle();
}

// The atoms, once every answer is in. Over a slow link they may still be on
// their way: it waits for them alone, which the server sent as it took the
// requests, ahead of the frame sent after them, rather than for an answer to
// a request of its own, which would wait behind the whole frame. False when
// the server refused one.
bool answeredAtoms(Display* display)
{
    // Xlib reads what has come, hands the answers over, and queues the events.
    while (XEventsQueued(display, QueuedAfterReading) >= 0 && atomsAnswered < atomNames.size()) {
        pollfd readable{.fd = ConnectionNumber(display), .events = POLLIN, .revents = 0};
        static_cast<void>(::poll(&readable, 1, -1));
    }
    LockDisplay(display);
    DeqAsyncHandler(display, &atomAnswers);
    UnlockDisplay(display);
    return std::ranges::find(atoms, Atom{0}) == atoms.end();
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
    windowTitle = title;

    // Xlib takes the strings as writable; copies on the stack, so that
    // nothing here takes from the heap. A name too long is cut.
    std::array<char, 256> instance{};
    const std::string_view name = programName.empty() ? std::string_view{"hello-world"} : programName;
    // Parenthesised: Xlibint.h defines min as a macro.
    name.copy(instance.data(), (std::min)(name.size(), instance.size() - 1));
    // The application's id, which names its desktop entry and its icon.
    std::array<char, sizeof HELLO_WORLD_APP_ID> className{HELLO_WORLD_APP_ID};
    XClassHint classHint{instance.data(), className.data()};
    XSetClassHint(display, window, &classHint);
    askForAtoms(display);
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

    if (!answeredAtoms(display)) {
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
