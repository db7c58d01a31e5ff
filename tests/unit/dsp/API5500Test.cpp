/*
 * Checks the equaliser section by its measured behaviour: gain in dB at chosen frequencies, the
 * course of its gain ramp, and bit-exact comparisons between its ways of processing. makeSection
 * builds and configures a section, and runner wraps it as a callable on a buffer so that
 * measureGainDb can drive it. Sections carry filter state and ramp position from one call to the
 * next, so tests take a fresh one wherever earlier audio would disturb the result. Settings are
 * followed by updateCoefficients before audio runs, both at setup and when a frequency changes
 * later.
 */
#include "dsp/API5500.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FilterMeasurement.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>

using testsupport::measureGainDb;

namespace
{
using Section = API5500<double>;

// A section configured the way its owner does it: fixed gain unless told to follow the ramp.
std::unique_ptr<Section> makeSection (int type, double hz, double q, double gain, double rate, int channels = 2,
                                      bool followRamp = false)
{
    auto s = std::make_unique<Section> ("test");
    s->prepare ({ rate, 512, static_cast<juce::uint32> (channels) });
    s->setType (type);
    s->setFrequency (hz);
    s->setQ (q);
    // Chosen before the gain is set: with the ramp on, setGain only gives a target, and the
    // current gain starts at 0 and moves there while audio is processed.
    s->setUseSmoothedGain (followRamp);
    s->setGain (gain);
    s->updateCoefficients();
    return s;
}

// The lambda holds a reference, so the section must outlive it. Calls through it also go on from
// whatever state the section already has.
auto runner (Section& s)
{
    return [&s] (juce::AudioBuffer<double>& b) { s.processBlock (b); };
}
} // namespace

TEST (API5500, ConstructionDefaults)
{
    Section s ("peak");
    EXPECT_EQ (s.getName(), "peak");
    EXPECT_EQ (s.getType(), Section::peak);
    EXPECT_EQ (s.getFrequency(), 1000.0);
    // The reported Q is 0.5, but getR below shows coefficients built from another value: 1 / 0.5
    // would be 2, not sqrt (2).
    EXPECT_EQ (s.getQ(), 0.5);
    // The constructed coefficients use Q = 1/sqrt(2) at 44.1 kHz.
    EXPECT_DOUBLE_EQ (s.getR(), std::sqrt (2.0));
    // The tangent warps the frequency ahead of the filter, so the corner lands on the requested
    // hertz at any rate. Here it is tan (0.07124), about 0.0714.
    EXPECT_DOUBLE_EQ (s.getG(), std::tan (juce::MathConstants<double>::pi * 1000.0 / 44100.0));
    EXPECT_EQ (s.getCurrentGain(), 0.0);
    EXPECT_TRUE (s.isEnabled());
    EXPECT_FALSE (s.isUsingSmoothedGain());
}

TEST (API5500, LowShelfAtMinusHalfRemovesDcAndPassesHighs)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        auto s = makeSection (Section::lowShelf, 95.0, 0.5, -0.5, rate);
        juce::AudioBuffer<double> dc (2, 512);
        // Close to one second of audio at each rate: 44100 / 512 gives 86 whole blocks, 44032
        // samples. That leaves the 95 Hz filter time to settle before the last sample is read.
        for (int block = 0; block < static_cast<int> (rate / 512); ++block)
        {
            // processBlock works in place, so the constant has to be written again before each
            // block; otherwise the filter would be fed its own output.
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (dc.getWritePointer (c), 1.0, 512);
            s->processBlock (dc);
        }
        EXPECT_NEAR (dc.getSample (0, 511), 0.0, 1.0e-9) << rate;
        EXPECT_NEAR (dc.getSample (1, 511), 0.0, 1.0e-9) << rate;

        // A new section, because the old one still holds the state of the DC run. 5 kHz is more
        // than fifty times the corner, where the shelf should no longer act.
        auto fresh = makeSection (Section::lowShelf, 95.0, 0.5, -0.5, rate);
        EXPECT_NEAR (measureGainDb (runner (*fresh), 2, 5000.0, rate), 0.0, 0.01) << rate;
    }
}

