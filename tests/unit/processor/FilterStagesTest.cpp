/*
 * Exercises the processor's fixed filter stages one by one: shelves, presence filter, lo-fi
 * sections and tone section. Most tests prepare a fresh processor, read the settings that
 * preparation left in the filters, then run a stage directly on a buffer and compare the result
 * with a design or a fixed number. The tone section takes its inputs from setting slots, and
 * updateToneSection has to run after these are written and before processToneSection. The closing
 * tests run the stages with one channel and count allocations during processing.
 */
#include "processor/PluginProcessor.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FilterMeasurement.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>

using testsupport::measureGainDb;
using testsupport::prepareLikeHost;
using testsupport::settle;

namespace
{
using Design = juce::dsp::IIR::ArrayCoefficients<double>;

// Holds a reference to the filter, which lets settle and measureGainDb work on one continuing
// state. The filter must stay alive while the callable is used.
auto through (StereoFilter& f)
{
    return [&f] (juce::AudioBuffer<double>& b) { f.process (b); };
}

// Settling first keeps the start-up response, and whatever an earlier signal left in the filter,
// out of the measured level.
double settledGainDb (StereoFilter& f, double hz, double rate)
{
    settle (through (f), 2, rate);
    return measureGainDb (through (f), 2, hz, rate);
}
} // namespace

TEST (FilterStages, ShelvesArePreparedAtTheirFrequenciesAndQ)
{
    PluginProcessor p;
    prepareLikeHost (p, 48000.0, 512);

    // The rows hold references into p, so they are valid only while this processor lives. Type 7
    // is checked against a low-shelf design and type 8 against a high-shelf one.
    const struct
    {
        StereoFilter& filter;
        int type;
        float q, frequency;
    } cases[] = {
        { p.getLowShelfFilter(), 7, 0.15f, 65.406f },   { p.getHighShelfFilter(), 8, 0.6f, 2637.02f },
        { p.getOutputShelf(), 8, 0.6f, 2637.02f },      { p.getBiasLowFilter (0), 7, 0.5f, 150.0f },
        { p.getBiasLowFilter (1), 7, 0.4f, 80.0f },     { p.getBiasHighFilter (0), 8, 0.4f, 8000.0f },
        { p.getBiasHighFilter (1), 8, 0.4f, 12000.0f },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.filter.getType(), c.type);
        EXPECT_EQ (c.filter.getSampleRate(), 48000.0);
        for (int channel = 0; channel < 2; ++channel)
        {
            EXPECT_EQ (c.filter.getQ (channel), c.q);
            EXPECT_EQ (c.filter.getFrequency (channel), c.frequency);
        }
        // The shelf sits where it should: a trial gain of +6 dB gives the designed shelf.
        const float gain = c.filter.getGain (0);
        // A shelf at unity gain is flat wherever it is tuned, so a gain is needed to make its
        // position measurable. The factor 2 is about 6.02 dB, and a JUCE shelf has half of that,
        // about 3.01 dB, at its own corner whatever its Q. The probe therefore checks the
        // frequency, while Q rests on the direct comparison above.
        c.filter.setGain (2.0f);
        const auto design =
            Design::makeLowShelf (48000.0, static_cast<double> (c.frequency), static_cast<double> (c.q), 2.0);
        const auto designHigh =
            Design::makeHighShelf (48000.0, static_cast<double> (c.frequency), static_cast<double> (c.q), 2.0);
        const double probe = static_cast<double> (c.frequency);
        EXPECT_NEAR (settledGainDb (c.filter, probe, 48000.0),
                     testsupport::designMagnitudeDb (c.type == 7 ? design : designHigh, probe, 48000.0), 0.01)
            << c.frequency;
        // Puts the prepared gain back, so the trial gain does not stay in the processor for the
        // later rows.
        c.filter.setGain (gain);
    }
}

// A peaking filter reaches its full gain at its centre whatever the sample rate, so one figure of
// -1.21 dB serves all three rates. Coefficients calculated for a different rate would shift the
// centre and miss it.
TEST (FilterStages, PresenceFilterCutsAtItsCentreAtEveryRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        PluginProcessor p;
        prepareLikeHost (p, rate, 256);
        auto& f = p.getPresenceFilter();
        EXPECT_EQ (f.getType(), 4);
        EXPECT_EQ (f.getFrequency (1), 647.8f);
        EXPECT_EQ (f.getQ (1), 0.85f);
        EXPECT_NEAR (settledGainDb (f, 647.8, rate), -1.21, 0.001) << rate;
    }
}

