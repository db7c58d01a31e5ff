#include "processor/PluginProcessor.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (ProcessorStkWiring, PrepareSetsTheHostRateThenTheSaturatorsAndTheHiss)
{
    const float savedCutoff = globalDcBlockerCutoff;
    PluginProcessor p;
    EXPECT_EQ (p.getDspHost().getSampleRate(), 44100.0);

    for (double rate : { 96000.0, 22050.0 })
    {
        globalDcBlockerCutoff = 3.0f;
        testsupport::prepareLikeHost (p, rate, 512);
        EXPECT_EQ (p.getDspHost().getSampleRate(), rate);
        EXPECT_EQ (globalDcBlockerCutoff, 15.0f);

        auto& pair = p.getSaturatorPair();
        for (auto* unit : { &pair.getFirst(), &pair.getSecond() })
        {
            EXPECT_TRUE (unit->isActive());
            EXPECT_EQ (unit->getMode(), 0);
            EXPECT_EQ (unit->getDrive(), 0.0f);
            EXPECT_EQ (unit->getPreparedSampleRate(), static_cast<int> (rate));
            // The blockers are designed on the host's new rate, so the host came first.
            EXPECT_DOUBLE_EQ (unit->getDcBlocker (1).getCoefficient(), std::exp (-6.283185307179586 * 15.0 / rate));
        }

        // The hiss filters are designed for the prepared rate.
        EXPECT_NEAR (p.getHiss().getStepCoefficients (2).getMagnitudeForFrequency (160.53, rate), 11.547820, 1.0e-5);
    }
    globalDcBlockerCutoff = savedCutoff;
}

namespace
{
// Two seconds of silence through a processor at Hiss 50, rendered on a thread of its
// own as a host's audio thread would: what comes out is the hiss.
juce::AudioBuffer<double> hissOfAnInstance (PluginProcessor& p)
{
    constexpr double rate = 44100.0;
    constexpr int block = 512;
    juce::AudioBuffer<double> out (2, static_cast<int> (2.0 * rate));
    out.clear();
    testsupport::runOnFreshThread (
        [&]
        {
            juce::MidiBuffer midi;
            for (int start = 0; start < out.getNumSamples(); start += block)
            {
                juce::AudioBuffer<double> view (out.getArrayOfWritePointers(), 2, start,
                                                juce::jmin (block, out.getNumSamples() - start));
                p.processBlock (view, midi);
            }
        });
    return out;
}

// Pearson correlation over both channels, one after the other.
double correlation (const juce::AudioBuffer<double>& a, const juce::AudioBuffer<double>& b)
{
    double meanA = 0.0, meanB = 0.0;
    const double count = 2.0 * a.getNumSamples();
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            meanA += a.getSample (c, i) / count;
            meanB += b.getSample (c, i) / count;
        }
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const double x = a.getSample (c, i) - meanA, y = b.getSample (c, i) - meanB;
            ab += x * y;
            aa += x * x;
            bb += y * y;
        }
    return ab / std::sqrt (aa * bb);
}
} // namespace

TEST (ProcessorStkWiring, EveryInstanceMakesHissOfItsOwn)
{
    // Instances made one right after the other (within the same millisecond, as a
    // host restoring a project makes them) and each run on its own audio thread: were
    // their hiss alike, it would add up coherently across tracks, +6 dB per doubling
    // of instances instead of +3. The shaped hiss is far from white, which widens the
    // spread of a measured correlation: over two seconds of both channels it stays
    // within about +-0.015 for unrelated noise.
    PluginProcessor first, second;
    for (auto* p : { &first, &second })
    {
        testsupport::prepareLikeHost (*p, 44100.0, 512);
        p->parameterChanged (ids::hiss, 50.0f);
    }
    const auto a = hissOfAnInstance (first);
    const auto b = hissOfAnInstance (second);
    EXPECT_GT (a.getRMSLevel (0, 0, a.getNumSamples()), 1.0e-5);
    EXPECT_LT (std::abs (correlation (a, b)), 0.05);
}

TEST (ProcessorStkWiring, AFixedNoiseSeedRepeatsTheHiss)
{
    PluginProcessor first, second;
    for (auto* p : { &first, &second })
    {
        p->seedNoise (77);
        testsupport::prepareLikeHost (*p, 44100.0, 512);
        p->parameterChanged (ids::hiss, 50.0f);
    }
    const auto a = hissOfAnInstance (first);
    const auto b = hissOfAnInstance (second);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << c << " " << i;
}
