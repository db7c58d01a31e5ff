/*
 * Feeds sines, noise and silence through a bell filter band whose gain follows a compressor, then
 * checks levels, gain read-outs and sample-exact equality. A test prepares a band, applies
 * settings, passes blocks through it and reads the result from the buffer or from the band's
 * getters. Bands keep filter, detector and display state from block to block, so the level tests
 * run long enough to settle and measure only the final block. Expected values come from
 * hand-worked compressor arithmetic, from separately built filters, or from a second set of bands
 * given the same blocks.
 */
#include "dsp/SubProcessor.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

double dbToGain (double dB)
{
    // Amplitude decibels, 20 per factor of ten: -20 dB gives 0.1.
    return std::pow (10.0, dB / 20.0);
}
double toDb (double g)
{
    // Needs g above 0. A silent output gives minus infinity, which fails a nearness check.
    return 20.0 * std::log10 (g);
}

// Stays an aggregate, so tests can write { 1000.0, 0.5 } for frequency and amplitude and leave the
// rest at its defaults.
struct Signal
{
    double frequency = 1000.0;
    double amplitude = 0.5;
    // Takes precedence over rightAmplitude when both are set.
    bool rightSilent = false;
    double rightAmplitude = -1.0; // < 0: same as the left
};

// Feeds `seconds` of sine through the band in blocks and returns the RMS of each
// channel over the last block, with the input's RMS over that block.
struct Run
{
    // A channel that was not run keeps 0 here and in inRms, so a mono run has no usable ratio for
    // index 1.
    double outRms[2] {};
    double inRms[2] {};
};

// The band must already be prepared, and channels must be 1 or 2 to fit the arrays in Run. The
// sine starts at phase zero on each call, while the band carries on from whatever state an earlier
// call left.
Run run (SubProcessor& band, double fs, int channels, int block, double seconds, const Signal& s,
         juce::AudioBuffer<double>* lastIn = nullptr, juce::AudioBuffer<double>* lastOut = nullptr)
{
    juce::AudioBuffer<double> b (channels, block);
    // Rounds down to whole blocks: 1 s at 44100 Hz in blocks of 512 is 86 blocks, or 44032
    // samples. At least one block has to fit, or there is no last block to measure.
    const int blocks = static_cast<int> (seconds * fs / block);
    Run r;
    // Counts samples across blocks so the sine stays continuous. Restarting it in each block would
    // add clicks, and with them other frequencies.
    long n = 0;
    for (int k = 0; k < blocks; ++k)
    {
        for (int i = 0; i < block; ++i, ++n)
        {
            const double x = std::sin (2.0 * pi * s.frequency * static_cast<double> (n) / fs);
            b.setSample (0, i, s.amplitude * x);
            if (channels > 1)
                b.setSample (1, i, s.rightSilent ? 0.0 : (s.rightAmplitude < 0.0 ? s.amplitude : s.rightAmplitude) * x);
        }
        // process overwrites b, so the input level and the optional copy must be taken before the
        // call.
        if (k == blocks - 1)
        {
            for (int c = 0; c < channels; ++c)
                r.inRms[c] = b.getRMSLevel (c, 0, block);
            if (lastIn != nullptr)
                lastIn->makeCopyOf (b);
        }
        band.process (b);
    }
    // b now holds the output of the last block, the same stretch that inRms was measured on.
    for (int c = 0; c < channels; ++c)
        r.outRms[c] = b.getRMSLevel (c, 0, block);
    if (lastOut != nullptr)
        lastOut->makeCopyOf (b);
    return r;
}

// The gain is the static part only; the band adds the dynamic part to it when it sets the bell.
void setBell (SubProcessor& band, float hz, float q, float gainDb)
{
    band.setParameter (SubProcessor::frequency, hz);
    band.setParameter (SubProcessor::q, q);
    band.setParameter (SubProcessor::gainDb, gainDb);
}

