// SPDX-License-Identifier: MIT
#include "runs.hpp"

#include "desktop_client.hpp"
#include "emulation.hpp"
#include "wait.hpp"

#include <X11/Xutil.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

// The channel is cast to int before the subtraction because unsigned arithmetic would wrap below
// zero. With 26 expected, 24 to 28 pass.
bool near(unsigned long channel, int expected)
{
    return std::abs(static_cast<int>(channel) - expected) <= 2;
}

}  // namespace

// The field is a pointer to a member of Figures, so one function serves whichever figure a table
// row needs. The values keep the order of the runs, and no runs give an empty vector.
std::vector<double> valuesOf(const std::vector<Figures>& runs, Figure field)
{
    std::vector<double> values;
    std::ranges::transform(runs, std::back_inserter(values), [field](const Figures& run) { return run.*field; });
    return values;
}

// Applies the overload above to each subject's runs, so the outer index stays the subject and the
// inner one the run.
std::vector<std::vector<double>> valuesOf(const std::vector<std::vector<Figures>>& figures, Figure field)
{
    std::vector<std::vector<double>> values;
    std::ranges::transform(figures, std::back_inserter(values),
                           [field](const std::vector<Figures>& runs) { return valuesOf(runs, field); });
    return values;
}

Size sizeOf(const std::string& text)
{
    Size size;
    char separator = 0;
    std::istringstream fields{text};
    // "800x600" reads as 800, 'x' and 600. Reading the last number runs into the end of the text
    // and sets eof, so "800x600px" is refused, as is a trailing space. The range is tested last,
    // once both numbers are known to have been read.
    if (!(fields >> size.width >> separator >> size.height) || separator != 'x' || !fields.eof() ||
        size.width < 1 || size.height < 1 || size.width > 16384 || size.height > 16384) {
        throw std::runtime_error("--sizes takes WIDTHxHEIGHT, each side 1 to 16384 pixels, not " + text);
    }
    return size;
}

int rasteriserThreadsOf(const std::string& text)
{
    constexpr int most = 32;
    // The word "mesa" does not parse as a number and would throw here, so a caller that accepts it
    // has to deal with it before calling.
    int threads = -1;
    std::istringstream fields{text};
    if (!(fields >> threads) || !fields.eof() || threads < 0 || threads > most) {
        throw std::runtime_error("--rasteriser-threads takes 0 to 32, or mesa, not " + text);
    }
    return threads;
}

xprobe::EnvironmentChanges repaintEnvironment(const Options& options, xprobe::EnvironmentChanges base)
{
    // The test is whether a count was given, not whether it is non-zero: a count of 0 is passed on
    // as "0". Without a count the entry holds no value, which also replaces a setting of this name
    // already in base.
    base["LP_NUM_THREADS"] = options.rasteriserThreads ? std::optional{std::to_string(*options.rasteriserThreads)}
                                                       : std::nullopt;
    return base;
}

Emulated emulatedOf(const std::string& text)
{
    // The split is at the first '=', so a program's path may contain further ones: "a=b=c" gives
    // the emulator "a" and the program "b=c".
    const std::size_t separator = text.find('=');
    if (separator == std::string::npos) {
        throw std::runtime_error("--emulated takes EMULATOR=PROGRAM, not " + text);
    }
    return {.emulator = text.substr(0, separator), .program = text.substr(separator + 1), .firstFrameMs = {}};
}

