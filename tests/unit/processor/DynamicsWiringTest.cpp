/*
 * Checks, by reading values back from a real PluginProcessor, that preparing it passes the host's
 * sample rate and fixed start values on to the band dynamics and the output limiter. Each test
 * prepares through prepareLikeHost and then inspects the processor's own objects.
 */
#include "processor/PluginProcessor.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <memory>

using testsupport::prepareLikeHost;

TEST (ProcessorDynamics, PrepareReadiesTheFiveBandsForTheRate)
{
    for (const double fs : { 44100.0, 96000.0 })
    {
        auto p = std::make_unique<PluginProcessor>();
        prepareLikeHost (*p, fs, 256);
        for (int b = 0; b < 5; ++b)
        {
            auto& band = p->getBand (b);
            EXPECT_EQ (band.getCompressor (0).sampleRate, fs) << b;
            EXPECT_EQ (band.getCompressor (1).getDetector().getSampleRate(), fs) << b;
            EXPECT_EQ (band.getBell().getSampleRate(), fs) << b;
            EXPECT_EQ (band.getSideChainLowPass().getQ (0), 0.707f) << b;
            EXPECT_EQ (band.getSideChainHighPass().getQ (1), 0.707f) << b;
        }
    }
}

TEST (ProcessorDynamics, PrepareResetsTheLimiterToTheStoredThresholdAndATenMillisecondRelease)
{
    auto p = std::make_unique<PluginProcessor>();
    // Slot 192 and the release are written before preparing because preparation decides their
    // fate: the stored -2.5 dB is taken over, while the 80 ms is overwritten with 10 ms.
    p->getSettingValues().set (192, -2.5f);
    p->getLimiter().releaseMs = 80.0;
    prepareLikeHost (*p, 48000.0, 512);

    auto& l = p->getLimiter();
    EXPECT_EQ (l.sampleRate, 48000.0);
    EXPECT_EQ (l.thresholdDb, -2.5);
    EXPECT_EQ (l.releaseMs, 10.0);
    EXPECT_EQ (l.limiter.getDetector().getReleaseTime(), 10.0);
    EXPECT_EQ (l.compressor.thresholdDb, -1.0);
    EXPECT_EQ (l.limiter.getDetector().getNumChannels(), 2);
    EXPECT_EQ (l.compressor.getDetector().getSampleRate(), 48000.0);

    // A second preparation clears what the limiter followed before.
    juce::AudioBuffer<double> loud (2, 512);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (loud.getWritePointer (c), 2.0, 512);
    l.process (loud);
    // The envelope must first have risen, or the zero readings after the second preparation would
    // prove nothing. The reference l stays in use across both preparations, so the limiter has to
    // be reset in place.
    ASSERT_GT (l.limiter.getDetector().getEnvelope (0), 0.0);
    p->releaseResources();
    prepareLikeHost (*p, 44100.0, 512);
    EXPECT_EQ (l.limiter.getDetector().getEnvelope (0), 0.0);
    EXPECT_EQ (l.compressor.getDetector().getEnvelope (1), 0.0);
    EXPECT_EQ (l.sampleRate, 44100.0);
}
