// SPDX-License-Identifier: MIT
#include "report.hpp"

#include <algorithm>
#include <array>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace bench {

namespace {

// The vector is taken by value, so the copy is changed and the caller's runs keep their unit. A
// factor of 1e-3 turns microseconds into milliseconds: 1300 becomes 1.3.
std::vector<double> scaled(std::vector<double> values, double factor)
{
    std::ranges::transform(values, values.begin(), [factor](double value) { return value * factor; });
    return values;
}

// The program's ratio to a reference, with its interval; "=" where both are zero.
std::string ratio(const std::vector<double>& subject, const std::vector<double>& reference)
{
    // A single zero among the reference's runs is enough to give up the ratio, since that round
    // would divide by zero. Then only the medians are compared: a reference of 0, 0, 1 has the
    // median 0, so a program whose median is 0 gives "=" and one whose median is 1 gives "n/a".
    if (std::ranges::find(reference, 0.0) != reference.end()) {
        return median(subject) == median(reference) ? "=" : "n/a";
    }
    return intervalText(bootstrap(subject, reference, ratioOf), 2);
}

// How the runs that force exposures rasterise, as the tables' notes say it.
std::string rasteriserThreadsText(const Options& options)
{
    // The option is empty when --rasteriser-threads was "mesa", so it must be tested before it is
    // read below.
    if (!options.rasteriserThreads) {
        return "with as many of llvmpipe's rasteriser threads as Mesa chooses";
    }
    const int threads = *options.rasteriserThreads;
    return "with llvmpipe's rasteriser threads set to " + std::to_string(threads) + " (LP_NUM_THREADS=" +
           std::to_string(threads) + ")";
}

// "20", or "80, 80, 20 and 20 (by size)".
std::string countsText(const std::vector<int>& counts)
{
    // A single count stands for every size and needs no "(by size)". Otherwise main has checked
    // that there is one count for each size.
    if (counts.size() == 1) {
        return std::to_string(counts[0]);
    }
    std::string text;
    for (std::size_t index = 0; index < counts.size(); ++index) {
        if (index > 0) {
            // Only the last count is joined by "and": for 80, 80, 20, 20 the indices 1 and 2 get a
            // comma and index 3, where index + 1 is the size, gets " and ".
            text += index + 1 == counts.size() ? " and " : ", ";
        }
        text += std::to_string(counts[index]);
    }
    return text + " (by size)";
}

// The first table: the default window.
void mainTable(std::ostringstream& table, const Options& options, const Results& results,
               const std::vector<std::string>& names)
{
    // clang-format off
    std::vector<Row> rows{
        {.measure = "exec to first correct frame (ms)", .values = valuesOf(results.starts, &Figures::firstFrameMs),
         .decimals = 1,
         .targets = {{.kind = Target::Kind::Ratio, .reference = floorIndex, .limit = 1.05},
                     {.kind = Target::Kind::Ratio, .reference = peerIndex, .limit = 1.05}},
         .unit = "ms"}};
    // Without cold runs there are no values to take a median of, so the row is left out. Its one
    // target is against the peer; the floor's ratio is still shown, without a verdict.
    if (options.coldRuns > 0) {
        rows.push_back({.measure = "exec to first correct frame, empty shader cache (ms)",
                        .values = valuesOf(results.cold, &Figures::firstFrameMs), .decimals = 1,
                        .targets = {{.kind = Target::Kind::Ratio, .reference = peerIndex, .limit = 1.05}},
                        .unit = "ms"});
    }
    rows.push_back({.measure = "close request to exit (ms)", .values = valuesOf(results.starts, &Figures::closeToExitMs),
                    .decimals = 2, .targets = {{.kind = Target::Kind::Ratio, .reference = peerIndex, .limit = 1.05}},
                    .unit = "ms"});
    // Memory comes from the full runs, not from those that only start and close. The target is a
    // difference, at most 2 MiB above the floor, so the unit given here also appears in the
    // verdict's text.
    rows.push_back({.measure = "peak resident memory (MiB)", .values = valuesOf(results.figures, &Figures::peakResidentMiB),
                    .decimals = 2, .targets = {{.kind = Target::Kind::Excess, .reference = floorIndex, .limit = 2}},
                    .unit = "MiB"});
    // For this kind of target verdict() returns before it reads the reference, the limit or the
    // unit, so the zeros and the empty unit have no effect.
    rows.push_back({.measure = "CPU while idle for " + fixed(options.idleSeconds, 1) + " s (clock ticks)",
                    .values = valuesOf(results.figures, &Figures::idleTicks), .decimals = 0,
                    .targets = {{.kind = Target::Kind::NoneInAnyRun, .reference = 0, .limit = 0}}, .unit = ""});
    // With no exposures forced there is nothing to divide the CPU time by. The values come from
    // the repaint runs where those exist, and from the full runs otherwise, as main filled
    // results.repaints.
    if (options.repaints > 0) {
        rows.push_back({.measure = "CPU per repaint over " + std::to_string(options.repaints) + " exposures (us)",
                        .values = valuesOf(results.repaints, &Figures::cpuPerRepaintUs), .decimals = 1,
                        .targets = {{.kind = Target::Kind::Ratio, .reference = peerIndex, .limit = 1.05}},
                        .unit = "us"});
    }
    // clang-format on

    const std::string desktop = options.desktop == xprobe::DesktopKind::Weston
                                    ? "weston (headless, pixman) with Xwayland"
                                    : "Xvfb";
    // The optional phrases hang on the same options by which main chose its runs, so a change to
    // one needs the other. The two load averages enclose the warming, full, start, repaint and
    // cold runs; callgrind, the emulators, the sizes and the runs from afar come after the second
    // reading.
    table << "hello-world benchmark, started " << results.started << ", " << machine() << "; " << desktop
          << " with Mesa llvmpipe; " << options.runs
          << " runs each, alternating program, floor, peer, each round starting one further on"
          << (options.startRuns > 0 ? ", " + std::to_string(options.startRuns) +
                                          " that only start, settle and close (the first frame and the close)"
                                    : "")
          << (options.repaintRunsOfTheirOwn()
                  ? ", " + std::to_string(options.repaintRuns) + " that start, settle, take " +
                        std::to_string(options.repaints) + " exposures and close (CPU per repaint)"
                  : "")
          << (options.coldRuns > 0 ? ", and " + std::to_string(options.coldRuns) + " with an empty shader cache" : "")
          << (options.repaints > 0 ? "; the runs that force exposures " + rasteriserThreadsText(options) : "")
          << ". Load average (1, 5, 15 min) " << results.loadBefore << " before these runs, " << results.loadAfter
          << " after: on a loaded machine the times grow, and the ratios, measured side by side, are the "
             "figures to compare.\n\n"
          << "Each figure is the median over the runs, with the interquartile range in brackets. Each ratio is "
             "the median over the rounds of the alternation of the program's ratio to the reference within the "
             "round, with the 95 % interval that this median spans when the rounds are drawn again with "
             "replacement (a bootstrap of "
          << bootstrapDraws
          << " draws). A target is met when the whole interval meets it, missed "
             "when the whole interval misses it, and otherwise not told apart by these runs.\n\n"
          << "| measure" << tableHead << tableRule;
    // Only the label is written here. cells() goes on from it with " | " and ends the line.
    for (const Row& row : rows) {
        table << "| " << row.measure << cells(row, names);
    }
}

// Instructions per repaint under callgrind, as the main table's last row and a note beneath it.
void instructionsRow(std::ostringstream& table, const Options& options, const Results& results)
{
    // The vector is empty when --callgrind-repaints is 0. Otherwise main has added one entry for
    // each subject, in the subjects' order, so the index constants fit it.
    const std::vector<OwnInstructions>& instructions = results.instructions;
    if (instructions.empty()) {
        return;
    }
    // This line continues the table that mainTable began, so nothing may be written between the
    // two, least of all a blank line, which would end the table. Each subject has one count and no
    // series of runs, so the ratios are plain quotients without an interval, and the target's cell
    // stays blank.
    table << "| instructions per repaint in the binary's own code (callgrind) | "
          << fixed(instructions[programIndex].perRepaint, 0) << " | " << fixed(instructions[floorIndex].perRepaint, 0)
          << " | " << fixed(instructions[peerIndex].perRepaint, 0) << " | "
          << fixed(instructions[programIndex].perRepaint / instructions[floorIndex].perRepaint, 2) << " | "
          << fixed(instructions[programIndex].perRepaint / instructions[peerIndex].perRepaint, 2) << " | |\n";
    // The leading newline ends the table. With --callgrind-repaints 10 the text names runs of 2
    // and 12 repaints. What both runs spend on starting and closing drops out of the difference,
    // which leaves the cost of the repaints alone.
    table << "\nUnder callgrind, two runs of each with 2 and " << 2 + options.callgrindRepaints
          << " repaints forced; their difference in instructions, divided by their difference in the calls "
             "of the repaint function that their profiles count:";
    const char* separator = " ";
    for (std::size_t subject = 0; subject < results.subjects.size(); ++subject) {
        table << separator << results.subjects[subject].name << " " << instructions[subject].fewerRepaints << " and "
              << instructions[subject].moreRepaints << " (" << results.subjects[subject].repaintFunction << ")";
        separator = ", ";
    }
    table << ". Exposures can merge while a subject is slow. "
             "Own code: the functions compiled from each binary's own sources, not the C++ library's "
             "functions that the program's binary carries copies of and that Mesa's shader compiler calls "
             "too. Instruction counts do not vary between runs.\n";
}

// The close's times fall into two groups a clock tick apart, in every
// subject; the means beside the medians weigh each group by its share.
void closeMeans(std::ostringstream& table, const Results& results)
{
    // The close is taken from the start runs, or from the full runs where main copied those in
    // their place, as in the main table's row of the same name.
    const std::vector<std::vector<double>> closes = valuesOf(results.starts, &Figures::closeToExitMs);
    // The initial 0.0 makes the sum a double; a plain 0 would cut each partial sum to an integer.
    // The division needs at least one run, which the command line's lower limit of 1 on --runs
    // ensures.
    const auto mean = [](const std::vector<double>& values) {
        return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
    };
    // If six of ten closes take 10 ms and four take 20 ms, the median is 10 and the mean 14.
    // Should two runs move to the slower group, the median jumps to 20 while the mean goes only to
    // 16.
    table << "\nFor information, the close request to exit by its means over the same runs, which weigh every "
             "run alike where a median follows the larger of two groups of times (docs/benchmark.md): program "
          << fixed(mean(closes[programIndex]), 2) << " ms, floor " << fixed(mean(closes[floorIndex]), 2)
          << " ms, peer " << fixed(mean(closes[peerIndex]), 2) << " ms; program / peer "
          << intervalText(ratioOfMeans(closes[programIndex], closes[peerIndex]), 2) << ".\n";
}

// Each emulated build gets a paragraph, not a table row, since it has no target and no floor or
// peer run under the same emulator. The program's native median stands beside it for scale.
// Without --emulated nothing is written.
void emulatedLines(std::ostringstream& table, const Results& results)
{
    for (const Emulated& emulated : results.emulated) {
        // The program is named by its directory and file name, so that builds for different
        // processors with the same file name can be told apart: build/arm/hello prints as
        // arm/hello.
        table << "\nFor information: exec to first correct frame under " << emulated.emulator.filename().string()
              << ", " << (emulated.program.parent_path().filename() / emulated.program.filename()).string()
              << ": median " << fixed(median(emulated.firstFrameMs), 1) << " ms over " << emulated.firstFrameMs.size()
              << " runs (the native program's: "
              << fixed(median(valuesOf(results.starts[programIndex], &Figures::firstFrameMs)), 1) << " ms).\n";
    }
}

// The tables against the window's size.
void sizeTables(std::ostringstream& table, const Options& options, const Results& results,
                const std::vector<std::string>& names)
{
    const Results::AtSizes& atSizes = results.atSizes;
    // Without --sizes main leaves the start time and the load averages here unset, so the whole
    // section is left out.
    if (atSizes.sizes.empty()) {
        return;
    }
    // The runs that force exposures and those that only start differ in their rasteriser threads:
    // main gives the first the repaint environment and the second only the warm shader cache. The
    // text therefore states the threads for each set.
    table << "\nAgainst the window's size, started " << atSizes.started << ": each size on an Xvfb whose screen "
          << "is the window's size, each subject started with -geometry WIDTHxHEIGHT; " << countsText(options.sizeRuns)
          << " runs each, alternating, " << countsText(options.sizeRepaints) << " exposures forced in each, "
          << rasteriserThreadsText(options)
          << (options.sizeStartRuns > 0 ? ", and " + std::to_string(options.sizeStartRuns) +
                                              " that only start, settle and close, with as many rasteriser threads "
                                              "as Mesa chooses (the first frame)"
                                        : "")
          << ". Load average " << atSizes.loadBefore << " before these runs, " << atSizes.loadAfter << " after.\n";
    // One entry describes one whole table, whose rows are the window sizes; in the main table each
    // measure is a single row. The field is a pointer to a member of Figures, so one loop can draw
    // every table.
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
        for (std::size_t index = 0; index < atSizes.sizes.size(); ++index) {
            // The outer vector is by subject and the inner by run, as cells() expects. main adds
            // an entry to both starts and runs for each size, with a copy of the runs where there
            // are no start runs, so either can be indexed by size.
            std::vector<std::vector<double>> values;
            std::ranges::transform(sizeRow.fromStarts ? atSizes.starts[index] : atSizes.runs[index],
                                   std::back_inserter(values), [&sizeRow](const std::vector<Figures>& runs) {
                                       return scaled(valuesOf(runs, sizeRow.field), sizeRow.factor);
                                   });
            // clang-format off
            const Row row{.measure = {}, .values = std::move(values), .decimals = sizeRow.decimals,
                          .targets = {sizeRow.target}, .unit = sizeRow.unit};
            // clang-format on
            table << "| " << atSizes.sizes[index].text() << " (" << fixed(atSizes.sizes[index].pixels() / 1e6, 2)
                  << ")" << cells(row, names);
        }
    }
    // What the start costs, and how much of it is the program's second
    // paint of its first frame: beside the peer, which paints it once.
    table << "\nThe start's cost: CPU of all threads from exec until the subject has settled after its first "
             "frame (its CPU unchanged for 50 ms), in ms, in the runs that force exposures, so that it is "
             "rasterised as their repaints are. The program paints its first frame twice only where its "
             "window was resized before it, which the Xvfb does not do; the program's extra CPU over the peer's "
             "is set beside one repaint of the program's.\n\n"
          << "| window | program | floor (Xlib/GLX) | peer (C, freeglut) | program - peer | the program's CPU "
             "per repaint |\n|---|---|---|---|---|---|\n";
    for (std::size_t index = 0; index < atSizes.sizes.size(); ++index) {
        // These figures come from the runs that force exposures even where start runs exist, so
        // that the start and the repaint beside it were rasterised with the same threads. They are
        // in milliseconds already, unlike the CPU per repaint, which is scaled below.
        const std::vector<std::vector<double>> startCpu = valuesOf(atSizes.runs[index], &Figures::startCpuMs);
        table << "| " << atSizes.sizes[index].text();
        for (const std::vector<double>& values : startCpu) {
            table << " | " << spread(values, 1);
        }
        // The difference is bootstrapped from the runs of both subjects, not taken between the two
        // medians printed in the row, so it need not equal their difference exactly.
        table << " | " << intervalText(bootstrap(startCpu[programIndex], startCpu[peerIndex], excessOf), 1) << " | "
              << spread(scaled(valuesOf(atSizes.runs[index][programIndex], &Figures::cpuPerRepaintUs), 1e-3), 1)
              << " |\n";
    }
    // Only the image's name is made here, from the data file's: out/repaint.dat gives repaint.svg.
    // The directory is dropped, so the link resolves beside the document that holds the table.
    // writePlotData() writes the data alone, not the image.
    if (!options.plotData.empty()) {
        table << "\n![CPU per repaint against the window's pixels, program, floor and peer]("
              << options.plotData.stem().string() << ".svg)\n";
    }
}