// Side chain open across the audio band, a slow RMS detector with equal times.
void setDynamics (SubProcessor& band, float thresholdDb, float ratio, float kneeDb, float mode)
{
    // A high-pass setting of 0 becomes 5 Hz in the filter, so the pair passes the test tones
    // almost unchanged.
    band.setParameter (SubProcessor::sideChainLowPassHz, 20000.0f);
    band.setParameter (SubProcessor::sideChainHighPassHz, 0.0f);
    // Long compared with a period of the tones, which keeps ripple in the detected level small.
    // Tests that expect a settled reduction therefore run for 3 or 4 seconds.
    band.setParameter (SubProcessor::attackMs, 1000.0f);
    band.setParameter (SubProcessor::releaseMs, 1000.0f);
    band.setParameter (SubProcessor::thresholdDb, thresholdDb);
    band.setParameter (SubProcessor::ratio, ratio);
    band.setParameter (SubProcessor::kneeDb, kneeDb);
    band.setParameter (SubProcessor::dynamicMode, mode);
}

const double sampleRates[] = { 44100.0, 48000.0, 96000.0 };
} // namespace

TEST (SubProcessor, RatioOneIsAStaticBellOfTheGainSetting)
{
    for (const double fs : sampleRates)
    {
        auto band = std::make_unique<SubProcessor>();
        band->prepare ({ fs, 512, 2 });
        // A sine of amplitude 0.5 has an RMS level of about -9 dB, some 31 dB over this threshold.
        // Any reduction would show clearly, but at ratio 1 the output rises as fast as the input
        // and none is due.
        setDynamics (*band, -40.0f, 1.0f, 0.0f, 0.0f);
        setBell (*band, 1000.0f, 1.0f, 6.0f);

        const auto atCentre = run (*band, fs, 2, 512, 1.0, { 1000.0, 0.5 });
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR (toDb (atCentre.outRms[c] / atCentre.inRms[c]), 6.0, 0.05) << fs;
        EXPECT_NEAR (band->getAverageGainDb (0), 0.0, 1e-9);

        // The same band runs on, now more than five octaves below its centre. A block is shorter
        // than the 50 ms period of 20 Hz, so a small phase shift also changes the measured ratio;
        // 0.2 dB leaves room for that.
        const auto farAway = run (*band, fs, 2, 512, 0.5, { 20.0, 0.5 });
        EXPECT_NEAR (toDb (farAway.outRms[0] / farAway.inRms[0]), 0.0, 0.2) << fs;
    }
}

TEST (SubProcessor, SideChainOverTheThresholdMovesTheBellByTheAverageReduction)
{
    // Threshold -20 dB, 4:1, hard knee, side chain at -10 dB RMS: -7.5 dB per sample.
    // Mode 1 cuts the band by that much, every other mode boosts it.
    const double amplitude = std::sqrt (2.0) * dbToGain (-10.0);
    struct Case
    {
        float mode;
        double expectedDb;
    };
    const Case cases[] = { { 1.0f, -7.5 }, { 0.0f, 7.5 }, { 2.0f, 7.5 } };

    for (const double fs : { 48000.0, 96000.0 })
        for (const auto& c : cases)
        {
            auto band = std::make_unique<SubProcessor>();
            band->prepare ({ fs, 512, 2 });
            setDynamics (*band, -20.0f, 4.0f, 0.0f, c.mode);
            // With a static gain of 0 dB, the bell gain read below is the dynamic part alone.
            setBell (*band, 5000.0f, 1.0f, 0.0f);

            // The tone sits on the bell's centre, where the filter applies its full gain, so the
            // output level can be compared directly with the bell setting.
            const auto r = run (*band, fs, 2, 512, 4.0, { 5000.0, amplitude });
            for (int ch = 0; ch < 2; ++ch)
            {
                // The average keeps its negative sign in each mode. The mode decides only whether
                // it is added to or subtracted from the bell gain.
                EXPECT_NEAR (band->getAverageGainDb (ch), -7.5, 0.05) << fs << " mode " << c.mode;
                EXPECT_NEAR (toDb (band->getBell().getGain (ch)), c.expectedDb, 0.05) << fs << " mode " << c.mode;
                EXPECT_NEAR (toDb (r.outRms[ch] / r.inRms[ch]), c.expectedDb, 0.1) << fs << " mode " << c.mode;
            }
        }
}

