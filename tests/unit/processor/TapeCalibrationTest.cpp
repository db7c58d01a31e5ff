#include "processor/CalibrationConversions.h"
#include "processor/PluginProcessor.h"
#include "processor/TapeCalibrationVectors.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ChainTestUtils.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using testsupport::AllocationCounter;
using testsupport::prepareLikeHost;

namespace
{
constexpr float sentinel = -1234.5f;
constexpr int fullScaleEntry = 75; // limiter threshold: 0 dB only in each set's V0

// A processor prepared for 48 kHz blocks with the tape switches applied at once.
struct CalibratedProcessor
{
    explicit CalibratedProcessor (int blockSize = 512, double rate = 48000.0)
    {
        prepareLikeHost (p, rate, blockSize);
        p.parameterChanged (ids::audioDimming, 0.0f);
    }

    void setTape (int formula, int speed)
    {
        p.parameterChanged (ids::tapeFormula, static_cast<float> (formula));
        p.parameterChanged (ids::tapeSpeed, static_cast<float> (speed));
    }

    // Every calibration slot to a value no vector holds.
    void markAllEntries()
    {
        for (int i = 0; i < tapecal::numEntries; ++i)
            slots().set (calconv::slotForEntry (i), sentinel);
    }

    float entry (int i) { return slots().get (calconv::slotForEntry (i)); }
    SettingSlots& slots() { return p.getSettingValues(); }

    PluginProcessor p;
};

// A block whose channels sit at the given RMS levels in dB (constant samples).
juce::AudioBuffer<double> blockAt (std::initializer_list<double> channelDb, int samples = 512)
{
    juce::AudioBuffer<double> b (static_cast<int> (channelDb.size()), samples);
    int c = 0;
    for (double dB : channelDb)
    {
        const double amplitude = dB <= -200.0 ? 0.0 : std::pow (10.0, dB / 20.0);
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, amplitude);
        ++c;
    }
    return b;
}

// The slot value a vector entry leaves, with Stage Focus 2 and Center off (the
// defaults), under which the side gain is stored unreduced.
void expectVectorApplied (CalibratedProcessor& cp, const tapecal::Vector& v)
{
    for (int i = 0; i < tapecal::numEntries; ++i)
        EXPECT_EQ (cp.entry (i), v[static_cast<size_t> (i)]) << "entry " << i;
}
} // namespace

//==============================================================================
TEST (TapeCalibration, HistoryLengthAndContentsFollowTheBlockSize)
{
    const std::pair<int, int> cases[] = { { 256, 48 }, { 512, 27 },  { 1024, 16 },
                                          { 2048, 9 }, { 16384, 1 }, { 32768, 0 } };
    for (auto [block, expected] : cases)
    {
        SCOPED_TRACE (block);
        CalibratedProcessor cp (block);
        ASSERT_EQ (cp.p.getLevelHistoryLength(), expected);
        ASSERT_EQ (cp.p.getLevelHistory().size(), expected);
        for (float level : cp.p.getLevelHistory())
            EXPECT_EQ (level, 0.0f);

        // Without a history nothing is applied; with one a loud first block applies V0.
        cp.markAllEntries();
        cp.p.updateTapeCalibration (blockAt ({ -6.0, -6.0 }, block));
        EXPECT_EQ (cp.entry (67), expected == 0 ? sentinel : 1.0f);
    }
}

TEST (TapeCalibration, NothingIsAppliedBeforeThePreparedHistoryExists)
{
    PluginProcessor p;
    ASSERT_EQ (p.getLevelHistoryLength(), 8);
    ASSERT_TRUE (p.getLevelHistory().isEmpty());
    p.getSettingValues().set (184, sentinel);
    p.updateTapeCalibration (blockAt ({ -10.0, -10.0 }));
    EXPECT_EQ (p.getSettingValues().get (184), sentinel);
    EXPECT_TRUE (p.getLevelHistory().isEmpty());
}

