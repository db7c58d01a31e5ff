#include "dsp/PolynomialSine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using polynomialSine::reductionLimit;
using polynomialSine::sine;

float fromBits (std::uint32_t bits)
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

// The distance of a float result from the exact sine (the double-precision library
// sine, a billion times finer than a float step), in float steps at the exact value.
double errorInSteps (float result, double exact)
{
    const double magnitude = std::fabs (exact);
    const double step = magnitude < static_cast<double> (std::numeric_limits<float>::min())
                            ? static_cast<double> (std::numeric_limits<float>::denorm_min())
                            : std::ldexp (1.0, std::ilogb (magnitude) - 23);
    return std::fabs (static_cast<double> (result) - exact) / step;
}

// Every float below the reduction limit in magnitude, subnormals included, sampled
// at a prime stride through the bit patterns (so every binade and every position in
// a binade is visited), and the floats nearest to multiples of pi with their two
// neighbours, where the reduction leaves the least.
std::vector<float> sweep()
{
    std::vector<float> xs;
    const std::uint32_t end = bitsOf (reductionLimit);
    for (std::uint32_t bits = 1; bits < end; bits += 613)
        xs.push_back (fromBits (bits));
    for (int k = 1; k * 3.14159265358979323846 < static_cast<double> (reductionLimit) + 4.0; ++k)
    {
        const auto x = static_cast<float> (k * 3.14159265358979323846);
        for (const float near : { std::nextafter (x, 0.0f), x, std::nextafter (x, reductionLimit) })
            if (near < reductionLimit)
                xs.push_back (near);
    }
    return xs;
}
} // namespace

TEST (PolynomialSine, DenseSweepStaysWithinTheStatedErrorBound)
{
    // The direct polynomial up to directLimit and the reduced one beyond it, each
    // against its own bound.
    double worst[2] = { 0.0, 0.0 }, total = 0.0;
    float worstAt[2] = { 0.0f, 0.0f };
    int count = 0, correctlyRounded = 0;
    for (const float x : sweep())
        for (const float signedX : { x, -x })
        {
            const double exact = std::sin (static_cast<double> (signedX));
            const double error = errorInSteps (sine (signedX), exact);
            total += error;
            ++count;
            if (sine (signedX) == static_cast<float> (exact))
                ++correctlyRounded;
            // The curves rely on the sine staying within -1 to 1.
            if (!(std::fabs (sine (signedX)) <= 1.0f))
                ADD_FAILURE() << "sine (" << signedX << ") = " << sine (signedX);
            const int range = std::fabs (signedX) <= polynomialSine::directLimit ? 0 : 1;
            if (error > worst[range])
            {
                worst[range] = error;
                worstAt[range] = signedX;
            }
        }
    const double mean = total / count;
    const double share = static_cast<double> (correctlyRounded) / count;
    std::printf ("[ info     ] largest error %.5f float steps up to the direct limit, at %a, %.5f beyond, at %a; "
                 "mean %.5f; correctly rounded %.4f\n",
                 worst[0], static_cast<double> (worstAt[0]), worst[1], static_cast<double> (worstAt[1]), mean, share);
    EXPECT_LE (worst[0], 3.9) << "at " << worstAt[0];
    EXPECT_LE (worst[1], 2.3) << "at " << worstAt[1];
    EXPECT_LE (mean, 0.07);
    EXPECT_GE (share, 0.9);
}