// The figure agrees with the usual quadratic knee: (1/2 - 1) * (0 + 6/2)^2 / (2 * 6) = -0.375 dB.
// A hard knee would give no reduction exactly at the threshold.
TEST (SubProcessor, SoftKneeAtTheThresholdAndGainSettingAddUp)
{
    // Knee 6 dB, ratio 2, side chain exactly at the threshold: -0.375 dB; on top of a
    // +2 dB gain setting in the boosting mode the bell reaches 2.375 dB.
    const double fs = 48000.0;
    auto band = std::make_unique<SubProcessor>();
    band->prepare ({ fs, 256, 2 });
    setDynamics (*band, -20.0f, 2.0f, 6.0f, 0.0f);
    setBell (*band, 3000.0f, 0.7f, 2.0f);

    // Run only to settle the detector; the returned levels are not needed because the checks read
    // the band itself.
    run (*band, fs, 2, 256, 4.0, { 3000.0, std::sqrt (2.0) * dbToGain (-20.0) });
    EXPECT_NEAR (band->getAverageGainDb (0), -0.375, 0.02);
    // The boosting mode subtracts the negative average: 2 - (-0.375) = 2.375 dB.
    EXPECT_NEAR (toDb (band->getBell().getGain (0)), 2.375, 0.02);
}

TEST (SubProcessor, InactiveBandIsIdentityButItsDisplayStillFollows)
{
    const double fs = 48000.0;
    auto band = std::make_unique<SubProcessor>();
    band->prepare ({ fs, 480, 2 });
    setDynamics (*band, -40.0f, 4.0f, 0.0f, 0.0f);
    setBell (*band, 1000.0f, 1.0f, 6.0f);
    band->setParameter (SubProcessor::active, 0.0f);

    // Both start empty and take their size from makeCopyOf inside run.
    juce::AudioBuffer<double> in, out;
    run (*band, fs, 2, 480, 0.5, { 1000.0, 0.5 }, &in, &out);
    // Exact equality is intended: the static 6 dB would show at once, and even a bell at unity
    // gain could leave rounding differences.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 480; ++i)
            ASSERT_EQ (out.getSample (c, i), in.getSample (c, i));

    // The computed gain (6 dB plus the average reduction) still reaches the display.
    EXPECT_GT (band->getGainDisplayValue(), 6.0);
    EXPECT_TRUE (band->getBell().isBypassed());
    // 2 counts as on just as 1 does, and the bypass state changes in the setter, with no block
    // processed in between.
    band->setParameter (SubProcessor::active, 2.0f);
    EXPECT_FALSE (band->getBell().isBypassed());
}

TEST (SubProcessor, SoloOutputsTheFilteredSideChainWhateverTheActiveSetting)
{
    const double fs = 48000.0;
    for (const float activeValue : { 1.0f, 0.0f })
    {
        auto band = std::make_unique<SubProcessor>();
        band->prepare ({ fs, 256, 2 });
        // A 12 dB bell would change the samples if the solo output passed through it, so the
        // comparison below also shows that it does not.
        setBell (*band, 1000.0f, 1.0f, 12.0f);
        band->setParameter (SubProcessor::sideChainLowPassHz, 2000.0f);
        band->setParameter (SubProcessor::sideChainHighPassHz, 200.0f);
        band->setParameter (SubProcessor::solo, 1.0f);
        band->setParameter (SubProcessor::active, activeValue);

        // The same two filters, set up the same way, give the expected side chain.
        StereoFilter lowPass (StereoFilter::lowPass), highPass (StereoFilter::highPass);
        // The setup has to match the band's own down to the float value 0.707f, because the
        // outputs are compared for equality.
        for (auto* f : { &lowPass, &highPass })
        {
            f->prepare ({ fs, 256, 2 });
            f->setQ (0.707f);
        }
        lowPass.setFrequency (2000.0f);
        highPass.setFrequency (200.0f);

        auto input = testsupport::makeSine<double> (2, 256 * 40, 6000.0, fs, 0.7);
        juce::AudioBuffer<double> expected;
        // Copied before the loop, since both paths overwrite their buffers.
        expected.makeCopyOf (input);
        for (int k = 0; k < 40; ++k)
        {
            // These buffers refer to the memory of input and expected without copying, so
            // processing a view writes its 256 samples back into the long buffer at offset k *
            // 256.
            juce::AudioBuffer<double> view (input.getArrayOfWritePointers(), 2, k * 256, 256);
            juce::AudioBuffer<double> reference (expected.getArrayOfWritePointers(), 2, k * 256, 256);
            band->process (view);
            // Low-pass first, then high-pass. Swapping them gives the same response in theory but
            // different rounding, which the exact comparison would catch.
            lowPass.process (reference);
            highPass.process (reference);
        }
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (input.getSample (c, i), expected.getSample (c, i)) << "active " << activeValue;

        // 6 kHz lies well above the 2 kHz side-chain low-pass.
        EXPECT_LT (input.getRMSLevel (0, 256 * 39, 256), 0.7 / std::sqrt (2.0) * dbToGain (-12.0));
    }
}

