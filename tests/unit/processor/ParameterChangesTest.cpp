#include "processor/PluginProcessor.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The first tape delay as its next block finds it: it hands the settings it was
// given to its lines at the start of a block, and with no block running the test
// hands them over itself.
Q_204& delayAtNextBlock (PluginProcessor& p)
{
    auto& delay = p.getTapeDelay1();
    delay.applyPendingSettings();
    return delay;
}

// What a suspendable parameter drives, read from the DSP object it sets.
using Applied = double (*) (PluginProcessor&);

struct Suspendable
{
    const char* id;
    int slot;
    int effectiveSlot;        // 0 when the neutral value lives in a DSP object, not a slot
    Applied applied;          // the object's setting, for those
    double at7, neutral, at8; // that setting for the values 7, suspended and 8
};

// The shelf gains as linear factors: LS Gain v is (v + 10) x 0.6 - 6 dB, HS Gain v
// (v + 10) x 0.69 - 6.9 dB.
double dB (double d)
{
    return std::pow (10.0, d / 20.0);
}

// In parameterStates order.
const Suspendable suspendables[] = {
    { ids::wow, 223, 224, nullptr, 0.0, 0.0, 0.0 },
    { ids::flutter, 225, 226, nullptr, 0.0, 0.0, 0.0 },
    { ids::lofiRange, 213, 0, [] (PluginProcessor& p) { return p.getLofiLowShelf().getFrequency(); }, 96.0 + 7.0 * 90.4,
      96.0, 96.0 + 8.0 * 90.4 },
    { ids::delayHighPass, 181, 0, [] (PluginProcessor& p) { return p.getTapeDelay1().getHighPassFrequency(); }, 7.0,
      1.0, 8.0 },
    { ids::delayLowPass, 180, 0, [] (PluginProcessor& p) { return p.getTapeDelay1().getLowPassFrequency(); }, 7.0,
      21000.0, 8.0 },
    { ids::delayFeedback, 177, 0,
      [] (PluginProcessor& p) { return static_cast<double> (p.getTapeDelay1().getFeedback()); }, 0.049, 0.0, 0.056 },
    // Offsets as delays in samples of the unprepared 44.1 kHz: 7 % of a second, and 1 sample for 0.
    { ids::delayOffset, 178, 0,
      [] (PluginProcessor& p) { return delayAtNextBlock (p).getOffsetDelay (0).getDelayTarget(); }, 3087.0, 1.0,
      3528.0 },
    { ids::delayBlend, 179, 0, [] (PluginProcessor& p) { return p.getTapeDelay1().getBlendTarget(); }, 0.07, 0.5,
      0.08 },
    { ids::lowShelfGain, 202, 0,
      [] (PluginProcessor& p) { return static_cast<double> (p.getLowShelfFilter().getGain (0)); }, dB (4.2), 1.0,
      dB (4.8) },
    { ids::highShelfGain, 204, 0,
      [] (PluginProcessor& p) { return static_cast<double> (p.getHighShelfFilter().getGain (0)); }, dB (4.83), 1.0,
      dB (5.52) },
    { ids::biasLow, 216, 217, nullptr, 0.0, 0.0, 0.0 },
    { ids::biasHigh, 219, 220, nullptr, 0.0, 0.0, 0.0 },
    { ids::hiss, 195, 196, nullptr, 0.0, 0.0, 0.0 },
};

struct LatencyListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++reports;
    }
    int reports = 0;
};
} // namespace

TEST (ParameterSuspension, EachEntrySuspendsAndRestoresItsParameter)
{
    for (int i = 0; i < PluginProcessor::numParameterStates; ++i)
    {
        const auto& s = suspendables[i];
        SCOPED_TRACE (s.id);
        PluginProcessor p;
        auto& slots = p.getSettingValues();
        // The effective value in its slot, or the setting of the object it drives.
        const auto expectEffective = [&] (float value, double applied)
        {
            if (s.effectiveSlot != 0)
            {
                EXPECT_EQ (slots.get (s.effectiveSlot), value);
            }
            else
            {
                EXPECT_NEAR (s.applied (p), applied, std::abs (applied) * 1.0e-6 + 1.0e-9);
            }
        };
        p.parameterChanged (s.id, 7.0f);
        expectEffective (7.0f, s.at7);

        // Case does not matter to the suspension functions.
        p.setParameterState (juce::String (s.id).toUpperCase(), 0);
        EXPECT_EQ (p.getParameterStateEntry (i), 0);
        EXPECT_FALSE (p.getParameterState (s.id));
        EXPECT_FALSE (p.getParameterState (juce::String (s.id).toUpperCase()));
        for (int other = 0; other < PluginProcessor::numParameterStates; ++other)
        {
            if (other != i)
            {
                EXPECT_EQ (p.getParameterStateEntry (other), 1);
            }
        }

        // The neutral value applies, the parameter's own value stays in its slot
        // and keeps following changes.
        expectEffective (0.0f, s.neutral);
        p.parameterChanged (s.id, 8.0f);
        EXPECT_EQ (slots.get (s.slot), 8.0f);
        expectEffective (0.0f, s.neutral);

        // Restoring applies the current value.
        p.setParameterState (s.id, 1);
        EXPECT_TRUE (p.getParameterState (s.id));
        expectEffective (8.0f, s.at8);
    }
}

