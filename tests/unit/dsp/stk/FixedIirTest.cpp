/*
 * Checks FixedIir, whose coefficient counts are template arguments, against the general Iir filter
 * and against itself with two channels in one value. expectSameAsIir loads both kinds with the
 * same random coefficients, feeds them one signal and compares them sample by sample, then again
 * after a clear. That comparison allows for rounding, while the two-lane test demands equality
 * with two one-channel filters. Fixed seeds make every run repeat the same numbers.
 */
#include "dsp/stk/FixedIir.h"
#include "dsp/stk/Iir.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Random coefficients (a[0] not 1, so both normalise) and a random signal with
// silences, spikes and signed zeros: the fixed-order filter must give every output
// of the generic one to rounding (it sums the same products in another order).
// Within 1e-12 of the largest output so far; a wrong or missing term is off by far more.
constexpr double tolerance = 1.0e-12;
template <std::size_t numB, std::size_t numA> void expectSameAsIir (int seed)
{
    juce::Random r (seed);
    std::array<double, numB> b {};
    std::array<double, numA> a {};
    for (auto& c : b)
        c = r.nextDouble() - 0.5;
    a[0] = 1.0 + r.nextDouble();
    // Keeps the filter stable: each term is at most 0.2 / numA in size, so together they stay
    // below 0.2, well under a[0], and the feedback dies away. Growing outputs would make the
    // comparison meaningless.
    for (std::size_t i = 1; i < numA; ++i)
        a[i] = (r.nextDouble() - 0.5) * 0.4 / static_cast<double> (numA);

    stk::DSPHost host;
    stk::Iir generic (host, std::vector<double> (b.begin(), b.end()), std::vector<double> (a.begin(), a.end()));
    stk::FixedIir<numB, numA> fixed;
    fixed.setCoefficients (b, a);
    for (std::size_t i = 0; i < numB; ++i)
        ASSERT_EQ (fixed.getNumerator()[i], generic.getNumerator()[i]);
    for (std::size_t i = 0; i < numA; ++i)
        ASSERT_EQ (fixed.getDenominator()[i], generic.getDenominator()[i]);

    // Starts at 1 so that quiet outputs still get the full 1e-12. It never falls, since rounding
    // errors from a spike linger in the feedback after the output has shrunk.
    double peak = 1.0;
    for (int i = 0; i < 4000; ++i)
    {
        double x = r.nextDouble() * 2.0 - 1.0;
        // Forty samples of silence in every 500, with the sign of zero alternating.
        if (i % 500 < 40)
            x = (i % 2 == 0) ? -0.0 : 0.0;
        // Comes after the silence rule and overrides it, so the very first sample is a spike.
        if (i % 777 == 0)
            x = 1.0e3;
        const double expected = generic.tick (x);
        const double actual = fixed.tick (x);
        peak = std::max (peak, std::abs (expected));
        ASSERT_NEAR (actual, expected, tolerance * peak) << numB << "/" << numA << " " << i;
        ASSERT_EQ (fixed.lastOut(), actual);
    }

    // Cleared, both start again from rest: the impulse response is the filter's.
    generic.clear();
    fixed.clear();
    EXPECT_EQ (fixed.lastOut(), 0.0);
    // Also shows that clear drops the past samples but keeps the coefficients, as otherwise the
    // responses would differ.
    for (int i = 0; i < 8; ++i)
        ASSERT_NEAR (fixed.tick (i == 0 ? 1.0 : 0.0), generic.tick (i == 0 ? 1.0 : 0.0), tolerance) << i;
}
} // namespace

TEST (FixedIir, GivesExactlyTheGenericFiltersOutputs)
{
    for (int seed : { 1, 2, 3 })
    {
        expectSameAsIir<8, 8> (seed);
        expectSameAsIir<6, 6> (seed);
        expectSameAsIir<3, 3> (seed);
        expectSameAsIir<2, 2> (seed);
        // The shapes from here on leave out a side: no past inputs, no feedback, then neither,
        // which is a plain gain.
        expectSameAsIir<1, 3> (seed);
        expectSameAsIir<4, 1> (seed);
        expectSameAsIir<1, 1> (seed);
    }
}

TEST (FixedIir, DefaultsPassTheInputThrough)
{
    // Without setCoefficients the filter must act as a gain of exactly 1, with no past sample
    // mixed in.
    stk::FixedIir<3, 2> filter;
    for (double x : { 0.75, -0.25, 0.0, 1.0 })
        EXPECT_EQ (filter.tick (x), x);
}

TEST (FixedIir, EachLaneOfAPairIsTheOneChannelFilter)
{
    const std::array<double, 6> b { 0.0005151601331843709, 0.030418215224448347, 0.06752981661722374,
                                    0.04770540623300939,   0.01033396947561468,  1.106873510238544e-05 };
    // The leading 2.0 means the coefficients have to be divided by it, for example -1.266 to
    // -0.633, and the getters are compared after that.
    const std::array<double, 6> a {
        2.0, -1.2660061813336676, -2.329132861828404, 1.5305901721557454, 0.6755225550251352, -0.2979441697374153
    };
    stk::FixedIir<6, 6> left, right;
    stk::FixedIir<6, 6, lanes::Double2> both;
    for (auto* f : { &left, &right })
        f->setCoefficients (b, a);
    both.setCoefficients (b, a);
    EXPECT_EQ (both.getNumerator(), left.getNumerator());
    EXPECT_EQ (both.getDenominator(), left.getDenominator());

    juce::Random r (4);
    for (int i = 0; i < 4000; ++i)
    {
        const double x = i % 300 < 20 ? -0.0 : r.nextDouble() * 2.0 - 1.0;
        // The right signal is unrelated to the left and spikes to 1000 on every fifth sample, so
        // anything leaking between the lanes would stand out.
        const double y = i % 5 == 0 ? 1.0e3 : r.nextDouble() - 0.5;
        const auto out = both.tick (lanes::Double2 { x, y });
        const double l = left.tick (x), rr = right.tick (y);
        // Compared apart because -0.0 == 0.0 holds, so the equality check below can't see a lost
        // sign.
        ASSERT_EQ (std::signbit (out[0]), std::signbit (l)) << i;
        ASSERT_EQ (out[0], l) << i;
        ASSERT_EQ (out[1], rr) << i;
    }
}
