/*
 * Compares copyBlock with JUCE's makeCopyOf on sources of different sizes, including an empty one,
 * cleared ones and one with unusual floating-point values. Two destinations start out with
 * identical contents, one is written by each function, and expectSame then compares size, cleared
 * flag and every sample. Further copies go into a cleared destination and from a buffer onto
 * itself.
 */
#include "dsp/BlockCopy.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The same seed and size give the same contents, which lets the two destinations start out equal.
juce::AudioBuffer<double> filled (int channels, int samples, int seed)
{
    juce::AudioBuffer<double> b (channels, samples);
    juce::Random r (seed);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, r.nextDouble() * 2.0 - 1.0);
    return b;
}

// The ASSERT macros need a function returning void and leave only this function, so the caller's
// loop goes on after a mismatch.
void expectSame (const juce::AudioBuffer<double>& expected, const juce::AudioBuffer<double>& actual)
{
    ASSERT_EQ (actual.getNumChannels(), expected.getNumChannels());
    ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples());
    EXPECT_EQ (actual.hasBeenCleared(), expected.hasBeenCleared());
    for (int c = 0; c < expected.getNumChannels(); ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
        {
            const double e = expected.getSample (c, i), a = actual.getSample (c, i);
            // Plain equality is not enough: NaN never equals itself, and -0.0 equals 0.0. Any NaN
            // is accepted for a NaN, while zeros must also agree in sign.
            const bool same = std::isnan (e) ? std::isnan (a) : a == e && std::signbit (a) == std::signbit (e);
            ASSERT_TRUE (same) << c << " " << i << ": " << a << " for " << e;
        }
}
} // namespace

// copyBlock against makeCopyOf (source, true), the form it replaces: the same sizes,
// contents and cleared flag, from sources of every shape into storage that held other audio.
TEST (BlockCopy, GivesWhatMakeCopyOfGives)
{
    const struct
    {
        int channels, samples;
        bool cleared, special;
    } cases[] = {
        { 2, 512, false, false }, { 2, 512, true, false }, { 2, 37, false, false }, { 1, 64, false, false },
        { 2, 1, false, false },   { 2, 0, false, false },  { 2, 300, false, true }, { 3, 200, true, false },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (testing::Message() << k.channels << " x " << k.samples << (k.cleared ? " cleared" : "")
                                         << (k.special ? " special values" : ""));
        auto source = filled (k.channels, k.samples, 7);
        if (k.cleared)
            source.clear();
        if (k.special && k.samples >= 6)
        {
            const double values[] = { std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::infinity(),
                                      -0.0,
                                      std::numeric_limits<double>::denorm_min(),
                                      -1.0e300,
                                      0.0 };
            // Alternates between the channels in the two-channel case: NaN goes to channel 0 at
            // sample 100, infinity to channel 1 at 101, -0.0 to channel 0 at 102.
            for (int i = 0; i < 6; ++i)
                source.setSample (i % k.channels, 100 + i, values[i]);
        }

        // Destinations sized as prepare sizes them, holding another block.
        auto plain = filled (4, 1024, 11);
        auto copied = filled (4, 1024, 11);
        // The true argument keeps the existing storage when it is large enough. 4 x 1024 holds
        // every source in the table, so only the reported size changes.
        plain.makeCopyOf (source, true);
        {
            // The inner scope ends the counting before expectSame, so the count covers just the
            // copy.
            testsupport::AllocationCounter allocations;
            copyBlock (source, copied);
            if (testsupport::AllocationCounter::isActive())
            {
                EXPECT_EQ (allocations.count(), 0u);
            }
        }
        expectSame (plain, copied);

        // A destination that was cleared before, and a copy onto itself.
        copied.clear();
        // Reusing the destination, now marked as cleared, checks that the copy sets the flag from
        // its source and leaves no old mark behind.
        copyBlock (source, copied);
        expectSame (plain, copied);
        // Source and destination are the same object here, so the copy must not destroy what it
        // still has to read.
        copyBlock (copied, copied);
        expectSame (plain, copied);
    }
}
