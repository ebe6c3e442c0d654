// SPDX-License-Identifier: MIT
#include "desktop_client.hpp"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace xprobe {
namespace {

// Windows come and go under a client that looks at someone else's: errors such
// as BadWindow are expected and must not end the process.
int ignoreErrors(Display* /*display*/, XErrorEvent* /*error*/)
{
    // Xlib disregards the value; what matters is that the handler returns at all, since the
    // default one prints the error and exits. A failed request then shows in the calling
    // function's own result, which the helpers here test.
    return 0;
}

// Lets a unique_ptr release memory that Xlib allocated, on every return path. A unique_ptr does
// not call its deleter for a null pointer, so results that may be null can be handed over
// unchecked.
template <typename T>
struct XFreeDeleter {
    void operator()(T* data) const { XFree(data); }
};

// Reads a text property of at most 4096 bytes and tells a missing one from an empty one: a missing
// property, or one of another type or format, gives nullopt, while one of zero length gives an
// empty string.
std::optional<std::string> textProperty(Display* display, Window window, const char* name)
{
    const Atom property = XInternAtom(display, name, False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // The length is in 32-bit units, so 1024 asks for up to 4096 bytes. A missing property still
    // counts as Success, with type None and no data, hence the separate null test.
    if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type,
                           &format, &count, &remaining, &data) != Success ||
        data == nullptr) {
        return std::nullopt;
    }
    const std::unique_ptr<unsigned char, XFreeDeleter<unsigned char>> owned{data};
    // Format 8 means that count is a number of bytes. Other encodings, such as COMPOUND_TEXT, are
    // turned away, since their bytes could not be compared with a plain title.
    if (format != 8 || (type != XA_STRING && type != utf8)) {
        return std::nullopt;
    }
    return std::string{reinterpret_cast<const char*>(data), count};
}

// A property of 32-bit items, such as CARDINAL ones, whole however long.
std::vector<unsigned long> cardinalsProperty(Display* display, Window window, const char* name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // A ceiling in 32-bit units, 64 MiB in all. The server sends just what the property holds, so
    // a large value costs nothing for a short property and lets a long icon arrive in one call.
    constexpr long anyLength = 1L << 24;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, anyLength, False,
                           AnyPropertyType, &type, &format, &count, &remaining, &data) != Success ||
        data == nullptr) {
        return {};
    }
    const std::unique_ptr<unsigned char, XFreeDeleter<unsigned char>> owned{data};
    // With another format the items would be chars or shorts, and reading them as longs would run
    // past the end of the data. The property's type is not checked.
    if (format != 32) {
        return {};
    }
    // Xlib hands out 32-bit items as longs, whatever a long's size.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    return {items, items + count};
}

// XDestroyImage frees the pixel data along with the structure; XFree on the image would leave the
// pixels allocated.
struct ImageDeleter {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

// IsViewable means that the window and all its ancestors are mapped, so a mapped window inside an
// unmapped frame does not count. A window that has gone gives false.
bool isViewable(Display* display, Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

// Appends every window below parent, depth first, each before its own descendants; parent itself
// is not added. A window that goes during the walk fails its query and adds no children, but stays
// in the list, so callers must expect dead windows.
void collectWindows(Display* display, Window parent, std::vector<Window>& windows)
{
    Window root = 0;
    Window parentOfParent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &parentOfParent, &children, &count) == 0) {
        return;
    }
    const std::unique_ptr<Window, XFreeDeleter<Window>> owned{children};
    for (unsigned int index = 0; index < count; ++index) {
        windows.push_back(children[index]);
        collectWindows(display, children[index], windows);
    }
}

bool hasProperty(Display* display, Window window, const char* name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // A length of zero asks for no content: the type alone tells whether the property exists, as
    // it is None for a missing one. Xlib may still allocate a buffer, which is why data is owned
    // and freed below.
    const bool read = XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 0, False,
                                         AnyPropertyType, &type, &format, &count, &remaining, &data) == Success;
    const std::unique_ptr<unsigned char, XFreeDeleter<unsigned char>> owned{data};
    return read && type != None;
}