// The table from afar: each link's four rows, program, floor and peer.
void afarTables(std::ostringstream& table, const Options& options, const Results::FromAfar& fromAfar,
                const std::vector<std::string>& names)
{
    // No links were measured unless --openssh-server was given.
    if (fromAfar.links.empty()) {
        return;
    }
    table << "\nFrom afar, started " << fromAfar.started << ": ssh -Y to a private sshd on 127.0.0.1 through the "
          << "benchmark's own link, which delays each direction and caps its rate, the subject's window on an Xvfb; "
          << options.afarRuns << " runs each a link";
    // Links with runs of their own, by their ids, those of a count together: "720 over none, none-C".
    std::vector<std::pair<int, std::string>> more;
    // The walk follows the links' own order and not that of the map of counts, so the ids appear
    // in the same order as the links were measured.
    for (const AfarLink& link : afarLinks()) {
        if (!options.afarLinkRuns.contains(link.id)) {
            continue;
        }
        const int runs = options.afarLinkRuns.at(link.id);
        // A link joins the group before it only if that group is the last one and has the same
        // count. Counts of 720, 40 and 720 therefore give three groups, while links without a
        // count of their own are passed over and do not split a group.
        if (!more.empty() && more.back().first == runs) {
            more.back().second += ", " + link.id;
        } else {
            more.emplace_back(runs, link.id);
        }
    }
    for (std::size_t index = 0; index < more.size(); ++index) {
        // The first group opens the bracket and later ones follow a semicolon; the bracket is
        // closed below only if a group opened it.
        table << (index == 0 ? " (" : "; ") << more[index].first << " over " << more[index].second;
    }
    if (!more.empty()) {
        table << ")";
    }
    table << ", alternating. Time from the ssh command to the whole picture on "
          << "the desktop's side, and from the delete request, sent then, to ssh's end and to the window's going "
          << "from the desktop; bytes that the link carried "
          << "both ways, SSH's own included.\n";
    for (const Results::FromAfar::OverLink& over : fromAfar.links) {
        // One figure of every run, by subject, scaled.
        const auto values = [&over](const auto& figureOf, double factor) {
            std::vector<std::vector<double>> each;
            for (const std::vector<AfarFigures>& subject : over.runs) {
                std::vector<double> figure;
                // The runs keep their order, so that the same index means the same round for every
                // subject. The ratios within a round rest on that.
                std::ranges::transform(subject, std::back_inserter(figure),
                                       [&figureOf, factor](const AfarFigures& one) { return figureOf(one) * factor; });
                each.push_back(figure);
            }
            return each;
        };
        // clang-format off
        const std::vector<Row> rows{
            {.measure = "first correct frame (ms)", .values = values([](const AfarFigures& one) { return one.firstFrameMs; }, 1), .decimals = 0,
             .targets = {{.kind = Target::Kind::Ratio, .reference = peerIndex, .limit = 1.02}}, .unit = "ms"},
            {.measure = "bytes to the first frame (KiB)", .values = values([](const AfarFigures& one) { return one.bytesToFirstFrame; }, 1.0 / 1024),
             .decimals = 1, .targets = {}, .unit = "KiB"},
            {.measure = "bytes to close (KiB)", .values = values([](const AfarFigures& one) { return one.bytesToClose; }, 1.0 / 1024),
             .decimals = 1, .targets = {{.kind = Target::Kind::Excess, .reference = peerIndex, .limit = 16}},
             .unit = "KiB"},
            {.measure = "close request to ssh's end (ms)", .values = values([](const AfarFigures& one) { return one.closeMs; }, 1),
             .decimals = withoutLink(over.link.link) ? 2 : 0,
             .targets = {{.kind = Target::Kind::Ratio, .reference = peerIndex, .limit = 1.02}}, .unit = "ms"},
            {.measure = "close request to the window's going (ms)", .values = values([](const AfarFigures& one) { return one.windowGoneMs; }, 1),
             .decimals = withoutLink(over.link.link) ? 2 : 0, .targets = {}, .unit = "ms"}};
        // clang-format on
        table << "\n| " << over.link.link.name << tableHead << tableRule;
        // A row without targets still gets its last cell, which cells() leaves blank, so the
        // columns stay aligned.
        for (const Row& row : rows) {
            table << "| " << row.measure << cells(row, names);
        }
    }
    if (!fromAfar.screenshot.empty()) {
        table << "\nThe program's first frame from afar, " << fromAfar.screenshotLink
              << ", as it showed: " << fromAfar.screenshot.filename().string() << ".\n";
    }
    table << "\nLoad average (1, 5, 15 min) " << fromAfar.loadBefore << " before, " << fromAfar.loadAfter
          << " after.\n";
}

}  // namespace

