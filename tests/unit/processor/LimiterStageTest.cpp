/*
 * Runs the processor's limiter stage directly on prepared blocks and checks its output, its gain
 * reduction meter and its allocations. The fixture prepares the processor, writes the threshold to
 * its slot and then resets the stage so that the limiter works with that threshold. A block is
 * processed in place, so tests that compare input with output keep a copy. The meter carries its
 * reading from block to block, which makes the order of calls within a test matter.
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
juce::AudioBuffer<double> constantBlock (int channels, int samples, double value)
{
    juce::AudioBuffer<double> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), value, samples);
    return b;
}

// The reduction as the stage measures it: mean channel RMS in and out, in dB.
float measuredReduction (const juce::AudioBuffer<double>& in, const juce::AudioBuffer<double>& out)
{
    // Sums and averages in float on purpose: the tests compare the result with the meter by exact
    // equality, so doing this in double could make them fail in the last digits.
    const auto meanDb = [] (const juce::AudioBuffer<double>& b)
    {
        float sum = 0.0f;
        for (int c = 0; c < b.getNumChannels(); ++c)
            sum += static_cast<float> (b.getRMSLevel (c, 0, b.getNumSamples()));
        const float mean = sum / static_cast<float> (b.getNumChannels());
        // The logarithm of 0 is minus infinity, and silence in and out would then give NaN. With
        // the floor both sides are -100 dB and the reduction is 0.
        return mean > 0.0f ? juce::jmax (20.0f * std::log10 (mean), -100.0f) : -100.0f;
    };
    return meanDb (in) - meanDb (out);
}

struct LimiterStageFixture : ::testing::Test
{
    void prepare (double rate, int block, float thresholdDb)
    {
        prepareLikeHost (p, rate, block);
        // Written after the preparation and before the reset, so that the reset finds this
        // threshold.
        p.getSettingValues().set (192, thresholdDb);
        p.resetLimiterStage();
    }

    double reading() { return p.getGainReductionMeter().getCurrentValue(); }

    PluginProcessor p;
};
} // namespace

TEST_F (LimiterStageFixture, PreparationAndResetSetTheLimiter)
{
    prepare (48000.0, 256, -6.0f);
    auto& limiter = p.getLimiter();
    EXPECT_EQ (limiter.sampleRate, 48000.0);
    EXPECT_EQ (limiter.thresholdDb, -6.0);
    EXPECT_EQ (limiter.limiter.thresholdDb, -6.0);
    EXPECT_EQ (limiter.releaseMs, 10.0);
    EXPECT_EQ (limiter.limiter.releaseMs, 10.0);
    EXPECT_EQ (reading(), 0.0);
    EXPECT_FALSE (p.getGainReductionMeter().isSmoothing());
}

TEST_F (LimiterStageFixture, UntouchedAndSilentBlocksReadZero)
{
    // The sine's peak of 0.01 is -40 dB, 34 dB under this threshold.
    prepare (44100.0, 512, -6.0f);

    // Far below both thresholds: the block passes unchanged and nothing is reduced.
    auto quiet = testsupport::makeSine<double> (2, 512, 1000.0, 44100.0, 0.01);
    const auto original = quiet;
    p.processLimiterStage (quiet);
    EXPECT_EQ (reading(), 0.0);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (quiet.getSample (0, i), original.getSample (0, i));

    juce::AudioBuffer<double> silent (2, 512);
    silent.clear();
    p.processLimiterStage (silent);
    EXPECT_EQ (reading(), 0.0);
    EXPECT_EQ (silent.getMagnitude (0, 512), 0.0);
}

TEST_F (LimiterStageFixture, ReductionReadsAtOnceAndEasesBackOverTwoSeconds)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        prepare (rate, 512, -6.0f);

        // Full-scale DC against a -6 dB limit: about 6 dB of reduction, read at once.
        const auto loudIn = constantBlock (2, 512, 1.0);
        auto loud = loudIn;
        p.processLimiterStage (loud);
        const double reduction = measuredReduction (loudIn, loud);
        EXPECT_NEAR (reduction, 6.0, 0.25) << rate;
        EXPECT_EQ (reading(), reduction) << rate;

        // Silence: the target becomes 0 and the 2 s ramp starts from the reading.
        juce::AudioBuffer<double> silent (2, 512);
        silent.clear();
        p.processLimiterStage (silent);
        // The first silent block only starts the ramp and still shows the old reading; the fall
        // begins with the block after it.
        EXPECT_EQ (reading(), reduction);
        const double rampLength = std::floor (2.0 * rate);
        for (int k = 1; k <= 3; ++k)
        {
            silent.clear();
            p.processLimiterStage (silent);
            // At 44.1 kHz the ramp is 88200 samples long, so after three blocks (1536 samples) the
            // reading has fallen by about 1.7 %.
            EXPECT_NEAR (reading(), reduction * (1.0 - 512.0 * k / rampLength), 1e-9) << rate << " " << k;
        }

        // More reduction than the falling reading is taken at once.
        auto again = loudIn;
        p.processLimiterStage (again);
        EXPECT_EQ (reading(), measuredReduction (loudIn, again));
        EXPECT_GT (reading(), reduction * (1.0 - 512.0 * 3 / rampLength));
    }
}

TEST_F (LimiterStageFixture, WorksOnAnyChannelCount)
{
    prepare (44100.0, 256, -12.0f);
    // There is no reset between the two counts, so the stereo block meets the reading and limiter
    // state that the mono block left.
    for (int channels : { 1, 2 })
    {
        const auto in = constantBlock (channels, 256, 0.9);
        auto out = in;
        p.processLimiterStage (out);
        EXPECT_TRUE (testsupport::allFinite (out));
        EXPECT_NEAR (reading(), measuredReduction (in, out), 1e-12);
        // A level of 0.9 is about -0.9 dB, so a -12 dB limit takes off roughly 11 dB.
        EXPECT_GT (reading(), 10.0);
    }

    // A block without samples has no level to measure, and a NaN from it would stay in the meter.
    juce::AudioBuffer<double> empty (2, 0);
    p.processLimiterStage (empty);
    EXPECT_TRUE (std::isfinite (reading()));
}

TEST_F (LimiterStageFixture, DoesNotAllocateAfterPrepare)
{
    if (!AllocationCounter::isActive())
        GTEST_SKIP() << "allocator replaced by the sanitizer";

    prepare (48000.0, 512, -3.0f);
    auto block = testsupport::makeSine<double> (2, 512, 200.0, 48000.0, 0.9);
    AllocationCounter counter;
    for (int i = 0; i < 4; ++i)
        p.processLimiterStage (block);
    // Still inside the counter's life, so the reset must not allocate either.
    p.resetLimiterStage();
    EXPECT_EQ (counter.count(), 0u);
}