// Whether a window manager manages the screen: it is the one client that
// redirects the root window's substructure, which is how it takes each new
// top-level window to frame and place it. Every window manager does so, the
// ones that hold the screen's WM_Sn selection (ICCCM 2.0) and EWMH marks and
// the older ones, such as twm, that set neither.
bool windowManagerManages(Display* display)
{
    XWindowAttributes root{};
    // all_event_masks joins what all clients selected on the root window, so it reveals another
    // client's redirection; your_event_mask would show this connection's selection alone.
    return XGetWindowAttributes(display, DefaultRootWindow(display), &root) != 0 &&
           (root.all_event_masks & SubstructureRedirectMask) != 0;
}

// A window that has gone gives false, so clientWindows may keep it in its list; the title and
// viewability tests in waitForWindow then reject it.
bool isOverrideRedirect(Display* display, Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.override_redirect != 0;
}

// The windows that programs made as their top-level ones, for a window
// manager to manage, not the frames around them. A window manager marks
// each window it manages with WM_STATE (ICCCM), and no frame: neither its
// own, nor one that another client draws for it and titles as the window
// inside, as mutter-x11-frames does for GNOME Shell. With no window manager
// nothing frames or reparents a window: a program's top-level windows are
// the root window's children that do not bypass a window manager
// (override-redirect, as menus and tooltips do).
std::vector<Window> clientWindows(Display* display)
{
    std::vector<Window> windows;
    if (!windowManagerManages(display)) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
            const std::unique_ptr<Window, XFreeDeleter<Window>> owned{children};
            windows.assign(children, children + count);
        }
        std::erase_if(windows, [display](Window window) { return isOverrideRedirect(display, window); });
        return windows;
    }
    // The whole tree is searched because a managed window may sit below its frame: from root,
    // frame and client, the WM_STATE test leaves the client alone. Unlike the case above, the
    // root's direct children would not do.
    collectWindows(display, DefaultRootWindow(display), windows);
    std::erase_if(windows, [display](Window window) { return !hasProperty(display, window, "WM_STATE"); });
    return windows;
}

// Gives the shift that brings a colour mask down to bit 0: 0xFF0000 gives 16, 0xFF gives 0. The
// test for zero ends the loop for an empty mask, which has no set bit to find, and gives 0.
int lowestSetBit(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1UL) == 0) {
        mask >>= 1U;
        ++shift;
    }
    return shift;
}

// Cuts one colour out of a pixel: 0x123456 with mask 0xFF00 leaves 0x3400, shifted by 8 to 0x34.
// The value is not scaled to eight bits, so a five-bit mask such as 0xF800 gives at most 31.
std::uint8_t channel(unsigned long pixel, unsigned long mask)
{
    return static_cast<std::uint8_t>((pixel & mask) >> static_cast<unsigned>(lowestSetBit(mask)));
}

}  // namespace

DesktopClient::DesktopClient(const std::string& displayName)
    : display_{XOpenDisplay(displayName.c_str())}
{
    // Throwing here skips the destructor, which would otherwise close a display that was never
    // opened.
    if (display_ == nullptr) {
        throw std::runtime_error("cannot open X display " + displayName);
    }
    // The handler belongs to the whole process, not to this connection, so it also covers other
    // displays the process opens, and it stays in place after this object is gone.
    XSetErrorHandler(ignoreErrors);
}

DesktopClient::~DesktopClient()
{
    // Must come before the display closes, as uncover() sends its request over that connection.
    uncover();
    XCloseDisplay(display_);
}

void DesktopClient::sync()
{
    // Sends the buffered requests and waits until the server has handled them. False keeps the
    // events already queued; discarding them could lose the DestroyNotify that waitUntilGone looks
    // for.
    XSync(display_, False);
}