TEST (API5500, PeakBoostAndCutAtTheCentre)
{
    const struct
    {
        // The expected factor is a linear amplitude ratio, converted to dB at the comparison. For
        // 0.63 it is 1 + 1.26 x 0.5 = 1.63, about 4.24 dB; for -0.63 it is 0.79, about -2.05 dB.
        double gain, expectedFactor;
    } cases[] = {
        { 0.63, 1.63 },        // adds 1.26 x bp, and bp = Q x at the centre
        { -0.63, 1.0 - 0.21 }, // cuts are three times gentler
        { 1.0, 2.0 },
    };
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& c : cases)
        {
            // One expected value serves all three rates since the centre frequency does not shift
            // with the rate. The tolerance of 0.001 dB would show it if it did.
            auto s = makeSection (Section::peak, 800.0, 0.5, c.gain, rate);
            EXPECT_NEAR (measureGainDb (runner (*s), 2, 800.0, rate), 20.0 * std::log10 (c.expectedFactor), 0.001)
                << c.gain << " at " << rate;
        }

    auto s = makeSection (Section::peak, 800.0, 0.5, 0.63, 44100.0);
    // The same boost as a rounded figure: the exact 4.244 dB lies just within 0.05 of 4.2.
    EXPECT_NEAR (measureGainDb (runner (*s), 2, 800.0, 44100.0), 4.2, 0.05);
}

TEST (API5500, PlainResponsesAtTheCornerFrequency)
{
    // Low-pass, high-pass and band-pass reach Q x G at the corner; the shelves add Q x G / Q there.
    const struct
    {
        int type;
        // In each row the factor is q times gain: 2.0 x 0.5 gives 1.0, or 0 dB, and 0.707 x 1.0
        // gives about -3.01 dB.
        double q, gain, expectedFactor;
    } cases[] = {
        { Section::lowPass, 0.707, 1.0, 0.707 },
        { Section::highPass, 0.707, 1.0, 0.707 },
        { Section::bandPass, 2.0, 0.5, 1.0 },
        { Section::lowPass, 0.5, 2.0, 1.0 },
    };
    for (const auto& c : cases)
    {
        auto s = makeSection (c.type, 1200.0, c.q, c.gain, 48000.0);
        EXPECT_NEAR (measureGainDb (runner (*s), 2, 1200.0, 48000.0), 20.0 * std::log10 (c.expectedFactor), 0.001)
            << c.type;
    }
}

TEST (API5500, ZeroGainPeakIsExactlyTheInput)
{
    auto s = makeSection (Section::peak, 800.0, 0.5, 0.0, 44100.0);
    auto b = testsupport::makeSine<double> (2, 2048, 800.0, 44100.0);
    // Taken before processing, which overwrites b. The comparison is exact, so at zero gain the
    // filter's contribution has to vanish completely, not just become small.
    const auto copy = b;
    s->processBlock (b);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2048; ++i)
            ASSERT_EQ (b.getSample (c, i), copy.getSample (c, i));
}

TEST (API5500, GainRampTakes11025FramesAndBothChannelsShareIt)
{
    auto s = makeSection (Section::peak, 800.0, 0.5, 0.63, 44100.0, 2, true);
    EXPECT_EQ (s->getTargetGain(), 0.63);

    // Identical channels must come out identical: the ramp moves once per frame, not per channel.
    auto b = testsupport::makeSine<double> (2, 11024, 800.0, 44100.0);
    // One frame short of the full ramp, in a single block much longer than the 512 samples given
    // to prepare.
    s->processBlock (b);
    for (int i = 0; i < 11024; ++i)
        ASSERT_EQ (b.getSample (0, i), b.getSample (1, i)) << i;
    EXPECT_LT (s->getCurrentGain(), 0.63);
    // The ramp is linear from 0 with a step of 0.63 / 11025, about 5.7e-5. The tolerance leaves
    // room for rounding in the sum but not for a single step too many or too few.
    EXPECT_NEAR (s->getCurrentGain(), 0.63 * 11024.0 / 11025.0, 1.0e-9);

    juce::AudioBuffer<double> one (2, 1);
    one.clear();
    s->processBlock (one);
    // The 11025th frame must land on the target itself. Exact equality holds only if the last step
    // assigns the target instead of keeping the accumulated sum.
    EXPECT_EQ (s->getCurrentGain(), 0.63);
}

