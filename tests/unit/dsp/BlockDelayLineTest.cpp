#include "dsp/BlockDelayLine.h"

#include <gtest/gtest.h>

namespace
{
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
        for (int i = 16; i < 32; ++i)
            EXPECT_EQ (second.getSample (c, i), 1.0 + (i - 16) + 1000.0 * c);
    }
}

TEST (BlockDelayLine, MaximumBlockComesBackIntactOverManyBlocks)
{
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
