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
//
// This file holds the command line and the order of the runs; the runs
// themselves are runs.*, the statistics statistics.*, the table report.*.

// CLI11 before Xlib (through runs.hpp), whose macros (Success among them)
// would break CLI11's own names.
#include <CLI/CLI.hpp>
#include <unistd.h>

#include "private_directory.hpp"
#include "runs.hpp"
#include "report.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

using bench::Figures;
using bench::Options;
using bench::Results;
using bench::Trial;

namespace {

// From afar: each link, its rounds alternating program, floor and peer, each
// subject started through ssh -Y on the far side of the link.
void fromAfar(const bench::Options& options, const std::vector<bench::Subject>& subjects,
              bench::Results::FromAfar& fromAfar)
{
    if (::geteuid() != 0) {
        throw std::runtime_error("from afar: sshd needs mount and PID namespaces of its own, which only root may make");
    }
    fromAfar.started = bench::now();
    fromAfar.loadBefore = bench::loadAverage();
    bench::FromAfar afar{std::filesystem::absolute(options.opensshServer)};
    for (const bench::AfarLink& link : bench::afarLinks()) {
        if (!options.afarLinks.empty() && std::ranges::find(options.afarLinks, link.id) == options.afarLinks.end()) {
            continue;
        }
        std::vector<std::vector<bench::AfarFigures>> runs(subjects.size());
        const int rounds = options.afarRunsOver(link.id);
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t step = 0; step < subjects.size(); ++step) {
                const std::size_t subject = (static_cast<std::size_t>(round) + step) % subjects.size();
                const bench::AfarFigures one = afar.measure(subjects[subject].binary, link.link, link.compressed);
                const std::string run = subjects[subject].name + " from afar, " + link.link.name + ": ";
                bench::check(one.firstFrameMs, false, run + "first correct frame");
                bench::check(one.bytesToFirstFrame, false, run + "bytes to the first frame");
                bench::check(one.bytesToClose, false, run + "bytes to close");
                bench::check(one.closeMs, false, run + "close request to ssh's end");
                runs[subject].push_back(one);
            }
        }
        std::cerr << "from afar: " << link.link.name << " done\n";
        fromAfar.links.push_back({.link = link, .runs = std::move(runs)});
    }
    if (!options.afarScreenshot.empty()) {
        const bench::AfarLink& link = bench::afarLinks().at(4);
        afar.measure(subjects[0].binary, link.link, link.compressed, options.afarScreenshot);
        fromAfar.screenshot = options.afarScreenshot;
        fromAfar.screenshotLink = link.link.name;
    }
    fromAfar.loadAfter = bench::loadAverage();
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
    app.add_option("--sizes", options.sizes,
                   "WIDTHxHEIGHT...: also measure at these window sizes, each on a screen of its size");
    app.add_option("--size-runs", options.sizeRuns, "runs of each at each size: one count, or one for each size")
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    app.add_option("--size-repaints", options.sizeRepaints,
                   "exposures forced in each run at each size: one count, or one for each size")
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
    app.add_option("--runs-data", options.runsData, "write every run's figures here, a line each");
    std::string rasteriserThreads = "1";
    app.add_option("--rasteriser-threads", rasteriserThreads,
                   "llvmpipe's rasteriser threads in the runs that force exposures: 0 to 32, or mesa for as many as "
                   "Mesa chooses")
        ->capture_default_str();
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
    std::vector<std::string> linkIds;
    std::ranges::transform(bench::afarLinks(), std::back_inserter(linkIds),
                           [](const bench::AfarLink& link) { return link.id; });
    app.add_option("--afar-links", options.afarLinks, "the links from afar, by id (default: every one)")
        ->check(CLI::IsMember(linkIds));
    app.add_option("--afar-runs", options.afarRuns, "runs of each over each link from afar, alternating")
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    std::vector<std::string> afarLinkRuns;
    app.add_option("--afar-link-runs", afarLinkRuns,
                   "ID=RUNS...: runs of each over these links in place of --afar-runs, where runs are cheap and "
                   "scatter (1 to 5000)");
    app.add_option("--afar-screenshot", options.afarScreenshot,
                   "save the program's window as its first frame from afar shows, 50 ms away at 10 Mbit/s, here");
    CLI11_PARSE(app, argc, argv);
    if (options.desktop == xprobe::DesktopKind::Weston && (options.repaints > 0 || !options.sizes.empty())) {
        // Xwayland keeps a covered window's pixels, so covering forces no repaint there.
        std::cerr << "hello-world-bench: on weston, exposures force no repaint; use --repaints 0 and no --sizes\n";
        return EXIT_FAILURE;
    }
    for (const std::string& entry : afarLinkRuns) {
        const std::size_t equals = entry.find('=');
        const std::string id = entry.substr(0, equals);
        int runs = 0;
        const char* const count = entry.c_str() + (equals == std::string::npos ? entry.size() : equals + 1);
        const auto [end, error] = std::from_chars(count, entry.c_str() + entry.size(), runs);
        const bool known = std::ranges::find(linkIds, id) != linkIds.end();
        if (equals == std::string::npos || !known || error != std::errc{} || *end != '\0' || runs < 1 || runs > 5000) {
            std::cerr << "hello-world-bench: --afar-link-runs takes ID=RUNS, a link's id (--afar-links) and 1 to 5000 "
                         "runs, not \""
                      << entry << "\"\n";
            return EXIT_FAILURE;
        }
        options.afarLinkRuns[id] = runs;
    }
    if (rasteriserThreads == "mesa") {
        options.rasteriserThreads.reset();
    } else {
        options.rasteriserThreads = bench::rasteriserThreadsOf(rasteriserThreads);
    }
    for (const auto& [name, counts] : {std::pair{"--size-runs", &options.sizeRuns},
                                       std::pair{"--size-repaints", &options.sizeRepaints}}) {
        if (counts->size() != 1 && counts->size() != options.sizes.size()) {
            std::cerr << "hello-world-bench: " << name << " takes one count, or one for each of the "
                      << options.sizes.size() << " sizes, not " << counts->size() << "\n";
            return EXIT_FAILURE;
        }
    }
    Results results;
    std::ranges::transform(options.sizes, std::back_inserter(results.atSizes.sizes), bench::sizeOf);
    std::ranges::transform(options.emulated, std::back_inserter(results.emulated), bench::emulatedOf);

    // clang-format off
    results.subjects = {
        {.name = "program", .binary = std::filesystem::absolute(options.program),
         .repaintFunction = "hello_world::display()"},
        {.name = "floor", .binary = std::filesystem::absolute(options.floor), .repaintFunction = "drawPicture"},
        {.name = "peer", .binary = std::filesystem::absolute(options.peer), .repaintFunction = "display"}};
    // clang-format on
    const std::vector<bench::Subject>& subjects = results.subjects;

    // Mesa's shader cache of the benchmark's own, warmed by one run of each
    // subject that is not counted: the start a person has every time but
    // the first, whatever another user of the machine does to theirs.
    const xprobe::PrivateDirectory warmCache{"bench-shader-cache"};
    const xprobe::EnvironmentChanges warm{{"MESA_SHADER_CACHE_DIR", warmCache.string()}};

    results.started = bench::now();
    results.loadBefore = bench::loadAverage();
    bench::Bench onDesktop{options.desktop};
    for (const bench::Subject& subject : subjects) {
        onDesktop.measure(subject, {.arguments = {}, .environment = warm, .idleSeconds = 0, .repaints = 0, .settle = false});
    }
    // One run of a subject in a trial, checked, named in a failure as KIND N
    // and WHERE.
    const auto measuring = [&subjects](bench::Bench& on, const Trial& trial, const std::string& kind,
                                       const std::string& where) {
        return [&on, &subjects, trial, kind, where](std::size_t subject, int run) {
            const Figures measured = on.measure(subjects[subject], trial);
            bench::check(measured, subjects[subject].name, kind + " " + std::to_string(run + 1) + where, trial);
            return measured;
        };
    };

    // Idle is watched once the subject has settled after its first frame: the
    // program's second paint of it belongs to its start, not to its idling.
    // The exposures are forced here unless runs of their own force them.
    // clang-format off
    const int fullRepaints = options.repaintRunsOfTheirOwn() ? 0 : options.repaints;
    const Trial trial{.arguments = {}, .environment = fullRepaints > 0 ? bench::repaintEnvironment(options, warm) : warm,
                      .idleSeconds = options.idleSeconds, .repaints = fullRepaints, .settle = true};
    // clang-format on
    results.figures = bench::alternate(subjects.size(), options.runs, "run", measuring(onDesktop, trial, "run", ""));

    // Runs that only start, settle and close: the first frame and the close.
    const Trial start{.arguments = {}, .environment = warm, .idleSeconds = 0, .repaints = 0, .settle = true};
    results.starts = options.startRuns > 0 ? bench::alternate(subjects.size(), options.startRuns, "",
                                                              measuring(onDesktop, start, "start run", ""))
                                           : results.figures;

    // Runs that start, settle, force the exposures and close: CPU per repaint.
    // clang-format off
    const Trial repaint{.arguments = {}, .environment = bench::repaintEnvironment(options, warm), .idleSeconds = 0,
                        .repaints = options.repaints, .settle = true};
    // clang-format on
    results.repaints = options.repaintRunsOfTheirOwn()
                           ? bench::alternate(subjects.size(), options.repaintRuns, "",
                                              measuring(onDesktop, repaint, "repaint run", ""))
                           : results.figures;

    // The first start: each run with a shader cache of its own, empty, which
    // Mesa must fill (it is an error should it write nothing there: the run
    // would not have used it).
    results.cold =
        bench::alternate(subjects.size(), options.coldRuns, "empty shader cache run", [&](std::size_t subject, int run) {
            const xprobe::PrivateDirectory cache{"bench-shader-cache"};
            // clang-format off
            const Trial first{.arguments = {}, .environment = {{"MESA_SHADER_CACHE_DIR", cache.string()}},
                              .idleSeconds = 0, .repaints = 0, .settle = false};
            // clang-format on
            const Figures measured = onDesktop.measure(subjects[subject], first);
            const std::string which = "empty shader cache run " + std::to_string(run + 1);
            bench::check(measured, subjects[subject].name, which, first);
            if (std::filesystem::is_empty(cache.string())) {
                throw std::runtime_error("the " + subjects[subject].name + " wrote nothing to its shader cache " +
                                         cache.string() + " in " + which + ": Mesa did not use it");
            }
            return measured;
        });
    results.loadAfter = bench::loadAverage();

    if (options.callgrindRepaints > 0) {
        for (const bench::Subject& subject : subjects) {
            results.instructions.push_back(onDesktop.ownInstructionsPerRepaint(subject, options.callgrindRepaints));
            const bench::OwnInstructions& counted = results.instructions.back();
            bench::check(counted.perRepaint, false,
                         "instructions per repaint in the " + subject.name + "'s own code (callgrind, " +
                             std::to_string(counted.moreRepaints - counted.fewerRepaints) + " repaints counted)");
        }
    }

    for (bench::Emulated& emulated : results.emulated) {
        for (int run = 0; run < options.runs; ++run) {
            emulated.firstFrameMs.push_back(onDesktop.firstFrameUnderEmulation(emulated.emulator, emulated.program));
            bench::check(emulated.firstFrameMs.back(), false,
                         "exec to first correct frame under " + emulated.emulator.string() + " in run " +
                             std::to_string(run + 1));
        }
    }

    if (!results.atSizes.sizes.empty()) {
        results.atSizes.started = bench::now();
        results.atSizes.loadBefore = bench::loadAverage();
        for (std::size_t index = 0; index < results.atSizes.sizes.size(); ++index) {
            const bench::Size& size = results.atSizes.sizes[index];
            bench::Bench sized{options.desktop, size};
            // clang-format off
            const Trial atSize{.arguments = {"-geometry", size.text()},
                               .environment = bench::repaintEnvironment(options, warm), .idleSeconds = 0,
                               .repaints = options.sizeRepaintsAt(index), .settle = true};
            const Trial startAtSize{.arguments = atSize.arguments, .environment = warm, .idleSeconds = 0,
                                    .repaints = 0, .settle = true};
            // clang-format on
            // As on the default window: one run of each that is not counted,
            // since the first run on a new screen cost more CPU per repaint
            // (1.3 to 1.9 ms against 0.8 to 1.4 at 1920x1080), and it was
            // always the program's, the first of the first round.
            for (const bench::Subject& subject : subjects) {
                sized.measure(subject, atSize);
            }
            results.atSizes.runs.push_back(bench::alternate(subjects.size(), options.sizeRunsAt(index), "",
                                                            measuring(sized, atSize, "run", " at " + size.text())));
            results.atSizes.starts.push_back(
                options.sizeStartRuns > 0
                    ? bench::alternate(subjects.size(), options.sizeStartRuns, "",
                                       measuring(sized, startAtSize, "start run", " at " + size.text()))
                    : results.atSizes.runs.back());
            std::cerr << size.text() << ": " << options.sizeRunsAt(index) << " runs and " << options.sizeStartRuns
                      << " start runs done\n";
        }
        results.atSizes.loadAfter = bench::loadAverage();
        if (!options.plotData.empty()) {
            bench::writePlotData(options.plotData, results.atSizes);
        }
    }

    if (!options.opensshServer.empty()) {
        fromAfar(options, subjects, results.fromAfar);
    }

    if (!options.runsData.empty()) {
        bench::writeRunsData(options.runsData, options, results);
    }
    const std::string table = bench::report(options, results);
    std::cout << table;
    if (!options.markdown.empty()) {
        std::ofstream markdown{options.markdown};
        markdown << "<!-- Made by hello-world-bench (scripts/bench.sh) from one run: run it again rather than edit. -->\n\n"
                 << table;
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
