// The chance of a word's places, and how find shows it.

#include "table/find_chance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// P(X >= m) for X Poisson with mean `mean`, summed term by term: the terms
// from m on, or one less those below m when they are the smaller part.
double tail_by_terms(double mean, std::size_t m)
{
    std::vector<long double> terms{std::exp(-static_cast<long double>(mean))};
    for (std::size_t i = 1; i < m + 400; ++i) terms.push_back(terms.back() * mean / static_cast<long double>(i));
    long double below = 0, from_m = 0;
    for (std::size_t i = 0; i < terms.size(); ++i) (i < m ? below : from_m) += terms[i];
    return static_cast<double>(mean < static_cast<double>(m) ? from_m : 1 - below);
}

struct TailCase {
    const char* what;
    double mean;
    std::size_t m;
};

class PoissonTail : public testing::TestWithParam<TailCase> {};

TEST_P(PoissonTail, IsTheChanceOfAtLeastThatManyPlaces)
{
    const double expected = std::log(tail_by_terms(GetParam().mean, GetParam().m));
    EXPECT_NEAR(ln_poisson_tail(std::log(GetParam().mean), GetParam().m), expected, 1e-9 * std::abs(expected) + 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Cases, PoissonTail,
                         testing::Values(TailCase{"none", 3.0, 0}, TailCase{"one_at_mean_one", 1.0, 1},
                                         TailCase{"three_at_mean_one", 1.0, 3}, TailCase{"mean_above_count", 50.0, 30},
                                         TailCase{"mean_just_below_count", 99.5, 100},
                                         TailCase{"many_at_a_small_mean", 0.3, 12}),
                         [](const auto& info) { return std::string(info.param.what); });

// Means far below what a double holds still give the chance's logarithm:
// m places at mean e^-2000 are e^(-2000 m) / m!.
TEST(PoissonTailOfTinyMeans, KeepsItsLogarithm)
{
    EXPECT_NEAR(ln_poisson_tail(-2000.0, 3), -6000.0 - std::log(6.0), 1e-9);
    EXPECT_NEAR(ln_poisson_tail(std::log(1e-10), 2), std::log(5e-21), 1e-9);
}

struct ChanceCase {
    double chance;
    const char* text;
};

class ChanceText : public testing::TestWithParam<ChanceCase> {};

TEST_P(ChanceText, ShowsOneSignificantDigit)
{
    EXPECT_EQ(chance_text(std::log(GetParam().chance)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChanceText,
                         testing::Values(ChanceCase{3e-12, "3e-12"}, ChanceCase{0.0099, "1e-2"}, ChanceCase{0.5, "5e-1"},
                                         ChanceCase{1.0, "1"}, ChanceCase{9.6e-5, "1e-4"}, ChanceCase{1.04e-300, "1e-300"}));

TEST(ChanceText, ShowsChancesBelowWhatADoubleHolds)
{
    EXPECT_EQ(chance_text(-2000.0 * std::log(10.0)), "1e-2000");
}

// A table's chance: an order's, the product of its words' parts times the
// tables tried; the pattern's, its first place taken from the word that
// chance gives it most easily.
TEST(TableChance, CombinesItsWordsParts)
{
    const WordEvidence words[] = {{std::log(1e-3), std::log(0.5), 2}, {std::log(1e-6), std::log(1e-2), 1}, {std::log(0.1), 0, 0}};
    EXPECT_NEAR(order_table_ln_chance(words, 3, std::log(400.0)),
                std::log(400.0) + ln_poisson_tail(std::log(1e-3), 2) + ln_poisson_tail(std::log(1e-6), 1), 1e-9);
    // The second word's first place (one in a hundred) comes by chance more
    // easily than the first word's two (one in two, then one in a thousand
    // with every code fixed).
    const double first = ln_poisson_tail(std::log(1e-3), 2) + ln_poisson_tail(std::log(1e-2), 1);
    EXPECT_NEAR(pattern_table_ln_chance(words, 3, std::log(2.0)), std::log(2.0) + first, 1e-9);
    // Never more than 1.
    EXPECT_EQ(order_table_ln_chance(words, 3, std::log(1e20)), 0.0);
}

} // namespace
