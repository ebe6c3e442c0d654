// SPDX-License-Identifier: MIT
// hello-world-bench: what a user feels of the program, measured beside the
// floor (the same window and picture on raw Xlib and GLX) and the peer (the
// same program written plainly in C on freeglut). Runs alternate A B C A B C
// on one private Xvfb; the table gives medians and their ratios.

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
};

struct Figures {
    double firstFrameMs = 0;
    double closeToExitMs = 0;
    double peakResidentMiB = 0;
    double idleTicks = 0;
    double cpuPerRepaintUs = 0;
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
    // Other processors' builds of the program, as EMULATOR=PROGRAM, whose first
    // frame under emulation is measured for information.
    std::vector<std::string> emulated;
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
        xprobe::ChildProcess child{subject.binary, {subject.binary.string()},
                                   {{"DISPLAY", desktop_->displayName()}}};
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

    // Instructions executed in the subject's own binary per repaint, by callgrind:
    // two runs that differ only in their number of repaints, so start-up cancels out.
    double ownInstructionsPerRepaint(const Subject& subject, int repaints)
    {
        const double few = ownInstructions(subject, 2);
        const double many = ownInstructions(subject, 2 + repaints);
        return (many - few) / repaints;
    }

private:
    enum class Colour : std::uint8_t { Blue, White };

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

    double ownInstructions(const Subject& subject, int repaints)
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
        const double total = instructionsIn(output, std::filesystem::canonical(subject.binary));
        std::filesystem::remove(output);
        return total;
    }

    // Sums the self cost of all code in the given binary, inlined code included,
    // straight from callgrind's profile: every cost line counts for the object
    // named by the last "ob=" line, except the line after "calls=", which is the
    // inclusive cost of a call made from there.
    static double instructionsIn(const std::filesystem::path& profile, const std::filesystem::path& binary)
    {
        std::ifstream lines{profile};
        std::map<std::string, std::string> objectNames;  // callgrind's "(id)" compression
        bool inBinary = false;
        bool skipCallCost = false;
        double total = 0;
        // "ob=" and "cob=" share one table: "(id) name" defines an id, "(id)" uses it.
        const auto objectOf = [&objectNames](const std::string& object) {
            if (!object.empty() && object.front() == '(') {
                const std::size_t close = object.find(')');
                const std::string id = object.substr(0, close + 1);
                if (close + 2 <= object.size()) {
                    objectNames[id] = object.substr(close + 2);
                }
                return objectNames[id];
            }
            return object;
        };
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("ob=")) {
                inBinary = objectOf(line.substr(3)) == binary.string();
            } else if (line.starts_with("cob=")) {
                objectOf(line.substr(4));
            } else if (line.starts_with("calls=")) {
                skipCallCost = true;
            } else if (!line.empty() && (std::isdigit(static_cast<unsigned char>(line.front())) != 0 ||
                                         line.front() == '+' || line.front() == '-' || line.front() == '*')) {
                if (skipCallCost) {
                    skipCallCost = false;
                } else if (inBinary) {
                    std::istringstream fields{line};
                    std::string position;
                    double instructions = 0;
                    if (fields >> position >> instructions) {
                        total += instructions;
                    }
                }
            }
        }
        return total;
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
double medianOf(const std::vector<Figures>& runs, double Figures::*field)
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

std::string today()
{
    const std::time_t now = std::time(nullptr);
    std::array<char, 32> text{};
    const std::size_t length = std::strftime(text.data(), text.size(), "%Y-%m-%d", std::gmtime(&now));
    return std::string{text.data(), length};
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
        ->check(CLI::Range(0.0, 600.0))->capture_default_str();
    app.add_option("--repaints", options.repaints, "exposures forced in each run")
        ->check(CLI::Range(0, 100000))->capture_default_str();
    app.add_option("--callgrind-repaints", options.callgrindRepaints,
                   "repaints counted under callgrind (0 leaves callgrind out)")
        ->check(CLI::Range(0, 10000))->capture_default_str();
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

    const std::vector<Subject> subjects{{.name = "program", .binary = std::filesystem::absolute(options.program)},
                                        {.name = "floor", .binary = std::filesystem::absolute(options.floor)},
                                        {.name = "peer", .binary = std::filesystem::absolute(options.peer)}};
    Bench bench{options};
    std::vector<std::vector<Figures>> figures(subjects.size());
    for (int run = 0; run < options.runs; ++run) {
        for (std::size_t subject = 0; subject < subjects.size(); ++subject) {
            figures[subject].push_back(bench.measure(subjects[subject]));
        }
        std::cerr << "run " << run + 1 << " of " << options.runs << " done\n";
    }

    struct Row {
        std::string measure;
        double Figures::*field;
        int decimals;
        std::string target;
    };
    const std::vector<Row> rows{
        {.measure = "exec to first correct frame (ms)", .field = &Figures::firstFrameMs, .decimals = 1,
         .target = "program <= 1.05 x floor"},
        {.measure = "close request to exit (ms)", .field = &Figures::closeToExitMs, .decimals = 2, .target = ""},
        {.measure = "peak resident memory (MiB)", .field = &Figures::peakResidentMiB, .decimals = 2,
         .target = "program <= floor + 2 MiB"},
        {.measure = "CPU while idle for " + fixed(options.idleSeconds, 1) + " s (clock ticks)",
         .field = &Figures::idleTicks, .decimals = 0, .target = "0"},
        {.measure = "CPU per repaint over " + std::to_string(options.repaints) + " exposures (us)",
         .field = &Figures::cpuPerRepaintUs, .decimals = 1, .target = "program <= 1.1 x peer"},
    };

    std::ostringstream table;
    const std::string desktop = options.desktop == xprobe::DesktopKind::Weston
                                    ? "weston (headless, pixman) with Xwayland"
                                    : "Xvfb";
    table << "hello-world benchmark, " << today() << ", " << machine() << "; " << desktop << " with Mesa llvmpipe; "
          << options.runs << " runs each, alternating program, floor, peer; medians.\n\n"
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
    if (options.callgrindRepaints > 0) {
        std::array<double, 3> instructions{};
        for (std::size_t subject = 0; subject < subjects.size(); ++subject) {
            instructions.at(subject) = bench.ownInstructionsPerRepaint(subjects[subject], options.callgrindRepaints);
        }
        table << "| instructions per repaint in the binary's own code (callgrind) | " << fixed(instructions[0], 0)
              << " | " << fixed(instructions[1], 0) << " | " << fixed(instructions[2], 0) << " | "
              << ratio(instructions[0], instructions[1]) << " | " << ratio(instructions[0], instructions[2])
              << " | |\n";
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
        }
        table << "\nFor information: exec to first correct frame under " << emulator.filename().string() << ", "
              << (program.parent_path().filename() / program.filename()).string() << ": median " << fixed(median(times), 1) << " ms over " << options.runs
              << " runs (the native program's: " << fixed(medianOf(figures[0], &Figures::firstFrameMs), 1)
              << " ms).\n";
    }

    std::cout << table.str();
    if (!options.markdown.empty()) {
        std::ofstream{options.markdown} << table.str();
    }
    return EXIT_SUCCESS;
} catch (const std::exception& failure) {
    std::cerr << "hello-world-bench: " << failure.what() << "\n";
    return EXIT_FAILURE;
}
