// SPDX-License-Identifier: MIT
// The subjects' runs: each subject started on a private X server, its first
// correct frame seen on screen, its repaints forced by exposures, its CPU and
// memory read, and its close timed; callgrind's count of the instructions in
// its own code; and the alternation of the subjects round by round.
#pragma once

#include "child_process.hpp"
#include "virtual_display.hpp"
#include "desktop.hpp"

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bench {

// What to run, as the command line asks for it.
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
    // Each one count for every size, or one for each: the small sizes, whose
    // runs are cheap and whose repaints scatter more, can have more.
    std::vector<int> sizeRuns{10};
    std::vector<int> sizeRepaints{50};
    [[nodiscard]] int sizeRunsAt(std::size_t size) const { return sizeRuns.size() == 1 ? sizeRuns[0] : sizeRuns.at(size); }
    [[nodiscard]] int sizeRepaintsAt(std::size_t size) const
    {
        return sizeRepaints.size() == 1 ? sizeRepaints[0] : sizeRepaints.at(size);
    }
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
    // Where to write every run's figures.
    std::filesystem::path runsData;
    // llvmpipe's rasteriser threads (LP_NUM_THREADS) in the runs that force
    // exposures, for CPU per repaint; none: as many as Mesa chooses, one for
    // each processor the process may use. With many, how often they block on
    // one another changes from one process to the next, and with it the CPU
    // a repaint takes (docs/benchmark.md, "CPU per repaint and llvmpipe's
    // threads").
    std::optional<int> rasteriserThreads = 1;
    // Other processors' builds of the program, as EMULATOR=PROGRAM, whose first
    // frame under emulation is measured for information.
    std::vector<std::string> emulated;
    // Debian's sshd unpacked, for the runs from afar; none: no such runs.
    std::filesystem::path opensshServer;
    // The links, by their ids (afarLinks); none: every one.
    std::vector<std::string> afarLinks;
    int afarRuns = 5;
    // Runs of each over the links named here, by id, in place of afarRuns:
    // for links where a run is cheap and its figures scatter by more than
    // the target's margin, such as no link, where a run costs a fraction of
    // a second and the close, a few ms, scatters by a tenth from run to run.
    std::map<std::string, int> afarLinkRuns;
    [[nodiscard]] int afarRunsOver(const std::string& linkId) const
    {
        const auto named = afarLinkRuns.find(linkId);
        return named == afarLinkRuns.end() ? afarRuns : named->second;
    }
    // Where to save the window as the first frame from afar shows, over the
    // 50 ms link at 10 Mbit/s, in a run of the program's of its own.
    std::filesystem::path afarScreenshot;

    // Whether CPU per repaint has runs of its own.
    [[nodiscard]] bool repaintRunsOfTheirOwn() const { return repaintRuns > 0 && repaints > 0; }
};

struct Subject {
    std::string name;
    std::filesystem::path binary;
    // The function that paints one frame, as callgrind names it.
    std::string repaintFunction;
};

// The subjects in the order of the table's columns; the program is the first.
constexpr std::size_t programIndex = 0;
constexpr std::size_t floorIndex = 1;
constexpr std::size_t peerIndex = 2;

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

// One figure over a subject's runs, in the order they ran.
std::vector<double> valuesOf(const std::vector<Figures>& runs, Figure field);
// The subjects' values of one figure, each in the order of its runs.
std::vector<std::vector<double>> valuesOf(const std::vector<std::vector<Figures>>& figures, Figure field);

// A window's size in pixels, as "-geometry WIDTHxHEIGHT" asks for it.
struct Size {
    int width = 0;
    int height = 0;

    [[nodiscard]] std::string text() const { return std::to_string(width) + "x" + std::to_string(height); }
    [[nodiscard]] double pixels() const { return static_cast<double>(width) * height; }
};

// "WIDTHxHEIGHT", each side 1 to 16384 pixels, as the program takes it.
Size sizeOf(const std::string& text);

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