// With a size, the benchmark runs on a bare virtual screen of that size; without one, on a desktop
// of the given kind, and the size is the desktop's affair. Either branch must set displayName_
// before the connection is opened, and the children are later given the same name as DISPLAY.
Bench::Bench(xprobe::DesktopKind desktop, std::optional<Size> screen)
{
    if (screen) {
        screen_ = std::make_unique<xprobe::VirtualDisplay>(screen->width, screen->height);
        displayName_ = screen_->name();
    } else {
        desktop_ = xprobe::Desktop::start(desktop);
        displayName_ = desktop_->displayName();
        coveringErasesPixels_ = desktop_->coveringErasesPixels();
    }
    display_ = XOpenDisplay(displayName_.c_str());
    if (display_ == nullptr) {
        throw std::runtime_error("cannot open the virtual display");
    }
    // Xlib's default handler ends the process on a protocol error. A subject's windows can vanish
    // between an event and a query about them, so errors are ignored here and show as failed calls
    // instead. The handler applies to the whole process, not just this connection.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    root_ = DefaultRootWindow(display_);
    // Asks for the map events of the root's children, which waitForMappedWindow depends on to
    // notice a new window.
    XSelectInput(display_, root_, SubstructureNotifyMask);
    XSetWindowAttributes settings{};
    // Override-redirect keeps a window manager from framing or placing the cover, so it lands
    // exactly where forceRepaints moves it. The server paints the white background itself on
    // mapping, so nothing has to be drawn.
    settings.override_redirect = True;
    settings.background_pixel = WhitePixel(display_, DefaultScreen(display_));
    cover_ = XCreateWindow(display_, root_, 0, 0, 4, 4, 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWOverrideRedirect | CWBackPixel, &settings);
    XSync(display_, True);
}

Bench::~Bench()
{
    // Closing the connection also destroys the cover window. This body runs before the members are
    // destroyed, so the display server they own is still there to be disconnected from.
    XCloseDisplay(display_);
}

// Takes one process through its life in a fixed order: first frame, settling, idling, repaints,
// close. Phases the trial does not ask for are skipped and leave their figures at their defaults.
// It throws if the subject fails on the way, so a returned Figures comes from a run that ended
// with status 0.
Figures Bench::measure(const Subject& subject, const Trial& trial)
{
    Figures figures;
    std::vector<std::string> arguments{subject.binary.string()};
    arguments.insert(arguments.end(), trial.arguments.begin(), trial.arguments.end());
    xprobe::EnvironmentChanges environment = trial.environment;
    environment["DISPLAY"] = displayName_;
    XSync(display_, True);  // forget earlier windows' events
    // The clock starts before the child is created, so the figure includes process creation, exec
    // and dynamic linking as well as the drawing.
    const auto started = Clock::now();
    xprobe::ChildProcess child{subject.binary, arguments, environment};
    const auto [window, probe] = waitForFirstFrame(child);
    figures.firstFrameMs = Milliseconds(Clock::now() - started).count();

    if (trial.settle) {
        figures.startCpuMs = static_cast<double>(settledCpuNanoseconds(child)) / 1e6;
    }
    // Idle CPU is read before the repaints are forced, so their cost cannot leak into it. The
    // figure is a difference of clock ticks, not a time.
    if (trial.idleSeconds > 0) {
        const long ticksBefore = xprobe::cpuTicks(child.pid());
        std::this_thread::sleep_for(std::chrono::duration<double>(trial.idleSeconds));
        figures.idleTicks = static_cast<double>(xprobe::cpuTicks(child.pid()) - ticksBefore);
    }

    // All CPU the child uses between the two readings is shared over the repaints: 50,000,000 ns
    // over 100 repaints is 50,000 us in total, or 500 us each.
    if (trial.repaints > 0) {
        const long long before = cpuNanoseconds(child.pid());
        forceRepaints(probe, trial.repaints, child);
        figures.cpuPerRepaintUs =
            static_cast<double>(cpuNanoseconds(child.pid()) - before) / 1000.0 / trial.repaints;
    }

    // A pidfd becomes readable when its process ends, so poll wakes at once instead of at the next
    // step of a polling loop. It is opened before the close request, while the child still runs.
    // Polling it does not reap the child, which leaves the exit status and resource usage for
    // waitFor.
    const int exitWatch = static_cast<int>(::syscall(SYS_pidfd_open, child.pid(), 0));
    const auto closing = Clock::now();
    xprobe::sendDeleteWindow(display_, window);
    pollfd exited{.fd = exitWatch, .events = POLLIN, .revents = 0};
    ::poll(&exited, 1, 30000);
    // Read before waitFor, so that collecting the exit status adds nothing to the figure.
    figures.closeToExitMs = Milliseconds(Clock::now() - closing).count();
    ::close(exitWatch);
    const auto ending = child.waitFor(std::chrono::seconds{30});
    if (!ending || !ending->exitedWith(0)) {
        throw std::runtime_error(subject.name + " did not exit with status 0 on the close request");
    }
    // The kernel's maximum covers the child's whole life, so it takes in the repaints as well as
    // the start. 51200 KiB gives 50 MiB.
    figures.peakResidentMiB = static_cast<double>(ending->maxResidentKiB) / 1024.0;
    return figures;
}