// The text starts after the first column, whose heading the caller writes, and ends the line. With
// that column there are seven, and tableRule and cells() must change together with it: three
// spreads, two ratios and the targets follow the label.
const char* const tableHead =
    " | program | floor (Xlib/GLX) | peer (C, freeglut) | program / floor | program / peer | target: verdict |\n";
const char* const tableRule = "|---|---|---|---|---|---|---|\n";

// std::fixed keeps large and small values out of scientific notation, and the precision then
// counts the digits after the point: 1234.5678 with 2 decimals gives "1234.57", and with 0
// decimals no point is written.
std::string fixed(double value, int decimals)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

// The brackets hold the quartiles of the runs themselves, so a single very slow run among many
// hardly moves them.
std::string spread(const std::vector<double>& values, int decimals)
{
    return fixed(median(values), decimals) + " (" + fixed(quantile(values, 0.25), decimals) + ".." +
           fixed(quantile(values, 0.75), decimals) + ")";
}

// It looks like spread() but means something else: the brackets hold the bounds of the estimate,
// not the scatter of the runs.
std::string intervalText(const Interval& interval, int decimals)
{
    return fixed(interval.estimate, decimals) + " (" + fixed(interval.lower, decimals) + ".." +
           fixed(interval.upper, decimals) + ")";
}

