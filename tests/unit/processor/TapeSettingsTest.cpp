/*
 * Checks how changes of the tape switches reach the processor: at once with dimming off or in an
 * offline render, otherwise at the bottom of a gain fade that timer 15 runs down and timer 16 runs
 * back up. A fixture supplies a prepared processor with no fade under way, and the tests call
 * timerCallback themselves, so the gain after each tick can be predicted. A change made on another
 * thread waits for a tick of timer 8 before its fade starts. The last test follows a separate
 * path, in which timer 1 writes a mark once parameters have changed.
 */
#include "processor/PluginProcessor.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using testsupport::prepareLikeHost;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// Runs a dimming transition that is under way to its end, as the timers would.
void settle (PluginProcessor& p)
{
    // The order matters: timer 15 ends by starting timer 16, so the second loop finds work only
    // after the first. A full fade takes five ticks each way; the cap of 100 keeps a timer that
    // never stops from hanging the test.
    for (int k = 0; k < 100 && p.isTimerRunning (15); ++k)
        p.timerCallback (15);
    for (int k = 0; k < 100 && p.isTimerRunning (16); ++k)
        p.timerCallback (16);
}

// A processor ready for a test, with its gain back at 1 and dimming set as asked. It also keeps
// the sine's phase, so successive level readings belong to one continuous signal.
struct PreparedProcessor
{
    explicit PreparedProcessor (bool dimming = true)
    {
        prepareLikeHost (p, rate, blockSize);
        // The re-send in prepareToPlay goes through the transition while dimming is on.
        settle (p);
        // Dimming is chosen only after the fade from the preparation has ended; the tests can then
        // count ticks from a gain of 1.
        p.parameterChanged (ids::audioDimming, dimming ? 1.0f : 0.0f);
    }

    SettingSlots& slots() { return p.getSettingValues(); }

    // Output level in dB of one block of a steady sine.
    double processedLevelDb()
    {
        // Phase advance per sample at 997 Hz. A block holds about 10.6 periods, so its RMS shifts
        // a little with the phase, which the 0.2 dB tolerances below absorb.
        constexpr double step = 2.0 * juce::MathConstants<double>::pi * 997.0 / rate;
        juce::AudioBuffer<double> block (2, blockSize);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (c, i, 0.1 * std::sin (phase + step * i));
        // Carrying the phase on avoids a jump at the block edge, which would click and disturb the
        // measured level.
        phase += step * blockSize;
        juce::MidiBuffer midi;
        p.processBlock (block, midi);
        // Silence has no finite level in dB, so -200 stands for it.
        return juce::Decibels::gainToDecibels (block.getRMSLevel (0, 0, blockSize), -200.0);
    }

    double settledLevelDb()
    {
        double level = 0.0;
        // 120 blocks are 1.28 s, time for ramps and filters to come to rest; only the last block's
        // level is returned.
        for (int k = 0; k < 120; ++k)
            level = processedLevelDb();
        return level;
    }

    PluginProcessor p;
    double phase = 0.0;
};

// A sine of amplitude 0.1 has an RMS of about 0.0707, or -23 dB.
const double inputLevelDb = juce::Decibels::gainToDecibels (0.1 / std::sqrt (2.0));
} // namespace

//==============================================================================
TEST (TapeSettings, WithDimmingOffEachSwitchAppliesWithinTheChange)
{
    struct Case
    {
        const char* id;
        int slot;
    };
    const Case cases[] = { { ids::tapeMode, SettingSlots::tapeModeSlot },
                           { ids::tapeFormula, SettingSlots::tapeFormulaSlot },
                           { ids::tapeSpeed, SettingSlots::tapeSpeedSlot } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Each case gets its own processor, so a reset left pending by one switch cannot pass for
        // the work of the next.
        PreparedProcessor pp (false);
        pp.p.parameterChanged (c.id, 1.0f);
        EXPECT_EQ (pp.slots().getInt (c.slot), 1);
        EXPECT_TRUE (pp.p.isLevelHistoryResetPending());
        EXPECT_FALSE (pp.p.isTimerRunning (15));
        EXPECT_EQ (pp.p.getDimGain(), 1.0f);

        pp.p.parameterChanged (c.id, 0.0f);
        EXPECT_EQ (pp.slots().getInt (c.slot), 0);
    }
}