// The time runs from before the emulator's launch, so its own start-up counts. The window is found
// and judged exactly as for a native subject, which keeps the two first-frame figures comparable.
double Bench::firstFrameUnderEmulation(const std::filesystem::path& emulator, const std::filesystem::path& program)
{
    XSync(display_, True);
    const auto started = Clock::now();
    const std::vector<std::string> command =
        xprobe::commandUnderEmulator(emulator, program, {program.filename().string()});
    xprobe::ChildProcess child{emulator, command, {{"DISPLAY", displayName_}}};
    const Window window = waitForFirstFrame(child).first;
    const double milliseconds = Milliseconds(Clock::now() - started).count();
    xprobe::sendDeleteWindow(display_, window);
    child.finish();
    return milliseconds;
}

// Profiles the subject twice, with 2 and with 2 + repaints forced repaints, and takes the
// difference, so that the cost of starting and closing cancels out. If the runs count 5 and 105
// calls and 1,000,000 and 3,000,000 instructions, the result is 2,000,000 / 100 = 20,000 per
// repaint.
OwnInstructions Bench::ownInstructionsPerRepaint(const Subject& subject, int repaints)
{
    const Profile few = profile(subject, 2);
    const Profile many = profile(subject, 2 + repaints);
    // Divides by the calls the profiles counted, not by the repaints asked for, since a program
    // may repaint more or less often than it is uncovered. A difference of zero or less would make
    // the division meaningless, hence the throw.
    const long long counted = many.repaints - few.repaints;
    if (counted <= 0) {
        throw std::runtime_error("instructions per repaint in the " + subject.name +
                                 "'s own code: its profiles count " + std::to_string(few.repaints) + " and " +
                                 std::to_string(many.repaints) + " calls of " + subject.repaintFunction +
                                 " in runs of 2 and " + std::to_string(2 + repaints) +
                                 " repaints, so the repaints cannot be told from start-up");
    }
    return {.perRepaint = (many.ownInstructions - few.ownInstructions) / static_cast<double>(counted),
            .fewerRepaints = few.repaints,
            .moreRepaints = many.repaints};
}

// The child's window once its first correct frame shows, and the probe pixel on it.
std::pair<Window, Bench::Probe> Bench::waitForFirstFrame(xprobe::ChildProcess& child)
{
    // The order matters: the probe's place is worked out from the window's size, and a mapped
    // window may not have drawn anything yet, so only the blue pixel marks the first frame.
    const Window window = waitForMappedWindow(child);
    const Probe probe = probeOf(window);
    waitForColour(probe, Colour::Blue, child);
    return {window, probe};
}