TEST (PolynomialSine, SignedZerosTinyValuesInfinitiesNanAndHugeArguments)
{
    const float zero = sine (0.0f), minusZero = sine (-0.0f);
    EXPECT_EQ (bitsOf (zero), bitsOf (0.0f));
    EXPECT_EQ (bitsOf (minusZero), bitsOf (-0.0f));

    // Below 2^-12 the sine rounds to its argument.
    for (const float tiny :
         { std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(), 1.0e-30f, 0x1.fffffep-13f })
    {
        EXPECT_EQ (sine (tiny), tiny);
        EXPECT_EQ (sine (-tiny), -tiny);
    }

    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE (std::isnan (sine (inf)));
    EXPECT_TRUE (std::isnan (sine (-inf)));
    EXPECT_TRUE (std::isnan (sine (std::numeric_limits<float>::quiet_NaN())));

    // At and beyond the limit the library sine answers.
    for (const float huge : { reductionLimit, -reductionLimit, 3.0e7f, 1.0e30f, std::numeric_limits<float>::max() })
        EXPECT_EQ (bitsOf (sine (huge)), bitsOf (std::sin (huge))) << huge;

    // Quarter turns land within a float step of the peaks, never beyond them.
    EXPECT_NEAR (sine (1.57079637f), 1.0f, 0x1p-24f);
    EXPECT_LE (sine (1.57079637f), 1.0f);
    EXPECT_NEAR (sine (-1.57079637f), -1.0f, 0x1p-24f);
    EXPECT_GE (sine (-1.57079637f), -1.0f);
    EXPECT_NEAR (sine (3.14159274f), -8.742278e-8f, 1.0e-14f);
}

TEST (PolynomialSine, FourLanesGiveTheOneLaneValueBitForBit)
{
    std::vector<float> xs = sweep();
    const float inf = std::numeric_limits<float>::infinity();
    // Groups that mix in-range lanes with one the library answers, and lanes either
    // side of the direct limit.
    for (const float odd : { inf, -inf, std::numeric_limits<float>::quiet_NaN(), reductionLimit, 1.0e9f })
        for (const float x : { 0.5f, -0.0f, 1.9f, odd })
            xs.push_back (x);
    const float limit = polynomialSine::directLimit;
    for (const float x :
         { 1.5f, limit, std::nextafter (limit, 3.0f), -5.0f, -limit, 0.0f, -std::nextafter (limit, 3.0f), 3.0f })
        xs.push_back (x);
    while (xs.size() % 16 != 0)
        xs.push_back (0.25f);

    for (size_t i = 0; i < xs.size(); i += 4)
    {
        const lanes::Float4 y = sine (lanes::Float4::load (xs.data() + i));
        for (int lane = 0; lane < 4; ++lane)
        {
            const float expected = sine (xs[i + static_cast<size_t> (lane)]);
            if (std::isnan (expected))
                EXPECT_TRUE (std::isnan (y[lane]));
            else
                EXPECT_EQ (bitsOf (y[lane]), bitsOf (expected)) << "at " << xs[i + static_cast<size_t> (lane)];
        }
    }
}

TEST (PolynomialSine, GroupsSideBySideGiveTheOneLaneValueBitForBit)
{
    // Sixteen values at a time: groups all within the direct limit, and groups where
    // one lane leaves it (for the reduction or the library).
    std::vector<float> xs;
    for (int i = 0; i < 4096; ++i)
        xs.push_back (1.9999f * std::sin (0.37f * static_cast<float> (i)));
    for (size_t i = 48; i < xs.size(); i += 97)
        xs[i] = i % 3 == 0 ? 2.5f : i % 3 == 1 ? -1.0e5f : std::numeric_limits<float>::infinity();

    for (size_t i = 0; i < xs.size(); i += 16)
    {
        lanes::Float4 groups[4];
        for (size_t g = 0; g < 4; ++g)
            groups[g] = lanes::Float4::load (xs.data() + i + 4 * g);
        sine (groups);
        for (size_t g = 0; g < 4; ++g)
            for (int lane = 0; lane < 4; ++lane)
            {
                const float x = xs[i + 4 * g + static_cast<size_t> (lane)];
                const float expected = sine (x);
                if (std::isnan (expected))
                    EXPECT_TRUE (std::isnan (groups[g][lane])) << "at " << x;
                else
                    EXPECT_EQ (bitsOf (groups[g][lane]), bitsOf (expected)) << "at " << x;
            }
    }
}
