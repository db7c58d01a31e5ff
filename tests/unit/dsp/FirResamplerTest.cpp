/*
 * Checks a resampler that raises a block to a higher rate by holding samples and lowers it again
 * through a decimating FIR filter. The decimator is tested alone first, for tap layout, padding
 * and frequency response, then through the resampler's raise and lower pair. A resampler is
 * prepared before its raised buffer is made, because the buffer's size comes from the prepared
 * spec. Hold phase and filter history carry over between blocks, so several tests run consecutive
 * blocks through one object and compare exact samples.
 */
#include "dsp/FirResampler.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace
{
// Channel c gets the listed values plus 10 * c, so a channel that was swapped or copied from its
// neighbour shows up in the comparison.
juce::AudioBuffer<double> fromValues (std::initializer_list<double> values, int channels = 1)
{
    juce::AudioBuffer<double> b (channels, static_cast<int> (values.size()));
    for (int c = 0; c < channels; ++c)
    {
        int i = 0;
        for (double v : values)
            b.setSample (c, i++, v + 10.0 * c);
    }
    return b;
}

// Needs a prepared resampler. The buffer has room for the longest raised block, and raise then
// sets its length to what the current block yields.
juce::AudioBuffer<double> raisedFor (const FirResampler& r)
{
    return juce::AudioBuffer<double> (static_cast<int> (r.getSpec().numChannels), r.getMaximumRaisedLength());
}
} // namespace

TEST (FirDecimator, DesignGives82TapsSummingToOneWithALeadingZero)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        FirDecimator d;
        d.design (rate, static_cast<double> (0.43f) * rate, 2, 80);
        ASSERT_EQ (d.getLength(), 82u);
        EXPECT_EQ (d.getInputRate(), 2.0 * rate);

        const auto& c = d.getCoefficients();
        // Order 80 gives 81 taps, and one zero pads them to 82, a multiple of the ratio 2. The
        // zero sits in front, which puts the centre at index 41 instead of 40.
        EXPECT_EQ (c[0], 0.0);
        EXPECT_NEAR (std::accumulate (c.begin(), c.end(), 0.0), 1.0, 1.0e-6);

        // Symmetric around the centre tap (index 41), which is the largest.
        for (int i = 1; i <= 40; ++i)
            EXPECT_NEAR (c[static_cast<size_t> (41 - i)], c[static_cast<size_t> (41 + i)], 1.0e-15) << i;
        EXPECT_EQ (std::max_element (c.begin(), c.end()) - c.begin(), 41);
    }
}

TEST (FirDecimator, OddOrderAndOtherRatioPadToAMultipleOfTheRatio)
{
    FirDecimator d;
    // An odd order still ends up with an odd tap count, so a centre tap exists: 81 gives 83 taps,
    // padded to 84 = 3 * 28, and 79 gives 81, padded to 82.
    d.design (44100.0, 0.43 * 44100.0, 3, 81); // 83 taps, 1 pad
    EXPECT_EQ (d.getLength(), 84u);
    EXPECT_EQ (d.getLength() % 3, 0u);

    d.design (44100.0, 0.43 * 44100.0, 2, 79); // 81 taps
    EXPECT_EQ (d.getLength(), 82u);
}

TEST (FirDecimator, PassesLowFrequenciesAndRejectsAboveTheOutputNyquist)
{
    constexpr double rate = 44100.0;
    FirDecimator d;
    d.design (rate, 0.43 * rate, 2, 80);

    // Measures the peak output level in dB for a unit sine. The sine is generated at the
    // decimator's input rate, 2 * rate. Tones above 22050 Hz fold back when decimated, 30000 Hz to
    // 14100 Hz for example, so what the filter lets through still appears in the output peak.
    const auto gainAt = [&] (double hz)
    {
        // Works on a copy with cleared history, so no tone rings into the next measurement.
        FirDecimator f = d;
        f.reset();
        constexpr int outputs = 4096;
        std::vector<double> in (outputs * 2), out (outputs);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = std::sin (2.0 * juce::MathConstants<double>::pi * hz * static_cast<double> (i) / (2.0 * rate));
        f.process (in.data(), out.data(), outputs);
        double peak = 0.0;
        // The first 200 outputs are skipped because the 82-tap history needs 41 outputs to fill,
        // and the onset would distort the peak.
        for (int i = 200; i < outputs; ++i)
            peak = std::max (peak, std::abs (out[static_cast<size_t> (i)]));
        return juce::Decibels::gainToDecibels (peak);
    };

    EXPECT_NEAR (gainAt (1000.0), 0.0, 0.05);
    EXPECT_NEAR (gainAt (10000.0), 0.0, 0.1);
    EXPECT_LT (gainAt (30000.0), -60.0);
    EXPECT_LT (gainAt (40000.0), -60.0);
}