Window Bench::waitForMappedWindow(xprobe::ChildProcess& child)
{
    const auto deadline = Clock::now() + std::chrono::seconds{120};
    while (Clock::now() < deadline) {
        // The queue is emptied before the poll below, because Xlib may already have read events
        // off the socket, and poll would not report those.
        while (XPending(display_) > 0) {
            XEvent event{};
            XNextEvent(display_, &event);
            // The cover is a child of the root too, so its own map events arrive here and must not
            // be taken for the subject's.
            if (event.type == MapNotify && event.xmap.window != cover_) {
                if (const Window window = titledIn(event.xmap.window); window != 0) {
                    return window;
                }
            }
        }
        if (!child.running()) {
            throw std::runtime_error("the program ended before it showed a window: " +
                                     child.standardError());
        }
        // Sleeps until the server sends something, but for 1 ms at most, so that a child that has
        // ended and the deadline are also noticed promptly.
        pollfd connection{.fd = ConnectionNumber(display_), .events = POLLIN, .revents = 0};
        ::poll(&connection, 1, 1);
    }
    throw std::runtime_error("no window was mapped in time");
}

// The window titled "Hello World" among the mapped one and its
// descendants, or 0: a window manager maps its frame with the program's
// window inside, and some programs (Wine's among them) map other windows too.
Window Bench::titledIn(Window mapped)
{
    char* name = nullptr;
    // The name belongs to the caller and must go back through XFree, so the comparison is made
    // first and its result kept.
    if (XFetchName(display_, mapped, &name) != 0 && name != nullptr) {
        const bool titled = std::string_view{name} == "Hello World";
        XFree(name);
        if (titled) {
            return mapped;
        }
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display_, mapped, &root, &parent, &children, &count) != 0) {
        // Searches depth first and stops at the first match, so the list of children is freed on
        // the same path whether or not one was found.
        for (unsigned index = 0; index < count && found == 0; ++index) {
            found = titledIn(children[index]);
        }
        XFree(children);
    }
    return found;
}

// Read from the screen, as a person sees it, where the X server keeps one
// (the cover laid over the window shows there); Xwayland's root window
// holds no window's pixels, so there read from the window itself.
Bench::Probe Bench::probeOf(Window window)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    // A point a little right of and above the centre: in an 800x600 window, (450, 262).
    // Multiplying before dividing keeps the integer fractions from becoming zero.
    const Probe inWindow{.drawable = window, .x = attributes.width * 9 / 16, .y = attributes.height * 7 / 16};
    if (!coveringErasesPixels_) {
        return inWindow;
    }
    Probe onScreen{.drawable = root_, .x = 0, .y = 0};
    Window under = 0;
    // Turns the point from the window's coordinates into the root's: (450, 262) in a window whose
    // corner is at (10, 30) becomes (460, 292). This also accounts for a window manager's frame
    // around it.
    XTranslateCoordinates(display_, window, root_, inWindow.x, inWindow.y, &onScreen.x, &onScreen.y, &under);
    return onScreen;
}

bool Bench::shows(Probe probe, Colour colour)
{
    XImage* image = XGetImage(display_, probe.drawable, probe.x, probe.y, 1, 1, AllPlanes, ZPixmap);
    // A failed read, as when the window has gone, counts as the wrong colour, and the waiting loop
    // decides whether to try again.
    if (image == nullptr) {
        return false;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0);
    // Takes the pixel as 8 bits each of red, green and blue from the top down: 0x1A33CC gives 26,
    // 51 and 204, the blue awaited below. That blue may be off by 2 per channel from rounding in
    // the drawing, while the cover's white has to be exact.
    const unsigned long red = (pixel >> 16U) & 0xffU;
    const unsigned long green = (pixel >> 8U) & 0xffU;
    const unsigned long blue = pixel & 0xffU;
    XDestroyImage(image);
    return colour == Colour::Blue ? near(red, 26) && near(green, 51) && near(blue, 204)
                                  : red == 255 && green == 255 && blue == 255;
}