// Instructions per repaint in a subject's own code, from two profiles, and
// the repaints each profile counted.
struct OwnInstructions {
    double perRepaint = 0;
    long long fewerRepaints = 0;
    long long moreRepaints = 0;
};

// Another processor's build of the program, and its first frames under its
// emulator, in milliseconds.
struct Emulated {
    std::filesystem::path emulator;
    std::filesystem::path program;
    std::vector<double> firstFrameMs;
};

// A count of llvmpipe's rasteriser threads, 0 to 32 (Mesa's most), as
// --rasteriser-threads takes it.
int rasteriserThreadsOf(const std::string& text);

// The environment of a run that forces exposures: BASE, with LP_NUM_THREADS
// as the options ask (or without it, for Mesa's own choice).
xprobe::EnvironmentChanges repaintEnvironment(const Options& options, xprobe::EnvironmentChanges base);

// EMULATOR=PROGRAM, as --emulated takes it.
Emulated emulatedOf(const std::string& text);

// The X server that the subjects run on, and the client that watches them.
class Bench {
public:
    // On the desktop named, or, given a screen size, on an Xvfb whose
    // screen has that size.
    explicit Bench(xprobe::DesktopKind desktop, std::optional<Size> screen = std::nullopt);
    ~Bench();
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;
    Bench(Bench&&) = delete;
    Bench& operator=(Bench&&) = delete;

    // One run of the subject.
    Figures measure(const Subject& subject, const Trial& trial);

    // Exec to first correct frame of another processor's build under its
    // emulator; the window is closed at once.
    double firstFrameUnderEmulation(const std::filesystem::path& emulator, const std::filesystem::path& program);

    // Instructions executed in the subject's own code per repaint, by callgrind:
    // two runs that differ only in their number of repaints, so that start-up
    // cancels out, divided by the difference of the repaints that the two
    // profiles count. Under callgrind a subject is slow enough for exposures
    // to merge, and the program may paint its first frame twice, so the number
    // of frames painted is read from the profiles, never taken as asked.
    OwnInstructions ownInstructionsPerRepaint(const Subject& subject, int repaints);

private:
    enum class Colour : std::uint8_t {
        Blue,
        White
    };

    // The probe: a pixel inside the first quad's lower-left quarter, which
    // shows texel (0, 0), blue (0.1, 0.2, 0.8), once a correct frame is in
    // the window.
    struct Probe {
        Window drawable = 0;
        int x = 0;
        int y = 0;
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

    std::pair<Window, Probe> waitForFirstFrame(xprobe::ChildProcess& child);
    Window waitForMappedWindow(xprobe::ChildProcess& child);
    Window titledIn(Window mapped);
    Probe probeOf(Window window);
    bool shows(Probe probe, Colour colour);
    void waitForColour(Probe probe, Colour colour, xprobe::ChildProcess& child);
    void forceRepaints(Probe probe, int count, xprobe::ChildProcess& child);
    static long long settledCpuNanoseconds(xprobe::ChildProcess& child);
    static long long cpuNanoseconds(pid_t pid);
    Profile profile(const Subject& subject, int repaints);
    static Profile readProfile(const std::filesystem::path& path, const std::filesystem::path& binary,
                               std::string_view repaintFunction);

    std::unique_ptr<xprobe::Desktop> desktop_;
    std::unique_ptr<xprobe::VirtualDisplay> screen_;
    std::string displayName_;
    // Xvfb's root window shows the windows' pixels (see probeOf).
    bool coveringErasesPixels_ = true;
    Display* display_ = nullptr;
    Window root_ = 0;
    Window cover_ = 0;
};

// A figure that no real run gives is a fault of the benchmark, never a
// result: throws, naming WHAT, on a figure negative, not a number, or zero
// unless ZERO_POSSIBLE.
void check(double value, bool zeroPossible, const std::string& what);
// Every figure that the trial measured, of the subject in the run named.
void check(const Figures& figures, const std::string& subject, const std::string& run, const Trial& trial);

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

}  // namespace bench
