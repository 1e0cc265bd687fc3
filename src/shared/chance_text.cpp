/*
 * Rounds a chance to one significant digit by splitting its base-10 logarithm into a whole
 * exponent and a fraction, whose power of ten is the leading digit.
 */
#include "shared/chance_text.h"

#include <cmath>
#include <cstdio>

std::string chance_text(double ln_chance)
{
    if (ln_chance >= 0.0) return "1";
    const double log10_chance = ln_chance / std::log(10.0);
    double exponent = std::floor(log10_chance);
    double digit = std::round(std::pow(10.0, log10_chance - exponent));
    // Rounding can reach 10: a chance of 0.0096 gives exponent -3 and digit 9.6, which rounds to
    // 10 and is written 1e-2.
    if (digit >= 10.0) {
        digit = 1.0;
        exponent += 1.0;
    }
    if (exponent >= 0.0) return "1";
    char text[32];
    std::snprintf(text, sizeof text, "%.0fe%.0f", digit, exponent);
    return text;
}