TEST (TapeSettings, SwitchValuesAreTruncated)
{
    // -0.5 tells truncation from rounding down, which would give -1, and 2.0 shows that the value
    // is not clamped to the on position. NaN needs a defined result of its own, because converting
    // it straight to int is undefined in C++.
    const std::pair<float, int> cases[] = { { 0.7f, 0 },  { 1.0f, 1 }, { 1.9f, 1 },
                                            { -0.5f, 0 }, { 2.0f, 2 }, { std::numeric_limits<float>::quiet_NaN(), 0 } };
    for (auto [value, expected] : cases)
    {
        PreparedProcessor pp (false);
        pp.p.parameterChanged (ids::tapeMode, value);
        EXPECT_EQ (pp.slots().getInt (SettingSlots::tapeModeSlot), expected) << value;
    }
}

TEST (TapeSettings, SpeedSetsTheMakeUpGainTargets)
{
    PreparedProcessor pp (false);
    auto& in = pp.p.getSpeedGainIn();
    auto& out = pp.p.getSpeedGainOut();

    pp.p.parameterChanged (ids::tapeSpeed, 1.0f);
    // These are -9 dB before and +9 dB after: what the first gain takes off, the second gives
    // back.
    EXPECT_NEAR (in.getTarget(), 0.3548134, 1.0e-7);
    EXPECT_NEAR (out.getTarget(), 2.818383, 1.0e-6);

    pp.p.parameterChanged (ids::tapeSpeed, 0.0f);
    // The same pairing at -4.5 and +4.5 dB.
    EXPECT_NEAR (in.getTarget(), 0.5956621, 1.0e-7);
    EXPECT_NEAR (out.getTarget(), 1.678804, 1.0e-6);

    // A value between the positions leaves both targets where they were.
    pp.p.parameterChanged (ids::tapeSpeed, 0.5f);
    EXPECT_NEAR (in.getTarget(), 0.5956621, 1.0e-7);
    EXPECT_NEAR (out.getTarget(), 1.678804, 1.0e-6);
}

TEST (TapeSettings, OutputShelfLiftsOnlyFormula456At15Ips)
{
    PreparedProcessor pp (false);
    // The order leaves 0/0 for last, so the lift has to appear after three combinations at unity,
    // not merely survive from the start.
    for (int formula : { 1, 0 })
        for (int speed : { 1, 0 })
        {
            pp.p.parameterChanged (ids::tapeFormula, static_cast<float> (formula));
            pp.p.parameterChanged (ids::tapeSpeed, static_cast<float> (speed));
            // 1.01601 is a lift of about 0.14 dB. Position 0 of both switches is the pair named in
            // the test.
            const float expected = formula == 0 && speed == 0 ? 1.01601f : 1.0f;
            EXPECT_EQ (pp.p.getOutputShelf().getGain (0), expected) << formula << " " << speed;
            EXPECT_EQ (pp.p.getOutputShelf().getGain (1), expected);
        }
}

//==============================================================================
TEST (AudioDimming, FadesDownAppliesAtTheFloorAndFadesBackUp)
{
    PreparedProcessor pp;
    auto& p = pp.p;
    ASSERT_EQ (p.getDimGain(), 1.0f);

    p.parameterChanged (ids::tapeSpeed, 1.0f);
    EXPECT_TRUE (p.isTimerRunning (15));
    EXPECT_EQ (pp.slots().getInt (SettingSlots::tapeSpeedSlot), 0);

    // Each tick takes off 0.1. Repeated float subtraction ends just under 0.5, hence the last
    // value and the tolerance.
    const float down[] = { 0.9f, 0.8f, 0.7f, 0.6f, 0.4999999f };
    for (int k = 0; k < 5; ++k)
    {
        // Checked ahead of the fifth tick too: the switch may reach the tape model only at the
        // floor, as a jump at a higher gain would be heard more.
        EXPECT_EQ (pp.slots().getInt (SettingSlots::tapeSpeedSlot), 0) << "before tick " << k + 1;
        p.timerCallback (15);
        EXPECT_NEAR (p.getDimGain(), down[k], 1.0e-6f) << "tick " << k + 1;
    }

    // The fifth tick applied the settings and turned the fade round.
    EXPECT_EQ (pp.slots().getInt (SettingSlots::tapeSpeedSlot), 1);
    EXPECT_NEAR (p.getSpeedGainIn().getTarget(), 0.3548134, 1.0e-7);
    EXPECT_FALSE (p.isTimerRunning (15));
    EXPECT_TRUE (p.isTimerRunning (16));

    const float up[] = { 0.6f, 0.7f, 0.8f, 0.9f, 1.0f };
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_TRUE (p.isTimerRunning (16));
        p.timerCallback (16);
        EXPECT_NEAR (p.getDimGain(), up[k], 1.0e-6f) << "tick " << k + 1;
    }
    // Exactly 1.0 this time, without tolerance: rounding left over from the steps would keep the
    // output slightly dimmed for good.
    EXPECT_EQ (p.getDimGain(), 1.0f);
    EXPECT_FALSE (p.isTimerRunning (16));
}