TEST (FilterStages, LoFiSectionsArePreparedAndRampIn)
{
    PluginProcessor p;
    prepareLikeHost (p, 44100.0, 512);
    const auto spec = p.getProcessSpec();
    // Running this step by itself shows the sections' own start values. The low shelf is then at
    // 95 Hz, whereas applying a lo-fi range of 0 places it at 96 Hz.
    p.prepareLoFi (spec);

    const struct
    {
        API5500<double>& section;
        const char* name;
        int type;
        double frequency, gain;
    } cases[] = {
        { p.getLofiLowShelf(), "lowShelf", 2, 95.0, -0.5 },
        { p.getLofiHighShelf(), "highShelf", 3, 5000.0, -0.5 },
        { p.getLofiPeak(), "peak", 5, 800.0, 0.63 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.section.getName(), c.name);
        EXPECT_EQ (c.section.getType(), c.type);
        EXPECT_EQ (c.section.getFrequency(), c.frequency);
        EXPECT_EQ (c.section.getQ(), 0.5);
        EXPECT_EQ (c.section.getTargetGain(), c.gain);
        EXPECT_TRUE (c.section.isEnabled());
        EXPECT_TRUE (c.section.isUsingSmoothedGain());
        // The coefficient is the prewarped frequency of a bilinear design, which depends on the
        // sample rate: 5000 Hz at 44.1 kHz gives tan (0.3562), about 0.372.
        EXPECT_DOUBLE_EQ (c.section.getG(), std::tan (juce::MathConstants<double>::pi * c.frequency / 44100.0));
    }

    // 11025 frames later every section has reached its gain; the low shelf then removes DC.
    juce::AudioBuffer<double> dc (2, 441);
    // The ramp takes 25 of these 200 blocks, and the other 175 give the low shelf 1.75 seconds to
    // let its response to DC die away. The buffer is refilled each time because the stage
    // overwrites it.
    for (int block = 0; block < 200; ++block)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (dc.getWritePointer (c), 1.0, 441);
        p.processLoFi (dc);
    }
    // The comparison is exact because a finished ramp must land on its target, not merely come
    // close.
    for (const auto& c : cases)
        EXPECT_EQ (c.section.getCurrentGain(), c.gain);
    EXPECT_NEAR (dc.getSample (0, 440), 0.0, 1.0e-9);
    EXPECT_NEAR (dc.getSample (1, 440), 0.0, 1.0e-9);
}

TEST (FilterStages, LoFiStepEndsWithMinusThreeDecibels)
{
    PluginProcessor p;
    prepareLikeHost (p, 48000.0, 512);
    // With the three sections switched off only the fixed output gain is left: 10^(-3 / 20) =
    // 0.7079458. Comparing from the very first sample also shows that this gain is not ramped in.
    for (auto* s : { &p.getLofiLowShelf(), &p.getLofiHighShelf(), &p.getLofiPeak() })
        s->setEnabled (false);
    auto b = testsupport::makeSine<double> (2, 512, 1000.0, 48000.0);
    // A full copy of the samples, needed because processLoFi works in place.
    const auto input = b;
    p.processLoFi (b);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_NEAR (b.getSample (c, i), input.getSample (c, i) * 0.7079458, 1.0e-7);
}