// The values and the names must both be in the subjects' order, since one index picks from each.
// An index out of range throws std::out_of_range through at() instead of reading beyond the end.
std::string verdict(const Target& target, const std::vector<std::vector<double>>& values,
                    const std::vector<std::string>& names, const std::string& unit)
{
    const std::vector<double>& program = values.at(programIndex);
    if (target.kind == Target::Kind::NoneInAnyRun) {
        // Every run must be zero, not just the median: one tick in one run of 20 gives "missed in
        // 1 of 20 runs".
        const auto busy = std::ranges::count_if(program, [](double value) { return value != 0; });
        return "0 in every run: " +
               (busy == 0 ? std::string{"met"}
                          : "missed in " + std::to_string(busy) + " of " + std::to_string(program.size()) + " runs");
    }
    const std::vector<double>& reference = values.at(target.reference);
    const std::string& name = names.at(target.reference);
    const bool isRatio = target.kind == Target::Kind::Ratio;
    const Interval interval = bootstrap(program, reference, isRatio ? ratioOf : excessOf);
    // The outcome is judged from the whole interval, not from the estimate alone. The smaller of
    // the two run counts is passed on, as only so many rounds have a figure from both subjects.
    const std::string outcome{textOf(outcomeOf(interval, target.limit, std::min(program.size(), reference.size())))};
    // A ratio's interval already stands in the row's ratio columns, so the verdict leaves it out.
    // A difference has no column of its own, and so its interval is added to the text.
    if (isRatio) {
        return "<= " + fixed(target.limit, 2) + " x " + name + ": " + outcome;
    }
    // The limit is printed without decimals, which suits the whole numbers used so far; 2.5 would
    // be judged as 2.5 but not shown so. An example of the text: "<= floor + 2 MiB: met (program -
    // floor 1.20 (1.10..1.35))".
    return "<= " + name + " + " + fixed(target.limit, 0) + " " + unit + ": " + outcome + " (program - " + name +
           " " + intervalText(interval, 2) + ")";
}

