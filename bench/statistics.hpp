// SPDX-License-Identifier: MIT
// The benchmark's statistics: quantiles of a figure over its runs, the
// program's comparison with a reference round by round of the alternation
// with its bootstrap interval, and the rule that turns an interval and a
// target into a verdict. Nothing here knows of X, of the subjects or of the
// table; every function refuses an input it cannot give an answer for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace bench {

// The q-quantile (0 <= q <= 1) of the values, interpolated between the two
// nearest ranks (as R's default type 7 and NumPy's linear method do).
// Throws std::invalid_argument on no values or a q outside 0..1.
double quantile(std::vector<double> values, double q);
double median(std::vector<double> values);

// A statistic with the 95 % interval that it spans when the rounds it is
// taken over are drawn again with replacement.
struct Interval {
    double estimate = 0;
    double lower = 0;
    double upper = 0;
};

// The draws of every bootstrap, and its seed: the same for every call, on
// purpose, so that the same runs give the same interval.
constexpr int bootstrapDraws = 4000;

// STATISTIC of ROUNDS rounds, given as the drawn rounds' indices (each
// 0..ROUNDS-1), with its interval over bootstrapDraws draws of as many
// rounds. Throws std::invalid_argument on no rounds.
Interval bootstrapped(std::size_t rounds, const std::function<double(const std::vector<std::size_t>&)>& statistic);

// How the program's figure compares with the reference's within a round.
using Comparison = double (*)(double subject, double reference);
double ratioOf(double subject, double reference);
double excessOf(double subject, double reference);

// The program against a reference round by round of the alternation: value
// I of each ran in round I, one after the other, under the load of that
// moment, which the comparison within the round cancels. The median of the
// rounds' comparisons, with its interval. Rounds beyond the shorter of the
// two are left out.
Interval bootstrap(const std::vector<double>& subject, const std::vector<double>& reference, Comparison compare);

// The subject's mean over the rounds against the reference's, with its
// interval: for times that fall into groups far apart, where a median jumps
// between the groups with their shares, and a mean weighs each group by its
// share.
Interval ratioOfMeans(const std::vector<double>& subject, const std::vector<double>& reference);

// What the runs tell of a target "at most LIMIT": met when the whole
// interval lies within it, missed when the whole interval lies beyond it;
// where the interval spans the limit, the runs cannot tell, and the verdict
// says so rather than toss a coin. Too few rounds give an interval that
// tells nothing, however narrow.
enum class Outcome : std::uint8_t {
    Met,
    Missed,
    NotToldApart,
    TooFewRounds
};
constexpr std::size_t fewestRounds = 5;
Outcome outcomeOf(const Interval& interval, double limit, std::size_t rounds);
// "met", "missed", "not told apart", "too few runs to tell".
std::string_view textOf(Outcome outcome);

}  // namespace bench
