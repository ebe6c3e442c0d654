// SPDX-License-Identifier: MIT
// The benchmark's statistics on samples whose answers are known: every
// verdict in bench/results.md rests on them.
#include "statistics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

struct QuantileCase {
    std::vector<double> values;
    double q;
    double expected;
};

struct VerdictCase {
    double lower;
    double upper;
    double limit;
    std::size_t rounds;
    bench::Outcome expected;
};

}  // namespace

// Type 7 (R's default, NumPy's linear): position q * (n - 1) between the
// sorted values, each figure worked out by hand from that rule.
TEST(Quantile, InterpolatesBetweenTheNearestRanksOfTheSortedValues)
{
    const std::vector<QuantileCase> cases{
        {.values = {3, 1, 4, 2}, .q = 0, .expected = 1},
        {.values = {3, 1, 4, 2}, .q = 0.25, .expected = 1.75},
        {.values = {3, 1, 4, 2}, .q = 0.5, .expected = 2.5},
        {.values = {3, 1, 4, 2}, .q = 0.75, .expected = 3.25},
        {.values = {3, 1, 4, 2}, .q = 1, .expected = 4},
        // A far value moves the quantiles beside it only.
        {.values = {5, 100, 1, 3, 2, 4}, .q = 0.5, .expected = 3.5},
        {.values = {5, 100, 1, 3, 2, 4}, .q = 0.9, .expected = 52.5},
        {.values = {7}, .q = 0.25, .expected = 7},
        {.values = {2, 2, 9}, .q = 0.5, .expected = 2},
    };
    for (const QuantileCase& each : cases) {
        EXPECT_DOUBLE_EQ(bench::quantile(each.values, each.q), each.expected) << "q = " << each.q;
    }
    EXPECT_DOUBLE_EQ(bench::median({10, 30, 20}), 20);
}