// The line picks up right after the label, so the caller writes "| label" first. The row must hold
// the values of all three subjects, because the ratios index them unchecked.
std::string cells(const Row& row, const std::vector<std::string>& names)
{
    std::string line;
    for (const std::vector<double>& values : row.values) {
        line += " | " + spread(values, row.decimals);
    }
    line += " | " + ratio(row.values[programIndex], row.values[floorIndex]) + " | " +
            ratio(row.values[programIndex], row.values[peerIndex]) + " |";
    // The first verdict follows a space and the others a semicolon, so that several targets share
    // one cell.
    const char* separator = " ";
    for (const Target& target : row.targets) {
        line += separator + verdict(target, row.values, names, row.unit);
        separator = "; ";
    }
    return line + " |\n";
}

// The sections are appended to one stream in a fixed order, and instructionsRow must directly
// follow mainTable because it adds to that table. The names are taken in the subjects' order,
// which the index constants rely on. The text is returned and not printed, so main can write the
// same table to standard output and to the markdown file.
std::string report(const Options& options, const Results& results)
{
    std::vector<std::string> names;
    std::ranges::transform(results.subjects, std::back_inserter(names), &Subject::name);
    std::ostringstream table;
    mainTable(table, options, results, names);
    instructionsRow(table, options, results);
    closeMeans(table, results);
    emulatedLines(table, results);
    sizeTables(table, options, results, names);
    afarTables(table, options, results.fromAfar, names);
    return table.str();
}