// These values all follow from a base frequency of 10 Hz: the high-pass at 0.2 x 10 = 2 Hz, the
// first block at 10 x 1.618 = 16.18 Hz and the second at 10 / 1.618, about 6.18 Hz.
TEST (FilterStages, ToneSectionDefaults)
{
    PluginProcessor p;
    prepareLikeHost (p, 44100.0, 512);

    auto& peak = p.getTonePeakFilter();
    auto& highPass = p.getToneHighPass();
    EXPECT_EQ (peak.getType(), 4);
    EXPECT_EQ (highPass.getType(), 3);
    // Base frequency 10 Hz from its slot: q = 2.914 - 1.214.
    EXPECT_EQ (peak.getFrequency (0), 10.0f);
    EXPECT_EQ (peak.getFrequency (1), 10.0f);
    EXPECT_FLOAT_EQ (peak.getQ (1), 1.7f);
    EXPECT_FLOAT_EQ (highPass.getFrequency (1), 2.0f);
    EXPECT_EQ (highPass.getQ (1), 0.707f);

    EXPECT_FLOAT_EQ (p.getToneBlock (0).getBaseFrequency(), 16.18f);
    EXPECT_FLOAT_EQ (p.getToneBlock (1).getBaseFrequency(), 10.0f / 1.618f);
    EXPECT_EQ (p.getToneBlock (1).getQRow(), 0.0f);
    EXPECT_EQ (p.getToneBlock (1).getGainStep(), 0.0f);
    // The amount is 0, limited to 0.001: an offset of -0.00005 dB (single-precision rounding aside).
    EXPECT_NEAR (p.getToneBlock (1).getGainOffsetDb(), -0.001f / 20.0f, 1.0e-6);
}

TEST (FilterStages, UpdateToneSectionFollowsItsSlotsAndBiasLow)
{
    // The amount is scaled by 1 - 0.3135 x bias, limited to 0.001 to 100 and divided by -20. A
    // bias of 1 turns 50 into 34.325 and so -1.716 dB, and a bias of -2 turns it into 81.35 and so
    // -4.07 dB. A bias of 5 makes the product negative, -28.375, so the floor applies.
    const struct
    {
        float base, amount, biasLow, biasLowSwitch;
        bool peakBypassed;
        float expectedOffsetDb;
    } cases[] = {
        { 40.0f, 50.0f, 0.0f, 1.0f, false, -2.5f },
        { 40.0f, 50.0f, 1.0f, 1.0f, false, -50.0f * (1.0f - 0.3135f) / 20.0f },
        { 40.0f, 50.0f, -2.0f, 1.0f, false, -50.0f * (1.0f + 0.627f) / 20.0f },
        { 40.0f, 50.0f, 1.0f, 0.0f, false, -2.5f },          // Bias LO off: the amount stands
        { 40.0f, 50.0f, 5.0f, 1.0f, true, -0.001f / 20.0f }, // pushed below the floor of 0.001
        { 25.0f, 4000.0f, 0.0f, 1.0f, false, -5.0f },        // limited to 100
    };
    for (const auto& c : cases)
    {
        PluginProcessor p;
        prepareLikeHost (p, 48000.0, 512);
        auto& s = p.getSettingValues();
        // The slots are the function's input: 189 is the base frequency, 190 the amount, 217 the
        // bias and 215 its switch. They have to be set before updateToneSection reads them.
        s.set (189, c.base);
        s.set (190, c.amount);
        s.set (217, c.biasLow);
        s.set (215, c.biasLowSwitch);
        p.getTonePeakFilter().setBypassed (c.peakBypassed);
        p.updateToneSection (0.0f, -1.0f);

        // Q falls linearly as the base rises: 1.7 at 10 Hz, about 1.283 at 40 Hz and 1.214 at 45
        // Hz.
        const float q = 2.914f - ((c.base - 10.0f) * 0.486f / 35.0f + 1.214f);
        EXPECT_NEAR (p.getToneBlock (1).getGainOffsetDb(), c.expectedOffsetDb, 1.0e-4) << c.biasLow;
        EXPECT_FLOAT_EQ (p.getToneBlock (1).getBaseFrequency(), c.base / 1.618f);
        EXPECT_EQ (p.getTonePeakFilter().getFrequency (1), c.base);
        EXPECT_FLOAT_EQ (p.getTonePeakFilter().getQ (0), q);
        EXPECT_FLOAT_EQ (p.getTonePeakFilter().getQ (1), q);
        EXPECT_FLOAT_EQ (p.getToneHighPass().getFrequency (1), 0.2f * c.base);
        // With the peak bypassed the first block keeps its prepared 16.18 Hz instead of moving to
        // 40 x 1.618 = 64.72 Hz. The second block and both filters still follow the base.
        EXPECT_FLOAT_EQ (p.getToneBlock (0).getBaseFrequency(), c.peakBypassed ? 16.18f : c.base * 1.618f);
        // The second block follows: its main bell sits at the base frequency over 1.618 with the offset's
        // gain.
        EXPECT_FLOAT_EQ (p.getToneBlock (1).getMain().getFrequency (0), c.base / 1.618f);
        EXPECT_NEAR (p.getToneBlock (1).getMain().getGain (0), std::pow (10.0f, c.expectedOffsetDb / 20.0f), 1.0e-5);
    }
}

