#include "dsp/GainRamp.h"

#include <gtest/gtest.h>

namespace
{
juce::AudioBuffer<double> ones (int channels, int samples)
{
    juce::AudioBuffer<double> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), 1.0, samples);
    return b;
}
} // namespace

TEST (GainRamp, RampsLinearlyOverOneBlockOnEveryChannel)
{
    GainRamp ramp;
    ramp.setTarget (0.0f);
    auto b = ones (2, 4);
    ramp.process (b);
    const double expected[] = { 1.0, 0.75, 0.5, 0.25 };
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ (b.getSample (c, i), expected[i]);
    EXPECT_EQ (ramp.getCurrent(), 0.0);

    auto next = ones (2, 4);
    ramp.process (next);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (next.getSample (0, i), 0.0);
}

TEST (GainRamp, SilenceGainFadesThenSilences)
{
    EXPECT_EQ (GainRamp::decibelsToGain (-100.0f), 0.0f);
    EXPECT_EQ (GainRamp::decibelsToGain (-140.0f), 0.0f);
    EXPECT_NEAR (GainRamp::decibelsToGain (6.0f), 1.9952623f, 1e-6f);
}

TEST (GainRamp, ClearBufferUntouchedButCurrentMoves)
{
    GainRamp ramp;
    ramp.setTarget (0.5f);
    juce::AudioBuffer<double> b (2, 8);
    b.clear();
    ramp.process (b);
    EXPECT_TRUE (b.hasBeenCleared());
    EXPECT_EQ (ramp.getCurrent(), 0.5);
}

TEST (GainRamp, NextBlockStartsWhereThisOneWasHeading)
{
    // Block ends on the target it read; a later target ramps on from there, no jump.
    GainRamp ramp;
    ramp.setTarget (0.5f);
    auto first = ones (1, 8);
    ramp.process (first);
    ramp.setTarget (1.0f);
    auto second = ones (1, 8);
    ramp.process (second);
    EXPECT_DOUBLE_EQ (second.getSample (0, 0), 0.5);
    EXPECT_NEAR (second.getSample (0, 0) - first.getSample (0, 7), -0.0625, 1e-12); // one step, no jump
    EXPECT_DOUBLE_EQ (second.getSample (0, 7), 0.5 + 7 * 0.0625);
}

TEST (GainRamp, EqualTargetIsPlainGainAndSetCurrentSkipsTheGlide)
{
    GainRamp ramp;
    ramp.setCurrentAndTarget (0.25f);
    auto b = ones (1, 5);
    ramp.process (b);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (b.getSample (0, i), 0.25);
}