// Polled every 0.5 ms, for as long as the subject keeps using the CPU.
void Bench::waitForColour(Probe probe, Colour colour, xprobe::ChildProcess& child)
{
    bool ended = false;
    // The condition also turns true when the child ends, so that the wait stops at once; the flag
    // then tells that case from success. The colour is tested first, so a match is accepted
    // without asking whether the child still runs.
    const xprobe::WaitOutcome waited = xprobe::waitWhileActive(
        [&] { return shows(probe, colour) || (ended = !child.running()); }, child.pid(), xprobe::Patience{},
        std::chrono::microseconds{500});
    if (!waited || ended) {
        throw std::runtime_error(std::string{"the probe pixel never turned "} +
                                 (colour == Colour::Blue ? "blue" : "white") + ": " +
                                 (ended ? std::string{"the subject ended"} : waited.account));
    }
}

// Each cycle lays a small white window over the probe and takes it away:
// the exposure makes the program repaint, seen when the probe is blue again.
void Bench::forceRepaints(Probe probe, int count, xprobe::ChildProcess& child)
{
    int x = 0;
    int y = 0;
    Window under = 0;
    // The cover is a child of the root, so its position is needed in root coordinates. A probe
    // already on the root comes back unchanged.
    XTranslateCoordinates(display_, probe.drawable, root_, probe.x, probe.y, &x, &y, &under);
    // One pixel up and left of the probe, so that the 4x4 cover surely includes it.
    XMoveWindow(display_, cover_, x - 1, y - 1);
    for (int repaint = 0; repaint < count; ++repaint) {
        XMapRaised(display_, cover_);
        XSync(display_, False);
        // Waiting for white first proves that the cover was really seen over the probe. Without
        // it, the wait for blue could be met by the old picture, and a repaint would be counted
        // that never happened.
        waitForColour(probe, Colour::White, child);
        XUnmapWindow(display_, cover_);
        XSync(display_, False);
        waitForColour(probe, Colour::Blue, child);
    }
    // Drops the map and unmap events that the cover's cycles have queued.
    XSync(display_, True);
}

// The CPU the child has used once it has settled after its first frame:
// read every 10 ms until it has not grown for 50 ms.
long long Bench::settledCpuNanoseconds(xprobe::ChildProcess& child)
{
    const auto deadline = Clock::now() + std::chrono::seconds{60};
    long long used = cpuNanoseconds(child.pid());
    auto unchangedSince = Clock::now();
    // The quiet period restarts at each change, so the result is the last reading that held for 50
    // ms. The 60 s deadline covers the whole wait: a subject that never rests ends in an
    // exception, as does one that exits.
    while (Clock::now() - unchangedSince < std::chrono::milliseconds{50}) {
        if (Clock::now() > deadline || !child.running()) {
            throw std::runtime_error("the subject did not settle after its first frame");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds{10});
        // Any difference counts as activity, not just growth: the sum is over the threads now
        // listed, so it can also fall when one ends.
        if (const long long reading = cpuNanoseconds(child.pid()); reading != used) {
            used = reading;
            unchangedSince = Clock::now();
        }
    }
    return used;
}

// CPU time of all the process's threads (Mesa rasterises on its own), in ns.
long long Bench::cpuNanoseconds(pid_t pid)
{
    long long total = 0;
    for (const auto& task : std::filesystem::directory_iterator{"/proc/" + std::to_string(pid) + "/task"}) {
        std::ifstream schedstat{task.path() / "schedstat"};
        long long onCpu = 0;
        // The first field is the time spent on the CPU; the rest are not needed. A thread may end
        // between being listed and being read, in which case the read fails and it adds nothing.
        if (schedstat >> onCpu) {
            total += onCpu;
        }
    }
    return total;
}