TEST (API5500, RampStepsTwicePerFrameFrom200kHz)
{
    auto s = makeSection (Section::peak, 800.0, 0.5, 1.0, 220500.0, 2, true);
    juce::AudioBuffer<double> b (2, 5512);
    b.clear();
    // 5512 frames with two steps each make 11024 steps, again one short of the end; with one step
    // per frame the gain would only be about half way.
    s->processBlock (b);
    EXPECT_NEAR (s->getCurrentGain(), 11024.0 / 11025.0, 1.0e-9);
}

TEST (API5500, DisabledPassesTheInputWhileTheRampRuns)
{
    auto s = makeSection (Section::lowShelf, 95.0, 0.5, -0.5, 44100.0, 2, true);
    s->setEnabled (false);
    auto b = testsupport::makeSine<double> (2, 4000, 50.0, 44100.0);
    const auto copy = b;
    s->processBlock (b);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4000; ++i)
            ASSERT_EQ (b.getSample (c, i), copy.getSample (c, i));
    // The bypass must not freeze the ramp: after 4000 of 11025 frames the gain is about -0.181, so
    // enabling the section later finds it where it would have been anyway.
    EXPECT_NEAR (s->getCurrentGain(), -0.5 * 4000.0 / 11025.0, 1.0e-9);
    EXPECT_EQ (s->processSample (0, 0.25), 0.25);
}

TEST (API5500, ChannelsBeyondThePreparedCountAreLeftAlone)
{
    // Prepared for one channel but given two. There is no filter state for the second, so
    // processBlock must skip it and processSample must hand the value back.
    auto s = makeSection (Section::peak, 800.0, 0.5, 0.63, 44100.0, 1);
    auto b = testsupport::makeSine<double> (2, 512, 800.0, 44100.0);
    const auto copy = b;
    s->processBlock (b);
    EXPECT_NE (b.getSample (0, 300), copy.getSample (0, 300));
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (b.getSample (1, i), copy.getSample (1, i));
    EXPECT_EQ (s->processSample (1, 0.5), 0.5);
}

TEST (API5500, BadQOrFrequencyStaysFinite)
{
    const double rate = 44100.0;
    // Q of zero or below, and frequencies from below zero to far above half the rate. At 22050 Hz
    // the tangent would be taken at pi / 2, where it has no finite value.
    for (double q : { 0.0, -1.0, 1.0e-9, 50.0 })
        for (double hz : { -5.0, 0.0, 22050.0, 30000.0, 1.0e6 })
            for (int type = 0; type < 6; ++type)
            {
                // The peak gets a cut and the other types a positive gain, since the peak's cut is
                // scaled differently from its boost and needs its own check.
                auto s = makeSection (type, hz, q, type == Section::peak ? -0.7 : 0.7, rate);
                EXPECT_TRUE (std::isfinite (s->getG()) && std::isfinite (s->getH()) && std::isfinite (s->getR()));
                // The frequency is capped at 0.476 of the rate, 20991.6 Hz here, which keeps G at
                // about 13.2 or less. The last factor only allows for rounding.
                EXPECT_LE (s->getG(), std::tan (juce::MathConstants<double>::pi * 0.476) * (1.0 + 1e-12));
                EXPECT_GT (s->getG(), 0.0);

                // The fixed seed gives every combination the same noise, so a failure can be
                // repeated.
                juce::Random random (1);
                juce::AudioBuffer<double> noise (2, 4096);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 4096; ++i)
                        noise.setSample (c, i, random.nextDouble() * 2.0 - 1.0);
                s->processBlock (noise);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 4096; ++i)
                        ASSERT_TRUE (std::isfinite (noise.getSample (c, i)))
                            << "type " << type << ", Q " << q << ", " << hz << " Hz";
            }
}

