// SPDX-License-Identifier: MIT
// hello-world-bench: what a user feels of the program, measured beside the
// floor (the same window and picture on raw Xlib and GLX) and the peer (the
// same program written plainly in C on freeglut). Runs alternate A B C A B C
// on one private Xvfb; the table gives medians with their interquartile
// ranges, and the ratios of the medians with a bootstrap interval over the
// alternating runs, so that a gap can be told from noise, with the load
// average before and after, so that a loaded machine shows as one. It also
// measures at larger windows, each on an Xvfb whose screen is the window's
// size, and the first start with an empty shader cache. A figure that no
// real run can give (negative, not a number, or zero where work was done)
// ends the benchmark with status 1 and a line naming it.

#include "child_process.hpp"
#include "virtual_display.hpp"
#include "desktop.hpp"
#include "desktop_client.hpp"
#include "emulation.hpp"
#include "from_afar.hpp"
#include "wait.hpp"

#include <CLI/CLI.hpp>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <numeric>
#include <cctype>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

struct Subject {
    std::string name;
    std::filesystem::path binary;
    // The function that paints one frame, as callgrind names it.
    std::string repaintFunction;
};

struct Figures {
    double firstFrameMs = 0;
    double closeToExitMs = 0;
    double peakResidentMiB = 0;
    double idleTicks = 0;
    double cpuPerRepaintUs = 0;
    // CPU of all threads from exec until the subject has settled after its
    // first frame: what its start costs, the program's second paint included.
    double startCpuMs = 0;
};
// One of them, as a row of the table picks it.
using Figure = double Figures::*;

// A window's size in pixels, as "-geometry WIDTHxHEIGHT" asks for it.
struct Size {
    int width = 0;
    int height = 0;

    [[nodiscard]] std::string text() const { return std::to_string(width) + "x" + std::to_string(height); }
    [[nodiscard]] double pixels() const { return static_cast<double>(width) * height; }
};

// One run of a subject: what it is started with, and what is measured.
struct Trial {
    // Arguments after the binary's name.
    std::vector<std::string> arguments;
    // Besides DISPLAY.
    xprobe::EnvironmentChanges environment;
    double idleSeconds = 0;
    int repaints = 0;
    // Whether to wait for the subject to settle after its first frame and
    // read the CPU its start took.
    bool settle = false;
};

struct Options {
    std::filesystem::path program;
    std::filesystem::path floor;
    std::filesystem::path peer;
    int runs = 10;
    double idleSeconds = 5;
    int repaints = 1000;
    int callgrindRepaints = 50;
    std::filesystem::path markdown;
    xprobe::DesktopKind desktop = xprobe::DesktopKind::Xvfb;
    // Window sizes measured each on a screen of its own size, with their
    // runs and the exposures forced in each; none: the default window only.
    std::vector<std::string> sizes;
    int sizeRuns = 10;
    int sizeRepaints = 50;
    // Runs of each with an empty shader cache.
    int coldRuns = 0;
    // Further runs of each that only start, settle and close, for the first
    // frame, the close and the start's CPU, at every size: cheap enough to
    // run many. None: those figures come from the full runs.
    int startRuns = 0;
    // The same at each size.
    int sizeStartRuns = 0;
    // Further runs of each that start, settle, force the exposures and close,
    // for CPU per repaint: without the idle watch, cheap enough to run many.
    // None: CPU per repaint comes from the full runs.
    int repaintRuns = 0;
    // Where to write CPU per repaint against the pixels, for the plot.
    std::filesystem::path plotData;
    // Other processors' builds of the program, as EMULATOR=PROGRAM, whose first
    // frame under emulation is measured for information.
    std::vector<std::string> emulated;
    // Debian's sshd unpacked, for the runs from afar; none: no such runs.
    std::filesystem::path opensshServer;
    // The links, by their ids (bench::afarLinks); none: every one.
    std::vector<std::string> afarLinks;
    int afarRuns = 5;
    // Where to save the window as the first frame from afar shows, over the
    // 50 ms link at 10 Mbit/s, in a run of the program's of its own.
    std::filesystem::path afarScreenshot;
};

// What callgrind's profile of one run of a subject tells of its binary.
struct Profile {
    // The self cost of the binary's own functions, with the code they inline.
    double ownInstructions = 0;
    // Calls of the subject's repaint function: the frames really painted.
    long long repaints = 0;
    // Whether the repaint function shows in the binary with its source file,
    // which tells the binary's own functions from the library code it carries.
    bool repaintFunctionWithSource = false;
};

// Instructions per repaint in a subject's own code, from two profiles, and
// the repaints each profile counted.
struct OwnInstructions {
    double perRepaint = 0;
    long long fewerRepaints = 0;
    long long moreRepaints = 0;
};

// The probe: a pixel inside the first quad's lower-left quarter, which shows
// texel (0, 0), blue (0.1, 0.2, 0.8), once a correct frame is in the window.
struct Probe {
    Window drawable = 0;
    int x = 0;
    int y = 0;
};

bool near(unsigned long channel, int expected)
{
    return std::abs(static_cast<int>(channel) - expected) <= 2;
}

class Bench {
public:
    // On the desktop the options name, or, given a screen size, on an Xvfb
    // whose screen has that size.
    explicit Bench(Options options, std::optional<Size> screen = std::nullopt) : options_{std::move(options)}
    {
        if (screen) {
            screen_ = std::make_unique<xprobe::VirtualDisplay>(screen->width, screen->height);
            displayName_ = screen_->name();
        } else {
            desktop_ = xprobe::Desktop::start(options_.desktop);
            displayName_ = desktop_->displayName();
            coveringErasesPixels_ = desktop_->coveringErasesPixels();
        }
        display_ = XOpenDisplay(displayName_.c_str());
        if (display_ == nullptr) {
            throw std::runtime_error("cannot open the virtual display");
        }
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        root_ = DefaultRootWindow(display_);
        XSelectInput(display_, root_, SubstructureNotifyMask);
        XSetWindowAttributes settings{};
        settings.override_redirect = True;
        settings.background_pixel = WhitePixel(display_, DefaultScreen(display_));
        cover_ = XCreateWindow(display_, root_, 0, 0, 4, 4, 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWOverrideRedirect | CWBackPixel, &settings);
        XSync(display_, True);
    }

    ~Bench() { XCloseDisplay(display_); }
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;
    Bench(Bench&&) = delete;
    Bench& operator=(Bench&&) = delete;