// Each size gives one line of ten columns: the pixels, then three figures for each subject. At
// 1920x1080 the line begins with 2073600.
void writePlotData(const std::filesystem::path& path, const Results::AtSizes& atSizes)
{
    std::ofstream plot{path};
    plot << "# pixels, then for each of program, floor, peer: CPU per repaint (ms), median, first and "
            "third quartile\n";
    for (std::size_t index = 0; index < atSizes.sizes.size(); ++index) {
        plot << fixed(atSizes.sizes[index].pixels(), 0);
        for (const std::vector<Figures>& runs : atSizes.runs[index]) {
            // The runs that force exposures are used, never the start runs, which force none and
            // so have no CPU per repaint to plot.
            const std::vector<double> values = scaled(valuesOf(runs, &Figures::cpuPerRepaintUs), 1e-3);
            plot << " " << fixed(median(values), 4) << " " << fixed(quantile(values, 0.25), 4) << " "
                 << fixed(quantile(values, 0.75), 4);
        }
        plot << "\n";
    }
    // Closing flushes what is still buffered, so the test must come after it: a full disk may show
    // only then. A file that could not be opened fails the same test, since the writes to a failed
    // stream do nothing.
    plot.close();
    if (!plot) {
        throw std::runtime_error("cannot write the plot's data to " + path.string());
    }
}