TEST (SubProcessor, SettingsAreStoredAndIndicesOutsideTheTableIgnored)
{
    // Not prepared on purpose: storing and reading settings has to work without it.
    SubProcessor band;
    // One default per index, in index order; the table needs at least numSettings entries.
    const float defaults[] = { 1, 20, 1, 0, 0, 0, 0, 0, 0, 0, 20000, 0, 0 };
    for (int i = 0; i < SubProcessor::numSettings; ++i)
        EXPECT_EQ (band.getParameter (i), defaults[i]) << i;

    band.setParameter (SubProcessor::thresholdDb, -12.5f);
    EXPECT_EQ (band.getParameter (SubProcessor::thresholdDb), -12.5f);
    // A single setter call reaches the compressors of both channels. -12.5 is exact in binary, so
    // float and double compare equal.
    EXPECT_EQ (band.getCompressor (0).thresholdDb, -12.5);
    EXPECT_EQ (band.getCompressor (1).thresholdDb, -12.5);

    // -1 and 13 are the nearest indices outside the table on either side.
    for (const int index : { -1, 13, 14, 1000 })
        band.setParameter (index, 99.0f);
    // 99 is not among the defaults or the values set above, so finding it would mean a write had
    // landed in some slot.
    for (int i = 0; i < SubProcessor::numSettings; ++i)
        EXPECT_NE (band.getParameter (i), 99.0f) << i;
    // Reading outside the table gives 0, which a caller cannot tell from a stored 0.
    EXPECT_EQ (band.getParameter (-1), 0.0f);
    EXPECT_EQ (band.getParameter (13), 0.0f);
}

TEST (SubProcessor, FrequenciesOfZeroOrLessBecomeFiveHertz)
{
    SubProcessor band;
    band.prepare ({ 48000.0, 64, 2 });
    band.setParameter (SubProcessor::frequency, 0.0f);
    band.setParameter (SubProcessor::sideChainLowPassHz, -3.0f);
    band.setParameter (SubProcessor::sideChainHighPassHz, 0.0f);
    // Each filter holds a frequency per channel, and one setting must reach both.
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (band.getBell().getFrequency (c), 5.0f);
        EXPECT_EQ (band.getSideChainLowPass().getFrequency (c), 5.0f);
        EXPECT_EQ (band.getSideChainHighPass().getFrequency (c), 5.0f);
    }
    EXPECT_EQ (band.getParameter (SubProcessor::frequency), 0.0f); // the slot keeps what was sent
    EXPECT_EQ (band.getSideChainLowPass().getQ (1), 0.707f);
}

