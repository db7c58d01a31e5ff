/*
 * Changes one parameter at a time on a prepared PluginProcessor and checks the filters it drives,
 * both by their getters and by the gain measured on audio. A new value enters through
 * parameterChanged, while setParameterState suspends a parameter with 0 and restores it with 1.
 * Values that must already be stored are written straight into the setting slots before either
 * call. Because the filters are prepared for a sample rate and keep their state between blocks,
 * preparation comes first and the signal has to settle before a level is read.
 */
#include "processor/PluginProcessor.h"
#include "tests/support/FilterMeasurement.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>

using testsupport::measureGainDb;
using testsupport::prepareLikeHost;
using testsupport::settle;

namespace
{
// Steady gain in dB of a filter for a constant (DC) or alternating (Nyquist) input,
// where a shelf reaches exactly its gain.
double edgeGainDb (StereoFilter& f, bool nyquist, double rate)
{
    // The filter keeps its state from block to block, so about two seconds of input run through it
    // before the reading: at 48 kHz that is 187 blocks of 512. Since 512 is even, the alternating
    // input continues without a break at block borders.
    juce::AudioBuffer<double> b (2, 512);
    for (int block = 0; block < static_cast<int> (2.0 * rate / 512); ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                b.setSample (c, i, nyquist && (i % 2 == 1) ? -1.0 : 1.0);
        f.process (b);
    }
    // Only the last block is read. The input has magnitude 1, so the output's magnitude is the
    // gain itself. Index 510 is even, where both kinds of input are +1, and abs keeps the
    // logarithm valid should the filter turn the sign.
    return 20.0 * std::log10 (std::abs (b.getSample (0, 510)));
}

// Captures the section by reference, so settling and measuring run on the same state. The section
// must outlive the returned callable.
auto through (API5500<double>& s)
{
    return [&s] (juce::AudioBuffer<double>& b) { s.processBlock (b); };
}

// A lo-fi shelf at G = -0.5 and Q = 0.5 lifts its own corner by sqrt(1 + Q^2), +0.969 dB.
double cornerLiftDb()
{
    return 20.0 * std::log10 (std::sqrt (1.25));
}
} // namespace

TEST (FilterParameters, ShelfGainsReachTheirShelves)
{
    const double rate = 48000.0;
    // The low shelf moves 0.6 dB for each unit of its parameter and the high shelf 0.69 dB, so a
    // value of 2 gives 2 x 0.69 = 1.38 dB.
    const struct
    {
        const char* id;
        float value;
        bool highShelf;
        double expectedDb;
    } cases[] = {
        { ids::lowShelfGain, 10.0f, false, 6.0 },   { ids::lowShelfGain, -10.0f, false, -6.0 },
        { ids::lowShelfGain, 5.0f, false, 3.0 },    { ids::lowShelfGain, 0.0f, false, 0.0 },
        { ids::highShelfGain, -10.0f, true, -6.9 }, { ids::highShelfGain, 10.0f, true, 6.9 },
        { ids::highShelfGain, 2.0f, true, 1.38 },
    };
    for (const auto& c : cases)
    {
        PluginProcessor p;
        prepareLikeHost (p, rate, 512);
        p.parameterChanged (c.id, c.value);
        auto& f = c.highShelf ? p.getHighShelfFilter() : p.getLowShelfFilter();
        // getGain is a linear factor, hence the conversion before comparing with decibels. The
        // tighter tolerance suits the set value; the measured one gets 0.001 dB.
        EXPECT_NEAR (20.0 * std::log10 (f.getGain (0)), c.expectedDb, 1.0e-4) << c.id << " " << c.value;
        EXPECT_EQ (f.getGain (1), f.getGain (0));
        EXPECT_NEAR (edgeGainDb (f, c.highShelf, rate), c.expectedDb, 0.001) << c.id << " " << c.value;
    }
}

TEST (FilterParameters, SuspendedShelfGainLeavesTheShelfFlat)
{
    const double rate = 44100.0;
    PluginProcessor p;
    prepareLikeHost (p, rate, 512);
    // The slot holds 10 throughout the suspension. The filter's gain must still be exactly 1, and
    // restoring later brings back 10 x 0.6 = 6 dB without the value being sent again.
    p.getSettingValues().set (202, 10.0f);
    p.setParameterState (ids::lowShelfGain, 0);
    EXPECT_EQ (p.getLowShelfFilter().getGain (0), 1.0f);
    EXPECT_NEAR (edgeGainDb (p.getLowShelfFilter(), false, rate), 0.0, 1.0e-6);
    EXPECT_NEAR (
        measureGainDb ([&p] (juce::AudioBuffer<double>& b) { p.getLowShelfFilter().process (b); }, 2, 65.0, rate), 0.0,
        1.0e-6);

    // Restored: the stored value applies at once.
    p.setParameterState (ids::lowShelfGain, 1);
    EXPECT_NEAR (edgeGainDb (p.getLowShelfFilter(), false, rate), 6.0, 0.001);
}