// It writes the figures of single runs, from which the tables' medians and intervals can be worked
// out again. The fields are separated by spaces, so no set, window or subject name may contain
// one.
void writeRunsData(const std::filesystem::path& path, const Options& options, const Results& results)
{
    std::ofstream data{path};
    data << "# set window subject round first_frame_ms close_to_exit_ms peak_resident_mib idle_ticks "
            "cpu_per_repaint_us start_cpu_ms\n";
    // The round is written counting from 1. Lines of different subjects with the same set, window
    // and round were measured side by side in the alternation.
    const auto write = [&](const std::string& set, const std::string& window,
                           const std::vector<std::vector<Figures>>& runs) {
        for (std::size_t subject = 0; subject < runs.size(); ++subject) {
            for (std::size_t round = 0; round < runs[subject].size(); ++round) {
                const Figures& run = runs[subject][round];
                data << set << " " << window << " " << results.subjects.at(subject).name << " " << round + 1 << " "
                     << fixed(run.firstFrameMs, 3) << " " << fixed(run.closeToExitMs, 3) << " "
                     << fixed(run.peakResidentMiB, 3) << " " << fixed(run.idleTicks, 0) << " "
                     << fixed(run.cpuPerRepaintUs, 1) << " " << fixed(run.startCpuMs, 3) << "\n";
            }
        }
    };
    write("full", "default", results.figures);
    // Without start runs of their own results.starts is a copy of the full runs, and writing it
    // would list the same runs twice under another name. The repaint runs below and the start runs
    // at each size are guarded for the same reason.
    if (options.startRuns > 0) {
        write("start", "default", results.starts);
    }
    if (options.repaintRunsOfTheirOwn()) {
        write("repaint", "default", results.repaints);
    }
    // This needs no guard: with --cold-runs 0 there are no runs to go through and no line is
    // written.
    write("cold", "default", results.cold);
    const Results::AtSizes& atSizes = results.atSizes;
    for (std::size_t index = 0; index < atSizes.sizes.size(); ++index) {
        write("full", atSizes.sizes[index].text(), atSizes.runs[index]);
        if (options.sizeStartRuns > 0) {
            write("start", atSizes.sizes[index].text(), atSizes.starts[index]);
        }
    }
    // The lines from afar have other columns than those above, so they get a second heading. A
    // reader of the file must tell the two kinds apart by the first field, "afar".
    if (!results.fromAfar.links.empty()) {
        data << "# afar link subject round first_frame_ms bytes_to_first_frame bytes_to_close close_ms window_gone_ms\n";
    }
    for (const Results::FromAfar::OverLink& overLink : results.fromAfar.links) {
        for (std::size_t subject = 0; subject < overLink.runs.size(); ++subject) {
            for (std::size_t round = 0; round < overLink.runs[subject].size(); ++round) {
                const AfarFigures& run = overLink.runs[subject][round];
                data << "afar " << overLink.link.id << " " << results.subjects.at(subject).name << " " << round + 1
                     << " " << fixed(run.firstFrameMs, 3) << " " << fixed(run.bytesToFirstFrame, 0) << " "
                     << fixed(run.bytesToClose, 0) << " " << fixed(run.closeMs, 3) << " "
                     << fixed(run.windowGoneMs, 3) << "\n";
            }
        }
    }
    // As in writePlotData(), the stream is tested only once closing has flushed it.
    data.close();
    if (!data) {
        throw std::runtime_error("cannot write the runs' figures to " + path.string());
    }
}

