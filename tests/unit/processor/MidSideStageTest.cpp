/*
 * Checks the mid/side stage from its parts up to the whole: first the helpers that split and
 * rejoin two channels, then the gain target, then complete blocks. The target comes from slots 197
 * and 199 and the gain reduction meter, and updateSideGainTarget has to run after these are set.
 * processMidSideStage then ramps to that target, scales the side by it and leaves the mid at its
 * level. The mid is rounded to float on the way while the side stays in double, which decides
 * where a test may ask for exact equality.
 */
#include "processor/PluginProcessor.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>

using testsupport::AllocationCounter;
using testsupport::prepareLikeHost;

namespace
{
// Left and right at different frequencies, so mid and side are both present.
juce::AudioBuffer<double> stereoTestBlock (int samples, double rate)
{
    juce::AudioBuffer<double> b (2, samples);
    for (int i = 0; i < samples; ++i)
    {
        const double t = i / rate;
        b.setSample (0, i, 0.6 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t));
        b.setSample (1, i, 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 1230.0 * t + 0.3));
    }
    return b;
}

// The mid as the stage computes it: sum, halve, then round to float and widen again. The exact
// comparisons depend on this order, and a mid kept in double would fail them.
double roundedMid (double l, double r)
{
    return static_cast<double> (static_cast<float> ((l + r) * 0.5));
}
} // namespace

TEST (MidSideStage, MidSideHelpersWorkOnTheFirstTwoChannels)
{
    PluginProcessor p;
    auto block = stereoTestBlock (64, 44100.0);

    auto mid = block;
    p.extractMid (mid);
    auto side = block;
    p.extractSide (side);
    for (int i = 0; i < 64; ++i)
    {
        const double l = block.getSample (0, i), r = block.getSample (1, i);
        ASSERT_EQ (mid.getSample (0, i), roundedMid (l, r));
        ASSERT_EQ (mid.getSample (1, i), roundedMid (l, r));
        ASSERT_EQ (side.getSample (0, i), (l - r) * 0.5);
        ASSERT_EQ (side.getSample (1, i), (l - r) * 0.5);
    }

    juce::AudioBuffer<double> out (2, 64);
    p.decodeMidSide (mid, side, out);
    for (int i = 0; i < 64; ++i)
    {
        // Both channels of mid hold the same values, as do those of side, so decoding needs only
        // the first channel of each: left is mid plus side, right is mid minus side.
        ASSERT_EQ (out.getSample (0, i), mid.getSample (0, i) + side.getSample (0, i));
        ASSERT_EQ (out.getSample (1, i), mid.getSample (0, i) - side.getSample (0, i));
    }

    // One channel: the helpers leave it alone.
    juce::AudioBuffer<double> mono (1, 8);
    mono.clear();
    mono.setSample (0, 3, 0.25);
    p.extractMid (mono);
    p.extractSide (mono);
    EXPECT_EQ (mono.getSample (0, 3), 0.25);
}

TEST (MidSideStage, SideGainFollowsSlotsAndGainReduction)
{
    // With follows at 1 the expected values fit sideDb x (1 + 0.309 x reduction), the reduction
    // held between 0 and 2 dB. A reduction of 1 gives -6 x 1.309 = -7.854, 4 counts as 2 and gives
    // -6 x 1.618 = -9.708, and -3 counts as 0. A positive side gain grows in the same way: 3 x
    // 1.618 = 4.854.
    const struct
    {
        float sideDb, follows;
        double reduction, expectedDb;
    } cases[] = {
        { 0.0f, 0.0f, 0.0, 0.0 },     { -6.0f, 0.0f, 4.0, -6.0 },  { -6.0f, 1.0f, 4.0, -9.708 },
        { -6.0f, 1.0f, 1.0, -7.854 }, { -6.0f, 1.0f, -3.0, -6.0 }, { 3.0f, 1.0f, 2.0, 4.854 },
    };
    for (const auto& c : cases)
    {
        PluginProcessor p;
        p.getSettingValues().set (197, c.sideDb);
        p.getSettingValues().set (199, c.follows);
        p.getGainReductionMeter().setCurrentAndTargetValue (c.reduction);
        p.updateSideGainTarget();
        // The target is a linear factor, so it is turned back into dB to compare.
        EXPECT_NEAR (20.0 * std::log10 (p.getSideGain().getTarget()), c.expectedDb, 1e-3)
            << c.sideDb << " " << c.follows << " " << c.reduction;
    }

    PluginProcessor p;
    p.getSettingValues().set (197, -6.0f);
    p.updateSideGainTarget();
    EXPECT_NEAR (p.getSideGain().getTarget(), 0.5011872, 1e-7);
    // At -120 dB the target must be exactly 0, not the factor 0.000001 that the plain conversion
    // would give.
    p.getSettingValues().set (197, -120.0f);
    p.updateSideGainTarget();
    EXPECT_EQ (p.getSideGain().getTarget(), 0.0);
}

