/*
 * Tests the hiss generator by rebuilding its output from separate stages and by measuring long
 * runs of it. Most tests prepare a generator, set colour, level and flag, seed the noise and then
 * add hiss to silence or a sine. The prepared generator also supplies its filter coefficients, to
 * ReferenceHiss for a sample by sample match and to chainMagnitude for the expected mean and
 * spectrum. Those comparisons therefore check how the stages are wired, while the coefficients
 * themselves are checked against fixed gains in a test of their own.
 */
#include "dsp/HissGenerator.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
// ReferenceHiss starts its own random source from this value, so a generator compared with it must
// be seeded with the same one before its first block.
constexpr std::uint32_t seed = 4242;

juce::AudioBuffer<double> silence (int channels, int samples)
{
    juce::AudioBuffer<double> b (channels, samples);
    // A new juce::AudioBuffer holds undefined samples, and process adds to what is there, so the
    // clear is needed to read the result as pure hiss.
    b.clear();
    return b;
}

// Runs the generator over `seconds` of silence in blocks and returns what it added.
juce::AudioBuffer<double> hissOf (HissGenerator& hiss, double rate, double seconds, int channels = 2,
                                  int blockSize = 512)
{
    const int total = static_cast<int> (rate * seconds);
    auto out = silence (channels, total);
    juce::AudioBuffer<double> block (channels, blockSize);
    for (int start = 0; start < total; start += blockSize)
    {
        // The last block is cut to what is left: 4410 samples in blocks of 512 give eight full
        // blocks and one of 314.
        const int n = std::min (blockSize, total - start);
        // The view points into the memory of out at offset start, so process writes its result
        // there directly and nothing is copied back.
        juce::AudioBuffer<double> view (out.getArrayOfWritePointers(), channels, start, n);
        hiss.process (view);
    }
    return out;
}

// Filters in series multiply their magnitudes. Pass 4 steps for the chain without the formula flag
// and 5 with it; the generator must be prepared first, as its coefficients are read here.
double chainMagnitude (const HissGenerator& hiss, double frequency, double rate, int steps)
{
    double m = 1.0;
    for (int step = 0; step < steps; ++step)
        m *= hiss.getStepCoefficients (step).getMagnitudeForFrequency (frequency, rate);
    return m;
}

// Averaged power spectrum (Hann window, half overlap, mean removed per segment).
std::vector<double> powerSpectrum (const double* x, int n, int order = 12)
{
    // Order 12 gives segments of 4096 samples and 2049 bins, about 10.77 Hz apart at 44.1 kHz. The
    // input must hold at least one full segment, or the average below has nothing to divide by.
    const int size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<double> psd (static_cast<size_t> (size / 2 + 1), 0.0);
    std::vector<float> frame (static_cast<size_t> (2 * size));
    int segments = 0;
    for (int start = 0; start + size <= n; start += size / 2)
    {
        // The rectified noise has a positive mean. Left in, the window would spread it into the
        // bins next to DC and lift the lowest bands.
        double mean = 0.0;
        for (int i = 0; i < size; ++i)
            mean += x[start + i];
        mean /= size;
        // The transform works in place, so the frame still holds the previous segment's spectrum.
        // It is twice the segment length to have room for the interleaved real and imaginary
        // parts.
        std::fill (frame.begin(), frame.end(), 0.0f);
        for (int i = 0; i < size; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / size);
            // The factor 1000 and the window's own gain are not undone, so the spectrum has no
            // absolute scale. Use it for ratios between bands or between runs, where both cancel.
            frame[static_cast<size_t> (i)] = static_cast<float> ((x[start + i] - mean) * w * 1000.0);
        }
        fft.performRealOnlyForwardTransform (frame.data(), true);
        for (int k = 0; k <= size / 2; ++k)
        {
            const std::complex<double> c (frame[static_cast<size_t> (2 * k)], frame[static_cast<size_t> (2 * k + 1)]);
            psd[static_cast<size_t> (k)] += std::norm (c);
        }
        ++segments;
    }
    for (auto& p : psd)
        p /= segments;
    return psd;
}

