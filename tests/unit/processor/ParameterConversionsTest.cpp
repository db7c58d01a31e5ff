/*
 * Feeds literal control values to the paramconv functions and compares the returned gains,
 * frequencies and delay settings with expected numbers. No processor is built and no state passes
 * from one test to the next, so a failure here points at a formula and not at the wiring around
 * it. Results that must hit a constant, such as silence or a switched-off setting, are compared
 * exactly, while computed ones get a small tolerance.
 */
#include "processor/ParameterConversions.h"

#include <gtest/gtest.h>

namespace
{
// Inverse of the decibel-to-gain step, so the table can state its expectations in dB: a gain of 1
// gives 0. The gain must be above zero, as the logarithm of 0 is minus infinity.
double dB (double gain)
{
    return 20.0 * std::log10 (gain);
}
} // namespace

TEST (ParameterConversions, ShelfAndBiasGainsInDecibels)
{
    // The rows pin straight lines through 0 dB: 0.6 dB per unit for the low shelf (5 gives 3),
    // 0.69 for the high shelf, 0.1 and 0.15 for the two Bias LO stages, 0.15 for Bias HI (4 gives
    // 0.6). A false second argument gives unity gain whatever the control says.
    const struct
    {
        const char* what;
        double gain;
        double expectedDb;
    } cases[] = {
        { "LS +10", paramconv::lowShelfGain (10.0f, true), 6.0 },
        { "LS -10", paramconv::lowShelfGain (-10.0f, true), -6.0 },
        { "LS 0", paramconv::lowShelfGain (0.0f, true), 0.0 },
        { "LS 5", paramconv::lowShelfGain (5.0f, true), 3.0 },
        { "LS +10 suspended", paramconv::lowShelfGain (10.0f, false), 0.0 },
        { "HS -10", paramconv::highShelfGain (-10.0f, true), -6.9 },
        { "HS +10", paramconv::highShelfGain (10.0f, true), 6.9 },
        { "HS -10 suspended", paramconv::highShelfGain (-10.0f, false), 0.0 },
        { "Bias LO +10 first", paramconv::biasLowFirstGain (10.0f), 1.0 },
        { "Bias LO +10 second", paramconv::biasLowSecondGain (10.0f), 1.5 },
        { "Bias LO -10 first", paramconv::biasLowFirstGain (-10.0f), -1.0 },
        { "Bias HI -10", paramconv::biasHighGain (-10.0f), -1.5 },
        { "Bias HI +4", paramconv::biasHighGain (4.0f), 0.6 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (dB (c.gain), c.expectedDb, 1e-9) << c.what;

    // At -100 dB and below the gain is exactly zero, not merely tiny; -99 dB still gives about
    // 0.000011.
    EXPECT_EQ (paramconv::decibelsToGain (-100.0), 0.0);
    EXPECT_EQ (paramconv::decibelsToGain (-150.0), 0.0);
    EXPECT_GT (paramconv::decibelsToGain (-99.0), 0.0);
}

TEST (ParameterConversions, LofiShelfFrequencies)
{
    // One side moves at a time. Above 0 the low shelf rises by 90.4 Hz per unit (96 + 5 * 90.4 =
    // 548) and the high shelf stays at 5000; below 0 the high shelf falls by 450 Hz per unit (5000
    // - 5 * 450 = 2750) and the low shelf sits at 95, not 96.
    const struct
    {
        float r;
        double low, high;
    } cases[] = {
        { 0.0f, 96.0, 5000.0 },  { 10.0f, 1000.0, 5000.0 }, { -10.0f, 95.0, 500.0 },
        { 5.0f, 548.0, 5000.0 }, { -5.0f, 95.0, 2750.0 },   { 0.1f, 105.04, 5000.0 },
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (paramconv::lofiLowShelfFrequency (c.r), c.low, 1e-4) << c.r;
        EXPECT_NEAR (paramconv::lofiHighShelfFrequency (c.r), c.high, 1e-4) << c.r;
    }
    // Suspended, Lo-fi Range counts as 0.
    EXPECT_EQ (paramconv::effective (7.0f, false), 0.0f);
    EXPECT_EQ (paramconv::effective (7.0f, true), 7.0f);
}

TEST (ParameterConversions, TapeDelaySettingsAndNeutralValues)
{
    // Fractions are cut, not rounded, so 1.9 still selects the speed of 1. Values outside the
    // three speeds give 0.
    const std::pair<float, double> speeds[] = { { 0.0f, 0.25 },  { 1.0f, 0.125 }, { 2.0f, 0.0625 },
                                                { 1.9f, 0.125 }, { 3.0f, 0.0 },   { -1.0f, 0.0 } };
    for (auto [v, speed] : speeds)
        EXPECT_EQ (paramconv::delaySpeed (v), speed) << v;

    // Percent becomes a fraction and is then scaled by 0.7, so full feedback stays below unity: 50
    // gives 0.5 * 0.7 = 0.35.
    EXPECT_FLOAT_EQ (paramconv::delayFeedbackAmount (100.0f, true), 0.7f);
    EXPECT_FLOAT_EQ (paramconv::delayFeedbackAmount (50.0f, true), 0.35f);
    EXPECT_EQ (paramconv::delayFeedbackAmount (50.0f, false), 0.0f);

    // Switched off, blend and both filters return what their parameter defaults stand for (50 %,
    // 21000 Hz, 1 Hz), and the offset returns 0.
    EXPECT_FLOAT_EQ (paramconv::delayOffset (5.0f, true), 0.05f);
    EXPECT_EQ (paramconv::delayOffset (5.0f, false), 0.0f);
    EXPECT_FLOAT_EQ (paramconv::delayBlend (30.0f, true), 0.3f);
    EXPECT_EQ (paramconv::delayBlend (30.0f, false), 0.5f);
    EXPECT_EQ (paramconv::delayLowPass (12000.0f, true), 12000.0f);
    EXPECT_EQ (paramconv::delayLowPass (12000.0f, false), 21000.0f);
    EXPECT_EQ (paramconv::delayHighPass (100.0f, true), 100.0f);
    EXPECT_EQ (paramconv::delayHighPass (100.0f, false), 1.0f);

    EXPECT_EQ (paramconv::modulationMix (0.0f), 1.0);
    EXPECT_EQ (paramconv::modulationMix (1.0f), 0.5);
}

TEST (ParameterConversions, ToneSection)
{
    // Base 10 Hz, amount 40, Bias LO +10 with Bias LO SW on: a = 40 (1 - 3.135) < 0.001.
    auto t = paramconv::toneSection (10.0f, 40.0f, 10.0f, true, 0.0f, -1.0f, false);
    EXPECT_NEAR (t.secondBlockFrequency, 10.0 / 1.618, 1e-9);
    // The negative amount is raised to 0.001, and the offset is minus the amount divided by 20.
    EXPECT_NEAR (t.secondBlockGainOffsetDb, -0.001 / 20.0, 1e-9);
    // Offsets (0, -1): the right channel falls back to the left one.
    EXPECT_NEAR (t.peakFrequency[0], 10.0, 1e-6);
    EXPECT_EQ (t.peakFrequency[1], t.peakFrequency[0]);
    // Q falls as the base frequency rises: 1.7 at 10 Hz here, 1.214 at 45 Hz in the next case.
    EXPECT_NEAR (t.peakQ[0], 2.914 - 1.214, 1e-9);
    EXPECT_EQ (t.peakQ[1], t.peakQ[0]);
    EXPECT_NEAR (t.highPassFrequency[0], 2.0, 1e-6);
    EXPECT_EQ (t.highPassFrequency[1], t.highPassFrequency[0]);
    // The first block sits at 1.618 times the base frequency while the last argument is false;
    // when it is true, the 45 Hz case below still expects 16.18.
    EXPECT_NEAR (t.firstBlockFrequency, 16.18, 1e-6);

    // Bias LO SW off: the amount is used as it is; 40 gives -2 dB.
    t = paramconv::toneSection (45.0f, 40.0f, 10.0f, false, 0.0f, -1.0f, true);
    EXPECT_NEAR (t.secondBlockGainOffsetDb, -2.0, 1e-6);
    EXPECT_NEAR (t.peakQ[0], 2.914 - (35.0 * 0.486 / 35.0 + 1.214), 1e-6);
    EXPECT_NEAR (t.firstBlockFrequency, 16.18, 1e-9); // the peak filter is bypassed

    // Bias LO -5 raises the amount by 0.3135 * 5; the amount stops at 100 (-5 dB).
    t = paramconv::toneSection (20.0f, 10.0f, -5.0f, true, 0.0f, -1.0f, false);
    // 10 * (1 + 1.5675) is 25.675, which gives about -1.28 dB.
    EXPECT_NEAR (t.secondBlockGainOffsetDb, -10.0 * (1.0 + 0.3135 * 5.0) / 20.0, 1e-5);
    EXPECT_NEAR (t.firstBlockFrequency, 20.0 * 1.618, 1e-5);
    t = paramconv::toneSection (20.0f, 500.0f, 0.0f, true, 0.0f, -1.0f, false);
    EXPECT_NEAR (t.secondBlockGainOffsetDb, -5.0, 1e-9);

    // A left offset of -1 or below falls back to 5 Hz; separate offsets give separate channels.
    t = paramconv::toneSection (20.0f, 0.0f, 0.0f, true, -1.0f, 0.5f, false);
    EXPECT_EQ (t.peakFrequency[0], 5.0);
    // A channel's peak is the base times (1 + offset), 20 * 1.5 = 30, and its high-pass is a fifth
    // of that, 6.
    EXPECT_NEAR (t.peakFrequency[1], 30.0, 1e-6);
    EXPECT_EQ (t.highPassFrequency[0], 5.0);
    EXPECT_NEAR (t.highPassFrequency[1], 6.0, 1e-6);
}