TEST (SubProcessor, GainOfMinusHundredDecibelsIsSilenceBeforeTheDynamics)
{
    SubProcessor band;
    band.prepare ({ 48000.0, 64, 2 });
    // Plain conversion would give 0.00001 here, so an exact 0 shows that this value is treated as
    // silence. No block is processed before the check, because the setter itself updates the bell.
    band.setParameter (SubProcessor::gainDb, -100.0f);
    EXPECT_EQ (band.getBell().getGain (0), 0.0f);
    EXPECT_EQ (band.getBell().getGain (1), 0.0f);
    band.setParameter (SubProcessor::gainDb, -6.0f);
    EXPECT_NEAR (band.getBell().getGain (0), dbToGain (-6.0), 1e-6);
}

TEST (SubProcessor, DisplayHoldsThreeDecibelsThenFallsWhateverTheHostBlockSize)
{
    const double fs = 48000.0;
    // A host may deliver fewer samples than the size given to prepare. Trying small blocks with
    // 1024 announced shows that hold and fall are timed by the samples received and not by the
    // announced size.
    for (const int block : { 32, 128, 512, 1024 })
        for (const int announced : { block, 1024 })
        {
            auto band = std::make_unique<SubProcessor>();
            band->prepare ({ fs, static_cast<juce::uint32> (announced), 2 });
            // Ratio 1 keeps the dynamics at 0 dB, so the display depends on the gain setting
            // alone.
            setDynamics (*band, 0.0f, 1.0f, 0.0f, 0.0f);
            band->setParameter (SubProcessor::gainDb, 3.0f);

            juce::AudioBuffer<double> b (2, block);
            // Refills the buffer each time because process overwrites it. One non-zero sample per
            // channel makes both channels carry signal.
            const auto next = [&]
            {
                b.clear();
                b.setSample (0, 0, 0.1);
                b.setSample (1, 0, 0.1);
                band->process (b);
                return band->getGainDisplayValue();
            };

            // The setter moves the bell at once; the next block shows it and holds it.
            EXPECT_NEAR (next(), 3.0, 1e-6);
            // From here the true gain is 0 dB, so whatever the display still shows comes from its
            // hold and fall.
            band->setParameter (SubProcessor::gainDb, 0.0f);

            // In samples at 48 kHz: a hold of 480 and a fall from 3 dB to 0 over 28800.
            const double hold = 0.010 * fs, release = 0.600 * fs;
            // The display moves once per block, so it may be off by one block's fall: 3 * 1024 /
            // 28800, about 0.107 dB for the largest block. The factor 1.01 and the constant allow
            // for rounding.
            const double tolerance = 3.0 * block / release * 1.01 + 1e-6;
            // Begins at one block because the first call has already consumed that much. The loop
            // runs to 33600 samples, past the end of the fall at 29280.
            for (double t = block; t < 0.7 * fs; t += block)
            {
                // Halfway through the fall, at t = 480 + 14400, this gives 3 * (1 - 0.5) = 1.5 dB.
                const double expected = t < hold ? 3.0 : std::max (0.0, 3.0 * (1.0 - (t - hold) / release));
                ASSERT_NEAR (next(), expected, tolerance)
                    << "block " << block << " announced " << announced << " t " << t;
            }
            // Exactly 0, so the fall has to stop at the target and not merely approach it.
            EXPECT_EQ (band->getGainDisplayValue(), 0.0);
        }
}

TEST (SubProcessor, DisplayAveragesTheChannelsOnlyWhileTheRightOneCarriesSignal)
{
    // The left channel is compressed, the right one is not: their bell gains differ.
    const double fs = 48000.0;
    for (const bool rightSilent : { true, false })
    {
        auto band = std::make_unique<SubProcessor>();
        band->prepare ({ fs, 512, 2 });
        setDynamics (*band, -20.0f, 4.0f, 0.0f, 0.0f);
        setBell (*band, 1000.0f, 1.0f, 0.0f);
        // -10 dB RMS is 10 dB over the threshold, which at 4:1 in the boosting mode puts the left
        // bell at +7.5 dB.
        Signal s { 1000.0, std::sqrt (2.0) * dbToGain (-10.0) };
        s.rightSilent = rightSilent;
        s.rightAmplitude = 1.0e-6; // far under the threshold: no reduction
        run (*band, fs, 2, 512, 3.0, s);

        const double left = toDb (band->getBell().getGain (0));
        const double right = toDb (band->getBell().getGain (1));
        EXPECT_NEAR (left, 7.5, 0.1);
        EXPECT_NEAR (right, 0.0, 0.1);
        // The display has seen the same gains for the last blocks, so it holds their value.
        const double shown = band->getGainDisplayValue();
        // The mean is taken in decibels: (7.5 + 0) / 2 = 3.75 dB. Averaging the linear gains would
        // give about 4.5 dB and fail.
        const double expected = rightSilent ? left : (left + right) / 2.0;
        EXPECT_NEAR (shown, expected, 0.05) << (rightSilent ? "right silent" : "right carries signal");
    }
}