// Gathers what the window says about itself. A property it does not set leaves its field empty,
// and utf8Title takes no fallback from WM_NAME, unlike title(), so a caller can tell that the
// UTF-8 name is missing.
WindowIdentity DesktopClient::identityOf(Window window)
{
    WindowIdentity identity;
    XClassHint hint{};
    if (XGetClassHint(display_, window, &hint) != 0) {
        // The strings are copied before XFree releases them, and null is replaced because a
        // std::string cannot be built from a null pointer.
        identity.instance = hint.res_name == nullptr ? "" : hint.res_name;
        identity.className = hint.res_class == nullptr ? "" : hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    identity.utf8Title = textProperty(display_, window, "_NET_WM_NAME").value_or("");
    identity.clientMachine = textProperty(display_, window, "WM_CLIENT_MACHINE").value_or("");
    identity.pid = cardinalsProperty(display_, window, "_NET_WM_PID");
    identity.icon = cardinalsProperty(display_, window, "_NET_WM_ICON");
    return identity;
}

std::string DesktopClient::title(Window window)
{
    // A _NET_WM_NAME that exists but is empty is still returned; WM_NAME is read only when the
    // first is missing or not in a readable text type.
    if (auto name = textProperty(display_, window, "_NET_WM_NAME")) {
        return *name;
    }
    return textProperty(display_, window, "WM_NAME").value_or("");
}

std::optional<Window> DesktopClient::waitForWindow(const std::string& title,
                                                   std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The test comes after the first look, so even a timeout of zero searches once.
    do {
        const std::vector<Window> windows = clientWindows(display_);
        const auto found = std::ranges::find_if(windows, [&](Window window) {
            // The match is exact and uses WM_NAME, not _NET_WM_NAME. A window without a readable
            // WM_NAME yields nullopt, which equals no string, so it does not match even an empty
            // title.
            return textProperty(display_, window, "WM_NAME") == title && isViewable(display_, window);
        });
        if (found != windows.end()) {
            return *found;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds{10});
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

void DesktopClient::moveOnScreen(Window window)
{
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    // The translated point lies inside the border, so the border's width is taken off to get the
    // outer edge: x of 3 with a border of 5 gives -2 and moves the window. The top and left edges
    // alone are tested.
    if (x - attributes.border_width < 0 || y - attributes.border_width < 0) {
        XMoveWindow(display_, window, 16, 16);
        sync();
    }
}

Size DesktopClient::size(Window window)
{
    XWindowAttributes attributes{};
    // The error for a window that has gone is swallowed by the handler, so the result must be
    // tested here; capture() then sees the default size and asks for no pixels.
    if (XGetWindowAttributes(display_, window, &attributes) == 0) {
        return {};
    }
    return {.width = attributes.width, .height = attributes.height};
}

Position DesktopClient::positionOnScreen(Window window)
{
    Position position;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &position.x, &position.y, &child);
    return position;
}

bool DesktopClient::isDoubleBuffered(Window window)
{
    // Asking GLX loads the GL driver into the asking process. A short-lived
    // child asks, so the driver never lives in this one, and leaves with
    // _exit: 0 single-buffered, 1 double-buffered, 2 unknown.
    const std::string displayName = DisplayString(display_);
    // The child opens a connection of its own, since requests from two processes on the one
    // inherited socket would mix. The display's name is copied beforehand for that purpose.
    const pid_t child = ::fork();
    if (child == 0) {
        Display* own = XOpenDisplay(displayName.c_str());
        XWindowAttributes attributes{};
        if (own == nullptr || XGetWindowAttributes(own, window, &attributes) == 0) {
            ::_exit(2);
        }
        XVisualInfo wanted{};
        // GLX wants an XVisualInfo, while the window's attributes hold a Visual; the visual's ID
        // is the key that leads from one to the other.
        wanted.visualid = XVisualIDFromVisual(attributes.visual);
        int count = 0;
        XVisualInfo* info = XGetVisualInfo(own, VisualIDMask, &wanted, &count);
        int doubleBuffered = 0;
        // glXGetConfig returns 0 on success, so any other value, as when the display has no GLX,
        // ends as unknown.
        if (info == nullptr || glXGetConfig(own, info, GLX_DOUBLEBUFFER, &doubleBuffered) != 0) {
            ::_exit(2);
        }
        ::_exit(doubleBuffered != 0 ? 1 : 0);
    }
    int status = 0;
    // The failed fork is tested first because waitpid with -1 would wait for any child of this
    // process and could reap one that another object is waiting for. A child killed by a signal
    // also counts as a failure.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) > 1) {
        throw std::runtime_error("cannot read the GLX configuration of the window's visual");
    }
    return WEXITSTATUS(status) == 1;
}

// Reads the window's content pixel by pixel into an Image. An empty Image stands for failure: a
// window that is gone, not viewable or partly off the screen makes XGetImage fail, and the error
// handler turns that into a null result.
Image DesktopClient::capture(Window window)
{
    const Size extent = size(window);
    if (extent.width <= 0 || extent.height <= 0) {
        return {};
    }
    XImage* raw = XGetImage(display_, window, 0, 0, static_cast<unsigned>(extent.width),
                            static_cast<unsigned>(extent.height), AllPlanes, ZPixmap);
    if (raw == nullptr) {
        return {};
    }
    const std::unique_ptr<XImage, ImageDeleter> xImage{raw};
    Image image{extent.width, extent.height};
    for (int row = 0; row < extent.height; ++row) {
        for (int column = 0; column < extent.width; ++column) {
            // XGetPixel deals with the image's byte order and bits per pixel, so the masks apply
            // to the value directly.
            const unsigned long pixel = XGetPixel(raw, column, row);
            image.at(column, row) = {.red = channel(pixel, raw->red_mask),
                                     .green = channel(pixel, raw->green_mask),
                                     .blue = channel(pixel, raw->blue_mask)};
        }
    }
    return image;
}

std::optional<Rgb> DesktopClient::pixelAt(Window window, int column, int rowFromTop)
{
    // The image is a single pixel, so it is read back at 0, 0 whatever the position in the window.
    // A position outside the window makes the request fail and gives nullopt.
    XImage* raw = XGetImage(display_, window, column, rowFromTop, 1, 1, AllPlanes, ZPixmap);
    if (raw == nullptr) {
        return std::nullopt;
    }
    const std::unique_ptr<XImage, ImageDeleter> xImage{raw};
    const unsigned long value = XGetPixel(raw, 0, 0);
    return Rgb{.red = channel(value, raw->red_mask),
               .green = channel(value, raw->green_mask),
               .blue = channel(value, raw->blue_mask)};
}

// Returns the last picture taken, whether or not it passed, so the caller must check it again to
// tell success from a timeout. The check also receives empty images while the window cannot be
// captured, and runs at least once.
Image DesktopClient::waitForPicture(Window window, const std::function<bool(const Image&)>& check,
                                    std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Image image = capture(window);
    while (!check(image) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds{10});
        image = capture(window);
    }
    return image;
}