TEST (FilterStages, SecondToneBlockRunsOnlyWithAnAmountAndAnActivePeak)
{
    // An amount of 0 leaves the second block idle even though the offset calculation lifts it to
    // 0.001, and a bypassed peak stops the block whatever the amount.
    const struct
    {
        float amount;
        bool peakBypassed, secondRuns;
    } cases[] = { { 0.0f, false, false }, { 20.0f, false, true }, { 20.0f, true, false } };

    for (const auto& c : cases)
    {
        PluginProcessor p;
        prepareLikeHost (p, 44100.0, 512);
        p.getSettingValues().set (190, c.amount);
        p.getTonePeakFilter().setBypassed (c.peakBypassed);
        p.getToneHighPass().setBypassed (c.peakBypassed);
        p.updateToneSection (0.0f, -1.0f);

        auto b = testsupport::makeSine<double> (2, 512, 100.0, 44100.0);
        p.processToneSection (b);
        EXPECT_TRUE (testsupport::allFinite (b));
        // Each case has a fresh processor whose filter states start at zero, so a nonzero state
        // after one block of sine shows that the filter has run. This detects a skipped block
        // without depending on its audible effect, which can be very small.
        const bool ran = p.getToneBlock (1).getMain().getBiquad (0).getState (0) != 0.0;
        EXPECT_EQ (ran, c.secondRuns) << c.amount << " " << c.peakBypassed;
        EXPECT_NE (p.getToneBlock (0).getMain().getBiquad (0).getState (0), 0.0);
        EXPECT_EQ (p.getToneHighPass().getBiquad (0).getState (0) != 0.0, !c.peakBypassed);
    }
}

TEST (FilterStages, MonoLayoutRunsEveryStage)
{
    PluginProcessor p;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    // The layout must be accepted before preparation, because the process spec takes its channel
    // count from it.
    ASSERT_TRUE (p.setBusesLayout (mono));
    prepareLikeHost (p, 44100.0, 256);
    EXPECT_EQ (p.getProcessSpec().numChannels, 1u);

    auto b = testsupport::makeSine<double> (1, 256, 440.0, 44100.0);
    // The buffer is not refilled, so each pass filters the previous output. Fifty passes are 12800
    // frames, which is longer than the 11025-frame gain ramp of the lo-fi sections, so both the
    // moving and the settled gains are covered.
    for (int i = 0; i < 50; ++i)
    {
        p.processLoFi (b);
        p.processToneSection (b);
        p.getPresenceFilter().process (b);
    }
    EXPECT_TRUE (testsupport::allFinite (b));
}

TEST (FilterStages, StagesDoNotAllocateAfterPrepare)
{
    // An inactive counter would report zero whatever happened, so the test is skipped instead of
    // passing without evidence.
    if (!testsupport::AllocationCounter::isActive())
        GTEST_SKIP() << "allocation counting unavailable in this build";

    PluginProcessor p;
    prepareLikeHost (p, 48000.0, 512);
    // A nonzero amount with the peak active makes the second tone block run too, which brings its
    // processing under the count.
    p.getSettingValues().set (190, 30.0f);
    auto b = testsupport::makeSine<double> (2, 512, 440.0, 48000.0);

    // Counting starts here, after the processor and the test buffer have made their own
    // allocations. The retuning in updateToneSection lies inside the loop, so it has to be free of
    // allocations as well.
    testsupport::AllocationCounter counter;
    for (int i = 0; i < 10; ++i)
    {
        p.updateToneSection (0.0f, -1.0f);
        p.processLoFi (b);
        p.processToneSection (b);
        p.getPresenceFilter().process (b);
        for (auto* f : { &p.getLowShelfFilter(), &p.getHighShelfFilter(), &p.getOutputShelf(), &p.getBiasLowFilter (0),
                         &p.getBiasLowFilter (1), &p.getBiasHighFilter (0), &p.getBiasHighFilter (1) })
            f->process (b);
    }
    EXPECT_EQ (counter.count(), 0u);
}
