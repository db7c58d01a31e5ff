#include "dsp/MSmoother.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Samples until the smoother has covered 63.2 % (1 - 1/e) of a unit step.
int samplesToTimeConstant (double sampleRate)
{
    MSmoother s;
    s.prepare ({ sampleRate, 512, 1 });
    s.setCurrentValue (0.0);
    for (int n = 1; n < 1000000; ++n)
        if (s.getNextValue (1.0) >= 1.0 - std::exp (-1.0))
            return n;
    return -1;
}
} // namespace

TEST (MSmoother, TimeConstantIsTheSameInSecondsAtEveryRate)
{
    const std::pair<double, int> cases[] = {
        { 22050.0, 500 }, { 44100.0, 1000 }, { 88200.0, 2000 }, { 96000.0, 2177 }
    };
    for (auto [rate, samples] : cases)
        EXPECT_NEAR (samplesToTimeConstant (rate), samples, samples / 500 + 1) << rate;
}

TEST (MSmoother, CoefficientIsTheSinglePrecisionAmountRescaled)
{
    MSmoother s;
    s.prepare ({ 48000.0, 512, 1 });
    EXPECT_EQ (s.getCoefficient(), static_cast<double> (0.001f * 44100.0f) / 48000.0);

    s.setSmoothing (0.0); // ignored
    EXPECT_EQ (s.getSmoothing(), 0.001);
    s.setSmoothing (-1.0);
    EXPECT_EQ (s.getSmoothing(), 0.001);

    s.setSmoothing (1.0e-9); // below the floor: limited to 1e-6
    EXPECT_EQ (s.getCoefficient(), static_cast<double> (static_cast<float> (MSmoother::minimum) * 44100.0f) / 48000.0);
    s.setSmoothing (50.0); // above the ceiling: limited to 10
    EXPECT_EQ (s.getCoefficient(), static_cast<double> (10.0f * 44100.0f) / 48000.0);
}

TEST (MSmoother, SnapsOntoTheTargetOnceWithinTheThreshold)
{
    MSmoother s;
    s.prepare ({ 44100.0, 512, 1 });
    s.setCurrentValue (0.0);

    int steps = 0;
    double previous = 0.0;
    double v = 0.0;
    while (v != 1.0 && steps < 100000)
    {
        previous = v;
        v = s.getNextValue (1.0);
        ++steps;
    }
    EXPECT_EQ (v, 1.0);
    // The value before the snap was not yet within the threshold; one more glide step got it there.
    EXPECT_GE (1.0 - previous, MSmoother::minimum);
    EXPECT_LT ((1.0 - previous) * (1.0 - s.getCoefficient()), MSmoother::minimum * 1.000001);
    // Roughly ln(1e6) time constants.
    EXPECT_NEAR (steps, 13800, 200);

    // At the target nothing moves any more.
    EXPECT_EQ (s.getNextValue (1.0), 1.0);
    EXPECT_EQ (s.getTargetValue(), 1.0);
}

TEST (MSmoother, SnapScaleWidensTheSnap)
{
    MSmoother s;
    s.prepare ({ 44100.0, 512, 1 });
    s.setSnapScale (30.0);
    s.setCurrentValue (1.0 - 20.0e-6);
    // 20e-6 away: snaps at once with scale 30, but not with scale 1.
    EXPECT_EQ (s.getNextValue (1.0), 1.0);

    MSmoother t;
    t.prepare ({ 44100.0, 512, 1 });
    t.setCurrentValue (1.0 - 20.0e-6);
    EXPECT_LT (t.getNextValue (1.0), 1.0);
}

TEST (MSmoother, TargetEqualToCurrentReturnsItUnchanged)
{
    MSmoother s;
    s.prepare ({ 44100.0, 512, 1 });
    s.setCurrentValue (0.3125);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (s.getNextValue (0.3125), 0.3125);
}

TEST (MSmoother, ZeroSampleRateKeepsAFiniteGlide)
{
    MSmoother s;
    s.prepare ({ 0.0, 512, 1 });
    EXPECT_TRUE (std::isfinite (s.getCoefficient()));
    EXPECT_GT (s.getCoefficient(), 0.0);
}