bool DesktopClient::resize(Window window, Size wanted, std::chrono::milliseconds timeout)
{
    // This is a request that a window manager may change or refuse, so success is judged by the
    // size the window really reaches. Both dimensions must be positive, as X rejects a window of
    // zero width or height.
    XResizeWindow(display_, window, static_cast<unsigned>(wanted.width),
                  static_cast<unsigned>(wanted.height));
    return waitForSize(window, wanted, timeout);
}

// The wait is for the size alone; true says nothing about where the window ended up.
bool DesktopClient::moveAndResize(Window window, Position where, Size wanted, std::chrono::milliseconds timeout)
{
    XMoveResizeWindow(display_, window, where.x, where.y, static_cast<unsigned>(wanted.width),
                      static_cast<unsigned>(wanted.height));
    return waitForSize(window, wanted, timeout);
}

bool DesktopClient::waitForSize(Window window, Size wanted, std::chrono::milliseconds timeout)
{
    sync();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The size is compared before the clock, so a window that already fits gives true even with a
    // timeout of zero.
    while (size(window) != wanted) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds{5});
    }
    return true;
}

void DesktopClient::cover(Window window)
{
    // There is one cover at a time: without this, the earlier cover's ID would be overwritten and
    // that window would stay on the screen until the connection closes.
    uncover();
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);

    XSetWindowAttributes settings{};
    // Override-redirect keeps a window manager from framing or moving the cover, which has to lie
    // exactly over the window.
    settings.override_redirect = True;
    settings.background_pixel = WhitePixel(display_, DefaultScreen(display_));
    // The position is the window's inner origin on the root and the cover has no border, so it
    // hides the window's content but not its border or frame.
    cover_ = XCreateWindow(display_, DefaultRootWindow(display_), x, y,
                           static_cast<unsigned>(attributes.width),
                           static_cast<unsigned>(attributes.height), 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWOverrideRedirect | CWBackPixel, &settings);
    XMapRaised(display_, cover_);
    sync();
}