TEST (AudioDimming, ChangesDuringTheFadeJoinIt)
{
    PreparedProcessor pp;
    auto& p = pp.p;

    // Two quick changes during the fade down are applied together at the bottom.
    p.parameterChanged (ids::tapeSpeed, 1.0f);
    p.timerCallback (15);
    p.timerCallback (15);
    p.parameterChanged (ids::tapeFormula, 1.0f);
    EXPECT_TRUE (p.isTimerRunning (15));
    // Two ticks had brought the gain to 0.8. The second change neither restarts the fade nor
    // delays it, so this tick gives 0.7 and two more reach the floor.
    p.timerCallback (15);
    EXPECT_NEAR (p.getDimGain(), 0.7f, 1.0e-6f);
    p.timerCallback (15);
    p.timerCallback (15);
    EXPECT_EQ (pp.slots().getInt (SettingSlots::tapeSpeedSlot), 1);
    EXPECT_EQ (pp.slots().getInt (SettingSlots::tapeFormulaSlot), 1);

    // A change during the fade up turns it into a fade down from the current gain.
    p.timerCallback (16);
    p.timerCallback (16);
    ASSERT_NEAR (p.getDimGain(), 0.7f, 1.0e-6f);
    p.parameterChanged (ids::tapeMode, 1.0f);
    EXPECT_FALSE (p.isTimerRunning (16));
    EXPECT_TRUE (p.isTimerRunning (15));
    p.timerCallback (15);
    EXPECT_NEAR (p.getDimGain(), 0.6f, 1.0e-6f);
    EXPECT_EQ (pp.slots().getInt (SettingSlots::tapeModeSlot), 0);
    // From 0.7 the floor is only two ticks away, so the change is applied on this one and not on a
    // fifth.
    p.timerCallback (15);
    EXPECT_EQ (pp.slots().getInt (SettingSlots::tapeModeSlot), 1);
    EXPECT_TRUE (p.isTimerRunning (16));
}

TEST (AudioDimming, OfflineRenderingAppliesAtOnce)
{
    PreparedProcessor pp;
    // Offline blocks do not run in step with the clock that drives the timers, so a timed fade
    // would land at an arbitrary place in the render. The change goes through at once even though
    // dimming is on.
    pp.p.setNonRealtime (true);
    pp.p.parameterChanged (ids::tapeFormula, 1.0f);
    EXPECT_EQ (pp.slots().getInt (SettingSlots::tapeFormulaSlot), 1);
    EXPECT_FALSE (pp.p.isTimerRunning (15));
    EXPECT_EQ (pp.p.getDimGain(), 1.0f);
}

TEST (AudioDimming, ChangesOffTheMessageThreadStartTheFadeFromTimer8)
{
    PreparedProcessor pp;
    std::thread automation ([&] { pp.p.parameterChanged (ids::tapeSpeed, 1.0f); });
    // Joining first means the change is complete and visible before anything is checked.
    automation.join();

    // No timer was started on the changing thread; the next timer 8 tick starts the fade.
    EXPECT_FALSE (pp.p.isTimerRunning (15));
    EXPECT_EQ (pp.slots().getInt (SettingSlots::tapeSpeedSlot), 0);
    pp.p.timerCallback (8);
    EXPECT_TRUE (pp.p.isTimerRunning (15));
    // A further tick of timer 8 must leave the running fade alone.
    pp.p.timerCallback (8);
    EXPECT_TRUE (pp.p.isTimerRunning (15));
    settle (pp.p);
    EXPECT_EQ (pp.slots().getInt (SettingSlots::tapeSpeedSlot), 1);
    EXPECT_EQ (pp.p.getDimGain(), 1.0f);
}