std::string machine()
{
    std::ifstream cpuinfo{"/proc/cpuinfo"};
    std::string model = "unknown processor";
    for (std::string line; std::getline(cpuinfo, line);) {
        // The processor's name is repeated for each logical processor, so the first match is
        // enough. Adding 2 skips the colon and the space after it. Where the file has no such
        // line, as on some ARM kernels, "unknown processor" stays.
        if (line.starts_with("model name")) {
            model = line.substr(line.find(':') + 2);
            break;
        }
    }
    std::ifstream release{"/proc/sys/kernel/osrelease"};
    std::string kernel;
    std::getline(release, kernel);
    // The count is of logical processors, so it includes hardware threads, and the standard
    // library may return 0 where it cannot tell.
    return model + ", " + std::to_string(std::thread::hardware_concurrency()) + " cores, Linux " + kernel;
}

std::string now()
{
    const std::time_t now = std::time(nullptr);
    std::array<char, 32> text{};
    // The format gives 20 characters, which fit the buffer with the terminating zero. strftime
    // returns 0 if they do not fit, so a longer format needs a larger buffer or the result would
    // be empty.
    const std::size_t length = std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    return std::string{text.data(), length};
}

std::string loadAverage()
{
    std::ifstream loadavg{"/proc/loadavg"};
    std::array<std::string, 3> averages{};
    // Only the first three fields are read; the file goes on with process counts and the last
    // process id. They stay text, so the report shows them just as the kernel rounded them. A
    // failed read throws, which ends the benchmark through main's handler.
    if (!(loadavg >> averages[0] >> averages[1] >> averages[2])) {
        throw std::runtime_error("cannot read the load average from /proc/loadavg");
    }
    return averages[0] + " " + averages[1] + " " + averages[2];
}

}  // namespace bench