void DesktopClient::uncover()
{
    // Zero means that there is no cover, so cover() and the destructor can call this at any time,
    // and a second call does nothing.
    if (cover_ != 0) {
        XDestroyWindow(display_, cover_);
        cover_ = 0;
        sync();
    }
}

Window DesktopClient::showUnmanagedWindow(const std::string& title)
{
    XSetWindowAttributes settings{};
    settings.override_redirect = True;
    settings.background_pixel = WhitePixel(display_, DefaultScreen(display_));
    const Window window = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, 64, 64, 0, CopyFromParent,
                                        InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &settings);
    XStoreName(display_, window, title.c_str());
    // XClassHint takes pointers to writable chars, so the names live in local strings.
    // XSetClassHint copies them into a property, so they need not outlive the call.
    std::string name = "unmanaged";
    std::string className = "Unmanaged";
    XClassHint hint{name.data(), className.data()};
    XSetClassHint(display_, window, &hint);
    XMapRaised(display_, window);
    sync();
    return window;
}

// Without override-redirect a window manager may take over the mapping. The sync shows that the
// server has handled the request, not that the window is framed or viewable yet; isManaged and
// waitForWindow can tell that.
Window DesktopClient::showWindow(const std::string& title)
{
    XSetWindowAttributes settings{};
    settings.background_pixel = WhitePixel(display_, DefaultScreen(display_));
    const Window window = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, 64, 64, 0, CopyFromParent,
                                        InputOutput, CopyFromParent, CWBackPixel, &settings);
    XStoreName(display_, window, title.c_str());
    XMapWindow(display_, window);
    sync();
    return window;
}

bool DesktopClient::isManaged(Window window)
{
    return hasProperty(display_, window, "WM_STATE");
}

bool DesktopClient::exists(Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) != 0;
}

void DesktopClient::watchForGoing(Window window)
{
    // Has to be called before the window goes: the server reports DestroyNotify just to clients
    // that selected it beforehand. The sync makes sure the selection is in force before the caller
    // goes on to close the window.
    XSelectInput(display_, window, StructureNotifyMask);
    sync();
}

bool DesktopClient::waitUntilGone(Window window, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The queue is emptied before polling because Xlib may already have read the event from
        // the socket, where poll would no longer see it. Other events met on the way are dropped.
        // A queued DestroyNotify counts even when the timeout is zero.
        while (XPending(display_) > 0) {
            XEvent event{};
            XNextEvent(display_, &event);
            if (event.type == DestroyNotify && event.xdestroywindow.window == window) {
                return true;
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd events{.fd = ConnectionNumber(display_), .events = POLLIN, .revents = 0};
        // The cast to milliseconds rounds down, so one is added: 7.8 ms left becomes 7 and waits
        // 8, rather than waking early. An interrupted poll goes round again with the time left
        // computed afresh.
        if (::poll(&events, 1, static_cast<int>(left.count()) + 1) < 0 && errno != EINTR) {
            return false;
        }
    }
}

void DesktopClient::paintMark(Window window)
{
    const Size extent = size(window);
    GC context = XCreateGC(display_, window, 0, nullptr);
    XSetForeground(display_, context, WhitePixel(display_, DefaultScreen(display_)));
    // The mark starts at the left edge, halfway down, and takes a quarter of each dimension: in a
    // window of 200 by 100 it is 50 by 25 at 0, 50.
    XFillRectangle(display_, window, context, 0, extent.height / 2, static_cast<unsigned>(extent.width / 4),
                   static_cast<unsigned>(extent.height / 4));
    XFreeGC(display_, context);
    sync();
}

void DesktopClient::sendExpose(Window window)
{
    const Size extent = size(window);
    XEvent event{};
    event.xexpose.type = Expose;
    event.xexpose.display = display_;
    event.xexpose.window = window;
    event.xexpose.width = extent.width;
    event.xexpose.height = extent.height;
    // Zero says that no more Expose events follow; programs often wait for that one before they
    // redraw. x and y stay 0 from the initialisation, so the event covers the whole window.
    event.xexpose.count = 0;
    XSendEvent(display_, window, False, ExposureMask, &event);
    sync();
}

void DesktopClient::typeKeys(Window window, const std::string& keysymNames)
{
    // XTest keys go to whichever window has the focus, as real ones do, so the focus is set first.
    XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
    std::istringstream names{keysymNames};
    for (std::string name; names >> name;) {
        // Names are separated by white space, so "a Return" presses and releases two keys in turn.
        // A code of 0 means that no key gives the keysym; keys named before it have already been
        // requested. No modifier is held for any of them.
        const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(name.c_str()));
        if (code == 0) {
            throw std::runtime_error("no key for keysym " + name);
        }
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
    }
    sync();
}