TEST (TapeCalibration, BlockLevelIsTheMeanOfBothChannelsAndMonoCountsAsFullScale)
{
    struct Case
    {
        std::initializer_list<double> channels;
        float expected;
    };
    const Case cases[] = {
        { { -20.0, -40.0 }, -30.0f },  { { -6.0, -6.0 }, -6.0f }, { { -300.0, -300.0 }, -100.0f }, // silence
        { { -130.0, -20.0 }, -60.0f }, // far below the scale counts as -100
        { { -30.0 }, 0.0f },           // mono
    };
    for (const auto& c : cases)
    {
        CalibratedProcessor cp (1024);
        cp.p.updateTapeCalibration (blockAt (c.channels, 1024));
        const auto& history = cp.p.getLevelHistory();
        ASSERT_EQ (history.size(), 16);
        EXPECT_NEAR (history.getLast(), c.expected, 1.0e-4f);
        for (int j = 0; j < 15; ++j)
            EXPECT_EQ (history[j], 0.0f);
    }
}

TEST (TapeCalibration, RunningMeanReachesTheLevelAfterNBlocks)
{
    CalibratedProcessor cp (1024); // N = 16
    cp.setTape (0, 0);
    const auto quiet = blockAt ({ -30.0, -30.0 }, 1024);

    // The first block's mean is -30 / 16 = -1.875 dB, far above every t0: V0 in full.
    cp.p.updateTapeCalibration (quiet);
    EXPECT_EQ (cp.entry (fullScaleEntry), 0.0f);

    for (int k = 1; k < 16; ++k)
        cp.p.updateTapeCalibration (quiet);
    for (float level : cp.p.getLevelHistory())
        EXPECT_NEAR (level, -30.0f, 1.0e-4f);

    // "456" 15 ips: -30 dB lies between t3 = -50 and t2 = -22.6.
    const auto& v2 = tapecal::getVector (0, 0, 2);
    const auto& v3 = tapecal::getVector (0, 0, 3);
    const float f = (-30.0f + 50.0f) / (-22.6f + 50.0f);
    EXPECT_NEAR (cp.entry (fullScaleEntry), calconv::blend (v2[75], v3[75], f), 1.0e-3f);
}

TEST (TapeCalibration, ShortHostBlocksAreGatheredIntoWindowsOfThePreparedLength)
{
    CalibratedProcessor cp (512); // N = 27
    cp.setTape (0, 0);
    const auto& history = cp.p.getLevelHistory();

    // Seven blocks of 64 samples fill seven eighths of the first window. The first
    // of them, the first after the reset, is calibrated from the window so far
    // (V0); the others wait for the window, and the history waits for it too.
    cp.markAllEntries();
    cp.p.updateTapeCalibration (blockAt ({ -20.0, -20.0 }, 64));
    EXPECT_EQ (cp.entry (fullScaleEntry), 0.0f);
    cp.markAllEntries();
    for (int k = 1; k < 7; ++k)
        cp.p.updateTapeCalibration (blockAt ({ -20.0, -20.0 }, 64));
    EXPECT_EQ (history.getLast(), 0.0f);
    EXPECT_EQ (cp.entry (fullScaleEntry), sentinel);

    // A block of 100 completes it with its first 64 samples (at -40 dB) and starts
    // the next window with the rest; the window's level is that of all 512 samples.
    juce::AudioBuffer<double> straddling (2, 100);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 100; ++i)
            straddling.setSample (c, i, i < 64 ? 0.01 : 1.0);
    cp.p.updateTapeCalibration (straddling);
    const double power = (448.0 * 0.01 + 64.0 * 1.0e-4) / 512.0;
    EXPECT_NEAR (history.getLast(), 10.0 * std::log10 (power), 1.0e-4);
    EXPECT_EQ (history[history.size() - 2], 0.0f);
    EXPECT_EQ (cp.entry (fullScaleEntry), 0.0f) << "the mean is far above t0: V0";

    // The 36 full-scale samples already gathered plus 476 more make the next window.
    cp.markAllEntries();
    cp.p.updateTapeCalibration (blockAt ({ -6.0, -6.0 }, 475));
    EXPECT_EQ (cp.entry (fullScaleEntry), sentinel);
    cp.p.updateTapeCalibration (blockAt ({ -6.0, -6.0 }, 1));
    EXPECT_NEAR (history.getLast(), 10.0 * std::log10 ((36.0 + 476.0 * std::pow (10.0, -0.6)) / 512.0), 1.0e-4);
    EXPECT_EQ (cp.entry (fullScaleEntry), 0.0f);
}