// Both band edges count as inside, and the band must contain at least one bin. With bins 10.77 Hz
// wide, 140 to 180 Hz averages bins 14, 15 and 16.
double bandMean (const std::vector<double>& values, double low, double high, double binWidth)
{
    double sum = 0.0;
    int count = 0;
    for (size_t k = 0; k < values.size(); ++k)
    {
        const double f = static_cast<double> (k) * binWidth;
        if (f >= low && f <= high)
        {
            sum += values[k];
            ++count;
        }
    }
    return sum / count;
}

// The generator's output for one run of consecutive 15-bit draws, built from its
// stages: rectified scaled noise, the shaping chain, colour and level.
struct ReferenceHiss
{
    ReferenceHiss (const HissGenerator& hiss)
    {
        for (int step = 0; step < HissGenerator::numShapingSteps; ++step)
            for (int c = 0; c < 2; ++c)
            {
                // Two filters per step, one for each channel, so that the channels keep separate
                // states: step 3 uses filters 6 and 7.
                auto& f = filters[static_cast<size_t> (2 * step + c)];
                f.coefficients = new juce::dsp::IIR::Coefficients<double> (hiss.getStepCoefficients (step));
                // Sizes the filter's state for the coefficients just assigned and zeroes it, to
                // start level with a freshly prepared generator.
                f.reset();
            }
    }

    // Each call takes one draw from the random source both channels share, so calls must come in
    // the generator's order: channel 0, then channel 1, then the next sample.
    double next (int channel, bool fifthStep, double colour, double level)
    {
        // Maps a draw to -1 up to just under 1, and the clamp then drops the negative half. A draw
        // of 24576 gives 0.5 and passes as half of noiseScale; 8192 gives -0.5 and becomes 0.
        const double n = 2.0 * random.next() / 32768.0 - 1.0;
        double x = std::clamp (static_cast<double> (HissGenerator::noiseScale) * n, 0.0,
                               static_cast<double> (HissGenerator::noiseLimit));
        // With the flag off the fifth filter is not run at all, so its state stays frozen until
        // the flag returns. Running it and discarding the result would give other samples
        // afterwards.
        for (int step = 0; step < (fifthStep ? 5 : 4); ++step)
            x = filters[static_cast<size_t> (2 * step + channel)].processSample (x);
        return HissGenerator::levelToGain (level) * (x * colour);
    }

    stk::Random15 random { seed };
    std::array<juce::dsp::IIR::Filter<double>, 10> filters;
};
} // namespace

TEST (HissGenerator, LevelCurve)
{
    const std::pair<double, double> cases[] = {
        { 0.0, 0.0031622777 }, { 50.0, 0.13335214 }, { 100.0, 5.6234133 }, { -76.0, std::pow (10.0, -99.4 / 20.0) },
        { -77.0, 0.0 },        { -200.0, 0.0 },
    };
    // The relative part of the tolerance vanishes where the expected gain is 0, so the small
    // absolute part covers those cases.
    for (auto [level, gain] : cases)
        EXPECT_NEAR (HissGenerator::levelToGain (level), gain, gain * 1.0e-7 + 1.0e-12) << level;
    EXPECT_EQ (HissGenerator::noiseScale, 0.00046773523f);
    EXPECT_EQ (HissGenerator::noiseLimit, 0.031622775f);
}

