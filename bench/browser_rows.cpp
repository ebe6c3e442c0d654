// SPDX-License-Identifier: MIT
// The browser rows of the benchmark's table, from the rounds that
// browser_first_frame.mjs wrote, by the same statistics as the desktop rows:
// each engine's medians over the rounds with their interquartile ranges, the
// page's ratio to its floor round by round with its bootstrap interval, the
// verdict against the target, and the loads whose first frame failed the
// picture rule.
//   hello-world-browser-rows SAMPLES
// SAMPLES holds tab-separated lines:
//   engine  NAME  DESCRIPTION
//   NAME    seen|drawn  PAGE_MS  FLOOR_MS      (one a round and measure)
//   failed  NAME  PAGE_LOADS  FLOOR_LOADS  LOADS
// The rows, with their heading, go to standard output as Markdown.

#include "statistics.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The page's first frame seen, at most this many times its floor's.
constexpr double firstFrameTarget = 1.25;

struct Engine {
    std::string name;
    std::string description;
    // Each measure's rounds: the page's times and the floor's, round by round.
    std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> rounds;
    std::string failed;
};

std::vector<std::string> fieldsOf(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream text{line};
    for (std::string field; std::getline(text, field, '\t');) {
        fields.push_back(field);
    }
    return fields;
}

double millisecondsOf(const std::string& field)
{
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(field, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != field.size() || !(value >= 0)) {
        throw std::runtime_error{"'" + field + "' is no time in ms"};
    }
    return value;
}

// The engines in the order the samples name them.
std::vector<Engine> read(std::istream& samples)
{
    std::vector<Engine> engines;
    const auto engineNamed = [&engines](const std::string& name) -> Engine& {
        const auto found = std::ranges::find_if(engines, [&name](const Engine& engine) { return engine.name == name; });
        if (found != engines.end()) {
            return *found;
        }
        throw std::runtime_error{"engine '" + name + "' has no 'engine' line before its rounds"};
    };
    int number = 0;
    for (std::string line; std::getline(samples, line);) {
        ++number;
        const std::vector<std::string> fields = fieldsOf(line);
        try {
            if (fields.size() == 3 && fields[0] == "engine") {
                engines.push_back(Engine{.name = fields[1], .description = fields[2], .rounds = {}, .failed = {}});
            } else if (fields.size() == 5 && fields[0] == "failed") {
                engineNamed(fields[1]).failed = "page " + fields[2] + ", floor " + fields[3] + " of " + fields[4];
            } else if (fields.size() == 4 && (fields[1] == "seen" || fields[1] == "drawn")) {
                auto& [page, floor] = engineNamed(fields[0]).rounds[fields[1]];
                page.push_back(millisecondsOf(fields[2]));
                floor.push_back(millisecondsOf(fields[3]));
            } else {
                throw std::runtime_error{"it is no engine, round or failed line"};
            }
        } catch (const std::runtime_error& fault) {
            throw std::runtime_error{"line " + std::to_string(number) + ": " + fault.what()};
        }
    }
    if (engines.empty()) {
        throw std::runtime_error{"no engine in the samples"};
    }
    return engines;
}

std::string fixed(double value, int decimals)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

std::string spread(const std::vector<double>& values)
{
    return fixed(bench::median(values), 1) + " (" + fixed(bench::quantile(values, 0.25), 1) + ".." +
           fixed(bench::quantile(values, 0.75), 1) + ")";
}

std::string ratio(const bench::Interval& interval)
{
    return fixed(interval.estimate, 2) + " (" + fixed(interval.lower, 2) + ".." + fixed(interval.upper, 2) + ")";
}

void writeRows(const std::vector<Engine>& engines, std::ostream& out)
{
    out << "| engine | first frame seen: page (ms) | floor (ms) | page / floor | first draw: page / floor | "
           "target: verdict | loads whose first frame failed the picture rule |\n"
        << "|---|---|---|---|---|---|---|\n";
    for (const Engine& engine : engines) {
        out << "| " << engine.description << " | ";
        const auto seen = engine.rounds.find("seen");
        const auto drawn = engine.rounds.find("drawn");
        if (seen == engine.rounds.end() || drawn == engine.rounds.end()) {
            out << "no round | | | | | " << engine.failed << " |\n";
            continue;
        }
        const auto& [page, floor] = seen->second;
        const bench::Interval seenRatio = bench::bootstrap(page, floor, bench::ratioOf);
        const bench::Interval drawnRatio = bench::bootstrap(drawn->second.first, drawn->second.second, bench::ratioOf);
        out << spread(page) << " | " << spread(floor) << " | " << ratio(seenRatio) << " | " << ratio(drawnRatio)
            << " | <= " << fixed(firstFrameTarget, 2) << " x floor: "
            << bench::textOf(bench::outcomeOf(seenRatio, firstFrameTarget, page.size())) << " | " << engine.failed
            << " |\n";
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: hello-world-browser-rows SAMPLES\n";
        return 2;
    }
    std::ifstream samples{argv[1]};
    if (!samples) {
        std::cerr << "hello-world-browser-rows: cannot read " << argv[1] << "\n";
        return 1;
    }
    try {
        writeRows(read(samples), std::cout);
    } catch (const std::exception& fault) {
        std::cerr << "hello-world-browser-rows: " << argv[1] << ": " << fault.what() << "\n";
        return 1;
    }
    return EXIT_SUCCESS;
}
