/*
 * Feeds steady ones and a sine through the low-pass and high-pass filters, checking outputs,
 * coefficients and state. Coefficients depend on the host's sample rate, so the low-pass test
 * changes the rate before setting a cutoff.
 */
#include "dsp/OnePoleFilters.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>

TEST (OnePoleLP, TickFollowsTheRecursionAndCutoffUsesTheHostRate)
{
    stk::DSPHost host;
    OnePoleLP lp (host, 0.5, 0.0);
    // With coefficient 0.5 each tick covers half the remaining distance, 0 to 0.5 to 0.75; these
    // values are exact in binary, so strict equality holds.
    EXPECT_EQ (lp.tick (1.0), 0.5);
    EXPECT_EQ (lp.tick (1.0), 0.75);
    EXPECT_EQ (lp.getState(), 0.75);

    host.setSampleRate (48000.0);
    lp.setCutoff (15.0);
    EXPECT_DOUBLE_EQ (lp.getCoefficient(), std::exp (-6.283185307179586 * 15.0 / 48000.0));

    // A step settles to the input (unity gain at DC).
    lp.reset();
    double y = 0.0;
    // After one second the remaining gap is exp (-2 pi * 15), about 1e-41, so the tolerance only
    // has to cover rounding.
    for (int i = 0; i < 48000; ++i)
        y = lp.tick (1.0);
    EXPECT_NEAR (y, 1.0, 1e-12);
}

TEST (OnePoleHP, RemovesDcAndKeepsItsStateInSinglePrecision)
{
    stk::DSPHost host;
    OnePoleHP hp (host);
    hp.setCutoff (50.0);
    EXPECT_EQ (hp.getCoefficient(), static_cast<float> (std::exp (-6.283185307179586 * 50.0 / 44100.0)));

    // The output is the input minus the low-passed state, which is rounded to float before the
    // subtraction: about 1 - 0.0071.
    EXPECT_EQ (hp.tick (1.0), 1.0 - static_cast<double> (static_cast<float> (1.0 - hp.getCoefficient())));
    double y = 0.0;
    for (int i = 0; i < 44100; ++i)
        y = hp.tick (1.0);
    // The single-precision state stalls a few micro-units short of the input.
    EXPECT_NEAR (y, 0.0, 1e-5);

    // A 5 kHz sine passes almost unchanged.
    hp.reset();
    double peak = 0.0;
    for (int i = 0; i < 4410; ++i)
    {
        const double x = std::sin (2.0 * juce::MathConstants<double>::pi * 5000.0 * i / 44100.0);
        const double out = hp.tick (x);
        // Skips the first 10 ms, about three time constants at 50 Hz, so the start-up transient
        // cannot set the peak.
        if (i > 441)
            peak = std::max (peak, std::abs (out));
    }
    EXPECT_NEAR (peak, 1.0, 0.02);
}
