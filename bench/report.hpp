// SPDX-License-Identifier: MIT
// The benchmark's report: what one run of it measured, as the markdown table
// that scripts/bench.sh keeps in bench/results.md, every figure with its
// spread and every ratio with its interval and its target's verdict; and the
// plot's data.
#pragma once

#include "from_afar.hpp"
#include "runs.hpp"
#include "statistics.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// All that one run of the benchmark measured, for the report. Each set of
// figures holds the subjects' runs, round by round (alternate).
struct Results {
    std::vector<Subject> subjects;
    // When the main runs started, and the load average before and after them.
    std::string started;
    std::string loadBefore;
    std::string loadAfter;
    // The full runs: peak memory, CPU while idle.
    std::vector<std::vector<Figures>> figures;
    // The first frame and the close: the runs that only start, or the full runs.
    std::vector<std::vector<Figures>> starts;
    // CPU per repaint: the runs of its own, or the full runs.
    std::vector<std::vector<Figures>> repaints;
    // Each with an empty shader cache; none where no such runs were asked for.
    std::vector<std::vector<Figures>> cold;
    // Each subject's, under callgrind; none where callgrind was left out.
    std::vector<OwnInstructions> instructions;
    std::vector<Emulated> emulated;
    // At each window size, each on a screen of its own; none where no sizes
    // were asked for.
    struct AtSizes {
        std::string started;
        std::string loadBefore;
        std::string loadAfter;
        std::vector<Size> sizes;
        // The runs at each size, and the runs that only start (or those runs).
        std::vector<std::vector<std::vector<Figures>>> runs;
        std::vector<std::vector<std::vector<Figures>>> starts;
    } atSizes;
    // From afar, each link's runs; none where no sshd was given.
    struct FromAfar {
        std::string started;
        std::string loadBefore;
        std::string loadAfter;
        struct OverLink {
            AfarLink link;
            std::vector<std::vector<AfarFigures>> runs;
        };
        std::vector<OverLink> links;
        // The screenshot's file, and the link it came over; none where none was asked for.
        std::filesystem::path screenshot;
        std::string screenshotLink;
    } fromAfar;
};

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

// A measure over the subjects' runs, as a row of a table whose columns are
// tableHead's: each subject's values, in the order of its runs.
struct Row {
    std::string measure;
    std::vector<std::vector<double>> values;
    int decimals = 1;
    std::vector<Target> targets;
    std::string unit;
};

// A table's head after its first column's title, and the rule beneath it.
extern const char* const tableHead;
extern const char* const tableRule;

// A row's cells after its first: each subject's spread, the program's
// ratios to the floor and the peer, and each target's verdict; "|\n" ends it.
std::string cells(const Row& row, const std::vector<std::string>& names);

// The whole report, as markdown.
std::string report(const Options& options, const Results& results);

// CPU per repaint against the pixels at each size, for gnuplot.
void writePlotData(const std::filesystem::path& path, const Results::AtSizes& atSizes);

// Every run's figures, a line each, for a reader who would see how they
// fall: the set of runs, the window, the subject, the round, then the
// figures in the order of Figures. A set that is another's runs is left out.
void writeRunsData(const std::filesystem::path& path, const Options& options, const Results& results);

// The value with that many decimals.
std::string fixed(double value, int decimals);
// A figure over the runs: its median, and its interquartile range in brackets.
std::string spread(const std::vector<double>& values, int decimals);
// "1.02 (1.00..1.05)".
std::string intervalText(const Interval& interval, int decimals);
// The verdict of the program's values against a target, as the table gives it.
std::string verdict(const Target& target, const std::vector<std::vector<double>>& values,
                    const std::vector<std::string>& names, const std::string& unit);

// The processor, its cores and the kernel; the time now; the load average.
std::string machine();
std::string now();
std::string loadAverage();

}  // namespace bench