    Figures measure(const Subject& subject, const Trial& trial)
    {
        Figures figures;
        std::vector<std::string> arguments{subject.binary.string()};
        arguments.insert(arguments.end(), trial.arguments.begin(), trial.arguments.end());
        xprobe::EnvironmentChanges environment = trial.environment;
        environment["DISPLAY"] = displayName_;
        XSync(display_, True);  // forget earlier windows' events
        const auto started = Clock::now();
        xprobe::ChildProcess child{subject.binary, arguments, environment};
        const auto [window, probe] = waitForFirstFrame(child);
        figures.firstFrameMs = Milliseconds(Clock::now() - started).count();

        if (trial.settle) {
            figures.startCpuMs = static_cast<double>(settledCpuNanoseconds(child)) / 1e6;
        }
        if (trial.idleSeconds > 0) {
            const long ticksBefore = xprobe::cpuTicks(child.pid());
            std::this_thread::sleep_for(std::chrono::duration<double>(trial.idleSeconds));
            figures.idleTicks = static_cast<double>(xprobe::cpuTicks(child.pid()) - ticksBefore);
        }

        if (trial.repaints > 0) {
            const long long before = cpuNanoseconds(child.pid());
            forceRepaints(probe, trial.repaints, child);
            figures.cpuPerRepaintUs =
                static_cast<double>(cpuNanoseconds(child.pid()) - before) / 1000.0 / trial.repaints;
        }

        const int exitWatch = static_cast<int>(::syscall(SYS_pidfd_open, child.pid(), 0));
        const auto closing = Clock::now();
        xprobe::sendDeleteWindow(display_, window);
        pollfd exited{.fd = exitWatch, .events = POLLIN, .revents = 0};
        ::poll(&exited, 1, 30000);
        figures.closeToExitMs = Milliseconds(Clock::now() - closing).count();
        ::close(exitWatch);
        const auto ending = child.waitFor(std::chrono::seconds{30});
        if (!ending || !ending->exitedWith(0)) {
            throw std::runtime_error(subject.name + " did not exit with status 0 on the close request");
        }
        figures.peakResidentMiB = static_cast<double>(ending->maxResidentKiB) / 1024.0;
        return figures;
    }

    // Exec to first correct frame of another processor's build under its
    // emulator; the window is closed at once.
    double firstFrameUnderEmulation(const std::filesystem::path& emulator, const std::filesystem::path& program)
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