TEST(Quantile, RefusesWhatHasNoQuantile)
{
    EXPECT_THROW(bench::quantile({}, 0.5), std::invalid_argument);
    EXPECT_THROW(bench::median({}), std::invalid_argument);
    for (const double q : {-0.01, 1.01, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_THROW(bench::quantile({1, 2}, q), std::invalid_argument) << "q = " << q;
    }
}

// The load of the moment, which each round's subjects share, spans a factor
// of a thousand here; the comparison within each round cancels it, so the
// interval is the rounds' one ratio or excess, exactly. Drawing the subject's
// and the reference's runs apart would mix the rounds' loads.
TEST(Bootstrap, ComparesWithinEachRoundAndCancelsTheLoadTheyShare)
{
    const std::vector<double> reference{1, 1000, 3, 250, 40, 7, 600, 2};
    std::vector<double> slower;
    std::vector<double> heavier;
    for (const double value : reference) {
        slower.push_back(value * 1.25);
        heavier.push_back(value + 2);
    }
    const bench::Interval ratio = bench::bootstrap(slower, reference, bench::ratioOf);
    EXPECT_DOUBLE_EQ(ratio.estimate, 1.25);
    EXPECT_DOUBLE_EQ(ratio.lower, 1.25);
    EXPECT_DOUBLE_EQ(ratio.upper, 1.25);
    const bench::Interval excess = bench::bootstrap(heavier, reference, bench::excessOf);
    EXPECT_DOUBLE_EQ(excess.estimate, 2);
    EXPECT_DOUBLE_EQ(excess.lower, 2);
    EXPECT_DOUBLE_EQ(excess.upper, 2);
}

// Its estimate is the median of the rounds' ratios (2, 2, 1, 1, 1), not the
// ratio of the medians (4 / 3); and the same runs give the same interval,
// whatever the statistic.
TEST(Bootstrap, EstimatesTheMedianOfTheRoundsRatiosTheSameEveryTime)
{
    const std::vector<double> subject{2, 4, 3, 4, 5};
    const std::vector<double> reference{1, 2, 3, 4, 5};
    const bench::Interval first = bench::bootstrap(subject, reference, bench::ratioOf);
    EXPECT_DOUBLE_EQ(first.estimate, 1);
    EXPECT_LE(first.lower, first.estimate);
    EXPECT_GE(first.upper, 2 - 1e-9);  // a draw of mostly the first two rounds
    // A ratio of means, which takes a value of its own in nearly every draw,
    // so that draws from another seed would move the interval.
    const std::vector<double> times{51.2, 49.8, 55.1, 50.3, 53.7, 48.9, 52.4, 50.0, 54.6};
    const std::vector<double> references{50.1, 50.6, 52.0, 49.7, 51.9, 50.2, 50.8, 51.4, 52.2};
    const bench::Interval once = bench::ratioOfMeans(times, references);
    const bench::Interval again = bench::ratioOfMeans(times, references);
    EXPECT_LT(once.lower, once.upper);
    EXPECT_EQ(again.lower, once.lower);
    EXPECT_EQ(again.upper, once.upper);
}

// Samples of 20 rounds in which the subject takes 1.1 times the reference,
// each round under a load of its own and each run with noise of its own
// (5 %): the interval, meant to hold the ratio 95 times in 100, must hold it
// in about that share of 300 samples. An interval from the wrong quantiles of
// the draws, or from draws that are not drawn with replacement, holds it far
// more or far less often. The samples come from a fixed seed, so the share
// is the same every run.
TEST(Bootstrap, IntervalHoldsAKnownRatioInNinetyFivePercentOfSamples)
{
    constexpr int samples = 300;
    constexpr std::size_t rounds = 20;
    constexpr double trueRatio = 1.1;
    std::mt19937_64 random{2027};  // NOLINT(cert-msc32-c,cert-msc51-cpp)
    std::lognormal_distribution<double> load{0, 0.5};
    std::lognormal_distribution<double> noise{0, 0.05};
    int held = 0;
    int beyondOne = 0;
    for (int sample = 0; sample < samples; ++sample) {
        std::vector<double> subject;
        std::vector<double> reference;
        for (std::size_t round = 0; round < rounds; ++round) {
            const double shared = 50 * load(random);
            reference.push_back(shared * noise(random));
            subject.push_back(trueRatio * shared * noise(random));
        }
        const bench::Interval interval = bench::bootstrap(subject, reference, bench::ratioOf);
        held += static_cast<int>(interval.lower <= trueRatio && trueRatio <= interval.upper);
        beyondOne += static_cast<int>(interval.lower > 1.0);
    }
    const double share = static_cast<double>(held) / samples;
    EXPECT_GE(share, 0.90);
    EXPECT_LE(share, 0.99);
    // And a 10 % gap in 5 % noise is told from none in nearly every sample.
    EXPECT_GE(beyondOne, samples * 95 / 100);
}

// Times in two groups: the mean weighs each round by its time, where the
// rounds' ratios (0.5 and 3) would weigh them alike.
TEST(Bootstrap, RatioOfMeansWeighsEachRoundByItsTime)
{
    const bench::Interval means = bench::ratioOfMeans({1, 30}, {2, 10});
    EXPECT_DOUBLE_EQ(means.estimate, 31.0 / 12.0);
    EXPECT_DOUBLE_EQ(bench::bootstrap({1, 30}, {2, 10}, bench::ratioOf).estimate, 1.75);
    EXPECT_LE(means.lower, 0.5);
    EXPECT_GE(means.upper, 3.0);
}

TEST(Bootstrap, RefusesNoRounds)
{
    EXPECT_THROW(bench::bootstrap({}, {1, 2}, bench::ratioOf), std::invalid_argument);
    EXPECT_THROW(bench::ratioOfMeans({1}, {}), std::invalid_argument);
}

// Met only when the whole interval lies within the limit, missed only when
// the whole of it lies beyond; an interval that reaches the limit from
// either side is not told apart; and under five rounds nothing is told.
TEST(Verdict, MetMissedAndNotToldApartAtTheLimitsEdges)
{
    const double justAbove = std::nextafter(1.05, 2.0);
    using enum bench::Outcome;
    const std::vector<VerdictCase> cases{
        {.lower = 0.90, .upper = 1.00, .limit = 1.05, .rounds = 20, .expected = Met},
        {.lower = 0.90, .upper = 1.05, .limit = 1.05, .rounds = 20, .expected = Met},
        {.lower = 0.90, .upper = justAbove, .limit = 1.05, .rounds = 20, .expected = NotToldApart},
        {.lower = 1.05, .upper = 1.10, .limit = 1.05, .rounds = 20, .expected = NotToldApart},
        {.lower = justAbove, .upper = 1.10, .limit = 1.05, .rounds = 20, .expected = Missed},
        {.lower = 1.05, .upper = 1.05, .limit = 1.05, .rounds = 20, .expected = Met},
        // An excess in MiB against a limit of 2, below zero.
        {.lower = -0.32, .upper = -0.17, .limit = 2, .rounds = 20, .expected = Met},
        {.lower = 2.5, .upper = 3.0, .limit = 2, .rounds = 20, .expected = Missed},
        {.lower = 0.90, .upper = 1.00, .limit = 1.05, .rounds = 4, .expected = TooFewRounds},
        {.lower = 1.20, .upper = 1.30, .limit = 1.05, .rounds = 4, .expected = TooFewRounds},
        {.lower = 0.90, .upper = 1.00, .limit = 1.05, .rounds = 5, .expected = Met},
        {.lower = 1.20, .upper = 1.30, .limit = 1.05, .rounds = 5, .expected = Missed},
    };
    for (const VerdictCase& each : cases) {
        const bench::Interval interval{.estimate = (each.lower + each.upper) / 2, .lower = each.lower, .upper = each.upper};
        EXPECT_EQ(bench::outcomeOf(interval, each.limit, each.rounds), each.expected)
            << each.lower << ".." << each.upper << " against " << each.limit << " over " << each.rounds << " rounds";
    }
}
