// SPDX-License-Identifier: MIT
// hello-world-bench: what a user feels of the program, measured beside the
// floor (the same window and picture on raw Xlib and GLX) and the peer (the
// same program written plainly in C on freeglut). Runs alternate A B C A B C
// on one private Xvfb; the table gives medians and their ratios, with the
// load average before and after, so that a loaded machine shows as one. A
// figure that no real run can give (negative, not a number, or zero where
// work was done) ends the benchmark with status 1 and a line naming it.

#include "child_process.hpp"
#include "desktop.hpp"
#include "desktop_client.hpp"
#include "emulation.hpp"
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
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <cctype>
#include <iterator>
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
};
// One of them, as a row of the table picks it.
using Figure = double Figures::*;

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
    // Other processors' builds of the program, as EMULATOR=PROGRAM, whose first
    // frame under emulation is measured for information.
    std::vector<std::string> emulated;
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
    explicit Bench(Options options)
        : options_{std::move(options)}, desktop_{xprobe::Desktop::start(options_.desktop)}
    {
        display_ = XOpenDisplay(desktop_->displayName().c_str());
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

    Figures measure(const Subject& subject)
    {
        Figures figures;
        XSync(display_, True);  // forget earlier windows' events
        const auto started = Clock::now();
        xprobe::ChildProcess child{subject.binary, {subject.binary.string()}, {{"DISPLAY", desktop_->displayName()}}};
        const auto [window, probe] = waitForFirstFrame(child);
        figures.firstFrameMs = Milliseconds(Clock::now() - started).count();

        const long ticksBefore = xprobe::cpuTicks(child.pid());
        std::this_thread::sleep_for(std::chrono::duration<double>(options_.idleSeconds));
        figures.idleTicks = static_cast<double>(xprobe::cpuTicks(child.pid()) - ticksBefore);

        if (options_.repaints > 0) {
            const long long before = cpuNanoseconds(child.pid());
            forceRepaints(probe, options_.repaints, child);
            figures.cpuPerRepaintUs =
                static_cast<double>(cpuNanoseconds(child.pid()) - before) / 1000.0 / options_.repaints;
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
        xprobe::ChildProcess child{emulator, command, {{"DISPLAY", desktop_->displayName()}}};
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
    // to merge, and the program paints its first frame twice, so the number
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
        if (!desktop_->coveringErasesPixels()) {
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
                                   {{"DISPLAY", desktop_->displayName()}}};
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
    Display* display_ = nullptr;
    Window root_ = 0;
    Window cover_ = 0;
};

double median(std::vector<double> values)
{
    std::ranges::sort(values);
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The median of one figure over a subject's runs.
double medianOf(const std::vector<Figures>& runs, Figure field)
{
    std::vector<double> values;
    std::ranges::transform(runs, std::back_inserter(values), [field](const Figures& run) { return run.*field; });
    return median(values);
}

std::string fixed(double value, int decimals)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

std::string ratio(double value, double reference)
{
    if (reference == 0) {
        return value == 0 ? "=" : "n/a";
    }
    return fixed(value / reference, 2);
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

void check(const Figures& figures, const std::string& subject, int run, bool repaintsForced)
{
    const std::string of = "the " + subject + "'s ";
    const std::string in = " in run " + std::to_string(run);
    check(figures.firstFrameMs, false, of + "exec to first correct frame" + in);
    check(figures.closeToExitMs, false, of + "close request to exit" + in);
    check(figures.peakResidentMiB, false, of + "peak resident memory" + in);
    check(figures.idleTicks, true, of + "CPU while idle" + in);
    if (repaintsForced) {
        check(figures.cpuPerRepaintUs, false, of + "CPU per repaint" + in);
    }
}

}  // namespace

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
    app.add_option("--markdown", options.markdown, "also write the table to this file");
    app.add_option("--emulated", options.emulated,
                   "EMULATOR=PROGRAM: also time another processor's build's first frame under its emulator");
    app.add_option("--desktop", options.desktop, "where the subjects run: Xvfb alone, or weston through Xwayland")
        ->transform(CLI::CheckedTransformer(std::map<std::string, xprobe::DesktopKind>{
                                                {"xvfb", xprobe::DesktopKind::Xvfb},
                                                {"weston", xprobe::DesktopKind::Weston}},
                                            CLI::ignore_case));
    CLI11_PARSE(app, argc, argv);
    if (options.desktop == xprobe::DesktopKind::Weston && options.repaints > 0) {
        // Xwayland keeps a covered window's pixels, so covering forces no repaint there.
        std::cerr << "hello-world-bench: on weston, exposures force no repaint; use --repaints 0\n";
        return EXIT_FAILURE;
    }

    // clang-format off
    const std::vector<Subject> subjects{
        {.name = "program", .binary = std::filesystem::absolute(options.program),
         .repaintFunction = "hello_world::display()"},
        {.name = "floor", .binary = std::filesystem::absolute(options.floor), .repaintFunction = "drawPicture"},
        {.name = "peer", .binary = std::filesystem::absolute(options.peer), .repaintFunction = "display"}};
    // clang-format on
    const std::string started = now();
    const std::string loadBefore = loadAverage();
    Bench bench{options};
    std::vector<std::vector<Figures>> figures(subjects.size());
    for (int run = 0; run < options.runs; ++run) {
        for (std::size_t subject = 0; subject < subjects.size(); ++subject) {
            figures[subject].push_back(bench.measure(subjects[subject]));
            check(figures[subject].back(), subjects[subject].name, run + 1, options.repaints > 0);
        }
        std::cerr << "run " << run + 1 << " of " << options.runs << " done\n";
    }
    const std::string loadAfter = loadAverage();

    struct Row {
        std::string measure;
        Figure field;
        int decimals;
        std::string target;
    };
    // clang-format off
    std::vector<Row> rows{
        {.measure = "exec to first correct frame (ms)", .field = &Figures::firstFrameMs, .decimals = 1,
         .target = "program <= 1.05 x floor"},
        {.measure = "close request to exit (ms)", .field = &Figures::closeToExitMs, .decimals = 2, .target = ""},
        {.measure = "peak resident memory (MiB)", .field = &Figures::peakResidentMiB, .decimals = 2,
         .target = "program <= floor + 2 MiB"},
        {.measure = "CPU while idle for " + fixed(options.idleSeconds, 1) + " s (clock ticks)",
         .field = &Figures::idleTicks, .decimals = 0, .target = "0"},
    };
    if (options.repaints > 0) {
        rows.push_back({.measure = "CPU per repaint over " + std::to_string(options.repaints) + " exposures (us)",
                        .field = &Figures::cpuPerRepaintUs, .decimals = 1, .target = "program <= 1.1 x peer"});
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
          << options.runs << " runs each, alternating program, floor, peer; medians. Load average (1, 5, 15 min) "
          << loadBefore << " before these runs, " << loadAfter << " after: on a loaded machine the times grow, "
          << "and the ratios, measured side by side, are the figures to compare.\n\n"
          << "| measure | program | floor (Xlib/GLX) | peer (C, freeglut) | program / floor | program / peer | target |\n"
          << "|---|---|---|---|---|---|---|\n";
    for (const Row& row : rows) {
        std::array<double, 3> medians{};
        for (std::size_t subject = 0; subject < subjects.size(); ++subject) {
            medians.at(subject) = medianOf(figures[subject], row.field);
        }
        table << "| " << row.measure << " | " << fixed(medians[0], row.decimals) << " | "
              << fixed(medians[1], row.decimals) << " | " << fixed(medians[2], row.decimals) << " | "
              << ratio(medians[0], medians[1]) << " | " << ratio(medians[0], medians[2]) << " | "
              << row.target << " |\n";
    }
    if (!instructions.empty()) {
        table << "| instructions per repaint in the binary's own code (callgrind) | "
              << fixed(instructions[0].perRepaint, 0) << " | " << fixed(instructions[1].perRepaint, 0) << " | "
              << fixed(instructions[2].perRepaint, 0) << " | "
              << ratio(instructions[0].perRepaint, instructions[1].perRepaint) << " | "
              << ratio(instructions[0].perRepaint, instructions[2].perRepaint) << " | |\n";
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
        table << ". The program paints its first frame twice, and exposures can merge while a subject is slow. "
                 "Own code: the functions compiled from each binary's own sources, not the C++ library's "
                 "functions that the program's binary carries copies of and that Mesa's shader compiler calls "
                 "too.\n";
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
              << " runs (the native program's: " << fixed(medianOf(figures[0], &Figures::firstFrameMs), 1)
              << " ms).\n";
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