Bench::Profile Bench::profile(const Subject& subject, int repaints)
{
    // The name carries the subject and the repaint count, so the two profiles of one comparison do
    // not overwrite each other.
    const auto output = std::filesystem::temp_directory_path() /
                        ("hello-world-bench-" + subject.name + "-" + std::to_string(repaints) + ".callgrind");
    XSync(display_, True);
    xprobe::ChildProcess child{"/usr/bin/valgrind",
                               {"valgrind", "--tool=callgrind", "--callgrind-out-file=" + output.string(),
                                subject.binary.string()},
                               {{"DISPLAY", displayName_}}};
    const auto [window, probe] = waitForFirstFrame(child);
    forceRepaints(probe, repaints, child);
    xprobe::sendDeleteWindow(display_, window);
    // Callgrind writes its profile as the program ends, so the file may be read only after the
    // exit. The limit is longer than in measure because the program runs far slower under
    // valgrind.
    const auto ending = child.waitFor(std::chrono::seconds{120});
    if (!ending || !ending->exitedWith(0)) {
        throw std::runtime_error(subject.name + " under callgrind did not exit cleanly");
    }
    // The path is made canonical because readProfile compares it as text with the object names in
    // the profile; a relative path or a symbolic link would match none of them.
    const Profile read = readProfile(output, std::filesystem::canonical(subject.binary), subject.repaintFunction);
    std::filesystem::remove(output);
    // Without this function in the profile its calls could not be counted, and the difference
    // between two profiles would have nothing to be divided by.
    if (!read.repaintFunctionWithSource) {
        throw std::runtime_error("the callgrind profile of the " + subject.name + " shows no function " +
                                 subject.repaintFunction + " with its source file in " +
                                 subject.binary.string() +
                                 ": built without debug information, or the function was inlined");
    }
    return read;
}

// Reads callgrind's profile: every cost line counts for the object and
// function named by the last "ob=" and "fn=" lines, except the line after
// "calls=", which is the inclusive cost of a call made from there to the
// function named by "cfn=" (in the object named by "cob=", or the same).
// Objects, files and functions each have a table of short names: "(id)
// name" defines an id, "(id)" uses it.
//
// The binary's own functions are those compiled from its own sources, with
// what they inline; the functions compiled from the system's headers are
// the C++ library's. The program's binary carries copies of some of
// std::string's members, and exports them, so libstdc++'s callers bind to
// them: LLVM among them, as Mesa's llvmpipe compiles its shaders. How
// much it compiles depends on Mesa's shader cache (a run that finds the
// cache cold compiles every shader), so counting those copies would count
// Mesa's work, and differently from one run to the next.
Bench::Profile Bench::readProfile(const std::filesystem::path& path, const std::filesystem::path& binary,
                                  std::string_view repaintFunction)
{
    std::ifstream lines{path};
    if (!lines) {
        throw std::runtime_error("callgrind wrote no profile to " + path.string());
    }
    std::map<std::string, std::string> objects;
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> functions;
    // Resolves one name and records it if it is a definition. "(3) draw" stores "draw" under "(3)"
    // and returns it; a later "(3)" is too short to hold a name and is looked up. Text without a
    // leading parenthesis is a plain name and is returned as it is.
    const auto named = [](std::map<std::string, std::string>& table, std::string_view text) {
        if (text.empty() || text.front() != '(') {
            return std::string{text};
        }
        const std::size_t close = text.find(')');
        const std::string id{text.substr(0, close + 1)};
        if (close != std::string_view::npos && close + 2 <= text.size()) {
            table[id] = std::string{text.substr(close + 2)};
        }
        return table[id];
    };
    const std::string binaryName = binary.string();
    Profile read;
    std::string object;
    std::string file;
    std::string calledObject;
    std::string calledFunction;
    bool inOwnFunction = false;
    bool callCostFollows = false;
    for (std::string line; std::getline(lines, line);) {
        const std::string_view text{line};
        if (text.starts_with("ob=")) {
            object = named(objects, text.substr(3));
        } else if (text.starts_with("fl=")) {
            file = named(files, text.substr(3));
        } else if (text.starts_with("fi=") || text.starts_with("fe=")) {
            // These lines mark code inlined from another file, so the function's own file stays as
            // it was and the inlined cost remains with the function. The name is still recorded,
            // because a later "fl=" may use the id defined here.
            named(files, text.substr(3));
        } else if (text.starts_with("cfi=") || text.starts_with("cfl=")) {
            named(files, text.substr(4));
        } else if (text.starts_with("fn=")) {
            // Relies on the object and file lines coming before the function's. Whether the
            // function is the binary's own is settled here once and holds for the cost lines up to
            // the next "fn=".
            const std::string function = named(functions, text.substr(3));
            const bool inBinary = object == binaryName;
            const bool withSource = !file.empty() && file != "???";
            inOwnFunction = inBinary && !file.starts_with("/usr/include/");
            read.repaintFunctionWithSource |= inBinary && withSource && function == repaintFunction;
        } else if (text.starts_with("cob=")) {
            calledObject = named(objects, text.substr(4));
        } else if (text.starts_with("cfn=")) {
            calledFunction = named(functions, text.substr(4));
        } else if (text.starts_with("calls=")) {
            const bool toRepaint = (calledObject.empty() ? object : calledObject) == binaryName &&
                                   calledFunction == repaintFunction;
            if (toRepaint) {
                // The count is the first number after the equals sign, and stoll stops at the
                // space behind it: "calls=5 120" adds 5. Calls are added up from all callers, in
                // whichever object they are.
                read.repaints += std::stoll(line.substr(6));
            }
            // A "cob=" line holds for a single call. If it were kept, the next call within the
            // same object would be credited to the wrong one.
            calledObject.clear();
            callCostFollows = true;
        } else if (!text.empty() && (std::isdigit(static_cast<unsigned char>(text.front())) != 0 ||
                                     text.front() == '+' || text.front() == '-' || text.front() == '*')) {
            // The line after "calls=" is skipped because the callee's cost is already listed under
            // the callee itself, and adding it here would count it twice.
            if (callCostFollows) {
                callCostFollows = false;
            } else if (inOwnFunction) {
                std::istringstream fields{line};
                std::string position;
                double instructions = 0;
                // A cost line is a position followed by its cost, so "+3 40" adds 40. The position
                // may be relative, which is why lines that begin with a sign or a star are
                // accepted above; it is read as text and not used.
                if (fields >> position >> instructions) {
                    read.ownInstructions += instructions;
                }
            }
        }
    }
    return read;
}