TEST (FilterParameters, BiasRangesMoveTheirShelves)
{
    const double rate = 96000.0;
    PluginProcessor p;
    prepareLikeHost (p, rate, 512);

    // One value drives two shelves with different spans: at 10 the first low shelf reaches 1 dB
    // and the second 1.5 dB. Both high shelves span 1.5 dB.
    p.parameterChanged (ids::biasLow, 10.0f);
    EXPECT_EQ (p.getSettingValues().get (217), 10.0f);
    EXPECT_NEAR (edgeGainDb (p.getBiasLowFilter (0), false, rate), 1.0, 0.001);
    EXPECT_NEAR (edgeGainDb (p.getBiasLowFilter (1), false, rate), 1.5, 0.001);

    p.parameterChanged (ids::biasHigh, -10.0f);
    EXPECT_EQ (p.getSettingValues().get (220), -10.0f);
    EXPECT_NEAR (edgeGainDb (p.getBiasHighFilter (0), true, rate), -1.5, 0.001);
    EXPECT_NEAR (edgeGainDb (p.getBiasHighFilter (1), true, rate), -1.5, 0.001);

    // Suspended: the effective ranges become 0 and the shelves flat.
    p.setParameterState (ids::biasLow, 0);
    p.setParameterState (ids::biasHigh, 0);
    EXPECT_EQ (p.getSettingValues().get (217), 0.0f);
    EXPECT_EQ (p.getSettingValues().get (220), 0.0f);
    EXPECT_NEAR (edgeGainDb (p.getBiasLowFilter (0), false, rate), 0.0, 1.0e-6);
    EXPECT_NEAR (edgeGainDb (p.getBiasHighFilter (1), true, rate), 0.0, 1.0e-6);
}

TEST (FilterParameters, BiasLowAlsoRetunesTheToneSection)
{
    PluginProcessor p;
    prepareLikeHost (p, 44100.0, 512);
    // The amount has to be in its slot before the bias changes, because that change recalculates
    // the tone section from it.
    p.getSettingValues().set (190, 40.0f);
    p.parameterChanged (ids::biasLow, 2.0f);
    // a = 40 x (1 - 0.3135 x 2) = 14.92: the second block's offset is -a / 20 dB.
    EXPECT_NEAR (p.getToneBlock (1).getGainOffsetDb(), -40.0f * (1.0f - 0.627f) / 20.0f, 1.0e-4);

    // Bias LO SW off: the amount stands.
    p.parameterChanged (ids::biasLowSwitch, 0.0f);
    EXPECT_NEAR (p.getToneBlock (1).getGainOffsetDb(), -2.0f, 1.0e-4);
}

TEST (FilterParameters, LofiRangeMovesTheShelves)
{
    const double rate = 44100.0;
    // A positive range moves only the low shelf, a negative one only the high shelf, both
    // linearly. At 5 the low shelf is at 96 + 0.5 x (1000 - 96) = 548 Hz; at -5 the high shelf is
    // at 5000 - 0.5 x (5000 - 500) = 2750 Hz. Zero belongs to the positive side, which is why it
    // gives 96 Hz and not 95 Hz.
    const struct
    {
        float range;
        double lowShelf, highShelf;
    } cases[] = {
        { 0.0f, 96.0, 5000.0 },  { 10.0f, 1000.0, 5000.0 }, { -10.0f, 95.0, 500.0 },
        { 5.0f, 548.0, 5000.0 }, { -5.0f, 95.0, 2750.0 },
    };
    for (const auto& c : cases)
    {
        PluginProcessor p;
        prepareLikeHost (p, rate, 512);
        p.parameterChanged (ids::lofiRange, c.range);

        auto& low = p.getLofiLowShelf();
        auto& high = p.getLofiHighShelf();
        EXPECT_NEAR (low.getFrequency(), c.lowShelf, 1.0e-3) << c.range;
        EXPECT_NEAR (high.getFrequency(), c.highShelf, 1.0e-3) << c.range;
        // The gains are not touched by the range.
        EXPECT_EQ (low.getTargetGain(), -0.5);
        EXPECT_EQ (high.getTargetGain(), -0.5);

        // Measured: once the gain ramp has run, each shelf lifts its corner by +0.969 dB.
        for (auto* s : { &low, &high })
        {
            settle (through (*s), 2, rate, 0.5);
            const double corner = s == &low ? c.lowShelf : c.highShelf;
            EXPECT_NEAR (measureGainDb (through (*s), 2, corner, rate), cornerLiftDb(), 0.001)
                << c.range << " " << s->getName();
        }
    }

    // Suspended: the neutral range 0 applies.
    PluginProcessor p;
    prepareLikeHost (p, rate, 512);
    // Applied, the stored -10 would put the shelves at 500 and 95 Hz, so the neutral 5000 and 96
    // Hz can only come from the suspension.
    p.getSettingValues().set (213, -10.0f);
    p.setParameterState (ids::lofiRange, 0);
    EXPECT_NEAR (p.getLofiHighShelf().getFrequency(), 5000.0, 1.0e-3);
    EXPECT_NEAR (p.getLofiLowShelf().getFrequency(), 96.0, 1.0e-3);
}