void DesktopClient::clickButtons(Window window, int firstButton, int lastButton)
{
    const Size extent = size(window);
    int x = 0;
    int y = 0;
    Window child = 0;
    // The window's centre is translated to root coordinates, which is what XTest motion takes.
    // Both button numbers are included in the range; a first above the last just moves the
    // pointer. The click reaches whatever window is on top there.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), extent.width / 2,
                          extent.height / 2, &x, &y, &child);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    for (int button = firstButton; button <= lastButton; ++button) {
        XTestFakeButtonEvent(display_, static_cast<unsigned>(button), True, CurrentTime);
        XTestFakeButtonEvent(display_, static_cast<unsigned>(button), False, CurrentTime);
    }
    sync();
}

void DesktopClient::clickAt(int x, int y)
{
    // x and y are root coordinates, not relative to any window; the motion must precede the press,
    // which acts where the pointer is.
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    sync();
}

std::optional<Frame> DesktopClient::frameOf(Window window)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, window, &root, &parent, &children, &count) == 0) {
        return std::nullopt;
    }
    XFree(children);
    // A parent other than the root is taken as the frame, and just the direct parent is looked at,
    // so with nested frames this is the innermost one.
    if (parent == root) {
        return std::nullopt;
    }
    Frame frame;
    frame.window = parent;
    Window child = 0;
    XTranslateCoordinates(display_, parent, root, 0, 0, &frame.x, &frame.y, &child);
    frame.size = size(parent);
    // The client's place within its frame gives the widths of the left and top decoration: a frame
    // at 100, 50 around a client at 104, 74 gives 4 and 24.
    XTranslateCoordinates(display_, window, parent, 0, 0, &frame.clientX, &frame.clientY, &child);
    return frame;
}

std::optional<Window> DesktopClient::iconifiedWindow(const std::string& title)
{
    const Atom wmState = XInternAtom(display_, "WM_STATE", False);
    std::vector<Window> windows;
    collectWindows(display_, DefaultRootWindow(display_), windows);
    for (const Window window : windows) {
        if (textProperty(display_, window, "WM_NAME") != title) {
            continue;
        }
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        // Asking for the type WM_STATE makes a property of another type come back without items,
        // which the count test below turns away. The state is the first item.
        if (XGetWindowProperty(display_, window, wmState, 0, 2, False, wmState, &type, &format, &count,
                               &remaining, &data) != Success ||
            data == nullptr) {
            continue;
        }
        const std::unique_ptr<unsigned char, XFreeDeleter<unsigned char>> owned{data};
        // Format 32 properties arrive as longs, whatever their size on the wire.
        if (format == 32 && count >= 1 && *reinterpret_cast<const long*>(data) == IconicState) {
            return window;
        }
    }
    return std::nullopt;
}