TEST (ParameterSuspension, OnlyTheThirteenIdentifiersAreSuspendable)
{
    PluginProcessor p;
    const auto before = p.getSettingValues().get (183);
    for (const char* id : { ids::output, ids::bypass, "qx_r573_nothing", "" })
    {
        p.setParameterState (id, 0);
        EXPECT_TRUE (p.getParameterState (id)) << id;
    }
    for (int i = 0; i < PluginProcessor::numParameterStates; ++i)
        EXPECT_EQ (p.getParameterStateEntry (i), 1);
    EXPECT_EQ (p.getSettingValues().get (183), before);

    // The capitalised Hiss ID is the suspension functions' business only.
    p.parameterChanged ("QX_R573_HISS_SLDR", 50.0f);
    EXPECT_EQ (p.getSettingValues().get (195), 0.0f);
    p.parameterChanged (ids::hiss, 50.0f);
    p.setParameterState ("QX_R573_HISS_SLDR", 0);
    EXPECT_EQ (p.getSettingValues().get (196), 0.0f);
    EXPECT_EQ (p.getSettingValues().get (195), 50.0f);
    p.setParameterState ("Qx_R573_Hiss_Sldr", 2); // any value but 0 restores
    EXPECT_EQ (p.getSettingValues().get (196), 50.0f);
}

TEST (ParameterChanges, ModifiedMarkOnlyWhileTimerOneRuns)
{
    PluginProcessor p;
    p.parameterChanged (ids::hiss, 10.0f);
    EXPECT_FALSE (p.isRedDotPending());

    p.startTimer (1, 1000);
    EXPECT_TRUE (p.isTimerRunning (1));
    p.parameterChanged ("not a parameter", 1.0f); // any call marks, whatever the ID
    EXPECT_TRUE (p.isRedDotPending());

    p.setRedDotPending (false);
    p.setParameterState (ids::wow, 0); // suspending is a change too
    EXPECT_TRUE (p.isRedDotPending());

    p.stopTimer (1);
    EXPECT_FALSE (p.isTimerRunning (1));
    p.setRedDotPending (false);
    p.parameterChanged (ids::hiss, 20.0f);
    p.setParameterState (ids::wow, 1);
    EXPECT_FALSE (p.isRedDotPending());

    // A zero interval still runs the timer.
    p.startTimer (1, 0);
    EXPECT_TRUE (p.isTimerRunning (1));
    p.parameterChanged (ids::hiss, 25.0f);
    EXPECT_TRUE (p.isRedDotPending());
    p.stopTimer (1);
    p.setRedDotPending (false);

    // Other timers do not count.
    p.startTimer (15, 1000);
    p.parameterChanged (ids::hiss, 30.0f);
    EXPECT_FALSE (p.isRedDotPending());
    p.stopTimer (15);
}

TEST (ParameterChanges, LatencyIsReportedOnlyWhenItChanges)
{
    PluginProcessor p;
    LatencyListener listener;
    p.addListener (&listener);
    testsupport::prepareLikeHost (p, 48000.0, 512);
    EXPECT_EQ (p.getLatencySamples(), 52);
    EXPECT_EQ (listener.reports, 1);

    const struct
    {
        const char* id;
        float value;
        int latency;
        int reports;
    } steps[] = {
        { ids::flange, 1.0f, 0, 2 },       { ids::flange, 1.0f, 0, 2 },           { ids::flange, 0.0f, 52, 3 },
        { ids::delaySwitch, 1.0f, 52, 3 }, { ids::modulationSwitch, 0.0f, 0, 4 }, { ids::modulationSwitch, 0.0f, 0, 4 },
        { ids::flange, 1.0f, 0, 4 },       { ids::modulationSwitch, 1.0f, 0, 4 }, { ids::flange, 0.0f, 52, 5 },
    };
    for (const auto& s : steps)
    {
        p.parameterChanged (s.id, s.value);
        EXPECT_EQ (p.getLatencySamples(), s.latency) << s.id << " " << s.value;
        EXPECT_EQ (listener.reports, s.reports) << s.id << " " << s.value;
    }

    // Preparing again at the same rate re-sends everything but reports nothing new.
    testsupport::prepareLikeHost (p, 48000.0, 512);
    EXPECT_EQ (listener.reports, 5);
    testsupport::prepareLikeHost (p, 96000.0, 512);
    EXPECT_EQ (p.getLatencySamples(), 105);
    EXPECT_EQ (listener.reports, 6);
    p.removeListener (&listener);
}

TEST (ParameterChanges, AudioDimmingAndHissDimValues)
{
    const float saved = globalHissDim.load();
    PluginProcessor p;
    p.parameterChanged (ids::audioDimming, 0.0f);
    EXPECT_EQ (p.getAudioDimming(), 0.0f);
    p.parameterChanged (ids::audioDimming, 1.0f);
    EXPECT_EQ (p.getAudioDimming(), 1.0f);

    // Hiss Dim is module-wide: every instance sees it.
    PluginProcessor other;
    p.parameterChanged (ids::hissDim, 1.0f);
    EXPECT_EQ (globalHissDim.load(), 1.0f);
    other.parameterChanged (ids::hissDim, 0.0f);
    EXPECT_EQ (globalHissDim.load(), 0.0f);
    globalHissDim.store (saved);
}