TEST (SubProcessor, MonoAndOddBlocksAreSafe)
{
    // A mono band reads no second channel and its second average decays to 0.
    auto mono = std::make_unique<SubProcessor>();
    mono->prepare ({ 48000.0, 256, 1 });
    setDynamics (*mono, -20.0f, 4.0f, 0.0f, 1.0f);
    setBell (*mono, 1000.0f, 1.0f, 0.0f);
    juce::AudioBuffer<double> out;
    run (*mono, 48000.0, 1, 256, 2.0, { 1000.0, 0.5 }, nullptr, &out);
    EXPECT_TRUE (testsupport::allFinite (out));
    EXPECT_LT (mono->getAverageGainDb (0), -1.0);
    EXPECT_EQ (mono->getAverageGainDb (1), 0.0);
    // Mode 1 cuts, so the display goes below zero and is not limited to boosts.
    EXPECT_LT (mono->getGainDisplayValue(), -1.0);

    // A stereo band handed a mono block or an empty one.
    auto stereo = std::make_unique<SubProcessor>();
    stereo->prepare ({ 48000.0, 256, 2 });
    setDynamics (*stereo, -20.0f, 4.0f, 0.0f, 0.0f);
    // Prepared for two channels but given one, so the band has to go by the channel count of the
    // block.
    run (*stereo, 48000.0, 1, 256, 0.5, { 1000.0, 0.5 }, nullptr, &out);
    EXPECT_TRUE (testsupport::allFinite (out));
    // Two channels without samples, then samples without channels. An average divided by a count
    // of zero would become NaN, which the last check would catch.
    juce::AudioBuffer<double> empty (2, 0);
    stereo->process (empty);
    juce::AudioBuffer<double> noChannels (0, 64);
    stereo->process (noChannels);
    EXPECT_TRUE (std::isfinite (stereo->getAverageGainDb (0)));
}

TEST (SubProcessor, ProcessAndSettingsDoNotAllocateAfterPrepare)
{
    auto band = std::make_unique<SubProcessor>();
    band->prepare ({ 48000.0, 512, 2 });
    setDynamics (*band, -20.0f, 4.0f, 6.0f, 1.0f);
    auto b = testsupport::makeSine<double> (2, 512, 1000.0, 48000.0, 0.5);
    juce::AudioBuffer<double> shorter (2, 100);
    // Both buffers are built before the counter, so their own allocations stay out of the count.
    shorter.clear();

    testsupport::AllocationCounter counter;
    for (int k = 0; k < 50; ++k)
    {
        // Settings change on every pass, so recalculating the filters and switching solo are
        // counted along with the processing.
        band->setParameter (SubProcessor::gainDb, static_cast<float> (k % 7));
        band->setParameter (SubProcessor::solo, static_cast<float> (k % 2));
        band->setParameter (SubProcessor::frequency, 800.0f + static_cast<float> (k));
        band->process (b);
        band->process (shorter);
    }
    band->getGainDisplay().reset();
    // Without working allocation counting the figure means nothing, so only the check is dropped;
    // the calls above still run.
    if (testsupport::AllocationCounter::isActive())
    {
        EXPECT_EQ (counter.count(), 0u);
    }
}