TEST (HissGenerator, ShapingFiltersAreTheDesignedShelvesAndPeaks)
{
    stk::DSPHost host;
    HissGenerator hiss (host);
    hiss.prepare ({ 44100.0, 512, 2 });
    const double rate = 44100.0;
    // Gains at the far ends and at the centres of the peaks.
    EXPECT_NEAR (hiss.getStepCoefficients (1).getMagnitudeForFrequency (0.0, rate), 2.0749135, 1.0e-6);
    // In decibels the gains checked here are about 6.34 for step 1, 21.25 for step 2, 3.39 for
    // step 3 and 3 for step 4.
    EXPECT_NEAR (hiss.getStepCoefficients (2).getMagnitudeForFrequency (160.53, rate), 11.547820, 1.0e-5);
    EXPECT_NEAR (hiss.getStepCoefficients (3).getMagnitudeForFrequency (5756.9, rate), 1.4774065, 1.0e-6);
    EXPECT_NEAR (hiss.getStepCoefficients (4).getMagnitudeForFrequency (rate / 2.0, rate), 1.4125376, 1.0e-6);
    EXPECT_NEAR (hiss.getStepCoefficients (0).getMagnitudeForFrequency (0.0, rate), 1.0, 1.0e-9);
    // Nothing moves at 44.1 kHz and above: the 22 kHz shelf is designed at 22 kHz.
    for (double r : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int step = 0; step < HissGenerator::numShapingSteps; ++step)
            EXPECT_EQ (HissGenerator::designFrequency (step, r), HissGenerator::designFrequency (step, 1.0e6));
    EXPECT_EQ (HissGenerator::designFrequency (0, 44100.0), 22000.0);
    // At the low rates the shelf moves to 0.476 of the rate: 0.476 * 32000 = 15232. At 44.1 kHz
    // that product is 20991.6, yet 22000 must stay, so a plain minimum of the two would fail.
    EXPECT_NEAR (HissGenerator::designFrequency (0, 32000.0), 15232.0, 1e-9);
    EXPECT_NEAR (HissGenerator::designFrequency (0, 22050.0), 10495.8, 1e-9);
    EXPECT_EQ (HissGenerator::designFrequency (3, 22050.0), 5756.9);
}

TEST (HissGenerator, ColourZeroAddsNothing)
{
    stk::DSPHost host;
    HissGenerator hiss (host);
    hiss.prepare ({ 44100.0, 512, 2 });
    // At full level the gain is about 5.6, so the exact equality below can come from the colour
    // factor alone.
    hiss.setLevel (100.0);
    auto b = testsupport::makeSine<double> (2, 512, 1000.0, 44100.0);
    const auto copy = b;
    hiss.process (b); // the constructed colour factor is 0
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            EXPECT_EQ (b.getSample (c, i), copy.getSample (c, i));
}

TEST (HissGenerator, MatchesItsStagesSampleBySampleAcrossBlocksAndFlagChanges)
{
    stk::DSPHost host;
    for (int channels : { 1, 2, 3 })
    {
        HissGenerator hiss (host);
        hiss.prepare ({ 48000.0, 256, static_cast<juce::uint32> (channels) });
        ReferenceHiss reference (hiss);
        // The reference is new for each channel count and starts at its first draw, so the
        // generator is seeded before any block is processed.
        hiss.seedNoise (seed);

        // The flag goes on, off and on again: the fifth step resumes where it stopped.
        // Blocks longer than the prepared size and single samples are served too.
        const struct
        {
            bool flag;
            double colour, level;
            int length;
        } blocks[] = {
            { true, 1.0, 50.0, 256 }, { false, 0.7, 100.0, 700 }, { true, 0.7, 0.0, 1 }, { true, 2.0, 75.0, 300 }
        };
        for (const auto& block : blocks)
        {
            // The reference uses a block's flag, colour and level from its first sample, so a
            // setting that glided in would break the match.
            hiss.setFormulaFlag (block.flag);
            hiss.setColourFactor (block.colour);
            hiss.setLevel (block.level);
            auto b = testsupport::makeSine<double> (channels, block.length, 440.0, 48000.0, 0.25);
            const auto dry = b;
            hiss.process (b);
            // Channel draws alternate within each sample; a mono buffer draws for channel 0
            // only, and a third channel is left alone.
            for (int i = 0; i < block.length; ++i)
                for (int c = 0; c < channels; ++c)
                {
                    const double expected =
                        c < 2 ? dry.getSample (c, i) + reference.next (c, block.flag, block.colour, block.level)
                              : dry.getSample (c, i);
                    // Stops at the first mismatch, since one extra or missing draw would shift all
                    // later samples and flood the log.
                    ASSERT_NEAR (b.getSample (c, i), expected, 1.0e-15) << channels << " " << c << " " << i;
                }
        }
    }
}

