#include "dsp/stk/FixedIir.h"
#include "dsp/stk/Iir.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace
{
// Random coefficients (a[0] not 1, so both normalise) and a random signal with
// silences, spikes and signed zeros: the fixed-order filter must give every output
// of the generic one bit for bit.
template <std::size_t numB, std::size_t numA>
void expectSameAsIir (int seed)
{
    juce::Random r (seed);
    std::array<double, numB> b {};
    std::array<double, numA> a {};
    for (auto& c : b)
        c = r.nextDouble() - 0.5;
    a[0] = 1.0 + r.nextDouble();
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

    for (int i = 0; i < 4000; ++i)
    {
        double x = r.nextDouble() * 2.0 - 1.0;
        if (i % 500 < 40)
            x = (i % 2 == 0) ? -0.0 : 0.0;
        if (i % 777 == 0)
            x = 1.0e3;
        const double expected = generic.tick (x);
        const double actual = fixed.tick (x);
        ASSERT_EQ (std::signbit (actual), std::signbit (expected)) << numB << "/" << numA << " " << i;
        ASSERT_EQ (actual, expected) << numB << "/" << numA << " " << i;
        ASSERT_EQ (fixed.lastOut(), expected);
    }

    generic.clear();
    fixed.clear();
    EXPECT_EQ (fixed.lastOut(), 0.0);
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ (fixed.tick (i == 0 ? 1.0 : 0.0), generic.tick (i == 0 ? 1.0 : 0.0)) << i;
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
        expectSameAsIir<1, 3> (seed);
        expectSameAsIir<4, 1> (seed);
        expectSameAsIir<1, 1> (seed);
    }
}

TEST (FixedIir, DefaultsPassTheInputThrough)
{
    stk::FixedIir<3, 2> filter;
    for (double x : { 0.75, -0.25, 0.0, 1.0 })
        EXPECT_EQ (filter.tick (x), x);
}
