#include "dsp/GainRamp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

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

TEST (GainRamp, ATargetSetWhileABlockRunsIsRampedToFromWhereTheBlockEnded)
{
    // Another thread moves the target all the time while this one processes long
    // blocks (65536 samples, so that targets surely arrive in the middle of them). Each block must
    // start exactly where the one before was heading (one more step along its ramp),
    // never on a target that arrived while it ran.
    GainRamp ramp;
    std::atomic<bool> done { false };
    std::atomic<int> targetsSet { 0 };
    std::thread automation (
        [&]
        {
            for (int k = 0; !done.load (std::memory_order_relaxed); ++k)
            {
                ramp.setTarget (0.25f + 0.5f * static_cast<float> (k % 997) / 997.0f);
                targetsSet.store (k + 1, std::memory_order_relaxed);
            }
        });
    while (targetsSet.load() < 1000)
        std::this_thread::yield();

    constexpr int n = 1 << 16;
    auto block = ones (1, n);
    ramp.process (block);
    int jumps = 0;
    for (int b = 0; b < 100; ++b)
    {
        const double step = block.getSample (0, n - 1) - block.getSample (0, n - 2);
        const double heading = block.getSample (0, n - 1) + step;
        block = ones (1, n);
        ramp.process (block);
        if (std::abs (block.getSample (0, 0) - heading) > 1.0e-9)
            ++jumps;
    }
    const int targetsDuringBlocks = targetsSet.load();
    done.store (true);
    automation.join();
    EXPECT_EQ (jumps, 0);
    EXPECT_GT (targetsDuringBlocks, 2000) << "the targets did not arrive while the blocks ran";
}

TEST (GainRamp, AMinimumRampSpreadsAChangeOverSeveralShortBlocks)
{
    // A host that automates in steps with short blocks: the change still takes the minimum
    // length, in a straight line across the blocks, and a new target starts from where the
    // gain stands.
    GainRamp ramp;
    ramp.setMinimumRampLength (16);
    ramp.setTarget (0.0f);
    std::vector<double> gains;
    for (int block = 0; block < 3; ++block)
    {
        auto b = ones (1, 4);
        ramp.process (b);
        for (int i = 0; i < 4; ++i)
            gains.push_back (b.getSample (0, i));
    }
    for (int k = 0; k < 12; ++k)
        EXPECT_DOUBLE_EQ (gains[static_cast<size_t> (k)], 1.0 - k / 16.0) << k;
    EXPECT_DOUBLE_EQ (ramp.getCurrent(), 1.0 - 12.0 / 16.0);

    ramp.setTarget (1.0f);
    auto b = ones (1, 4);
    ramp.process (b);
    EXPECT_DOUBLE_EQ (b.getSample (0, 0), 0.25);
    EXPECT_DOUBLE_EQ (b.getSample (0, 1), 0.25 + 0.75 / 16.0);

    // A block longer than the minimum ramps over the whole block, as without one; a gain set
    // with setCurrentAndTarget applies at once.
    auto longBlock = ones (1, 32);
    ramp.setCurrentAndTarget (0.5f);
    ramp.setTarget (1.0f);
    ramp.process (longBlock);
    EXPECT_DOUBLE_EQ (longBlock.getSample (0, 0), 0.5);
    EXPECT_DOUBLE_EQ (longBlock.getSample (0, 16), 0.75);
    EXPECT_EQ (ramp.getCurrent(), 1.0);
}