TEST (HissGenerator, LevelScalesTheSameNoise)
{
    stk::DSPHost host;
    // A new generator for each level starts with the same seed and empty filters. Level acts after
    // the filters, so the two runs differ by a constant factor.
    auto runAt = [&host] (double level)
    {
        HissGenerator hiss (host);
        hiss.prepare ({ 44100.0, 512, 2 });
        hiss.setColourFactor (1.0);
        hiss.setLevel (level);
        hiss.seedNoise (seed);
        return hissOf (hiss, 44100.0, 0.1);
    };
    const auto quiet = runAt (0.0), loud = runAt (100.0);
    const double ratio = 5.6234133 / 0.0031622777; // +15 dB against -50 dB
    // Starting at sample 100 gives the filters time to hold some signal; early rectified samples
    // can be exactly 0 and would spoil the division.
    for (int i = 100; i < quiet.getNumSamples(); i += 97)
        EXPECT_NEAR (loud.getSample (0, i) / quiet.getSample (0, i), ratio, ratio * 1e-6) << i;
}

TEST (HissGenerator, MeanIsPositiveAndLiftedByTheLowShelf)
{
    stk::DSPHost host;
    HissGenerator hiss (host);
    hiss.prepare ({ 44100.0, 512, 2 });
    hiss.setColourFactor (1.0);
    hiss.setLevel (100.0);
    hiss.seedNoise (seed);
    const auto out = hissOf (hiss, 44100.0, 10.0);

    // Rectified noise has mean scale / 4; at DC only the low shelf (x 2.0749) acts.
    const double expected =
        HissGenerator::noiseScale * 0.25 * chainMagnitude (hiss, 0.0, 44100.0, 4) * HissGenerator::levelToGain (100.0);
    EXPECT_NEAR (chainMagnitude (hiss, 0.0, 44100.0, 4), 2.0749135, 1.0e-5);
    for (int c = 0; c < 2; ++c)
    {
        double sum = 0.0;
        // The first second is left out so that the filters' start from zero does not pull the mean
        // down. The expected mean is about 0.00136.
        for (int i = 44100; i < out.getNumSamples(); ++i)
            sum += out.getSample (c, i);
        const double mean = sum / (out.getNumSamples() - 44100);
        EXPECT_GT (mean, 0.0);
        EXPECT_NEAR (mean, expected, expected * 0.03) << c;
    }
}

