/*
 * Checks a compressor followed by a limiter, both through their stored settings and through the
 * steady level each gives for a constant input. The thresholds are set so that one stage acts
 * while the other stays idle, which allows an exact expected value. Settings are plain fields that
 * take effect in prepare or update, so they are written before one of these is called.
 */
#include "dsp/BWLimiter.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
double dbToGain (double dB)
{
    return std::pow (10.0, dB / 20.0);
}

juce::AudioBuffer<double> constant (int channels, int samples, double value)
{
    juce::AudioBuffer<double> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), value, samples);
    return b;
}
} // namespace

TEST (BWLimiter, UpdateWritesTheFixedCompressorAndTheLimiterSettings)
{
    BWLimiter l;
    // Written before prepare, which passes them on to the limiter without a separate update; the
    // checks below rely on that.
    l.thresholdDb = -3.5;
    l.releaseMs = 10.0;
    l.prepare ({ 48000.0, 256, 2 });

    EXPECT_EQ (l.sampleRate, 48000.0);
    EXPECT_EQ (l.compressor.thresholdDb, -1.0);
    EXPECT_EQ (l.compressor.ratio, 4.0);
    EXPECT_EQ (l.compressor.attackMs, 2.0);
    EXPECT_EQ (l.compressor.releaseMs, 200.0);
    EXPECT_EQ (l.limiter.thresholdDb, -3.5);
    EXPECT_EQ (l.limiter.ratio, 1000.0);
    EXPECT_EQ (l.limiter.attackMs, 0.001);
    EXPECT_EQ (l.limiter.releaseMs, 10.0);

    EXPECT_DOUBLE_EQ (l.limiter.getThresholdGain(), dbToGain (-3.5));
    EXPECT_DOUBLE_EQ (l.limiter.getRatioInverse(), 0.001);
    EXPECT_EQ (l.compressor.getDetector().getAttackTime(), 2.0);
    EXPECT_EQ (l.compressor.getDetector().getReleaseTime(), 200.0);
    EXPECT_EQ (l.limiter.getDetector().getReleaseTime(), 10.0);
    // The limiter's 1 microsecond attack is practically instant.
    EXPECT_LT (l.limiter.getDetector().getAttackCoefficient(), 1e-5);

    l.thresholdDb = -6.0;
    l.releaseMs = 50.0;
    // After prepare, new values in the fields reach the threshold gain and the detector through
    // this call.
    l.update();
    EXPECT_DOUBLE_EQ (l.limiter.getThresholdGain(), dbToGain (-6.0));
    EXPECT_EQ (l.limiter.getDetector().getReleaseTime(), 50.0);
}

TEST (BWLimiter, StepAboveTheLimiterThresholdSettlesOnTheLimitedGain)
{
    for (const double fs : { 44100.0, 48000.0, 96000.0 })
    {
        BWLimiter l;
        l.thresholdDb = -12.0;
        l.releaseMs = 10.0;
        l.prepare ({ fs, 512, 2 });

        // -6 dB stays under the compressor's -1 dB, so only the limiter acts.
        const double e = 0.5;
        auto b = constant (2, 512, e);
        l.process (b);
        // The gain is (level / threshold) ^ (1 / ratio - 1), and a ratio of 1000 gives the
        // exponent -0.999. With 0.5 against a threshold of about 0.2512 the output is about
        // 0.2514, just above the threshold.
        const double expected = e * std::pow (e / dbToGain (-12.0), -0.999);
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR (b.getSample (c, 511), expected, 1e-9) << fs;
        // Already the second sample must be there: the attack of 0.001 ms is a small fraction of
        // one sample period at each of these rates.
        EXPECT_NEAR (b.getSample (0, 1), expected, 1e-6) << "the limiter reacts at once, " << fs;
    }
}

TEST (BWLimiter, CompressorStageWorksAboveMinusOneDecibel)
{
    const double fs = 48000.0;
    BWLimiter l;
    // At 0 dB the limiter stays out of the way, as the input of 0.95 is already below it.
    l.thresholdDb = 0.0;
    l.releaseMs = 10.0;
    l.prepare ({ fs, 4800, 1 });

    const double e = 0.95;
    auto b = constant (1, 4800, e); // 100 ms: fifty attack time constants
    l.process (b);
    // The same formula with ratio 4: 0.95 against about 0.891 comes out as about 0.906.
    const double compressed = e * std::pow (e / dbToGain (-1.0), 0.25 - 1.0);
    EXPECT_NEAR (b.getSample (0, 4799), compressed, 1e-9);
    // The envelope has hardly risen at the first sample, so this only requires that the level is
    // not raised.
    EXPECT_LT (b.getSample (0, 0), e + 1e-12);
}

TEST (BWLimiter, SilenceStaysSilentAndResetClearsTheEnvelopes)
{
    BWLimiter l;
    l.prepare ({ 44100.0, 128, 2 });
    auto loud = constant (2, 128, 2.0);
    l.process (loud);
    EXPECT_GT (l.limiter.getDetector().getEnvelope (1), 0.0);

    l.reset();
    EXPECT_EQ (l.compressor.getDetector().getEnvelope (0), 0.0);
    EXPECT_EQ (l.limiter.getDetector().getEnvelope (1), 0.0);

    juce::AudioBuffer<double> silence (2, 128);
    silence.clear();
    l.process (silence);
    // The buffer went in marked as cleared. Processing takes write access, which drops JUCE's mark
    // even though the samples remain zero.
    EXPECT_FALSE (silence.hasBeenCleared());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 128; ++i)
            EXPECT_EQ (silence.getSample (c, i), 0.0);
}

TEST (BWLimiter, ProcessAndUpdateDoNotAllocate)
{
    BWLimiter l;
    l.prepare ({ 48000.0, 256, 2 });
    // 1.5 lies above the compressor's -1 dB threshold, so gain reduction is really computed while
    // allocations are counted.
    auto b = constant (2, 256, 1.5);

    testsupport::AllocationCounter counter;
    l.process (b);
    l.thresholdDb = -2.0;
    l.update();
    l.process (b);
    l.reset();
    // The calls above run in every build; only the count depends on the counter being available.
    if (testsupport::AllocationCounter::isActive())
    {
        EXPECT_EQ (counter.count(), 0u);
    }
}