TEST (FirDecimator, UndesignedDoesNothing)
{
    FirDecimator d;
    std::vector<double> in (8, 1.0), out (4, 7.0);
    d.process (in.data(), out.data(), 4);
    for (double v : out)
        EXPECT_EQ (v, 7.0);
}

TEST (FirResampler, RaiseHoldsEachSampleTwiceAndCarriesThePhase)
{
    FirResampler r;
    r.prepare ({ 44100.0, 8, 2 });
    auto raised = raisedFor (r);

    r.raise (fromValues ({ 1.0, 2.0, 3.0 }, 2), raised);
    // The buffer was made for 16 samples (8 * 2); raise shortens it to the 6 that 3 input samples
    // produce.
    ASSERT_EQ (raised.getNumSamples(), 6);
    ASSERT_EQ (raised.getNumChannels(), 2);
    const double expected[] = { 1, 1, 2, 2, 3, 3 };
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (raised.getSample (c, i), expected[i] + 10.0 * c);

    r.raise (fromValues ({ 4.0, 5.0 }, 2), raised);
    ASSERT_EQ (raised.getNumSamples(), 4);
    const double next[] = { 4, 4, 5, 5 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (raised.getSample (0, i), next[i]);
}

TEST (FirResampler, FractionalRatioCarriesTheHeldSampleIntoTheNextBlock)
{
    FirResampler r;
    r.setRatio (1.5f);
    r.prepare ({ 44100.0, 8, 1 });
    auto raised = raisedFor (r);

    r.raise (fromValues ({ 1.0, 2.0, 3.0 }), raised);
    ASSERT_EQ (raised.getNumSamples(), 4);
    const double first[] = { 1, 1, 2, 3 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (raised.getSample (0, i), first[i]);

    r.raise (fromValues ({ 4.0, 5.0, 6.0 }), raised);
    const double second[] = { 3, 4, 5, 5 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (raised.getSample (0, i), second[i]);

    r.resetHoldStates (1);
    r.raise (fromValues ({ 7.0, 8.0, 9.0 }), raised);
    EXPECT_EQ (raised.getSample (0, 0), 7.0);

    // The ratio is reported as a whole number, so 1.5 reads back as 1.
    EXPECT_EQ (r.getRatio(), 1);
    r.setRatio (0.0f); // ignored
    EXPECT_EQ (r.getRatio(), 1);
}

TEST (FirResampler, RaisedSignalPassesThroughSinglePrecision)
{
    FirResampler r;
    r.prepare ({ 44100.0, 4, 1 });
    auto raised = raisedFor (r);
    r.raise (fromValues ({ 0.1 }), raised);
    EXPECT_EQ (raised.getSample (0, 0), static_cast<double> (0.1f));
}

// Each output consumes two raised samples. After output 39 the filter has seen 80 of its 82
// samples and still misses a non-zero end tap; output 40 completes the history, and the sum of the
// taps, 1, comes out.
TEST (FirResampler, ConstantOneSettlesAtOneFromThe41stOutputSample)
{
    for (int channels : { 1, 2 })
    {
        FirResampler r;
        r.prepare ({ 48000.0, 16, static_cast<juce::uint32> (channels) });
        auto raised = raisedFor (r);

        std::vector<double> out;
        for (int block = 0; block < 6; ++block)
        {
            juce::AudioBuffer<double> b (channels, 16);
            for (int c = 0; c < channels; ++c)
                juce::FloatVectorOperations::fill (b.getWritePointer (c), 1.0, 16);
            r.raise (b, raised);
            r.lower (b, raised);
            for (int i = 0; i < 16; ++i)
            {
                out.push_back (b.getSample (0, i));
                // In the stereo run this compares the second channel with the first, which must
                // match exactly as both have the same input and their own history.
                EXPECT_EQ (b.getSample (channels - 1, i), b.getSample (0, i));
            }
        }
        EXPECT_GT (std::abs (out[39] - 1.0), 1.0e-5);
        for (size_t i = 40; i < out.size(); ++i)
            EXPECT_NEAR (out[i], 1.0, 1.0e-6) << i;
    }
}

TEST (FirResampler, UnitSampleComesBackAsABurstCentred20SamplesLater)
{
    FirResampler r;
    r.prepare ({ 44100.0, 64, 1 });
    auto raised = raisedFor (r);

    juce::AudioBuffer<double> b (1, 64);
    b.clear();
    b.setSample (0, 0, 1.0);
    r.raise (b, raised);
    r.lower (b, raised);

    int peak = 0;
    for (int i = 1; i < 64; ++i)
        if (std::abs (b.getSample (0, i)) > std::abs (b.getSample (0, peak)))
            peak = i;
    // The impulse is held for two raised samples, so output n adds taps 2n and 2n + 1. Output 20
    // adds taps 40 and 41, which include the largest.
    EXPECT_EQ (peak, FirResampler::latencySamples);

    // Every coefficient meets the held impulse exactly once: the burst sums to the DC gain.
    double sum = 0.0, nearCentre = 0.0, total = 0.0;
    for (int i = 0; i < 64; ++i)
    {
        const double v = b.getSample (0, i);
        sum += v;
        total += v * v;
        if (std::abs (i - peak) <= 3)
            nearCentre += v * v;
    }
    EXPECT_NEAR (sum, 1.0, 1.0e-6);
    EXPECT_GT (nearCentre / total, 0.95);
    // 82 taps are used up after 41 outputs, so from output 41 on the result is exactly zero, not
    // merely small.
    for (int i = 41; i < 64; ++i)
        EXPECT_EQ (b.getSample (0, i), 0.0) << i;
}

TEST (FirResampler, MonoSpecDesignsOnlyTheFirstDecimator)
{
    FirResampler mono;
    mono.prepare ({ 44100.0, 32, 1 });
    EXPECT_TRUE (mono.getDecimator (0).isDesigned());
    EXPECT_FALSE (mono.getDecimator (1).isDesigned());

    FirResampler stereo;
    stereo.prepare ({ 44100.0, 32, 2 });
    EXPECT_TRUE (stereo.getDecimator (1).isDesigned());
    EXPECT_EQ (stereo.getMaximumRaisedLength(), 64);

    // Re-preparing a stereo resampler for mono drops the second decimator.
    stereo.prepare ({ 44100.0, 32, 1 });
    EXPECT_FALSE (stereo.getDecimator (1).isDesigned());
}

TEST (FirResampler, LowerIgnoresBuffersOfMoreThanTwoChannels)
{
    FirResampler r;
    r.prepare ({ 44100.0, 8, 2 });
    // The raised signal is silence while the output holds 5.0, so any write by lower would be
    // visible.
    juce::AudioBuffer<double> raised (3, 16), out (3, 8);
    raised.clear();
    for (int c = 0; c < 3; ++c)
        juce::FloatVectorOperations::fill (out.getWritePointer (c), 5.0, 8);
    r.lower (out, raised);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (out.getSample (c, i), 5.0);
}

TEST (FirResampler, NoAllocationWhileRaisingAndLowering)
{
    if (!testsupport::AllocationCounter::isActive())
        GTEST_SKIP() << "allocator replaced by the sanitizer";

    FirResampler r;
    r.prepare ({ 96000.0, 128, 2 });
    auto raised = raisedFor (r);
    juce::AudioBuffer<double> b (2, 128);
    b.clear();

    // The counter starts after prepare and after both buffers exist, since those steps may
    // allocate; only the raise and lower calls are measured.
    testsupport::AllocationCounter counter;
    for (int block = 0; block < 4; ++block)
    {
        r.raise (b, raised);
        r.lower (b, raised);
    }
    EXPECT_EQ (counter.count(), 0u);
}