TEST (API5500, PrepareZeroesTheStateButKeepsTheRamp)
{
    auto s = makeSection (Section::lowPass, 500.0, 0.7, 1.0, 44100.0, 2, true);
    auto b = testsupport::makeSine<double> (2, 1000, 300.0, 44100.0);
    s->processBlock (b);
    // 1000 frames into the ramp, about 0.09 of the way to 1.0. Preparing again must not restart
    // it, even though the rate changes.
    const double gain = s->getCurrentGain();
    s->prepare ({ 48000.0, 512, 2 });
    EXPECT_EQ (s->getCurrentGain(), gain);
    // Zeroed state: silence in, silence out.
    juce::AudioBuffer<double> silence (2, 64);
    silence.clear();
    // A low-pass given silence can only put out what its state still holds, so a remainder of the
    // 300 Hz sine would show up here.
    s->processBlock (silence);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (silence.getSample (0, i), 0.0);
}

TEST (API5500, ProcessingDoesNotAllocate)
{
    if (!testsupport::AllocationCounter::isActive())
        GTEST_SKIP() << "allocation counting unavailable in this build";

    auto s = makeSection (Section::peak, 800.0, 0.5, 0.63, 44100.0, 2, true);
    juce::AudioBuffer<double> b (2, 512);
    b.clear();
    // Counting starts after the section and the buffer are built, since their own allocations are
    // allowed. The ten blocks stay inside the ramp, 5120 of 11025 frames.
    testsupport::AllocationCounter counter;
    for (int i = 0; i < 10; ++i)
    {
        s->setFrequency (500.0 + i);
        s->updateCoefficients();
        s->processBlock (b);
        // Takes effect in the next block, so blocks 2, 4, 6 and 8 run disabled and the rest
        // enabled.
        s->setEnabled (i % 2 == 0);
    }
    EXPECT_EQ (counter.count(), 0u);
}

TEST (API5500, BlocksAndSeriesGiveWhatSampleBySampleGives)
{
    // Every section type, fixed and ramped gains, cut and boost: processBlock on two
    // channels and processSeries (one pass once the ramps have arrived) against
    // processSample frame by frame, bit for bit.
    struct Setting
    {
        int type;
        double hz, q, gain;
    };
    const Setting groups[][3] = {
        { { Section::lowPass, 9000.0, 0.7, 0.8 },
          { Section::highShelf, 4000.0, 0.5, -0.5 },
          { Section::peak, 700.0, 2.0, -0.6 } },
        { { Section::highPass, 40.0, 0.9, 1.1 },
          { Section::lowShelf, 120.0, 0.5, 0.7 },
          { Section::bandPass, 1500.0, 1.0, 0.9 } },
        { { Section::peak, 300.0, 0.5, 0.63 },
          { Section::peak, 3000.0, 1.5, 0.2 },
          { Section::lowShelf, 95.0, 0.5, -0.5 } },
    };
    for (const bool followRamp : { false, true })
        for (const auto& group : groups)
        {
            // Three separate chains with equal settings, because filter state and ramps cannot be
            // shared between the ways being compared.
            std::unique_ptr<Section> series[3], blocks[3], reference[3];
            for (size_t s = 0; s < 3; ++s)
                for (auto* set : { &series, &blocks, &reference })
                    (*set)[s] =
                        makeSection (group[s].type, group[s].hz, group[s].q, group[s].gain, 48000.0, 2, followRamp);

            juce::AudioBuffer<double> a (2, 512), b (2, 512), c (2, 512);
            long n = 0;
            // 30 blocks: the 11025-frame ramps arrive within the block after the 21st.
            for (int k = 0; k < 30; ++k)
            {
                // n runs on across blocks, so the sines continue without a jump at block edges.
                // The channels differ in pitch and offset, which would reveal state mixed up
                // between them.
                for (int i = 0; i < 512; ++i, ++n)
                {
                    const double t = static_cast<double> (n) / 48000.0;
                    a.setSample (0, i, 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t));
                    a.setSample (1, i, 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 5100.0 * t) + 0.01);
                }
                b.makeCopyOf (a);
                c.makeCopyOf (a);
                Section::processSeries ({ series[0].get(), series[1].get(), series[2].get() }, a);
                for (auto& s : blocks)
                    s->processBlock (b);
                for (int i = 0; i < 512; ++i)
                    for (auto& s : reference)
                    {
                        // Once per frame and before both channels, the order processBlock has to
                        // match. Advancing inside the channel loop would run the ramp at double
                        // speed.
                        s->advanceGain();
                        for (int ch = 0; ch < 2; ++ch)
                            c.setSample (ch, i, s->processSample (ch, c.getSample (ch, i)));
                    }

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 512; ++i)
                    {
                        ASSERT_EQ (b.getSample (ch, i), c.getSample (ch, i)) << "block " << k << " channel " << ch;
                        ASSERT_EQ (a.getSample (ch, i), c.getSample (ch, i)) << "block " << k << " channel " << ch;
                    }
            }
            // The ramps arrive in block 21 (21 x 512 = 10752), which leaves eight whole blocks at
            // the final gain to exercise the single pass.
            EXPECT_EQ (series[2]->getCurrentGain(), group[2].gain);
        }
}

