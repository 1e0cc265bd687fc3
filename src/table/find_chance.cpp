#include "table/find_chance.h"

#include <algorithm>
#include <cmath>

double ln_poisson_tail(double ln_mean, std::size_t m)
{
    if (m == 0) return 0.0;
    const double mean = std::exp(ln_mean); // 0 for a mean too small to hold: the sum below is then 1
    const double places = static_cast<double>(m);
    if (mean < places) {
        // The sum from m on: its first term e^-mean mean^m / m! times
        // 1 + mean / (m + 1) + mean^2 / ((m + 1)(m + 2)) + ..., whose ratios
        // fall below 1 from the start.
        double sum = 1.0, term = 1.0;
        for (double j = 1.0; term > 1e-17 * sum; j += 1.0) {
            term *= mean / (places + j);
            sum += term;
        }
        return -mean + places * ln_mean - std::lgamma(places + 1.0) + std::log(sum);
    }
    // One less the terms below m, of which there are at most about the mean.
    double below = 0.0, term = std::exp(-mean);
    for (std::size_t i = 0; i < m; ++i) {
        below += term;
        term *= mean / static_cast<double>(i + 1);
    }
    return std::log(std::max(1.0 - below, 1e-300));
}

double ln_mean_places(std::size_t text_codes, std::size_t fixed_codes)
{
    return std::log(static_cast<double>(std::max<std::size_t>(text_codes, 1))) -
           static_cast<double>(fixed_codes) * std::log(256.0);
}

double order_table_ln_chance(const WordEvidence* words, std::size_t count, double ln_tables)
{
    double chance = ln_tables;
    for (std::size_t w = 0; w < count; ++w) chance += ln_poisson_tail(words[w].ln_mean_fixed, words[w].places);
    return std::min(chance, 0.0);
}

double pattern_table_ln_chance(const WordEvidence* words, std::size_t count, double ln_words)
{
    double all_fixed = 0.0;
    for (std::size_t w = 0; w < count; ++w) all_fixed += ln_poisson_tail(words[w].ln_mean_fixed, words[w].places);
    // The word whose first place chance gives most easily made the table.
    double most = -HUGE_VAL;
    for (std::size_t w = 0; w < count; ++w) {
        const WordEvidence& first = words[w];
        if (first.places == 0) continue;
        const double chance = all_fixed - ln_poisson_tail(first.ln_mean_fixed, first.places) +
                              ln_poisson_tail(first.ln_mean_first, 1) +
                              ln_poisson_tail(first.ln_mean_fixed, first.places - 1);
        most = std::max(most, chance);
    }
    return std::min(ln_words + most, 0.0);
}
