#include "processor/PluginProcessor.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

using testsupport::prepareLikeHost;

TEST (TapeDelayWiring, SecondDelayPassesTheSignalAfterItsFirst60Milliseconds)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        PluginProcessor p;
        prepareLikeHost (p, rate, 256);
        auto& delay = p.getTapeDelay2();
        EXPECT_EQ (delay.getBlendTarget(), 0.0);
        EXPECT_EQ (delay.getFeedback(), 0.0f);

        juce::Random r (5);
        const int blocks = static_cast<int> (rate * 0.2 / 256);
        for (int b = 0; b < blocks; ++b)
        {
            juce::AudioBuffer<double> in (2, 256);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    in.setSample (c, i, r.nextDouble() - 0.5);
            auto out = in;
            delay.advanceBlend (256);
            delay.process (out);
            if (b * 256 < 0.06 * rate)
                continue;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    ASSERT_EQ (out.getSample (c, i), in.getSample (c, i)) << rate << " " << b << " " << i;
        }
    }
}

TEST (TapeDelayWiring, PreparationConfiguresBothDelays)
{
    PluginProcessor p;
    prepareLikeHost (p, 48000.0, 512);
    for (auto* delay : { &p.getTapeDelay1(), &p.getTapeDelay2() })
    {
        EXPECT_EQ (delay->getSaturator().getDrive(), 0.0f);
        EXPECT_EQ (delay->getOffsetDelay (0).getDelayTarget(), 1.0);
    }
    EXPECT_EQ (p.getTapeDelay2().getLowPassFrequency(), 21000.0);
    EXPECT_EQ (p.getTapeDelay2().getHighPassFrequency(), 1.0);
}

namespace
{
// Runs an impulse through tapeDelay1 as the chain will, after the DLY parameters
// have gone through the parameter-change path, and returns channel 0.
std::vector<double> delayImpulseResponse (float feedback, float offsetPercent, double seconds)
{
    constexpr double rate = 44100.0;
    constexpr int block = 256;
    PluginProcessor p;
    prepareLikeHost (p, rate, block);
    p.parameterChanged (ids::delayRate, 1.0f); // "15 Ips"
    p.parameterChanged (ids::delayBlend, 100.0f);
    p.parameterChanged (ids::delayFeedback, feedback);
    p.parameterChanged (ids::delayOffset, offsetPercent);
    p.parameterChanged (ids::delaySwitch, 1.0f);

    auto& delay = p.getTapeDelay1();
    std::vector<double> out;
    juce::AudioBuffer<double> b (2, block);
    const int blocks = static_cast<int> (seconds * rate / block);
    for (int n = 0; n < blocks; ++n)
    {
        b.clear();
        if (n == 0)
        {
            b.setSample (0, 0, 0.5);
            b.setSample (1, 0, 0.5);
        }
        delay.advanceBlend (block);
        p.runTapeDelay1 (b, true);
        for (int i = 0; i < block; ++i)
            out.push_back (b.getSample (0, i));
    }
    return out;
}

size_t peakIndex (const std::vector<double>& x, size_t from, size_t to)
{
    size_t best = from;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        if (std::abs (x[i]) > std::abs (x[best]))
            best = i;
    return best;
}
} // namespace

TEST (TapeDelayWiring, FirstSwitchOnPlaysTheSetDelayAtOnce)
{
    for (float offset : { 0.0f, 5.0f })
    {
        const auto out = delayImpulseResponse (0.0f, offset, 0.5);
        const double expected = offset / 100.0 * 44100.0 + 0.125 * 44100.0;
        const auto at = peakIndex (out, 1000, out.size());
        EXPECT_NEAR (static_cast<double> (at), expected, 44.1) << offset;
        EXPECT_GT (std::abs (out[at]), 0.01);
        // Without feedback there is no second echo.
        const auto later = peakIndex (out, at + 300, out.size());
        EXPECT_LT (std::abs (out[later]), std::abs (out[at]) * 0.05) << later;
    }
}

TEST (TapeDelayWiring, FeedbackGivesDecayingRepeatsAtTheSameSpacing)
{
    const auto out = delayImpulseResponse (50.0f, 0.0f, 1.0);
    const size_t spacing = static_cast<size_t> (0.125 * 44100.0);
    const auto first = peakIndex (out, spacing - 300, spacing + 300);
    const auto second = peakIndex (out, first + spacing - 300, first + spacing + 300);
    const auto third = peakIndex (out, second + spacing - 300, second + spacing + 300);
    EXPECT_NEAR (static_cast<double> (second - first), static_cast<double> (spacing), 44.1);
    EXPECT_NEAR (static_cast<double> (third - second), static_cast<double> (spacing), 44.1);
    EXPECT_GT (std::abs (out[first]), std::abs (out[second]));
    EXPECT_GT (std::abs (out[second]), std::abs (out[third]));
    EXPECT_GT (std::abs (out[third]), 1e-5);
}