void check(double value, bool zeroPossible, const std::string& what)
{
    // Finiteness is tested first, since NaN compares false with everything and would pass the
    // other tests. Zero is refused unless the caller says it can really occur, so 0 for a first
    // frame throws "came out 0.000, though work was done".
    if (!std::isfinite(value) || value < 0 || (value == 0 && !zeroPossible)) {
        std::ostringstream text;
        text << std::fixed << std::setprecision(3) << value;
        throw std::runtime_error(what + " came out " + text.str() +
                                 (value == 0 ? ", though work was done" : ", which no real run gives"));
    }
}

void check(const Figures& figures, const std::string& subject, const std::string& run, const Trial& trial)
{
    const std::string of = "the " + subject + "'s ";
    const std::string in = " in " + run;
    check(figures.firstFrameMs, false, of + "exec to first correct frame" + in);
    check(figures.closeToExitMs, false, of + "close request to exit" + in);
    check(figures.peakResidentMiB, false, of + "peak resident memory" + in);
    // Zero is allowed here, as a program at rest may well use less than one tick.
    check(figures.idleTicks, true, of + "CPU while idle" + in);
    // Figures of phases that the trial skipped were never measured, so testing them for being
    // above zero would reject a good run.
    if (trial.repaints > 0) {
        check(figures.cpuPerRepaintUs, false, of + "CPU per repaint" + in);
    }
    if (trial.settle) {
        check(figures.startCpuMs, false, of + "CPU from exec until settled" + in);
    }
}

}  // namespace bench