void DesktopClient::activate(Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // a request from a pager or task bar, as a person's click
    event.xclient.data.l[1] = CurrentTime;
    // The message goes to the root window with the substructure masks, which is how a window
    // manager receives it. The window manager acts on it in its own time, so the window need not
    // be active when this returns.
    XSendEvent(display_, DefaultRootWindow(display_), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    sync();
}

void DesktopClient::setMaximized(Window window, bool maximized)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = maximized ? 1 : 0;  // _NET_WM_STATE_ADD or _NET_WM_STATE_REMOVE
    // Both directions travel in one message, so the window manager can change them in one step
    // instead of passing through a half-maximized size.
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    event.xclient.data.l[2] = static_cast<long>(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    event.xclient.data.l[3] = 1;  // a request from an application
    XSendEvent(display_, DefaultRootWindow(display_), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    sync();
}

void sendDeleteWindow(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With NoEventMask the event goes to the client that created the window, whatever events it
    // selected. The program decides what to do, so the window may stay open.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

void DesktopClient::sendDeleteWindow(Window window)
{
    // The qualified name is needed: plain sendDeleteWindow would find this member, not the free
    // function. The sync adds a wait for the server, where the free function just flushes.
    xprobe::sendDeleteWindow(display_, window);
    sync();
}

void DesktopClient::destroyWindow(Window window)
{
    XDestroyWindow(display_, window);
    sync();
}

void DesktopClient::killClientOf(Window window)
{
    // Cuts the connection of the client that made the window, so its other windows normally go
    // too, and it gets no chance to save or ask, unlike with sendDeleteWindow.
    XKillClient(display_, window);
    sync();
}

bool DesktopClient::rootHasProperty(const std::string& name)
{
    int count = 0;
    Atom* properties = XListProperties(display_, DefaultRootWindow(display_), &count);
    const std::unique_ptr<Atom, XFreeDeleter<Atom>> owned{properties};
    // True looks the name up without creating it. A name the server has never seen gives None, and
    // then no window can have such a property.
    const Atom wanted = XInternAtom(display_, name.c_str(), True);
    return wanted != None && properties != nullptr &&
           std::find(properties, properties + count, wanted) != properties + count;
}

std::string DesktopClient::describeWindowsTitled(const std::string& title)
{
    std::vector<Window> windows;
    collectWindows(display_, DefaultRootWindow(display_), windows);
    // Taken once, since each call walks the windows again. It tells a program's own window from a
    // frame that carries the same title, which the description marks.
    const std::vector<Window> clients = clientWindows(display_);
    std::string description;
    for (const Window window : windows) {
        if (textProperty(display_, window, "WM_NAME") == title) {
            XWindowAttributes attributes{};
            XGetWindowAttributes(display_, window, &attributes);
            // Stands for the one remaining map state, IsUnviewable. A window that has gone keeps
            // the zeroed attributes, and as IsUnmapped is 0 it is described as unmapped.
            const char* state = "mapped under an unmapped parent";
            if (attributes.map_state == IsViewable) {
                state = "viewable";
            } else if (attributes.map_state == IsUnmapped) {
                state = "unmapped";
            }
            const bool client = std::ranges::find(clients, window) != clients.end();
            description += (description.empty() ? "" : ", ") + std::to_string(window) + " " + state +
                           (client ? "" : " (not a program's top-level window)");
        }
    }
    return description.empty() ? "none" : description;
}

std::string DesktopClient::describeViewableWindowsOfClass(const std::string& className)
{
    std::vector<Window> windows;
    collectWindows(display_, DefaultRootWindow(display_), windows);
    std::string description;
    for (const Window window : windows) {
        XClassHint hint{};
        if (XGetClassHint(display_, window, &hint) == 0) {
            continue;
        }
        // Either half of WM_CLASS may match, the instance or the class. The comparison is made
        // before the strings are freed.
        const bool ofTheClass = (hint.res_name != nullptr && className == hint.res_name) ||
                                (hint.res_class != nullptr && className == hint.res_class);
        XFree(hint.res_name);
        XFree(hint.res_class);
        XWindowAttributes attributes{};
        if (ofTheClass && XGetWindowAttributes(display_, window, &attributes) != 0 &&
            attributes.map_state == IsViewable) {
            description += (description.empty() ? "" : ", ") + std::to_string(window) + " \"" + title(window) + "\"";
        }
    }
    return description.empty() ? "none" : description;
}

// Narrower than windowManagerManages: a manager such as twm, which sets no EWMH mark, gives false
// here although clientWindows treats the screen as managed.
bool DesktopClient::hasWindowManager()
{
    // An EWMH window manager marks the root window with its check window.
    return rootHasProperty("_NET_SUPPORTING_WM_CHECK");
}

}  // namespace xprobe
