#include "dsp/DoubleSine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
using doubleSine::sineWithinPi;

std::uint64_t bitsOf (double x)
{
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}
} // namespace

TEST (DoubleSine, WithinItsStatedBoundOfTheExactSineOverADenseSweep)
{
    // The long double sine is more than two thousand times finer than a double step. The
    // bound in the header is 2.4e-16; the sweep also crosses the fold at pi/2 and both ends.
    constexpr double pi = 0x1.921fb54442d18p+1;
    constexpr int steps = 1 << 20;
    double worst = 0.0, worstAt = 0.0;
    for (int i = -steps; i <= steps; ++i)
    {
        const double x = pi * static_cast<double> (i) / steps;
        const long double exact = std::sin (static_cast<long double> (x));
        const double error = static_cast<double> (std::fabs (static_cast<long double> (sineWithinPi (x)) - exact));
        if (error > worst)
        {
            worst = error;
            worstAt = x;
        }
    }
    EXPECT_LE (worst, 2.5e-16) << "at " << worstAt;

    // Near the places where the fold and the polynomial are most strained, at every double.
    for (const double centre : { 0.0, pi / 2.0, -pi / 2.0, pi, -pi, 1.0e-300 })
    {
        double x = centre;
        for (int k = 0; k < 2000; ++k, x = std::nextafter (x, 4.0))
        {
            if (std::fabs (x) > pi)
                break;
            const long double exact = std::sin (static_cast<long double> (x));
            EXPECT_LE (std::fabs (static_cast<long double> (sineWithinPi (x)) - exact), 2.5e-16L) << x;
        }
    }
}

TEST (DoubleSine, OddNeverBeyondOneAndTheLanesGiveThePlainValueBitForBit)
{
    constexpr double pi = 0x1.921fb54442d18p+1;
    const double cases[] = { 1.0e-310,
                             1.0e-12,
                             0.5,
                             1.0,
                             pi / 2.0,
                             std::nextafter (pi / 2.0, 0.0),
                             std::nextafter (pi / 2.0, 4.0),
                             2.0,
                             3.0,
                             pi,
                             std::nextafter (pi, 0.0) };
    for (const double x : cases)
    {
        SCOPED_TRACE (x);
        const double plus = sineWithinPi (x), minus = sineWithinPi (-x);
        EXPECT_EQ (bitsOf (minus), bitsOf (-plus));
        EXPECT_LE (std::fabs (plus), 1.0);
        EXPECT_GE (plus, 0.0);

        const auto both = sineWithinPi (lanes::Double2 { x, -x });
        EXPECT_EQ (bitsOf (both[0]), bitsOf (plus));
        EXPECT_EQ (bitsOf (both[1]), bitsOf (minus));
    }
    // Small arguments keep their full precision: sin x = x to within a rounding there.
    EXPECT_EQ (sineWithinPi (1.0e-200), 1.0e-200);
    EXPECT_EQ (sineWithinPi (0.0), 0.0);
    EXPECT_EQ (sineWithinPi (-0.0), 0.0);
    EXPECT_EQ (sineWithinPi (pi / 2.0), 1.0);
}