TEST (MidSideStage, ScalesTheSideAndKeepsTheMid)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        PluginProcessor p;
        prepareLikeHost (p, rate, 256);
        p.getSettingValues().set (197, -6.0f);
        // Sets current and target together, so it has to come before the update; called after it,
        // it would overwrite the new target with 1.
        p.getSideGain().setCurrentAndTarget (1.0f);
        p.updateSideGainTarget();

        // The first block ramps from the old gain; the second applies the new one throughout.
        auto first = stereoTestBlock (256, rate);
        p.processMidSideStage (first);
        auto in = stereoTestBlock (256, rate);
        auto block = in;
        p.processMidSideStage (block);

        // Taken through float because the stage applies the gain at that precision; the full
        // double could differ by more than the 1e-12 allowed below.
        const double gain = static_cast<float> (p.getSideGain().getTarget());
        for (int i = 0; i < 256; ++i)
        {
            const double l = in.getSample (0, i), r = in.getSample (1, i);
            const double mid = roundedMid (l, r), side = (l - r) * 0.5;
            ASSERT_NEAR (block.getSample (0, i), mid + side * gain, 1e-12) << i;
            ASSERT_NEAR (block.getSample (1, i), mid - side * gain, 1e-12) << i;
            // Mid and side measured back from the output.
            ASSERT_NEAR ((block.getSample (0, i) + block.getSample (1, i)) * 0.5, mid, 1e-12);
            // Looser than the checks above, since the written factor has only seven digits.
            ASSERT_NEAR ((block.getSample (0, i) - block.getSample (1, i)) * 0.5, side * 0.5011872, 1e-7);
        }
    }
}

TEST (MidSideStage, UnityGainChangesOnlyTheMidRounding)
{
    PluginProcessor p;
    prepareLikeHost (p, 48000.0, 128);
    p.getSideGain().setCurrentAndTarget (1.0f);
    p.updateSideGainTarget(); // slots 197 and 199 at 0: gain 1

    auto in = stereoTestBlock (128, 48000.0);
    auto block = in;
    p.processMidSideStage (block);
    for (int i = 0; i < 128; ++i)
    {
        // The mid stays under 0.5 here, where rounding to float moves it by at most about 1.5e-8,
        // well inside the tolerance.
        ASSERT_NEAR (block.getSample (0, i), in.getSample (0, i), 1e-7);
        ASSERT_NEAR (block.getSample (1, i), in.getSample (1, i), 1e-7);
    }

    // Equal channels: no side, both channels come back as the rounded mid.
    juce::AudioBuffer<double> equal (2, 128);
    for (int i = 0; i < 128; ++i)
        for (int c = 0; c < 2; ++c)
            equal.setSample (c, i, 0.1 + 0.7 * std::sin (0.37 * i));
    const auto original = equal;
    p.processMidSideStage (equal);
    for (int i = 0; i < 128; ++i)
    {
        // With equal channels the halved sum is the sample itself and the side is exactly 0, so
        // only the rounding to float remains and equality can be exact.
        const double expected = static_cast<float> (original.getSample (0, i));
        ASSERT_EQ (equal.getSample (0, i), expected);
        ASSERT_EQ (equal.getSample (1, i), expected);
    }

    // A mono block is left alone.
    juce::AudioBuffer<double> mono (1, 128);
    for (int i = 0; i < 128; ++i)
        mono.setSample (0, i, 0.123456789 * i);
    const auto monoIn = mono;
    p.processMidSideStage (mono);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ (mono.getSample (0, i), monoIn.getSample (0, i));
}

TEST (MidSideStage, DoesNotAllocateAfterPrepare)
{
    if (!AllocationCounter::isActive())
        GTEST_SKIP() << "allocator replaced by the sanitizer";

    PluginProcessor p;
    prepareLikeHost (p, 44100.0, 512);
    auto block = stereoTestBlock (512, 44100.0);
    for (int size : { 1, 100, 512 })
    {
        // Refers to the first samples of block without copying them, and is built before the
        // counter so that only the two calls below are counted.
        juce::AudioBuffer<double> view (block.getArrayOfWritePointers(), 2, 0, size);
        AllocationCounter counter;
        p.updateSideGainTarget();
        p.processMidSideStage (view);
        EXPECT_EQ (counter.count(), 0u) << size;
    }
}