    // Instructions executed in the subject's own code per repaint, by callgrind:
    // two runs that differ only in their number of repaints, so that start-up
    // cancels out, divided by the difference of the repaints that the two
    // profiles count. Under callgrind a subject is slow enough for exposures
    // to merge, and the program may paint its first frame twice, so the number
    // of frames painted is read from the profiles, never taken as asked.
    OwnInstructions ownInstructionsPerRepaint(const Subject& subject, int repaints)
    {
        const Profile few = profile(subject, 2);
        const Profile many = profile(subject, 2 + repaints);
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

private:
    enum class Colour : std::uint8_t {
        Blue,
        White
    };

    // The child's window once its first correct frame shows, and the probe pixel on it.
    std::pair<Window, Probe> waitForFirstFrame(xprobe::ChildProcess& child)
    {
        const Window window = waitForMappedWindow(child);
        const Probe probe = probeOf(window);
        waitForColour(probe, Colour::Blue, child);
        return {window, probe};
    }

    Window waitForMappedWindow(xprobe::ChildProcess& child)
    {
        const auto deadline = Clock::now() + std::chrono::seconds{120};
        while (Clock::now() < deadline) {
            while (XPending(display_) > 0) {
                XEvent event{};
                XNextEvent(display_, &event);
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
            pollfd connection{.fd = ConnectionNumber(display_), .events = POLLIN, .revents = 0};
            ::poll(&connection, 1, 1);
        }
        throw std::runtime_error("no window was mapped in time");
    }

    // The window titled "Hello World" among the mapped one and its
    // descendants, or 0: a window manager maps its frame with the program's
    // window inside, and some programs (Wine's among them) map other windows too.
    Window titledIn(Window mapped)
    {
        char* name = nullptr;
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
    Probe probeOf(Window window)
    {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display_, window, &attributes);
        const Probe inWindow{.drawable = window, .x = attributes.width * 9 / 16, .y = attributes.height * 7 / 16};
        if (!coveringErasesPixels_) {
            return inWindow;
        }
        Probe onScreen{.drawable = root_, .x = 0, .y = 0};
        Window under = 0;
        XTranslateCoordinates(display_, window, root_, inWindow.x, inWindow.y, &onScreen.x, &onScreen.y, &under);
        return onScreen;
    }

    bool shows(Probe probe, Colour colour)
    {
        XImage* image = XGetImage(display_, probe.drawable, probe.x, probe.y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) {
            return false;
        }
        const unsigned long pixel = XGetPixel(image, 0, 0);
        const unsigned long red = (pixel >> 16U) & 0xffU;
        const unsigned long green = (pixel >> 8U) & 0xffU;
        const unsigned long blue = pixel & 0xffU;
        XDestroyImage(image);
        return colour == Colour::Blue ? near(red, 26) && near(green, 51) && near(blue, 204)
                                      : red == 255 && green == 255 && blue == 255;
    }

    // Polled every 0.5 ms, for as long as the subject keeps using the CPU.
    void waitForColour(Probe probe, Colour colour, xprobe::ChildProcess& child)
    {
        bool ended = false;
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
    void forceRepaints(Probe probe, int count, xprobe::ChildProcess& child)
    {
        int x = 0;
        int y = 0;
        Window under = 0;
        XTranslateCoordinates(display_, probe.drawable, root_, probe.x, probe.y, &x, &y, &under);
        XMoveWindow(display_, cover_, x - 1, y - 1);
        for (int repaint = 0; repaint < count; ++repaint) {
            XMapRaised(display_, cover_);
            XSync(display_, False);
            waitForColour(probe, Colour::White, child);
            XUnmapWindow(display_, cover_);
            XSync(display_, False);
            waitForColour(probe, Colour::Blue, child);
        }
        XSync(display_, True);
    }

    // The CPU the child has used once it has settled after its first frame:
    // read every 10 ms until it has not grown for 50 ms.
    static long long settledCpuNanoseconds(xprobe::ChildProcess& child)
    {
        const auto deadline = Clock::now() + std::chrono::seconds{60};
        long long used = cpuNanoseconds(child.pid());
        auto unchangedSince = Clock::now();
        while (Clock::now() - unchangedSince < std::chrono::milliseconds{50}) {
            if (Clock::now() > deadline || !child.running()) {
                throw std::runtime_error("the subject did not settle after its first frame");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds{10});
            if (const long long reading = cpuNanoseconds(child.pid()); reading != used) {
                used = reading;
                unchangedSince = Clock::now();
            }
        }
        return used;
    }

    // CPU time of all the process's threads (Mesa rasterises on its own), in ns.
    static long long cpuNanoseconds(pid_t pid)
    {
        long long total = 0;
        for (const auto& task : std::filesystem::directory_iterator{"/proc/" + std::to_string(pid) + "/task"}) {
            std::ifstream schedstat{task.path() / "schedstat"};
            long long onCpu = 0;
            if (schedstat >> onCpu) {
                total += onCpu;
            }
        }
        return total;
    }

    Profile profile(const Subject& subject, int repaints)
    {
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
        const auto ending = child.waitFor(std::chrono::seconds{120});
        if (!ending || !ending->exitedWith(0)) {
            throw std::runtime_error(subject.name + " under callgrind did not exit cleanly");
        }
        const Profile read = readProfile(output, std::filesystem::canonical(subject.binary), subject.repaintFunction);
        std::filesystem::remove(output);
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
    static Profile readProfile(const std::filesystem::path& path, const std::filesystem::path& binary,
                               std::string_view repaintFunction)
    {
        std::ifstream lines{path};
        if (!lines) {
            throw std::runtime_error("callgrind wrote no profile to " + path.string());
        }
        std::map<std::string, std::string> objects;
        std::map<std::string, std::string> files;
        std::map<std::string, std::string> functions;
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
                named(files, text.substr(3));
            } else if (text.starts_with("cfi=") || text.starts_with("cfl=")) {
                named(files, text.substr(4));
            } else if (text.starts_with("fn=")) {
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
                    read.repaints += std::stoll(line.substr(6));
                }
                calledObject.clear();
                callCostFollows = true;
            } else if (!text.empty() && (std::isdigit(static_cast<unsigned char>(text.front())) != 0 ||
                                         text.front() == '+' || text.front() == '-' || text.front() == '*')) {
                if (callCostFollows) {
                    callCostFollows = false;
                } else if (inOwnFunction) {
                    std::istringstream fields{line};
                    std::string position;
                    double instructions = 0;
                    if (fields >> position >> instructions) {
                        read.ownInstructions += instructions;
                    }
                }
            }
        }
        return read;
    }

    Options options_;
    std::unique_ptr<xprobe::Desktop> desktop_;
    std::unique_ptr<xprobe::VirtualDisplay> screen_;
    std::string displayName_;
    // Xvfb's root window shows the windows' pixels (see probeOf).
    bool coveringErasesPixels_ = true;
    Display* display_ = nullptr;
    Window root_ = 0;
    Window cover_ = 0;
};

// The q-quantile of the values, interpolated between the two nearest ranks
// (as R's default type 7 and NumPy's linear method do).
double quantile(std::vector<double> values, double q)
{
    std::ranges::sort(values);
    const double position = q * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(position);
    const std::size_t above = std::min(below + 1, values.size() - 1);
    const double fraction = position - static_cast<double>(below);
    return values[below] + (fraction * (values[above] - values[below]));
}

double median(std::vector<double> values)
{
    return quantile(std::move(values), 0.5);
}

// One figure over a subject's runs, in the order they ran.
std::vector<double> valuesOf(const std::vector<Figures>& runs, Figure field)
{
    std::vector<double> values;
    std::ranges::transform(runs, std::back_inserter(values), [field](const Figures& run) { return run.*field; });
    return values;
}

double medianOf(const std::vector<Figures>& runs, Figure field)
{
    return median(valuesOf(runs, field));
}

std::string fixed(double value, int decimals)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

// A figure over the runs: its median, and its interquartile range.
std::string spread(const std::vector<double>& values, int decimals)
{
    return fixed(median(values), decimals) + " (" + fixed(quantile(values, 0.25), decimals) + ".." +
           fixed(quantile(values, 0.75), decimals) + ")";
}

// How the program compares with a reference, round by round of the
// alternation (its ratio to the reference, or its excess over it, in each
// round): the median over the rounds, and the 95 % interval that the median
// spans when the rounds are drawn again with replacement (a bootstrap). A
// round's two runs ran one after the other, under the load of the moment,
// which the comparison within the round cancels.
struct Interval {
    double estimate = 0;
    double lower = 0;
    double upper = 0;
};

// A statistic of the rounds, given as the rounds' indices, with the 95 %
// interval that it spans when the rounds are drawn again with replacement.
template <typename Statistic>
Interval bootstrapped(std::size_t rounds, Statistic statistic)
{
    constexpr int draws = 4000;
    std::vector<std::size_t> every(rounds);
    std::iota(every.begin(), every.end(), std::size_t{0});
    // Seeded alike every time, on purpose: the same runs give the same interval.
    std::mt19937_64 random{47};  // NOLINT(cert-msc32-c,cert-msc51-cpp)
    std::uniform_int_distribution<std::size_t> round{0, rounds - 1};
    std::vector<double> estimates;
    estimates.reserve(draws);
    std::vector<std::size_t> drawn(rounds);
    for (int draw = 0; draw < draws; ++draw) {
        std::ranges::generate(drawn, [&] { return round(random); });
        estimates.push_back(statistic(drawn));
    }
    return {.estimate = statistic(every), .lower = quantile(estimates, 0.025), .upper = quantile(estimates, 0.975)};
}

template <typename Comparison>
Interval bootstrap(const std::vector<double>& subject, const std::vector<double>& reference, Comparison compare)
{
    std::vector<double> rounds;
    for (std::size_t index = 0; index < std::min(subject.size(), reference.size()); ++index) {
        rounds.push_back(compare(subject[index], reference[index]));
    }
    return bootstrapped(rounds.size(), [&rounds](const std::vector<std::size_t>& drawn) {
        std::vector<double> values;
        values.reserve(drawn.size());
        std::ranges::transform(drawn, std::back_inserter(values), [&rounds](std::size_t index) { return rounds[index]; });
        return median(values);
    });
}

// The program's mean over the rounds against the reference's, with its
// interval: for times that fall into groups far apart, where a median
// jumps between the groups with their shares, and a mean weighs each group
// by its share.
Interval ratioOfMeans(const std::vector<double>& subject, const std::vector<double>& reference)
{
    return bootstrapped(std::min(subject.size(), reference.size()), [&](const std::vector<std::size_t>& drawn) {
        double subjectSum = 0;
        double referenceSum = 0;
        for (const std::size_t index : drawn) {
            subjectSum += subject[index];
            referenceSum += reference[index];
        }
        return subjectSum / referenceSum;
    });
}

double ratioOf(double subject, double reference)
{
    return subject / reference;
}

double excessOf(double subject, double reference)
{
    return subject - reference;
}

std::string intervalText(const Interval& interval, int decimals)
{
    return fixed(interval.estimate, decimals) + " (" + fixed(interval.lower, decimals) + ".." +
           fixed(interval.upper, decimals) + ")";
}

// The program's ratio to a reference, with its interval; "=" where both are zero.
std::string ratio(const std::vector<double>& subject, const std::vector<double>& reference)
{
    if (std::ranges::find(reference, 0.0) != reference.end()) {
        return median(subject) == median(reference) ? "=" : "n/a";
    }
    return intervalText(bootstrap(subject, reference, ratioOf), 2);
}

// A target for the program against a reference: at most LIMIT times the
// reference's median, at most LIMIT above it, or no CPU in any run.
struct Target {
    enum class Kind : std::uint8_t {
        Ratio,
        Excess,
        NoneInAnyRun
    };
    Kind kind = Kind::Ratio;
    std::size_t reference = 0;
    double limit = 0;
};

// Met when the whole interval lies within the target, missed when the
// whole interval lies beyond it; where the interval spans the limit, the
// runs cannot tell, and the verdict says so rather than toss a coin.
std::string outcomeOf(const Interval& interval, double limit, std::size_t rounds)
{
    // Too few rounds give an interval that tells nothing, however narrow.
    constexpr std::size_t fewestRounds = 5;
    if (rounds < fewestRounds) {
        return "too few runs to tell";
    }
    if (interval.upper <= limit) {
        return "met";
    }
    return interval.lower > limit ? "missed" : "not told apart";
}

std::string verdict(const Target& target, const std::vector<std::vector<double>>& values,
                    const std::vector<std::string>& names, const std::string& unit)
{
    const std::vector<double>& program = values[0];
    if (target.kind == Target::Kind::NoneInAnyRun) {
        const auto busy = std::ranges::count_if(program, [](double value) { return value != 0; });
        return "0 in every run: " +
               (busy == 0 ? std::string{"met"}
                          : "missed in " + std::to_string(busy) + " of " + std::to_string(program.size()) + " runs");
    }
    const std::vector<double>& reference = values.at(target.reference);
    const std::string& name = names.at(target.reference);
    const bool isRatio = target.kind == Target::Kind::Ratio;
    const Interval interval = isRatio ? bootstrap(program, reference, ratioOf) : bootstrap(program, reference, excessOf);
    const std::string outcome = outcomeOf(interval, target.limit, program.size());
    if (isRatio) {
        return "<= " + fixed(target.limit, 2) + " x " + name + ": " + outcome;
    }
    return "<= " + name + " + " + fixed(target.limit, 0) + " " + unit + ": " + outcome + " (program - " + name +
           " " + intervalText(interval, 2) + ")";
}

std::string machine()
{
    std::ifstream cpuinfo{"/proc/cpuinfo"};
    std::string model = "unknown processor";
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.starts_with("model name")) {
            model = line.substr(line.find(':') + 2);
            break;
        }
    }
    std::ifstream release{"/proc/sys/kernel/osrelease"};
    std::string kernel;
    std::getline(release, kernel);
    return model + ", " + std::to_string(std::thread::hardware_concurrency()) + " cores, Linux " + kernel;
}

