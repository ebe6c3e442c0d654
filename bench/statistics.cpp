// SPDX-License-Identifier: MIT
#include "statistics.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>

namespace bench {

double quantile(std::vector<double> values, double q)
{
    if (values.empty()) {
        throw std::invalid_argument("a quantile of no values");
    }
    // NaN needs its own test: it compares false with both bounds, and would otherwise reach the
    // cast to an index below.
    if (std::isnan(q) || q < 0 || q > 1) {
        throw std::invalid_argument("the " + std::to_string(q) + "-quantile: q lies outside 0..1");
    }
    std::ranges::sort(values);
    // A rank counted from 0, usually fractional: for four values and q = 0.5 it is 1.5, so the
    // result lies halfway between the second and third smallest.
    const double position = q * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(position);
    // At q = 1, below is already the last index; the clamp keeps the read inside the vector, and
    // the fraction of 0 makes the repeated value harmless.
    const std::size_t above = std::min(below + 1, values.size() - 1);
    const double fraction = position - static_cast<double>(below);
    return values[below] + (fraction * (values[above] - values[below]));
}

double median(std::vector<double> values)
{
    return quantile(std::move(values), 0.5);
}

Interval bootstrapped(std::size_t rounds, const std::function<double(const std::vector<std::size_t>&)>& statistic)
{
    // Must come before the distribution is built, as rounds - 1 would wrap round to the largest
    // std::size_t.
    if (rounds == 0) {
        throw std::invalid_argument("a bootstrap over no rounds");
    }
    // Each round once: the estimate comes from the runs as they were, and only the bounds from the
    // draws.
    std::vector<std::size_t> every(rounds);
    std::iota(every.begin(), every.end(), std::size_t{0});
    // Seeded alike every time, on purpose: the same runs give the same interval.
    std::mt19937_64 random{47};  // NOLINT(cert-msc32-c,cert-msc51-cpp)
    std::uniform_int_distribution<std::size_t> round{0, rounds - 1};
    std::vector<double> estimates;
    estimates.reserve(bootstrapDraws);
    std::vector<std::size_t> drawn(rounds);
    for (int draw = 0; draw < bootstrapDraws; ++draw) {
        std::ranges::generate(drawn, [&] { return round(random); });
        estimates.push_back(statistic(drawn));
    }
    // Leaves 2.5 % of the estimates out at each end: with 4000 draws the lower bound sits at rank
    // 99.975, between sorted estimates 99 and 100.
    return {.estimate = statistic(every), .lower = quantile(estimates, 0.025), .upper = quantile(estimates, 0.975)};
}

double ratioOf(double subject, double reference)
{
    return subject / reference;
}

double excessOf(double subject, double reference)
{
    return subject - reference;
}

Interval bootstrap(const std::vector<double>& subject, const std::vector<double>& reference, Comparison compare)
{
    std::vector<double> rounds;
    // If either vector is empty, no round is compared and bootstrapped throws.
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

Interval ratioOfMeans(const std::vector<double>& subject, const std::vector<double>& reference)
{
    // One index picks both figures, so a round's pair stays together in every draw. Both sums have
    // the same number of terms, so their ratio is that of the means: 2 and 4 against 1 and 3 give
    // 6 / 4 = 1.5.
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

Outcome outcomeOf(const Interval& interval, double limit, std::size_t rounds)
{
    if (rounds < fewestRounds) {
        return Outcome::TooFewRounds;
    }
    // The limit itself counts as within: for a limit of 1, 0.9 to 1.0 is met, 1.0 to 1.1 is not
    // told apart, and 1.01 to 1.1 is missed.
    if (interval.upper <= limit) {
        return Outcome::Met;
    }
    return interval.lower > limit ? Outcome::Missed : Outcome::NotToldApart;
}

std::string_view textOf(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Met: return "met";
    case Outcome::Missed: return "missed";
    case Outcome::NotToldApart: return "not told apart";
    case Outcome::TooFewRounds: return "too few runs to tell";
    }
    // Reached only by a value that is none of the enumerators.
    return "?";
}

}  // namespace bench