TEST (TapeCalibration, HistorySpansTheSameTimeAtEveryRate)
{
    // The calibration's level is taken after the bands it sets, so it is a loop; its history
    // lasts as long at every rate (windows of the block at 48 kHz and below, of as long as that
    // block lasts at 48 kHz above it), or the loop hunts at high rates.
    const struct
    {
        double rate;
        int window;
    } cases[] = { { 44100.0, 512 },  { 48000.0, 512 },   { 88200.0, 941 },
                  { 96000.0, 1024 }, { 192000.0, 2048 }, { 384000.0, 4096 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        PluginProcessor p;
        prepareLikeHost (p, c.rate, 512);
        ASSERT_EQ (p.getLevelHistoryLength(), 27);

        // One sample short of the window adds nothing; the next sample completes it.
        const auto& history = p.getLevelHistory();
        for (int left = c.window - 1; left > 0; left -= 512)
            p.updateTapeCalibration (blockAt ({ -20.0, -20.0 }, juce::jmin (512, left)));
        EXPECT_EQ (history.getLast(), 0.0f);
        p.updateTapeCalibration (blockAt ({ -20.0, -20.0 }, 1));
        EXPECT_NEAR (history.getLast(), -20.0f, 1.0e-4f);
        EXPECT_EQ (history[history.size() - 2], 0.0f);
    }
}

//==============================================================================
TEST (TapeCalibrationSelection, LevelsPickTheBandAbove)
{
    const auto t = calconv::thresholdsFor (0, 1); // "456" 30 ips
    ASSERT_EQ (t, (calconv::Thresholds { { -13.9f, -19.9f, -24.6f, -40.2f } }));

    struct Case
    {
        float level;
        calconv::Selection::Kind kind;
        int upper, lower;
        float fraction;
    };
    using S = calconv::Selection;
    const Case cases[] = {
        { 0.0f, S::full, 0, 0, 0.0f },    { -13.9f, S::full, 0, 0, 0.0f },
        { -19.9f, S::blend, 0, 1, 0.0f }, { -16.9f, S::blend, 0, 1, 0.5f },
        { -24.6f, S::blend, 1, 2, 0.0f }, { -30.0f, S::blend, 2, 3, 0.6538f },
        { -40.2f, S::blend, 2, 3, 0.0f }, { -40.3f, S::full, 3, 3, 0.0f },
        { -100.0f, S::full, 3, 3, 0.0f }, { std::numeric_limits<float>::quiet_NaN(), S::none, 0, 0, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        const auto s = calconv::select (c.level, t);
        EXPECT_EQ (s.kind, c.kind);
        if (c.kind != S::none)
        {
            EXPECT_EQ (s.upper, c.upper);
            EXPECT_EQ (s.lower, c.lower);
            EXPECT_NEAR (s.fraction, c.fraction, 1.0e-4f);
        }
    }

    const calconv::Thresholds expected[2][2] = {
        { { { -12.9f, -18.9f, -22.6f, -50.0f } }, { { -13.9f, -19.9f, -24.6f, -40.2f } } },
        { { { -14.9f, -18.9f, -22.6f, -50.0f } }, { { -13.9f, -17.9f, -22.2f, -50.0f } } },
    };
    for (int formula = 0; formula < 2; ++formula)
        for (int speed = 0; speed < 2; ++speed)
            EXPECT_EQ (calconv::thresholdsFor (formula, speed), expected[formula][speed]);
}

TEST (TapeCalibrationSelection, BlendMovesFromTheLowerTowardsTheUpperValue)
{
    EXPECT_EQ (calconv::blend (3.0f, 1.0f, 0.25f), 1.5f);
    EXPECT_EQ (calconv::blend (1.0f, 3.0f, 0.25f), 2.5f);
    EXPECT_EQ (calconv::blend (3.0f, 1.0f, 0.0f), 1.0f);
    EXPECT_EQ (calconv::blend (3.0f, 1.0f, 1.0f), 3.0f);
}

TEST (TapeCalibration, AppliesVectorsAndBlendsPerFormulaAndSpeed)
{
    for (int formula = 0; formula < 2; ++formula)
        for (int speed = 0; speed < 2; ++speed)
        {
            SCOPED_TRACE (testing::Message() << "formula " << formula << " speed " << speed);
            CalibratedProcessor cp;
            cp.setTape (formula, speed);
            const auto t = calconv::thresholdsFor (formula, speed);
            const auto& v0 = tapecal::getVector (formula, speed, 0);
            const auto& v1 = tapecal::getVector (formula, speed, 1);
            const auto& v3 = tapecal::getVector (formula, speed, 3);

            // On t0 the hottest vector goes in whole.
            cp.markAllEntries();
            cp.p.applyCalibrationForLevel (t[0]);
            expectVectorApplied (cp, v0);
            EXPECT_EQ (cp.p.getCalibrationThresholds(), t);

            // On t1 the V0/V1 blend runs with f = 0, and those two differ only in
            // the limiter threshold: every other entry is left alone.
            cp.markAllEntries();
            cp.p.applyCalibrationForLevel (t[1]);
            for (int i = 0; i < tapecal::numEntries; ++i)
                EXPECT_EQ (cp.entry (i), i == 75 ? v1[75] : sentinel) << "entry " << i;

            // Below t3 the coldest vector goes in whole.
            cp.markAllEntries();
            cp.p.applyCalibrationForLevel (t[3] - 1.0f);
            expectVectorApplied (cp, v3);
        }
}

TEST (TapeCalibration, BlendAppliesOnlyEntriesThatDiffer)
{
    CalibratedProcessor cp;
    cp.setTape (0, 1); // "456" 30 ips, where -30 dB blends V2 and V3
    const auto& v2 = tapecal::getVector (0, 1, 2);
    const auto& v3 = tapecal::getVector (0, 1, 3);
    const float f = (-30.0f + 40.2f) / (-24.6f + 40.2f);
    EXPECT_NEAR (f, 0.6538f, 1.0e-4f);

    cp.markAllEntries();
    cp.p.applyCalibrationForLevel (-30.0f);
    int applied = 0;
    for (int i = 0; i < tapecal::numEntries; ++i)
    {
        const float a = v2[static_cast<size_t> (i)];
        const float b = v3[static_cast<size_t> (i)];
        if (a == b)
        {
            EXPECT_EQ (cp.entry (i), sentinel) << "entry " << i;
        }
        else
        {
            EXPECT_EQ (cp.entry (i), calconv::blend (a, b, f)) << "entry " << i;
            ++applied;
        }
    }
    EXPECT_EQ (applied, 22);
}

TEST (TapeCalibration, MonoInputAlwaysGetsTheHottestVector)
{
    CalibratedProcessor cp;
    cp.setTape (1, 0);
    for (int k = 0; k < 3 * cp.p.getLevelHistoryLength(); ++k)
        cp.p.updateTapeCalibration (blockAt ({ -60.0 }));
    expectVectorApplied (cp, tapecal::getVector (1, 0, 0));
}

TEST (TapeCalibration, FirstBlockAfterATapeSettingChangeGetsTheHottestVector)
{
    CalibratedProcessor cp;
    cp.setTape (1, 1);
    const auto quiet = blockAt ({ -60.0, -60.0 });
    for (int k = 0; k <= cp.p.getLevelHistoryLength(); ++k)
        cp.p.updateTapeCalibration (quiet);
    ASSERT_EQ (cp.entry (fullScaleEntry), tapecal::getVector (1, 1, 3)[75]);

    // The change only asks for the restart; the next calibrated block carries it
    // out before adding its own level.
    cp.p.parameterChanged (ids::tapeFormula, 0.0f);
    EXPECT_TRUE (cp.p.isLevelHistoryResetPending());
    cp.markAllEntries();
    cp.p.updateTapeCalibration (quiet);
    EXPECT_FALSE (cp.p.isLevelHistoryResetPending());
    expectVectorApplied (cp, tapecal::getVector (0, 1, 0));

    const auto& history = cp.p.getLevelHistory();
    for (int j = 0; j < history.size() - 1; ++j)
        EXPECT_EQ (history[j], 0.0f);
    EXPECT_NEAR (history.getLast(), -60.0f, 1.0e-4f);
}

TEST (TapeCalibration, FormulaOrSpeedOutsideTheSwitchPositionsAppliesNothing)
{
    CalibratedProcessor cp;
    cp.p.parameterChanged (ids::tapeFormula, 2.0f);
    ASSERT_EQ (cp.slots().getInt (SettingSlots::tapeFormulaSlot), 2);
    cp.markAllEntries();
    cp.p.updateTapeCalibration (blockAt ({ -6.0, -6.0 }));
    cp.p.applyCalibrationForLevel (-30.0f);
    for (int i = 0; i < tapecal::numEntries; ++i)
        EXPECT_EQ (cp.entry (i), sentinel) << "entry " << i;

    cp.p.parameterChanged (ids::tapeFormula, 1.0f);
    cp.p.parameterChanged (ids::tapeSpeed, -1.0f);
    cp.p.applyCalibrationForLevel (0.0f);
    EXPECT_EQ (cp.entry (67), sentinel);
}

//==============================================================================
TEST (TapeCalibrationEntries, SideGainFollowsStageFocusAndCenter)
{
    struct Case
    {
        float stageFocus, centre, expected;
    };
    const double phi = static_cast<double> (1.618034f);
    const Case cases[] = {
        { 2.0f, 0.0f, 2.84f },
        { 1.0f, 0.0f, 2.84f / 1.618034f },
        { 0.0f, 0.0f, 1.0848f },
        { 2.0f, 1.0f, static_cast<float> (2.84 / std::pow (phi, 3.0)) },
        { 1.0f, 1.0f, static_cast<float> (2.84 / std::pow (phi, 4.0)) },
        { 0.0f, 1.0f, 0.2561f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "focus " << c.stageFocus << " centre " << c.centre);
        CalibratedProcessor cp;
        cp.p.parameterChanged (ids::stageFocus, c.stageFocus);
        cp.p.parameterChanged (ids::centerSwitch, c.centre);
        cp.p.setCalibrationValue (78, 2.84f);
        EXPECT_NEAR (cp.slots().get (197), c.expected, 5.0e-5f);
    }

    // A Stage Focus between the positions has no reduction: nothing is stored.
    CalibratedProcessor cp;
    cp.p.parameterChanged (ids::stageFocus, 1.5f);
    cp.slots().set (197, sentinel);
    cp.p.setCalibrationValue (78, 2.84f);
    EXPECT_EQ (cp.slots().get (197), sentinel);
}

TEST (TapeCalibrationEntries, WowAndFlutterScaleWithTheEffectiveAmounts)
{
    // Reference 10: at it the entry passes, above it the rise adds, below it scales down.
    EXPECT_FLOAT_EQ (calconv::wowAmount (10.0f, 10.0f, 10.0f, false, 0.0), 10.0f);
    EXPECT_FLOAT_EQ (calconv::wowAmount (10.0f, 55.0f, 10.0f, false, 0.0), 24.0f);
    EXPECT_FLOAT_EQ (calconv::wowAmount (10.0f, 5.0f, 10.0f, false, 0.0), 5.0f);
    EXPECT_FLOAT_EQ (calconv::flutterAmount (10.0f, 55.0f, 10.0f, false, 0.0), 25.0f);
    EXPECT_FLOAT_EQ (calconv::flutterAmount (2.0f, 0.0f, 10.0f, false, 0.0), 0.0f);

    // Lo-fi: the random factor scales the whole wow amount, but only flutter's added part.
    EXPECT_NEAR (calconv::wowAmount (10.0f, 55.0f, 10.0f, true, 0.5), 24.0 * 1.309, 1.0e-4);
    EXPECT_NEAR (calconv::flutterAmount (10.0f, 55.0f, 10.0f, true, 0.5), 15.0 * 1.309 + 10.0, 1.0e-4);
    EXPECT_FLOAT_EQ (calconv::flutterAmount (10.0f, 10.0f, 10.0f, true, 0.9999), 10.0f);
}

TEST (TapeCalibrationEntries, EngineSettingFollowsBiasHigh)
{
    EXPECT_NEAR (calconv::engineDriveSetting (1.14f, true, -6.0f), 0.02275f, 1.0e-5f);
    EXPECT_NEAR (calconv::engineDriveSetting (1.14f, false, -6.0f), 0.0114f, 1.0e-7f);
    EXPECT_EQ (calconv::engineDriveSetting (0.0f, false, 0.0f), 0.001f);
    EXPECT_EQ (calconv::engineDriveSetting (1.0e6f, true, 10.0f), 100.0f);
}

TEST (TapeCalibrationEntries, LayerModesThreeAndFourSetTheLayer)
{
    CalibratedProcessor cp;
    auto& layer = cp.p.getLayerSaturator();

    cp.p.setCalibrationValue (69, 3.0f);
    EXPECT_NEAR (layer.getDrive(), 0.0247219f, 1.0e-7f);
    EXPECT_EQ (cp.p.getLayerLevelDb(), -89.9000015258789);

    cp.p.setCalibrationValue (69, 4.0f);
    EXPECT_EQ (layer.getDrive(), 0.04f);
    EXPECT_EQ (cp.p.getLayerLevelDb(), -91.9000015258789);

    // Other modes only store the slot.
    for (float mode : { 0.0f, 2.0f, 5.0f, 3.5f })
    {
        cp.p.setCalibrationValue (69, mode);
        EXPECT_EQ (cp.slots().get (186), mode);
        EXPECT_EQ (layer.getDrive(), 0.04f);
        EXPECT_EQ (cp.p.getLayerLevelDb(), -91.9000015258789);
    }
}

TEST (TapeCalibrationEntries, SlotsAndSaturatorDrive)
{
    CalibratedProcessor cp;
    const std::pair<int, int> slotOf[] = { { 0, 105 },  { 64, 169 }, { 65, 173 }, { 66, 174 }, { 67, 184 },
                                           { 70, 187 }, { 74, 191 }, { 77, 194 }, { 79, 198 }, { 80, 199 } };
    for (auto [entry, slot] : slotOf)
    {
        EXPECT_EQ (calconv::slotForEntry (entry), slot);
        cp.p.setCalibrationValue (entry, 0.75f);
        EXPECT_EQ (cp.slots().get (slot), 0.75f) << "entry " << entry;
    }

    cp.p.setCalibrationValue (77, 14.7f);
    EXPECT_FLOAT_EQ (cp.p.getSaturatorPair().getFirst().getDrive(), 0.147f);
    EXPECT_EQ (cp.p.getSaturatorPair().getSecond().getDrive(), 0.0f);

    EXPECT_EQ (calconv::bandFieldParameterIndex,
               (std::array<int, 13> { { 0, 1, 2, 3, 4, 5, 7, 6, 9, 8, 10, 11, 12 } }));
}

TEST (TapeCalibrationEntries, BandEntriesReachTheirBandsThroughTheFieldMapping)
{
    CalibratedProcessor cp;
    for (int i = 0; i < tapecal::numBandEntries; ++i)
        cp.p.setCalibrationValue (i, 1000.0f + static_cast<float> (i));

    // The vectors store release before attack and knee before ratio.
    const int parameterOfField[] = {
        SubProcessor::active,    SubProcessor::frequency,          SubProcessor::q,
        SubProcessor::gainDb,    SubProcessor::dynamicMode,        SubProcessor::thresholdDb,
        SubProcessor::releaseMs, SubProcessor::attackMs,           SubProcessor::kneeDb,
        SubProcessor::ratio,     SubProcessor::sideChainLowPassHz, SubProcessor::sideChainHighPassHz,
        SubProcessor::solo
    };
    for (int i = 0; i < tapecal::numBandEntries; ++i)
    {
        EXPECT_EQ (cp.p.getBand (i / 13).getParameter (parameterOfField[i % 13]), 1000.0f + static_cast<float> (i))
            << "entry " << i;
        EXPECT_EQ (cp.slots().get (105 + i), 1000.0f + static_cast<float> (i));
    }
}

TEST (TapeCalibrationEntries, WowAndFlutterEntriesDriveTheSlowUnit)
{
    struct Case
    {
        float wow, flutter, expectedWow, expectedFlutter;
    };
    const Case cases[] = { { 10.0f, 10.0f, 10.0f, 2.0f }, { 55.0f, 55.0f, 24.0f, 5.0f }, { 5.0f, 0.0f, 5.0f, 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.wow);
        CalibratedProcessor cp;
        cp.p.parameterChanged (ids::wow, c.wow);
        cp.p.parameterChanged (ids::flutter, c.flutter);
        cp.p.setCalibrationValue (65, 10.0f);
        cp.p.setCalibrationValue (66, 2.0f);
        EXPECT_FLOAT_EQ (cp.p.getModulationUnit1().getDepthPercent(), c.expectedWow);
        EXPECT_FLOAT_EQ (cp.p.getModulationUnit1().getRatePercent(), c.expectedFlutter);
        EXPECT_EQ (cp.slots().get (173), 10.0f);
        EXPECT_EQ (cp.slots().get (174), 2.0f);
        // The unit driven by the Wow and Flutter controls is left alone.
        EXPECT_FLOAT_EQ (cp.p.getModulationUnit2().getDepthPercent(), c.wow);
    }

    // With Lo-fi on the wow amount carries a random lift of up to 61.8 %.
    CalibratedProcessor cp;
    cp.p.parameterChanged (ids::lofiSwitch, 1.0f);
    cp.p.setCalibrationValue (65, 10.0f);
    EXPECT_GE (cp.p.getModulationUnit1().getDepthPercent(), 10.0f);
    EXPECT_LT (cp.p.getModulationUnit1().getDepthPercent(), 16.18f);
}

TEST (TapeCalibrationEntries, EngineLimiterAndToneTargets)
{
    CalibratedProcessor cp;

    // Engine setting 35 from entry 70, lifted by the Bias HI range while Bias HI is on.
    cp.p.parameterChanged (ids::biasHighSwitch, 1.0f);
    cp.p.parameterChanged (ids::biasHigh, -6.0f);
    cp.p.setCalibrationValue (70, 1.14f);
    EXPECT_NEAR (cp.p.getSaturationEngine().getSetting (35), 0.02275f, 1.0e-5f);
    EXPECT_EQ (cp.slots().get (187), 1.14f);
    cp.p.parameterChanged (ids::biasHighSwitch, 0.0f);
    cp.p.setCalibrationValue (70, 1.14f);
    EXPECT_NEAR (cp.p.getSaturationEngine().getSetting (35), 0.0114f, 1.0e-7f);

    cp.p.setCalibrationValue (75, -4.6f);
    cp.p.setCalibrationValue (76, 3.3f);
    EXPECT_EQ (cp.p.getLimiter().thresholdDb, static_cast<double> (-4.6f));
    EXPECT_EQ (cp.p.getLimiter().releaseMs, static_cast<double> (3.3f));
    EXPECT_EQ (cp.p.getLimiter().limiter.thresholdDb, static_cast<double> (-4.6f));

    cp.p.setCalibrationValue (71, 0.0f);
    EXPECT_TRUE (cp.p.getTonePeakFilter().isBypassed());
    EXPECT_TRUE (cp.p.getToneHighPass().isBypassed());
    cp.p.setCalibrationValue (71, 1.0f);
    EXPECT_FALSE (cp.p.getTonePeakFilter().isBypassed());
    EXPECT_FALSE (cp.p.getToneHighPass().isBypassed());

    // The tone section follows its base frequency entry.
    cp.p.setCalibrationValue (72, 21.7f);
    EXPECT_FLOAT_EQ (cp.p.getTonePeakFilter().getFrequency (0), 21.7f);
    EXPECT_FLOAT_EQ (cp.p.getToneHighPass().getFrequency (0), 0.2f * 21.7f);
}

TEST (TapeCalibrationEntries, IndicesOutsideTheVectorDoNothing)
{
    CalibratedProcessor cp;
    std::array<float, SettingSlots::numSlots> before {};
    for (int s = SettingSlots::firstSlot; s <= SettingSlots::lastSlot; ++s)
        before[static_cast<size_t> (s - SettingSlots::firstSlot)] = cp.slots().get (s);

    for (int index : { 81, -1, 1000, std::numeric_limits<int>::min() })
        cp.p.setCalibrationValue (index, 5.0f);

    for (int s = SettingSlots::firstSlot; s <= SettingSlots::lastSlot; ++s)
    {
        const float b = before[static_cast<size_t> (s - SettingSlots::firstSlot)];
        EXPECT_TRUE (cp.slots().get (s) == b || (std::isnan (b) && std::isnan (cp.slots().get (s)))) << "slot " << s;
    }
}

//==============================================================================
TEST (TapeCalibrationChain, TapeBlocksCalibrateAndThroughBlocksResetTheLimiterThreshold)
{
    CalibratedProcessor cp;
    auto block = testsupport::makeSine<double> (2, 512, 440.0, 48000.0, 0.1);
    juce::MidiBuffer midi;

    // Tape in: the first block applies V0 of "456" 15 ips, switching the stages on.
    ASSERT_EQ (cp.slots().getInt (SettingSlots::tapeModeSlot), 0);
    ASSERT_EQ (cp.slots().get (184), 0.0f);
    cp.p.processBlock (block, midi);
    EXPECT_EQ (cp.slots().get (184), 1.0f);
    EXPECT_EQ (cp.slots().get (193), tapecal::getVector (0, 0, 0)[76]);

    // Tape through: nothing is calibrated, but a limiter threshold other than 0 dB
    // returns to 0 dB after the next block.
    cp.p.setCalibrationValue (75, -3.0f);
    cp.p.setCalibrationValue (76, 42.0f);
    cp.p.parameterChanged (ids::tapeMode, 1.0f);
    ASSERT_EQ (cp.slots().getInt (SettingSlots::tapeModeSlot), 1);
    cp.p.processBlock (block, midi);
    EXPECT_EQ (cp.slots().get (192), 0.0f);
    EXPECT_EQ (cp.slots().get (193), 42.0f);
}

TEST (TapeCalibrationChain, AShortFirstBlockAfterAResetIsCalibratedFromItsPartialWindow)
{
    // Prepared for 512-sample blocks, the host's first block is shorter than a window
    // of the level: it still gets V0, so the stages the calibration switches on (the
    // saturation engine, the limiter) already run in it, after preparing and again
    // after a tape-setting change. The window level enters the history only once the
    // window is full. Above 48 kHz a window outlasts the block, so even a full first
    // block is short of one.
    const struct
    {
        int first;
        double rate;
        int window;
    } cases[] = { { 1, 48000.0, 512 }, { 64, 48000.0, 512 }, { 256, 48000.0, 512 }, { 512, 96000.0, 1024 } };
    for (const auto& c : cases)
    {
        // Named copies: clang 14 does not let the lambdas below capture structured bindings.
        const int first = c.first;
        const double rate = c.rate;
        const int window = c.window;
        SCOPED_TRACE (juce::String (first) + " " + juce::String (rate));
        CalibratedProcessor cp (512, rate);
        testsupport::StageRecorder recorder;
        cp.p.setChainProbe (&recorder);
        juce::MidiBuffer midi;
        const auto expectCalibratedBlock = [&] (int formula, int speed)
        {
            recorder.clear();
            auto block = testsupport::makeSine<double> (2, first, 440.0, rate, 0.1);
            cp.p.processBlock (block, midi);
            const auto stages = recorder.recorded();
            const auto ran = [&stages] (ChainStage s)
            { return std::find (stages.begin(), stages.end(), s) != stages.end(); };
            EXPECT_TRUE (ran (ChainStage::saturationEngine)) << testsupport::describe (stages);
            EXPECT_TRUE (ran (ChainStage::limiter)) << testsupport::describe (stages);
            expectVectorApplied (cp, tapecal::getVector (formula, speed, 0));
            for (float v : cp.p.getLevelHistory())
                EXPECT_EQ (v, 0.0f);
        };

        cp.markAllEntries();
        expectCalibratedBlock (0, 0);

        // The next short block of the same window applies nothing of its own.
        cp.markAllEntries();
        auto block = testsupport::makeSine<double> (2, first, 440.0, rate, 0.1);
        cp.p.processBlock (block, midi);
        if (2 * first < window)
        {
            EXPECT_EQ (cp.entry (fullScaleEntry), sentinel);
        }

        cp.setTape (1, 1);
        cp.markAllEntries();
        expectCalibratedBlock (1, 1);
        cp.p.setChainProbe (nullptr);
    }
}

TEST (TapeCalibrationChain, CalibrationDoesNotAllocate)
{
    if (!AllocationCounter::isActive())
        GTEST_SKIP() << "allocator replaced by the sanitizer";

    CalibratedProcessor cp;
    const auto loud = blockAt ({ -3.0, -3.0 });
    const auto quiet = blockAt ({ -45.0, -45.0 });
    const auto mono = blockAt ({ -20.0 });
    for (int formula = 0; formula < 2; ++formula)
        for (int speed = 0; speed < 2; ++speed)
        {
            cp.setTape (formula, speed);
            AllocationCounter counter;
            for (int k = 0; k < 40; ++k)
                cp.p.updateTapeCalibration (k < 30 ? quiet : (k < 35 ? loud : mono));
            for (float level : { 0.0f, -14.0f, -16.0f, -20.0f, -23.0f, -30.0f, -45.0f, -60.0f })
                cp.p.applyCalibrationForLevel (level);
            cp.p.setCalibrationValue (78, 1.0f);
            EXPECT_EQ (counter.count(), 0u) << "formula " << formula << " speed " << speed;
        }
}