std::string now()
{
    const std::time_t now = std::time(nullptr);
    std::array<char, 32> text{};
    const std::size_t length = std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    return std::string{text.data(), length};
}

// The system's load average over 1, 5 and 15 minutes, as /proc/loadavg gives it.
std::string loadAverage()
{
    std::ifstream loadavg{"/proc/loadavg"};
    std::array<std::string, 3> averages{};
    if (!(loadavg >> averages[0] >> averages[1] >> averages[2])) {
        throw std::runtime_error("cannot read the load average from /proc/loadavg");
    }
    return averages[0] + " " + averages[1] + " " + averages[2];
}

// A figure that no real run gives is a fault of the benchmark, never a result.
void check(double value, bool zeroPossible, const std::string& what)
{
    if (!std::isfinite(value) || value < 0 || (value == 0 && !zeroPossible)) {
        throw std::runtime_error(what + " came out " + fixed(value, 3) +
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
    check(figures.idleTicks, true, of + "CPU while idle" + in);
    if (trial.repaints > 0) {
        check(figures.cpuPerRepaintUs, false, of + "CPU per repaint" + in);
    }
    if (trial.settle) {
        check(figures.startCpuMs, false, of + "CPU from exec until settled" + in);
    }
}

// "WIDTHxHEIGHT", each side 1 to 16384 pixels, as the program takes it.
Size sizeOf(const std::string& text)
{
    Size size;
    char separator = 0;
    std::istringstream fields{text};
    if (!(fields >> size.width >> separator >> size.height) || separator != 'x' || !fields.eof() ||
        size.width < 1 || size.height < 1 || size.width > 16384 || size.height > 16384) {
        throw std::runtime_error("--sizes takes WIDTHxHEIGHT, each side 1 to 16384 pixels, not " + text);
    }
    return size;
}

// A directory of the benchmark's own under the temporary directory, removed
// with this object: a shader cache for Mesa (MESA_SHADER_CACHE_DIR).
class TemporaryDirectory {
public:
    TemporaryDirectory()
    {
        std::string name = (std::filesystem::temp_directory_path() / "hello-world-bench-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary directory like " + name);
        }
        path_ = name;
    }
    ~TemporaryDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    TemporaryDirectory(TemporaryDirectory&&) = delete;
    TemporaryDirectory& operator=(TemporaryDirectory&&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] bool empty() const
    {
        return std::filesystem::recursive_directory_iterator{path_} == std::filesystem::recursive_directory_iterator{};
    }

private:
    std::filesystem::path path_;
};

// A measure over the three subjects' runs, in the table.
struct Row {
    std::string measure;
    std::vector<std::vector<double>> values;
    int decimals = 1;
    std::vector<Target> targets;
    std::string unit;
};

constexpr std::size_t floorIndex = 1;
constexpr std::size_t peerIndex = 2;

std::string cells(const Row& row, const std::vector<std::string>& names)
{
    std::string line;
    for (const std::vector<double>& values : row.values) {
        line += " | " + spread(values, row.decimals);
    }
    line += " | " + ratio(row.values[0], row.values[floorIndex]) + " | " + ratio(row.values[0], row.values[peerIndex]) +
            " |";
    const char* separator = " ";
    for (const Target& target : row.targets) {
        line += separator + verdict(target, row.values, names, row.unit);
        separator = "; ";
    }
    return line + " |\n";
}

// The three subjects' values of one figure, each in the order of its runs.
std::vector<std::vector<double>> valuesOf(const std::vector<std::vector<Figures>>& figures, Figure field)
{
    std::vector<std::vector<double>> values;
    std::ranges::transform(figures, std::back_inserter(values),
                           [field](const std::vector<Figures>& runs) { return valuesOf(runs, field); });
    return values;
}

std::vector<double> scaled(std::vector<double> values, double factor)
{
    std::ranges::transform(values, values.begin(), [factor](double value) { return value * factor; });
    return values;
}

const char* const tableHead =
    " | program | floor (Xlib/GLX) | peer (C, freeglut) | program / floor | program / peer | target: verdict |\n";
const char* const tableRule = "|---|---|---|---|---|---|---|\n";

}  // namespace

// Runs each subject once a round, for ROUNDS rounds, and gives each
// subject's figures round by round. Each round starts one subject further on
// than the round before, so that no subject always runs first, or always
// right after the same other one: an order's own cost (a server still busy
// with the last window's end, a cache the last run warmed) falls on each
// alike. Each round done is told on standard error as PROGRESS N of ROUNDS,
// unless PROGRESS is empty.
template <typename Measure>
std::vector<std::vector<Figures>> alternate(std::size_t subjects, int rounds, const std::string& progress,
                                            const Measure& measure)
{
    std::vector<std::vector<Figures>> figures(subjects);
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t step = 0; step < subjects; ++step) {
            const std::size_t subject = (static_cast<std::size_t>(round) + step) % subjects;
            figures[subject].push_back(measure(subject, round));
        }
        if (!progress.empty()) {
            std::cerr << progress << " " << round + 1 << " of " << rounds << " done\n";
        }
    }
    return figures;
}