TEST (AudioDimming, OtherTimerIdsDoNothing)
{
    PreparedProcessor pp;
    // The ids include neighbours of those used for fading, and a negative one.
    for (int id : { 0, 2, 9, 14, 18, -1 })
        pp.p.timerCallback (id);
    EXPECT_EQ (pp.p.getDimGain(), 1.0f);
    EXPECT_FALSE (pp.p.isTimerRunning (15));
    EXPECT_FALSE (pp.p.isTimerRunning (16));
}

//==============================================================================
TEST (AudioDimming, DimsOnlyTapeBlocksOfRealtimeProcessing)
{
    PreparedProcessor pp;
    const double undimmed = pp.settledLevelDb();

    // A switch to the current value fades without changing the tape model.
    pp.p.parameterChanged (ids::tapeSpeed, 0.0f);
    pp.p.timerCallback (15);
    pp.p.timerCallback (15);
    ASSERT_NEAR (pp.p.getDimGain(), 0.8f, 1.0e-6f);
    // 0.8 is -1.94 dB, far enough from the 0.2 dB tolerance to tell a dimmed block from an
    // undimmed one.
    EXPECT_NEAR (pp.processedLevelDb(), undimmed + juce::Decibels::gainToDecibels (0.8), 0.2);

    // An offline render is never dimmed.
    pp.p.setNonRealtime (true);
    // The gain itself still stands at 0.8 here; it is just not applied to the block.
    EXPECT_NEAR (pp.processedLevelDb(), undimmed, 0.2);
    pp.p.setNonRealtime (false);

    // Switching the tape through: the tape sound fades down, then the untaped
    // sound comes at full level although the fade is at its floor.
    pp.p.parameterChanged (ids::tapeMode, 1.0f);
    // The fade goes on from 0.8, so three ticks (0.7, 0.6, 0.5) reach the floor and apply the
    // mode.
    pp.p.timerCallback (15);
    pp.p.timerCallback (15);
    pp.p.timerCallback (15);
    ASSERT_EQ (pp.slots().getInt (SettingSlots::tapeModeSlot), 1);
    ASSERT_LT (pp.p.getDimGain(), 0.51f);
    // The yardstick is now the input level. Dimming at the floor would take off 6 dB, well outside
    // the 1 dB allowed.
    EXPECT_NEAR (pp.processedLevelDb(), inputLevelDb, 1.0);
}

//==============================================================================
TEST (ModifiedMark, Timer1WritesTheMarkOnceAfterParameterChanges)
{
    PluginProcessor p;
    const auto mark = [&p] { return p.getStateTreeValue (ids::redDotState, ids::extraSection); };

    // Timer 1 runs while the preset bar watches for changes.
    p.startTimer (1, 1000);
    p.timerCallback (1);
    EXPECT_EQ (mark().toString(), PluginProcessor::missingStateValue);

    // Changes only raise a flag; the write into the state tree is left to the next tick, so
    // several changes share one mark.
    p.parameterChanged (ids::wow, 20.0f);
    p.parameterChanged (ids::flutter, 30.0f);
    p.parameterChanged (ids::tapeSpeed, 1.0f);
    EXPECT_TRUE (p.isRedDotPending());
    p.timerCallback (1);
    // The type is checked before the cast, since a juce::var holding text would also convert to a
    // number.
    EXPECT_TRUE (mark().isInt());
    EXPECT_EQ (static_cast<int> (mark()), 1);
    EXPECT_FALSE (p.isRedDotPending());

    // No change since the last tick: nothing is written.
    p.setStateTreeValue (0, ids::redDotState, ids::extraSection);
    // The mark was put to 0 by hand so that another write would show as a 1.
    p.timerCallback (1);
    EXPECT_EQ (static_cast<int> (mark()), 0);

    // The timer keeps running; with it stopped changes no longer mark the preset.
    EXPECT_TRUE (p.isTimerRunning (1));
    p.stopTimer (1);
    // The flag depends on timer 1 running at the moment of the change, so this change leaves
    // nothing for a later tick.
    p.parameterChanged (ids::wow, 25.0f);
    EXPECT_FALSE (p.isRedDotPending());
}