TEST (API5500, AFrequencyChangeGlidesInsteadOfJumping)
{
    // The lo-fi range moves the shelves' frequencies while audio plays: the coefficient glides
    // to the new one (about 50 ms) instead of jumping, and lands exactly on it.
    constexpr double rate = 48000.0;
    auto moving = makeSection (Section::lowShelf, 100.0, 0.7, -0.5, rate);
    auto staying = makeSection (Section::lowShelf, 100.0, 0.7, -0.5, rate);
    auto sine = testsupport::makeSine<double> (2, static_cast<int> (rate), 200.0, rate);
    // Works on a copy, so both sections hear the same untouched stretch of the sine, and the from
    // offset lets it continue in phase between calls.
    const auto run = [&sine] (Section& section, int from, int n)
    {
        juce::AudioBuffer<double> out (2, n);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, 0, sine, c, from, n);
        section.processBlock (out);
        return out;
    };
    const int half = static_cast<int> (rate / 2);
    run (*moving, 0, half);
    run (*staying, 0, half);

    // 1 ms after the change the output has barely left the old response, against the
    // whole step between the two responses at 200 Hz.
    moving->setFrequency (1000.0);
    moving->updateCoefficients();
    const auto a = run (*moving, half, 48);
    const auto b = run (*staying, half, 48);
    double deviation = 0.0;
    for (int i = 0; i < 48; ++i)
        deviation = std::max (deviation, std::abs (a.getSample (0, i) - b.getSample (0, i)));
    auto fresh = makeSection (Section::lowShelf, 1000.0, 0.7, -0.5, rate);
    // Converted back from dB to linear factors, since the deviation is a difference of sample
    // values.
    const double oldGain = std::pow (10.0, measureGainDb (runner (*staying), 2, 200.0, rate) / 20.0);
    const double newGain = std::pow (10.0, measureGainDb (runner (*fresh), 2, 200.0, rate) / 20.0);
    // The bound is 5 % of the step between the two gains, small enough that an immediate jump of
    // the coefficient would be noticed.
    EXPECT_LT (deviation, 0.1 * std::abs (newGain - oldGain) * 0.5);

    // Landed: the same steady response as a section set to 1 kHz from the start.
    testsupport::settle ([&moving] (juce::AudioBuffer<double>& x) { moving->processBlock (x); }, 2, rate, 2.0);
    // Two seconds is forty times the glide. A tolerance of 1e-9 dB passes only if the coefficient
    // has really arrived and is not still creeping closer.
    EXPECT_NEAR (measureGainDb (runner (*moving), 2, 200.0, rate), 20.0 * std::log10 (newGain), 1.0e-9);
}