// The table from afar: each link, its rounds alternating program, floor and
// peer, each subject started through ssh -Y on the far side of the link.
void fromAfar(const Options& options, const std::vector<Subject>& subjects, const std::vector<std::string>& names,
              std::ostringstream& table)
{
    if (::geteuid() != 0) {
        throw std::runtime_error("from afar: sshd needs mount and PID namespaces of its own, which only root may make");
    }
    const std::string started = now();
    const std::string loadBefore = loadAverage();
    bench::FromAfar afar{std::filesystem::absolute(options.opensshServer)};
    table << "\nFrom afar, started " << started << ": ssh -Y to a private sshd on 127.0.0.1 through the benchmark's "
          << "own link, which delays each direction and caps its rate, the subject's window on an Xvfb; "
          << options.afarRuns << " runs each a link, alternating. Time from the ssh command to the whole picture on "
          << "the desktop's side, and from the delete request, sent then, to ssh's end; bytes that the link carried "
          << "both ways, SSH's own included.\n";
    for (const bench::AfarLink& link : bench::afarLinks()) {
        if (!options.afarLinks.empty() && std::ranges::find(options.afarLinks, link.id) == options.afarLinks.end()) {
            continue;
        }
        std::vector<std::vector<bench::AfarFigures>> runs(subjects.size());
        for (int round = 0; round < options.afarRuns; ++round) {
            for (std::size_t step = 0; step < subjects.size(); ++step) {
                const std::size_t subject = (static_cast<std::size_t>(round) + step) % subjects.size();
                const bench::AfarFigures one = afar.measure(subjects[subject].binary, link.link, link.compressed);
                const std::string run = subjects[subject].name + " from afar, " + link.link.name + ": ";
                check(one.firstFrameMs, false, run + "first correct frame");
                check(one.bytesToFirstFrame, false, run + "bytes to the first frame");
                check(one.bytesToClose, false, run + "bytes to close");
                check(one.closeMs, false, run + "close request to ssh's end");
                runs[subject].push_back(one);
            }
        }
        std::cerr << "from afar: " << link.link.name << " done\n";
        const auto values = [&runs](double bench::AfarFigures::*field, double factor) {
            std::vector<std::vector<double>> each;
            for (const std::vector<bench::AfarFigures>& subject : runs) {
                std::vector<double> figure;
                std::ranges::transform(subject, std::back_inserter(figure),
                                       [field, factor](const bench::AfarFigures& one) { return one.*field * factor; });
                each.push_back(figure);
            }
            return each;
        };
        const std::vector<Row> rows{
            {.measure = "first correct frame (ms)", .values = values(&bench::AfarFigures::firstFrameMs, 1), .decimals = 0, .targets = {{.kind = Target::Kind::Ratio, .reference = peerIndex, .limit = 1.02}}, .unit = "ms"},
            {.measure = "bytes to the first frame (KiB)", .values = values(&bench::AfarFigures::bytesToFirstFrame, 1.0 / 1024), .decimals = 1, .targets = {}, .unit = "KiB"},
            {.measure = "bytes to close (KiB)", .values = values(&bench::AfarFigures::bytesToClose, 1.0 / 1024), .decimals = 1, .targets = {{.kind = Target::Kind::Excess, .reference = peerIndex, .limit = 16}}, .unit = "KiB"},
            {.measure = "close request to ssh's end (ms)", .values = values(&bench::AfarFigures::closeMs, 1), .decimals = 0, .targets = {{.kind = Target::Kind::Ratio, .reference = peerIndex, .limit = 1.02}}, .unit = "ms"}};
        table << "\n| " << link.link.name << tableHead << tableRule;
        for (const Row& row : rows) {
            table << "| " << row.measure << cells(row, names);
        }
    }
    if (!options.afarScreenshot.empty()) {
        const bench::AfarLink& link = bench::afarLinks().at(4);
        afar.measure(subjects[0].binary, link.link, link.compressed, options.afarScreenshot);
        table << "\nThe program's first frame from afar, " << link.link.name << ", as it showed: "
              << options.afarScreenshot.filename().string() << ".\n";
    }
    table << "\nLoad average (1, 5, 15 min) " << loadBefore << " before, " << loadAverage() << " after.\n";
}

