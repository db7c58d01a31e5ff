/*
 * Tests a delay line that works on whole blocks in place, mostly with delays longer than a block
 * so that audio has to survive in the ring between calls. Inputs are ramps whose values tell where
 * each sample came from, which makes the expected output plain arithmetic. Besides the delay
 * itself the tests cover switching it off, converting seconds to samples, and changing the delay
 * between blocks with and without growing the ring.
 */
#include "dsp/BlockDelayLine.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
// Each value names its position and channel: sample 5 of channel 1 starting from 1.0 is 1006.
// Starting at 1 keeps real audio distinct from the zeros of an empty line.
juce::AudioBuffer<double> ramp (int channels, int samples, double startValue)
{
    juce::AudioBuffer<double> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, startValue + i + 1000.0 * c);
    return b;
}
} // namespace

TEST (BlockDelayLine, DelaysAcrossBlocksSmallerThanTheDelay)
{
    BlockDelayLine line;
    line.prepare ({ 44100.0, 32, 2 });
    line.setDelaySamples (48);

    auto first = ramp (2, 32, 1.0);
    line.process (first);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ (first.getSample (c, i), 0.0);

    auto second = ramp (2, 32, 33.0);
    line.process (second);
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ (second.getSample (c, i), 0.0);
        // The delay of 48 uses up the first block of 32 and 16 samples of this one, so sample 16
        // is the very first input, 1.0.
        for (int i = 16; i < 32; ++i)
            EXPECT_EQ (second.getSample (c, i), 1.0 + (i - 16) + 1000.0 * c);
    }
}

TEST (BlockDelayLine, MaximumBlockComesBackIntactOverManyBlocks)
{
    // 100 is not a multiple of 64, so each block read from the line spans pieces of two or more
    // earlier blocks.
    constexpr int maxBlock = 64, delay = 100;
    BlockDelayLine line;
    line.prepare ({ 48000.0, maxBlock, 1 });
    line.setDelaySamples (delay);

    std::vector<double> in, out;
    for (int block = 0; block < 20; ++block)
    {
        auto b = ramp (1, maxBlock, 1.0 + block * maxBlock);
        line.process (b);
        for (int i = 0; i < maxBlock; ++i)
        {
            // The input is rebuilt by formula because process has already overwritten the buffer.
            in.push_back (1.0 + block * maxBlock + i);
            out.push_back (b.getSample (0, i));
        }
    }
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ (out[i], i < delay ? 0.0 : in[i - delay]) << i;
}

TEST (BlockDelayLine, ZeroOrNegativeDelayDisablesTheLine)
{
    for (int samples : { 0, -5 })
    {
        BlockDelayLine line;
        line.prepare ({ 44100.0, 16, 1 });
        line.setDelaySamples (samples);
        EXPECT_TRUE (line.isDisabled());
        auto b = ramp (1, 16, 1.0);
        line.process (b);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ (b.getSample (0, i), 1.0 + i);
    }

    BlockDelayLine seconds;
    seconds.prepare ({ 44100.0, 16, 1 });
    seconds.setDelaySeconds (-1.0f);
    EXPECT_TRUE (seconds.isDisabled());
    EXPECT_EQ (seconds.getDelaySamples(), 0.0f);
}

TEST (BlockDelayLine, SecondsAreTruncatedToSamplesPerRate)
{
    // The fraction is dropped, not rounded: 0.0011 s at 96 kHz is 105.6 samples and gives 105, and
    // at 48 kHz 52.8 gives 52.
    const std::pair<double, int> cases[] = {
        { 44100.0, 48 }, { 48000.0, 52 }, { 88200.0, 97 }, { 96000.0, 105 }, { 192000.0, 211 }
    };
    for (auto [rate, expected] : cases)
    {
        BlockDelayLine line;
        line.prepare ({ rate, 512, 2 });
        line.setDelaySeconds (0.0011f);
        EXPECT_FALSE (line.isDisabled());
        EXPECT_EQ (line.getDelaySamples(), static_cast<float> (expected)) << rate;
    }
}

TEST (BlockDelayLine, DelaysWithinThePreparedRoomArePostedToTheNextBlock)
{
    BlockDelayLine line;
    // Set before prepare, which makes the room for it. Changes up to 100 samples then need no new
    // storage.
    line.setMaximumDelaySamples (100);
    line.prepare ({ 48000.0, 32, 1 });
    {
        // Any thread may post a delay within the room: nothing is allocated.
        testsupport::AllocationCounter counter;
        line.setDelaySamples (40);
        line.setDelaySamples (100);
        line.setDelaySamples (48);
        if (testsupport::AllocationCounter::isActive())
        {
            EXPECT_EQ (counter.count(), 0u);
        }
    }
    // The getter reports the last posted delay at once, before any block has taken it up.
    EXPECT_EQ (line.getDelaySamples(), 48.0f);
    EXPECT_FALSE (line.isDisabled());

    // The next blocks play the posted delay; the same delay posted again keeps the
    // audio in flight, a new one starts from a cleared ring.
    std::vector<double> out;
    for (int block = 0; block < 6; ++block)
    {
        if (block == 2)
            line.setDelaySamples (48);
        // Block 4 begins at output sample 128. The ring starts empty there, so 20 zeros follow,
        // and sample 148 is 129, the first input of that block; the 48 samples still in flight are
        // dropped.
        if (block == 4)
            line.setDelaySamples (20);
        auto b = ramp (1, 32, 1.0 + block * 32);
        line.process (b);
        for (int i = 0; i < 32; ++i)
            out.push_back (b.getSample (0, i));
    }
    // The first four blocks form one unbroken delay of 48, which shows that posting 48 again
    // before block 2 disturbed nothing.
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ (out[static_cast<size_t> (i)], i < 48 ? 0.0 : 1.0 + (i - 48)) << i;
    for (int i = 128; i < 192; ++i)
        EXPECT_EQ (out[static_cast<size_t> (i)], i < 128 + 20 ? 0.0 : 1.0 + (i - 20)) << i;

    // Beyond the room the ring grows (while no block runs) and the delay applies at once.
    line.setDelaySamples (150);
    EXPECT_EQ (line.getDelaySamples(), 150.0f);
    auto b = ramp (1, 32, 1.0);
    line.process (b);
    // With a delay of 150 the whole block of 32 falls into the silence at the start, so even its
    // last sample is zero.
    EXPECT_EQ (b.getSample (0, 31), 0.0);
}
