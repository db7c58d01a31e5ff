/*
 * Checks StkFrames and the recursive filter Iir against hand-computed values and against a
 * recurrence written out in the test. The filter tests each build their own DSPHost and hand it to
 * the filter, so no state passes between tests. Rejected coefficients surface as a thrown
 * StkError, which errorOf turns into its message for comparison as text.
 */
#include "dsp/stk/Iir.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// An empty result means that fn threw nothing, so comparing with an expected message also fails
// when the error never came.
template <typename Fn> std::string errorOf (Fn&& fn)
{
    try
    {
        fn();
    }
    catch (stk::StkError& e)
    {
        EXPECT_EQ (e.getType(), stk::StkError::FUNCTION_ARGUMENT);
        return e.getMessage();
    }
    return {};
}
} // namespace

TEST (StkFrames, ResizeKeepsTheAllocationUnlessItMustGrowAndFillsEveryFrame)
{
    stk::StkFrames frames (4);
    EXPECT_EQ (frames.size(), 4u);
    EXPECT_EQ (frames.channels(), 1u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (frames[i], 0.0);

    const double* data = frames.getData();
    frames.resize (2, 3, 0.5); // the channel count is ignored
    // Two frames fit the capacity of four, so the pointer stays the same and only the size drops.
    EXPECT_EQ (frames.getData(), data);
    EXPECT_EQ (frames.size(), 2u);
    EXPECT_EQ (frames.channels(), 1u);
    EXPECT_EQ (frames.capacity(), 4u);
    EXPECT_EQ (frames[0], 0.5);
    EXPECT_EQ (frames[1], 0.5);

    // Ten frames exceed the capacity of four. The loop checks the old positions too: the fill
    // covers them all, not just the added ones.
    frames.resize (10, 1, -1.0);
    EXPECT_EQ (frames.size(), 10u);
    EXPECT_EQ (frames.capacity(), 10u);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ (frames[i], -1.0);

    stk::StkFrames copy (frames);
    copy[0] = 3.0;
    EXPECT_EQ (frames[0], -1.0);
    EXPECT_EQ (copy.size(), 10u);
}

TEST (Iir, DefaultsPassTheInputThrough)
{
    stk::DSPHost host;
    stk::Iir filter (host);
    EXPECT_EQ (filter.getNumerator(), std::vector<double> { 1.0 });
    EXPECT_EQ (filter.getDenominator(), std::vector<double> { 1.0 });
    EXPECT_EQ (filter.tick (0.75), 0.75);
    filter.setGain (2.0);
    EXPECT_EQ (filter.tick (0.75), 1.5);
    EXPECT_EQ (filter.lastOut(), 1.5);
}

TEST (Iir, EmptyOrZeroLeadingCoefficientsAreErrors)
{
    stk::DSPHost host;
    host.setPrintErrors (false);
    stk::Iir filter (host);
    EXPECT_EQ (errorOf ([&] { filter.setNumerator ({}); }),
               "Iir::setNumerator: coefficient vector must have size > 0!");
    EXPECT_EQ (errorOf ([&] { filter.setDenominator ({}); }),
               "Iir::setDenominator: coefficient vector must have size > 0!");
    EXPECT_EQ (errorOf (
                   [&] {
                       filter.setDenominator ({ 0.0, 1.0 });
                   }),
               "Iir::setDenominator: a[0] coefficient cannot == 0!");
    // The numerator is valid here; the message names setDenominator because the leading zero is
    // reported under that method even when both vectors are set together.
    EXPECT_EQ (errorOf ([&] { filter.setCoefficients ({ 1.0 }, { 0.0 }); }),
               "Iir::setDenominator: a[0] coefficient cannot == 0!");
}

TEST (Iir, DirectFormResponseNormalisedByTheLeadingCoefficient)
{
    stk::DSPHost host;
    // y[n] = 0.5 x[n] + 0.25 x[n-1] + 0.5 y[n-1], given with a[0] = 2.
    stk::Iir filter (host, { 1.0, 0.5 }, { 2.0, -1.0 });
    // Dividing by a[0] = 2 gives 1 / 2 = 0.5, 0.5 / 2 = 0.25 and -1 / 2 = -0.5. Feedback is
    // subtracted, so -0.5 adds half the previous output.
    EXPECT_EQ (filter.getNumerator(), (std::vector<double> { 0.5, 0.25 }));
    EXPECT_EQ (filter.getDenominator()[1], -0.5);

    double expectedY = 0.0, previousX = 0.0;
    for (int i = 0; i < 12; ++i)
    {
        // The second impulse arrives while the first still rings: the outputs run 0.5, 0.5, 0.25,
        // 0.125, 0.0625, then -0.25 + 0.03125 = -0.21875.
        const double x = i == 0 ? 1.0 : (i == 5 ? -0.5 : 0.0);
        expectedY = 0.5 * x + 0.25 * previousX + 0.5 * expectedY;
        previousX = x;
        EXPECT_DOUBLE_EQ (filter.tick (x), expectedY) << i;
    }
}

TEST (Iir, NewCoefficientsKeepTheStateUntilCleared)
{
    stk::DSPHost host;
    stk::Iir filter (host, { 1.0 }, { 1.0, -0.5 });
    filter.tick (1.0);
    // Same lengths: copied in place, the history survives.
    filter.setCoefficients ({ 1.0 }, { 1.0, -0.25 });
    EXPECT_DOUBLE_EQ (filter.tick (0.0), 0.25);

    // A longer numerator resizes (and clears) the input history only.
    filter.setNumerator ({ 0.0, 1.0 });
    // The kept output 0.25 times the feedback 0.25 gives 0.0625; the cleared input history adds
    // nothing.
    EXPECT_DOUBLE_EQ (filter.tick (0.0), 0.0625);

    filter.clear();
    EXPECT_EQ (filter.lastOut(), 0.0);
    EXPECT_EQ (filter.tick (0.0), 0.0);
    // With b = { 0, 1 } an input appears one sample late: 0 now, 1 at the next tick.
    EXPECT_EQ (filter.tick (1.0), 0.0);
    EXPECT_EQ (filter.tick (0.0), 1.0);
}

TEST (Iir, FrameTickMatchesSampleTicks)
{
    stk::DSPHost host;
    const std::vector<double> b { 0.1, 0.2, 0.1 }, a { 1.0, -0.9, 0.2 };
    stk::Iir x (host, b, a), y (host, b, a);
    stk::StkFrames frames (8);
    for (size_t i = 0; i < 8; ++i)
        frames[i] = static_cast<double> (i % 3) - 1.0;
    std::vector<double> expected;
    // The expected values must be collected first, because the frame tick below overwrites its
    // input in place.
    for (size_t i = 0; i < 8; ++i)
        expected.push_back (y.tick (frames[i]));
    x.tick (frames);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ (frames[i], expected[i]);
}