int main(int argc, char** argv)
try {
    Options options;
    CLI::App app{"Measures hello-world against a raw Xlib/GLX floor and a plain C freeglut peer."};
    app.add_option("--program", options.program, "the hello-world binary")->required()->check(CLI::ExistingFile);
    app.add_option("--floor", options.floor, "the raw Xlib/GLX reference")->required()->check(CLI::ExistingFile);
    app.add_option("--peer", options.peer, "the plain C freeglut reference")->required()->check(CLI::ExistingFile);
    app.add_option("--runs", options.runs, "runs of each, alternating")->check(CLI::Range(1, 1000))->capture_default_str();
    app.add_option("--idle-seconds", options.idleSeconds, "idle time watched after the first frame")
        ->check(CLI::Range(0.0, 600.0))
        ->capture_default_str();
    app.add_option("--repaints", options.repaints, "exposures forced in each run")
        ->check(CLI::Range(0, 100000))
        ->capture_default_str();
    app.add_option("--callgrind-repaints", options.callgrindRepaints,
                   "repaints counted under callgrind (0 leaves callgrind out)")
        ->check(CLI::Range(0, 10000))
        ->capture_default_str();
    app.add_option("--sizes", options.sizes,
                   "WIDTHxHEIGHT...: also measure at these window sizes, each on a screen of its size");
    app.add_option("--size-runs", options.sizeRuns, "runs of each at each size")
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    app.add_option("--size-repaints", options.sizeRepaints, "exposures forced in each run at each size")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    app.add_option("--cold-runs", options.coldRuns, "runs of each with an empty shader cache")
        ->check(CLI::Range(0, 1000))
        ->capture_default_str();
    app.add_option("--start-runs", options.startRuns,
                   "runs of each that only start and close, for the first frame and the close (0: the full runs')")
        ->check(CLI::Range(0, 1000))
        ->capture_default_str();
    app.add_option("--size-start-runs", options.sizeStartRuns,
                   "runs of each at each size that only start and close, for the first frame and the start's CPU "
                   "(0: the runs at that size)")
        ->check(CLI::Range(0, 1000))
        ->capture_default_str();
    app.add_option("--repaint-runs", options.repaintRuns,
                   "runs of each that start, force the exposures and close, for CPU per repaint (0: the full runs')")
        ->check(CLI::Range(0, 1000))
        ->capture_default_str();
    app.add_option("--plot-data", options.plotData, "write CPU per repaint against the pixels here, for gnuplot");
    app.add_option("--markdown", options.markdown, "also write the table to this file");
    app.add_option("--emulated", options.emulated,
                   "EMULATOR=PROGRAM: also time another processor's build's first frame under its emulator");
    app.add_option("--desktop", options.desktop, "where the subjects run: Xvfb alone, or weston through Xwayland")
        ->transform(CLI::CheckedTransformer(std::map<std::string, xprobe::DesktopKind>{
                                                {"xvfb", xprobe::DesktopKind::Xvfb},
                                                {"weston", xprobe::DesktopKind::Weston}},
                                            CLI::ignore_case));
    app.add_option("--openssh-server", options.opensshServer,
                   "Debian's sshd unpacked here (tests/desktops/openssh_server.sh): also measure from afar, over "
                   "ssh -Y through slow links")
        ->check(CLI::ExistingDirectory);
    app.add_option("--afar-links", options.afarLinks, "the links from afar, by id (default: every one)")
        ->check(CLI::IsMember([] {
            std::vector<std::string> ids;
            std::ranges::transform(bench::afarLinks(), std::back_inserter(ids),
                                   [](const bench::AfarLink& link) { return link.id; });
            return ids;
        }()));
    app.add_option("--afar-runs", options.afarRuns, "runs of each over each link from afar, alternating")
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    app.add_option("--afar-screenshot", options.afarScreenshot,
                   "save the program's window as its first frame from afar shows, 50 ms away at 10 Mbit/s, here");
    CLI11_PARSE(app, argc, argv);
    if (options.desktop == xprobe::DesktopKind::Weston && (options.repaints > 0 || !options.sizes.empty())) {
        // Xwayland keeps a covered window's pixels, so covering forces no repaint there.
        std::cerr << "hello-world-bench: on weston, exposures force no repaint; use --repaints 0 and no --sizes\n";
        return EXIT_FAILURE;
    }
    std::vector<Size> sizes;
    std::ranges::transform(options.sizes, std::back_inserter(sizes), sizeOf);

    // clang-format off
    const std::vector<Subject> subjects{
        {.name = "program", .binary = std::filesystem::absolute(options.program),
         .repaintFunction = "hello_world::display()"},
        {.name = "floor", .binary = std::filesystem::absolute(options.floor), .repaintFunction = "drawPicture"},
        {.name = "peer", .binary = std::filesystem::absolute(options.peer), .repaintFunction = "display"}};
    // clang-format on
    std::vector<std::string> names;
    std::ranges::transform(subjects, std::back_inserter(names), &Subject::name);

    // Mesa's shader cache of the benchmark's own, warmed by one run of each
    // subject that is not counted: the start a person has every time but
    // the first, whatever another user of the machine does to theirs.
    const TemporaryDirectory warmCache;
    const xprobe::EnvironmentChanges warm{{"MESA_SHADER_CACHE_DIR", warmCache.path().string()}};

    const std::string started = now();
    const std::string loadBefore = loadAverage();
    Bench bench{options};
    for (const Subject& subject : subjects) {
        bench.measure(subject, {.arguments = {}, .environment = warm, .idleSeconds = 0, .repaints = 0, .settle = false});
    }
    // One run of a subject in a trial, checked, named in a failure as KIND N
    // and WHERE.
    const auto measuring = [&subjects](Bench& on, const Trial& trial, const std::string& kind,
                                       const std::string& where) {
        return [&on, &subjects, trial, kind, where](std::size_t subject, int run) {
            const Figures measured = on.measure(subjects[subject], trial);
            check(measured, subjects[subject].name, kind + " " + std::to_string(run + 1) + where, trial);
            return measured;
        };
    };
    // Whether CPU per repaint has runs of its own.
    const bool repaintRunsOfTheirOwn = options.repaintRuns > 0 && options.repaints > 0;

    // Idle is watched once the subject has settled after its first frame: the
    // program's second paint of it belongs to its start, not to its idling.
    // The exposures are forced here unless runs of their own force them.
    // clang-format off
    const Trial trial{.arguments = {}, .environment = warm, .idleSeconds = options.idleSeconds,
                      .repaints = repaintRunsOfTheirOwn ? 0 : options.repaints, .settle = true};
    // clang-format on
    const std::vector<std::vector<Figures>> figures =
        alternate(subjects.size(), options.runs, "run", measuring(bench, trial, "run", ""));

    // Runs that only start, settle and close: the first frame and the close.
    const Trial start{.arguments = {}, .environment = warm, .idleSeconds = 0, .repaints = 0, .settle = true};
    const std::vector<std::vector<Figures>> starts =
        alternate(subjects.size(), options.startRuns, "", measuring(bench, start, "start run", ""));
    const std::vector<std::vector<Figures>>& startFigures = options.startRuns > 0 ? starts : figures;

    // Runs that start, settle, force the exposures and close: CPU per repaint.
    // clang-format off
    const Trial repaint{.arguments = {}, .environment = warm, .idleSeconds = 0, .repaints = options.repaints,
                        .settle = true};
    // clang-format on
    const std::vector<std::vector<Figures>> repaints = alternate(
        subjects.size(), repaintRunsOfTheirOwn ? options.repaintRuns : 0, "", measuring(bench, repaint, "repaint run", ""));
    const std::vector<std::vector<Figures>>& repaintFigures = repaintRunsOfTheirOwn ? repaints : figures;

    // The first start: each run with a shader cache of its own, empty, which
    // Mesa must fill (it is an error should it write nothing there: the run
    // would not have used it).
    const std::vector<std::vector<Figures>> cold =
        alternate(subjects.size(), options.coldRuns, "empty shader cache run", [&](std::size_t subject, int run) {
            const TemporaryDirectory cache;
            // clang-format off
            const Trial first{.arguments = {}, .environment = {{"MESA_SHADER_CACHE_DIR", cache.path().string()}},
                              .idleSeconds = 0, .repaints = 0, .settle = false};
            // clang-format on
            const Figures measured = bench.measure(subjects[subject], first);
            const std::string which = "empty shader cache run " + std::to_string(run + 1);
            check(measured, subjects[subject].name, which, first);
            if (cache.empty()) {
                throw std::runtime_error("the " + subjects[subject].name + " wrote nothing to its shader cache " +
                                         cache.path().string() + " in " + which + ": Mesa did not use it");
            }
            return measured;
        });
    const std::string loadAfter = loadAverage();

    // clang-format off
    std::vector<Row> rows{
        {.measure = "exec to first correct frame (ms)", .values = valuesOf(startFigures, &Figures::firstFrameMs),
         .decimals = 1,
         .targets = {{.kind = Target::Kind::Ratio, .reference = floorIndex, .limit = 1.05},
                     {.kind = Target::Kind::Ratio, .reference = peerIndex, .limit = 1.05}},
         .unit = "ms"}};
    if (options.coldRuns > 0) {
        rows.push_back({.measure = "exec to first correct frame, empty shader cache (ms)",
                        .values = valuesOf(cold, &Figures::firstFrameMs), .decimals = 1,
                        .targets = {{.kind = Target::Kind::Ratio, .reference = peerIndex, .limit = 1.05}},
                        .unit = "ms"});
    }
    rows.push_back({.measure = "close request to exit (ms)", .values = valuesOf(startFigures, &Figures::closeToExitMs),
                    .decimals = 2, .targets = {{.kind = Target::Kind::Ratio, .reference = peerIndex, .limit = 1.05}},
                    .unit = "ms"});
    rows.push_back({.measure = "peak resident memory (MiB)", .values = valuesOf(figures, &Figures::peakResidentMiB),
                    .decimals = 2, .targets = {{.kind = Target::Kind::Excess, .reference = floorIndex, .limit = 2}},
                    .unit = "MiB"});
    rows.push_back({.measure = "CPU while idle for " + fixed(options.idleSeconds, 1) + " s (clock ticks)",
                    .values = valuesOf(figures, &Figures::idleTicks), .decimals = 0,
                    .targets = {{.kind = Target::Kind::NoneInAnyRun, .reference = 0, .limit = 0}}, .unit = ""});
    if (options.repaints > 0) {
        rows.push_back({.measure = "CPU per repaint over " + std::to_string(options.repaints) + " exposures (us)",
                        .values = valuesOf(repaintFigures, &Figures::cpuPerRepaintUs), .decimals = 1,
                        .targets = {{.kind = Target::Kind::Ratio, .reference = peerIndex, .limit = 1.05}},
                        .unit = "us"});
    }
    // clang-format on

    std::vector<OwnInstructions> instructions;
    for (const Subject& subject : subjects) {
        if (options.callgrindRepaints > 0) {
            instructions.push_back(bench.ownInstructionsPerRepaint(subject, options.callgrindRepaints));
            check(instructions.back().perRepaint, false,
                  "instructions per repaint in the " + subject.name + "'s own code (callgrind, " +
                      std::to_string(instructions.back().moreRepaints - instructions.back().fewerRepaints) +
                      " repaints counted)");
        }
    }

    std::ostringstream table;
    const std::string desktop = options.desktop == xprobe::DesktopKind::Weston
                                    ? "weston (headless, pixman) with Xwayland"
                                    : "Xvfb";
    table << "hello-world benchmark, started " << started << ", " << machine() << "; " << desktop << " with Mesa llvmpipe; "
          << options.runs << " runs each, alternating program, floor, peer, each round starting one further on"
          << (options.startRuns > 0 ? ", " + std::to_string(options.startRuns) +
                                          " that only start, settle and close (the first frame and the close)"
                                    : "")
          << (repaintRunsOfTheirOwn
                  ? ", " + std::to_string(options.repaintRuns) + " that start, settle, take " +
                        std::to_string(options.repaints) + " exposures and close (CPU per repaint)"
                  : "")
          << (options.coldRuns > 0 ? ", and " + std::to_string(options.coldRuns) + " with an empty shader cache" : "")
          << ". Load average (1, 5, 15 min) " << loadBefore << " before these runs, " << loadAfter
          << " after: on a loaded machine the times grow, and the ratios, measured side by side, are the "
             "figures to compare.\n\n"
          << "Each figure is the median over the runs, with the interquartile range in brackets. Each ratio is "
             "the median over the rounds of the alternation of the program's ratio to the reference within the "
             "round, with the 95 % interval that this median spans when the rounds are drawn again with "
             "replacement (a bootstrap of 4000 draws). A target is met when the whole interval meets it, missed "
             "when the whole interval misses it, and otherwise not told apart by these runs.\n\n"
          << "| measure" << tableHead << tableRule;
    for (const Row& row : rows) {
        table << "| " << row.measure << cells(row, names);
    }
    if (!instructions.empty()) {
        table << "| instructions per repaint in the binary's own code (callgrind) | "
              << fixed(instructions[0].perRepaint, 0) << " | " << fixed(instructions[1].perRepaint, 0) << " | "
              << fixed(instructions[2].perRepaint, 0) << " | "
              << fixed(instructions[0].perRepaint / instructions[1].perRepaint, 2) << " | "
              << fixed(instructions[0].perRepaint / instructions[2].perRepaint, 2) << " | |\n";
        table << "\nUnder callgrind, two runs of each with 2 and " << 2 + options.callgrindRepaints
              << " repaints forced; their difference in instructions, divided by their difference in the calls "
                 "of the repaint function that their profiles count:";
        const char* separator = " ";
        for (std::size_t subject = 0; subject < subjects.size(); ++subject) {
            table << separator << subjects[subject].name << " "
                  << instructions[subject].fewerRepaints << " and " << instructions[subject].moreRepaints << " ("
                  << subjects[subject].repaintFunction << ")";
            separator = ", ";
        }
        table << ". Exposures can merge while a subject is slow. "
                 "Own code: the functions compiled from each binary's own sources, not the C++ library's "
                 "functions that the program's binary carries copies of and that Mesa's shader compiler calls "
                 "too. Instruction counts do not vary between runs.\n";
    }

    {
        // The close's times fall into two groups a clock tick apart, in every
        // subject; the means beside the medians weigh each group by its share.
        const std::vector<std::vector<double>> closes = valuesOf(startFigures, &Figures::closeToExitMs);
        const auto mean = [](const std::vector<double>& values) {
            return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
        };
        table << "\nFor information, the close request to exit by its means over the same runs, which weigh every "
                 "run alike where a median follows the larger of two groups of times (docs/benchmark.md): program "
              << fixed(mean(closes[0]), 2) << " ms, floor " << fixed(mean(closes[floorIndex]), 2) << " ms, peer "
              << fixed(mean(closes[peerIndex]), 2) << " ms; program / peer "
              << intervalText(ratioOfMeans(closes[0], closes[peerIndex]), 2) << ".\n";
    }

    for (const std::string& emulated : options.emulated) {
        const std::size_t separator = emulated.find('=');
        if (separator == std::string::npos) {
            throw std::runtime_error("--emulated takes EMULATOR=PROGRAM, not " + emulated);
        }
        const std::filesystem::path emulator = emulated.substr(0, separator);
        const std::filesystem::path program = emulated.substr(separator + 1);
        std::vector<double> times;
        times.reserve(static_cast<std::size_t>(options.runs));
        for (int run = 0; run < options.runs; ++run) {
            times.push_back(bench.firstFrameUnderEmulation(emulator, program));
            check(times.back(), false,
                  "exec to first correct frame under " + emulator.string() + " in run " + std::to_string(run + 1));
        }
        table << "\nFor information: exec to first correct frame under " << emulator.filename().string() << ", "
              << (program.parent_path().filename() / program.filename()).string() << ": median " << fixed(median(times), 1) << " ms over " << options.runs
              << " runs (the native program's: " << fixed(medianOf(startFigures[0], &Figures::firstFrameMs), 1)
              << " ms).\n";
    }

    if (!sizes.empty()) {
        const std::string sizesStarted = now();
        const std::string sizesLoadBefore = loadAverage();
        // At each size, each subject's figures over its runs.
        std::vector<std::vector<std::vector<Figures>>> bySize;
        // And its figures from the runs that only start and close, or from the full runs.
        std::vector<std::vector<std::vector<Figures>>> startsBySize;
        for (const Size& size : sizes) {
            Bench sized{options, size};
            // clang-format off
            const Trial atSize{.arguments = {"-geometry", size.text()}, .environment = warm, .idleSeconds = 0,
                               .repaints = options.sizeRepaints, .settle = true};
            // clang-format on
            std::vector<std::vector<Figures>> runs =
                alternate(subjects.size(), options.sizeRuns, "", measuring(sized, atSize, "run", " at " + size.text()));
            // clang-format off
            const Trial startAtSize{.arguments = atSize.arguments, .environment = warm, .idleSeconds = 0,
                                    .repaints = 0, .settle = true};
            // clang-format on
            std::vector<std::vector<Figures>> startsAtSize = alternate(
                subjects.size(), options.sizeStartRuns, "", measuring(sized, startAtSize, "start run", " at " + size.text()));
            std::cerr << size.text() << ": " << options.sizeRuns << " runs and " << options.sizeStartRuns
                      << " start runs done\n";
            bySize.push_back(std::move(runs));
            startsBySize.push_back(options.sizeStartRuns > 0 ? std::move(startsAtSize) : bySize.back());
        }
        const std::string sizesLoadAfter = loadAverage();

        table << "\nAgainst the window's size, started " << sizesStarted << ": each size on an Xvfb whose screen "
              << "is the window's size, each subject started with -geometry WIDTHxHEIGHT; " << options.sizeRuns
              << " runs each, alternating, " << options.sizeRepaints << " exposures forced in each"
              << (options.sizeStartRuns > 0 ? ", and " + std::to_string(options.sizeStartRuns) +
                                                  " that only start, settle and close (the first frame and the start's "
                                                  "CPU)"
                                            : "")
              << ". Load average "
              << sizesLoadBefore << " before these runs, " << sizesLoadAfter << " after.\n";
        struct SizeRow {
            std::string measure;
            Figure field;
            double factor;
            int decimals;
            Target target;
            std::string unit;
            // Whether the figure comes from the runs that only start and close.
            bool fromStarts;
        };
        // clang-format off
        const std::vector<SizeRow> sizeRows{
            {.measure = "exec to first correct frame (ms)", .field = &Figures::firstFrameMs, .factor = 1,
             .decimals = 1, .target = {.kind = Target::Kind::Ratio, .reference = peerIndex, .limit = 1.05},
             .unit = "ms", .fromStarts = true},
            {.measure = "CPU per repaint (ms)", .field = &Figures::cpuPerRepaintUs, .factor = 1e-3, .decimals = 3,
             .target = {.kind = Target::Kind::Ratio, .reference = peerIndex, .limit = 1.05}, .unit = "ms",
             .fromStarts = false},
            {.measure = "peak resident memory (MiB)", .field = &Figures::peakResidentMiB, .factor = 1, .decimals = 2,
             .target = {.kind = Target::Kind::Excess, .reference = peerIndex, .limit = 2}, .unit = "MiB",
             .fromStarts = false},
        };
        // clang-format on
        for (const SizeRow& sizeRow : sizeRows) {
            table << "\n| " << sizeRow.measure << ", window (megapixels)" << tableHead << tableRule;
            for (std::size_t index = 0; index < sizes.size(); ++index) {
                std::vector<std::vector<double>> values;
                std::ranges::transform(sizeRow.fromStarts ? startsBySize[index] : bySize[index],
                                       std::back_inserter(values),
                                       [&sizeRow](const std::vector<Figures>& runs) {
                                           return scaled(valuesOf(runs, sizeRow.field), sizeRow.factor);
                                       });
                // clang-format off
                const Row row{.measure = {}, .values = std::move(values), .decimals = sizeRow.decimals,
                              .targets = {sizeRow.target}, .unit = sizeRow.unit};
                // clang-format on
                table << "| " << sizes[index].text() << " (" << fixed(sizes[index].pixels() / 1e6, 2) << ")"
                      << cells(row, names);
            }
        }
        // What the start costs, and how much of it is the program's second
        // paint of its first frame: beside the peer, which paints it once.
        table << "\nThe start's cost: CPU of all threads from exec until the subject has settled after its first "
                 "frame (its CPU unchanged for 50 ms), in ms. The program paints its first frame twice only where its window "
                 "was resized before it, which the Xvfb does not do; the program's extra CPU over the peer's is set "
                 "beside one repaint of the program's.\n\n"
              << "| window | program | floor (Xlib/GLX) | peer (C, freeglut) | program - peer | the program's CPU "
                 "per repaint |\n|---|---|---|---|---|---|\n";
        for (std::size_t index = 0; index < sizes.size(); ++index) {
            const std::vector<std::vector<double>> startCpu = valuesOf(startsBySize[index], &Figures::startCpuMs);
            table << "| " << sizes[index].text();
            for (const std::vector<double>& values : startCpu) {
                table << " | " << spread(values, 1);
            }
            table << " | " << intervalText(bootstrap(startCpu[0], startCpu[peerIndex], excessOf), 1) << " | "
                  << spread(scaled(valuesOf(bySize[index][0], &Figures::cpuPerRepaintUs), 1e-3), 1) << " |\n";
        }

        if (!options.plotData.empty()) {
            std::ofstream plot{options.plotData};
            plot << "# pixels, then for each of program, floor, peer: CPU per repaint (ms), median, first and "
                    "third quartile\n";
            for (std::size_t index = 0; index < sizes.size(); ++index) {
                plot << fixed(sizes[index].pixels(), 0);
                for (const std::vector<Figures>& runs : bySize[index]) {
                    const std::vector<double> values = scaled(valuesOf(runs, &Figures::cpuPerRepaintUs), 1e-3);
                    plot << " " << fixed(median(values), 4) << " " << fixed(quantile(values, 0.25), 4) << " "
                         << fixed(quantile(values, 0.75), 4);
                }
                plot << "\n";
            }
            plot.close();
            if (!plot) {
                throw std::runtime_error("cannot write the plot's data to " + options.plotData.string());
            }
            table << "\n![CPU per repaint against the window's pixels, program, floor and peer]("
                  << options.plotData.stem().string() << ".svg)\n";
        }
    }

    if (!options.opensshServer.empty()) {
        fromAfar(options, subjects, names, table);
    }

    std::cout << table.str();
    if (!options.markdown.empty()) {
        std::ofstream markdown{options.markdown};
        markdown << "<!-- Made by hello-world-bench (scripts/bench.sh) from one run: run it again rather than edit. -->\n\n"
                 << table.str();
        markdown.close();
        if (!markdown) {
            throw std::runtime_error("cannot write the table to " + options.markdown.string());
        }
    }
    return EXIT_SUCCESS;
} catch (const std::exception& failure) {
    std::cerr << "hello-world-bench: " << failure.what() << "\n";
    return EXIT_FAILURE;
}