TEST (HissGenerator, SpectrumFollowsTheShapingChain)
{
    stk::DSPHost host;
    const double rate = 44100.0;
    const int order = 12;
    const double binWidth = rate / (1 << order);

    // Both runs use the same seed and so the same noise. Random scatter largely cancels when they
    // are compared, which is why the lift is held to 0.2 dB and the tilts to 0.5.
    auto spectrumOf = [&] (bool flag)
    {
        HissGenerator hiss (host);
        hiss.prepare ({ rate, 512, 2 });
        hiss.setColourFactor (1.0);
        hiss.setLevel (100.0);
        hiss.setFormulaFlag (flag);
        hiss.seedNoise (seed);
        const auto out = hissOf (hiss, rate, 10.0);
        return powerSpectrum (out.getReadPointer (0), out.getNumSamples(), order);
    };

    // This generator processes no audio; it is prepared just to read its coefficients.
    HissGenerator designed (host);
    designed.prepare ({ rate, 512, 2 });
    std::vector<double> response (static_cast<size_t> ((1 << order) / 2 + 1)), responseWithFifth (response.size());
    for (size_t k = 0; k < response.size(); ++k)
    {
        // Squared because the measured spectrum is power, not magnitude.
        response[k] = std::pow (chainMagnitude (designed, static_cast<double> (k) * binWidth, rate, 4), 2.0);
        responseWithFifth[k] = std::pow (chainMagnitude (designed, static_cast<double> (k) * binWidth, rate, 5), 2.0);
    }

    // The tilt between the 160 Hz peak and 1 kHz is the chain's, within half a dB.
    const auto plain = spectrumOf (false);
    const double measuredTilt =
        10.0 * std::log10 (bandMean (plain, 140.0, 180.0, binWidth) / bandMean (plain, 900.0, 1100.0, binWidth));
    const double expectedTilt =
        10.0 * std::log10 (bandMean (response, 140.0, 180.0, binWidth) / bandMean (response, 900.0, 1100.0, binWidth));
    // Makes sure the chain really tilts here, so that a flat output could not pass the next check.
    EXPECT_GT (expectedTilt, 3.0);
    EXPECT_NEAR (measuredTilt, expectedTilt, 0.5);

    // The same tilt up to the 5.76 kHz peak and the top shelf.
    const double measuredTop =
        10.0 * std::log10 (bandMean (plain, 15000.0, 17000.0, binWidth) / bandMean (plain, 900.0, 1100.0, binWidth));
    const double expectedTop = 10.0 * std::log10 (bandMean (response, 15000.0, 17000.0, binWidth) /
                                                  bandMean (response, 900.0, 1100.0, binWidth));
    EXPECT_NEAR (measuredTop, expectedTop, 0.5);

    // The formula flag adds the 2 kHz shelf: about +3 dB at 8 kHz, nothing at 100 Hz.
    const auto withFifth = spectrumOf (true);
    const double lift =
        10.0 * std::log10 (bandMean (withFifth, 7000.0, 9000.0, binWidth) / bandMean (plain, 7000.0, 9000.0, binWidth));
    const double expectedLift = 10.0 * std::log10 (bandMean (responseWithFifth, 7000.0, 9000.0, binWidth) /
                                                   bandMean (response, 7000.0, 9000.0, binWidth));
    EXPECT_NEAR (expectedLift, 3.0, 0.3);
    EXPECT_NEAR (lift, expectedLift, 0.2);
    EXPECT_NEAR (10.0 *
                     std::log10 (bandMean (withFifth, 80.0, 120.0, binWidth) / bandMean (plain, 80.0, 120.0, binWidth)),
                 0.0, 0.2);
}

TEST (HissGenerator, StaysFiniteAndBoundedForTenSecondsAtEveryRate)
{
    stk::DSPHost host;
    for (double rate : { 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        HissGenerator hiss (host);
        hiss.prepare ({ rate, 1024, 2 });
        hiss.setColourFactor (1.0);
        hiss.setLevel (100.0);
        hiss.setFormulaFlag (true);
        hiss.seedNoise (seed);
        const auto out = hissOf (hiss, rate, 10.0, 2, 1024);

        double peak = 0.0;
        // Kept apart from the peak because std::max (peak, NaN) returns peak, so a NaN would go
        // unnoticed there.
        bool finite = true;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                const double v = out.getSample (c, i);
                finite = finite && std::isfinite (v);
                peak = std::max (peak, std::abs (v));
            }
        EXPECT_TRUE (finite) << rate;
        // Full-level hiss is loud but stays well below full scale.
        EXPECT_LT (peak, 0.5) << rate;
        // Without a lower bound a silent generator would pass the finite and peak checks.
        EXPECT_GT (peak, 0.005) << rate;

        // The last second is as loud as the first: nothing grows.
        auto rms = [&out] (int from, int count)
        {
            double sum = 0.0;
            for (int i = from; i < from + count; ++i)
                sum += out.getSample (0, i) * out.getSample (0, i);
            return std::sqrt (sum / count);
        };
        const int second = static_cast<int> (rate);
        // Compares the tenth second with the one that starts at 1 s, so the filters' settling is
        // left out.
        EXPECT_NEAR (rms (9 * second, second) / rms (second, second), 1.0, 0.05) << rate;
    }
}