TEST (SubProcessor, DetectorListensToTheSideChainItIsGiven)
{
    // A quiet main signal with a loud side chain is reduced as the side chain says;
    // the same main signal with a silent side chain is left at its static gain.
    const double fs = 48000.0;
    const double loud = std::sqrt (2.0) * dbToGain (-10.0);
    for (const bool loudSideChain : { true, false })
    {
        auto band = std::make_unique<SubProcessor>();
        band->prepare ({ fs, 512, 2 });
        setDynamics (*band, -20.0f, 4.0f, 0.0f, 1.0f);
        setBell (*band, 5000.0f, 1.0f, 0.0f);

        // The main signal's amplitude of 0.01 is about -43 dB RMS, far under the -20 dB threshold.
        // Any reduction must therefore come from the side chain.
        juce::AudioBuffer<double> main (2, 512), side (2, 512);
        long n = 0;
        for (int k = 0; k < static_cast<int> (4.0 * fs / 512); ++k)
            for (int i = 0; i < 512; ++i, ++n)
            {
                const double x = std::sin (2.0 * pi * 5000.0 * static_cast<double> (n) / fs);
                for (int c = 0; c < 2; ++c)
                {
                    main.setSample (c, i, 0.01 * x);
                    side.setSample (c, i, loudSideChain ? loud * x : 0.0);
                }
                // The block is complete only after its last sample has been written to both
                // channels.
                if (i == 511)
                    band->process (main, side);
            }
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (band->getAverageGainDb (ch), loudSideChain ? -7.5 : 0.0, 0.05) << loudSideChain;
    }
}

TEST (SubProcessor, BandsAnalysedFirstWithTheirBellsInOneSeriesMatchBandsInTurn)
{
    // The chain sets every band's gain before running the bells as one series; with a shared side
    // chain and no solo that must give exactly what the bands give one after another, displays too.
    constexpr int numBands = 5;
    std::array<std::unique_ptr<SubProcessor>, numBands> inTurn, together;
    const float hz[numBands] = { 60.0f, 250.0f, 1000.0f, 3500.0f, 9000.0f };
    for (int k = 0; k < numBands; ++k)
        for (auto* bands : { &inTurn, &together })
        {
            auto& band = (*bands)[static_cast<size_t> (k)];
            band = std::make_unique<SubProcessor>();
            band->prepare ({ 48000.0, 256, 2 });
            // Thresholds climb from -30 to -14 dB in steps of 4 and the mode alternates, so
            // boosting and cutting bands follow each other in the series.
            setDynamics (*band, -30.0f + 4.0f * static_cast<float> (k), 3.0f, 6.0f, static_cast<float> (k % 2));
            // Must follow setDynamics, which would set both times back to 1000 ms.
            band->setParameter (SubProcessor::attackMs, 5.0f);
            band->setParameter (SubProcessor::releaseMs, 50.0f);
            // Static gains for bands 0 to 4 are 0, -3, 0, 3 and 6 dB.
            setBell (*band, hz[k], 1.2f, k == 0 ? 0.0f : 3.0f * static_cast<float> (k - 2));
        }

    // The fixed seed makes each run use the same noise.
    juce::Random random (17);
    juce::AudioBuffer<double> sideChain (2, 256), a (2, 256), b (2, 256);
    for (int block = 0; block < 200; ++block)
    {
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 2; ++c)
            {
                const double t = static_cast<double> (block * 256 + i) / 48000.0;
                // The level swings slowly between 0.05 and 0.65, so the gains keep moving while
                // the two paths are compared.
                const double level = 0.05 + 0.6 * (0.5 + 0.5 * std::sin (2.0 * pi * 0.7 * t));
                sideChain.setSample (c, i,
                                     level * std::sin (2.0 * pi * (c == 0 ? 220.0 : 330.0) * t) +
                                         0.02 * (random.nextDouble() - 0.5));
            }
        a.makeCopyOf (sideChain);
        a.applyGain (0.8);
        b.makeCopyOf (a);

        // Each band here receives a with the earlier bells already applied, whereas analyse below
        // sees b before any bell has run. The results can match only because the gains depend on
        // the shared side chain.
        for (auto& band : inTurn)
            band->process (a, sideChain);
        // Plain pointers to bells that the bands in together still own.
        StereoFilter* bells[numBands];
        for (int k = 0; k < numBands; ++k)
        {
            together[static_cast<size_t> (k)]->analyse (b, sideChain);
            bells[k] = &together[static_cast<size_t> (k)]->getBell();
        }
        StereoFilter::processSeries (bells, numBands, b);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << block << " " << c << " " << i;
        for (int k = 0; k < numBands; ++k)
            ASSERT_EQ (inTurn[static_cast<size_t> (k)]->getGainDisplayValue(),
                       together[static_cast<size_t> (k)]->getGainDisplayValue())
                << block << " " << k;
    }
}

TEST (SubProcessor, BandsAnalysedSideBySideMatchBandsAnalysedInTurn)
{
    // Five bands of different settings (cut and boost, hard and soft knee, one inactive,
    // one fast) on a side chain louder in one channel: analyseBands and the bells in turn
    // give what processing the bands one after another gives, sample for sample.
    const double fs = 48000.0;
    constexpr int count = 5;
    // The bands lie next to each other in one array, because analyseBands takes a pointer to the
    // first band and a count.
    auto together = std::make_unique<std::array<SubProcessor, count>>();
    auto inTurn = std::make_unique<std::array<SubProcessor, count>>();
    for (auto* bands : { together.get(), inTurn.get() })
        for (int b = 0; b < count; ++b)
        {
            auto& band = (*bands)[static_cast<size_t> (b)];
            band.prepare ({ fs, 512, 2 });
            // Thresholds run from -30 to -6 dB and ratios from 2 to 6; odd bands get the 12 dB
            // knee and the cutting mode.
            setDynamics (band, -30.0f + 6.0f * static_cast<float> (b), 2.0f + static_cast<float> (b),
                         b % 2 == 0 ? 0.0f : 12.0f, static_cast<float> (b % 2));
            setBell (band, 200.0f * static_cast<float> (b + 1), 1.0f, b == 3 ? -6.0f : 3.0f);
            if (b == 1)
            {
                band.setParameter (SubProcessor::attackMs, 1.0f);
                band.setParameter (SubProcessor::releaseMs, 30.0f);
            }
            // The inactive band is still compared below, so its average and display must keep
            // following the side chain.
            if (b == 4)
                band.setParameter (SubProcessor::active, 0.0f);
        }

    juce::AudioBuffer<double> side (2, 512), a (2, 512), b (2, 512);
    juce::Random random (7);
    long n = 0;
    for (int k = 0; k < 60; ++k)
    {
        for (int i = 0; i < 512; ++i, ++n)
        {
            const double swell = 0.5 + 0.5 * std::sin (2.0 * pi * 3.0 * static_cast<double> (n) / fs);
            const double x = std::sin (2.0 * pi * 700.0 * static_cast<double> (n) / fs);
            side.setSample (0, i, swell * x + 0.01 * random.nextDouble());
            side.setSample (1, i, 0.1 * swell * x);
            a.setSample (0, i, 0.3 * x);
            a.setSample (1, i, -0.2 * x);
        }
        b.makeCopyOf (a);
        SubProcessor::analyseBands (together->data(), count, a, side);
        // The bells run in array order, as they do in the loop over inTurn; another order would
        // round differently.
        for (auto& band : *together)
            band.applyBell (a);
        for (auto& band : *inTurn)
            band.process (b, side);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "block " << k << " channel " << c;
        for (int band = 0; band < count; ++band)
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ ((*together)[static_cast<size_t> (band)].getAverageGainDb (c),
                           (*inTurn)[static_cast<size_t> (band)].getAverageGainDb (c))
                    << "band " << band;
        for (int band = 0; band < count; ++band)
            ASSERT_EQ ((*together)[static_cast<size_t> (band)].getGainDisplayValue(),
                       (*inTurn)[static_cast<size_t> (band)].getGainDisplayValue())
                << "band " << band;
    }
    // Both paths would also agree if no band ever reduced anything. This shows that the comparison
    // covered real gain movement.
    EXPECT_LT ((*together)[0].getAverageGainDb (0), -0.5) << "the side chain should drive the first band";
}
