#include "processor/PluginProcessor.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

using testsupport::AllocationCounter;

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

// One row of the parameter-change dispatch: a change of id to value stores the
// value in slot (0: the row has no slot), the action may also write the slots
// in alsoWrites and nothing else, and effect checks what the action did.
// Realtime rows only store slots and set ramp or filter targets, so VST3
// automation may run them on the audio thread: they must not allocate.
struct DispatchCase
{
    const char* id;
    float value;
    int slot;
    bool realtime;
    std::function<void (PluginProcessor&)> effect;
    std::vector<int> alsoWrites {};
};

// Modulation SW on, Flange SW off after preparing at 48 kHz: 1.1 ms of latency.
constexpr int preparedLatency = 52;

void expectSlot (PluginProcessor& p, int slot, float value)
{
    EXPECT_FLOAT_EQ (p.getSettingValues().get (slot), value) << "slot " << slot;
}

const DispatchCase dispatchCases[] = {
    { ids::infoDump, 1.0f, 100, true, nullptr },
    { ids::bypass, 1.0f, 101, true, nullptr },
    { ids::polarity, 1.0f, 102, true, nullptr },
    { ids::stageFocus, 1.0f, 103, true, nullptr },
    { ids::centerSwitch, 1.0f, 104, true, nullptr },
    { ids::modulationSwitch, 0.0f, 172, true,
      [] (PluginProcessor& p)
      {
          EXPECT_EQ (p.getLatencySamples(), 0);
          EXPECT_TRUE (p.getModulationUnit1().isBypassed());
          EXPECT_TRUE (p.getModulationUnit2().isBypassed());
      } },
    { ids::delaySwitch, 1.0f, 175, true,
      [] (PluginProcessor& p) { EXPECT_EQ (p.getLatencySamples(), preparedLatency); } },
    { ids::delayRate, 2.0f, 176, true,
      [] (PluginProcessor& p) { EXPECT_EQ (delayAtNextBlock (p).getBBDelay().getDelayTime(), 0.0625); } },
    { ids::delayFeedback, 50.0f, 177, true,
      [] (PluginProcessor& p)
      {
          EXPECT_EQ (p.getTapeDelay1().getFeedback(), 0.5f * 0.7f);
          EXPECT_EQ (delayAtNextBlock (p).getBBDelay().getFeedback(), static_cast<double> (0.5f * 0.7f) * 0.25);
      } },
    { ids::delayOffset, 5.0f, 178, true,
      [] (PluginProcessor& p)
      { EXPECT_NEAR (delayAtNextBlock (p).getOffsetDelay (1).getDelayTarget(), 2400.0, 1e-3); } },
    { ids::delayBlend, 30.0f, 179, true,
      [] (PluginProcessor& p) { EXPECT_FLOAT_EQ (static_cast<float> (p.getTapeDelay1().getBlendTarget()), 0.3f); } },
    { ids::delayLowPass, 12000.0f, 180, true,
      [] (PluginProcessor& p) { EXPECT_EQ (p.getTapeDelay1().getLowPassFrequency(), 12000.0); } },
    { ids::delayHighPass, 100.0f, 181, true,
      [] (PluginProcessor& p) { EXPECT_EQ (p.getTapeDelay1().getHighPassFrequency(), 100.0); } },
    { ids::input, 6.0f, 182, true,
      [] (PluginProcessor& p)
      {
          EXPECT_FLOAT_EQ (static_cast<float> (p.getInputGain().getTarget()), std::pow (10.0f, 6.0f / 20.0f));
          EXPECT_EQ (p.getInputGain().getCurrent(), 1.0); // the ramp glides there in the next block
      } },
    { ids::output, -6.0f, 183, true,
      [] (PluginProcessor& p)
      { EXPECT_FLOAT_EQ (static_cast<float> (p.getOutputGain().getTarget()), std::pow (10.0f, -6.0f / 20.0f)); } },
    { ids::hiss, 40.0f, 195, true, [] (PluginProcessor& p) { expectSlot (p, 196, 40.0f); }, { 196 } },
    { ids::hissDim, 1.0f, 0, false, [] (PluginProcessor&) { EXPECT_EQ (globalHissDim.load(), 1.0f); } },
    { ids::shelfPosition, 1.0f, 200, true, nullptr },
    { ids::lowShelfSwitch, 0.0f, 201, true, nullptr },
    { ids::lowShelfGain, 10.0f, 202, true,
      [] (PluginProcessor& p)
      {
          EXPECT_FLOAT_EQ (p.getLowShelfFilter().getGain (0), std::pow (10.0f, 6.0f / 20.0f));
          EXPECT_FLOAT_EQ (p.getLowShelfFilter().getGain (1), std::pow (10.0f, 6.0f / 20.0f));
      } },
    { ids::highShelfSwitch, 0.0f, 203, true, nullptr },
    { ids::highShelfGain, -10.0f, 204, true,
      [] (PluginProcessor& p)
      { EXPECT_FLOAT_EQ (p.getHighShelfFilter().getGain (1), std::pow (10.0f, -6.9f / 20.0f)); } },
    // Tape switches may start the dimming transition's timer.
    { ids::tapeSpeed, 1.0f, 207, false, nullptr },
    { ids::tapeFormula, 1.0f, 206, false, nullptr },
    { ids::tapeMode, 1.0f, 205, false, nullptr },
    { ids::lofiSwitch, 1.0f, 212, true, nullptr },
    { ids::lofiRange, 5.0f, 213, true,
      [] (PluginProcessor& p)
      {
          EXPECT_DOUBLE_EQ (p.getLofiLowShelf().getFrequency(), 548.0);
          EXPECT_DOUBLE_EQ (p.getLofiHighShelf().getFrequency(), 5000.0);
          const double g = std::tan (juce::MathConstants<double>::pi * 548.0 / 48000.0);
          EXPECT_DOUBLE_EQ (p.getLofiLowShelf().getG(), g);
      } },
    { ids::audioDimming, 0.0f, 0, true, [] (PluginProcessor& p) { EXPECT_EQ (p.getAudioDimming(), 0.0f); } },
    { ids::biasLowSwitch, 0.0f, 215, true, nullptr },
    { ids::biasLow,
      10.0f,
      216,
      true,
      [] (PluginProcessor& p)
      {
          expectSlot (p, 217, 10.0f);
          EXPECT_FLOAT_EQ (p.getBiasLowFilter (0).getGain (0), std::pow (10.0f, 1.0f / 20.0f));
          EXPECT_FLOAT_EQ (p.getBiasLowFilter (1).getGain (1), std::pow (10.0f, 1.5f / 20.0f));
      },
      { 217 } },
    { ids::biasHighSwitch, 0.0f, 218, true, nullptr },
    { ids::biasHigh,
      -10.0f,
      219,
      true,
      [] (PluginProcessor& p)
      {
          expectSlot (p, 220, -10.0f);
          for (int i = 0; i < 2; ++i)
              EXPECT_FLOAT_EQ (p.getBiasHighFilter (i).getGain (i), std::pow (10.0f, -1.5f / 20.0f));
      },
      { 220 } },
    { ids::modulationMode, 0.0f, 222, true, nullptr },
    // Wow and Flutter re-map the second (wide-range) unit only.
    { ids::wow,
      40.0f,
      223,
      true,
      [] (PluginProcessor& p)
      {
          expectSlot (p, 224, 40.0f);
          EXPECT_EQ (p.getModulationUnit2().getDepthPercent(), 40.0f);
          EXPECT_NEAR (p.getModulationUnit2().getDepth(), 0.0394 + (1.0 - 0.0394) * 0.4, 1.0e-6);
          EXPECT_EQ (p.getModulationUnit1().getDepthPercent(), 0.0f);
      },
      { 224 } },
    { ids::flutter,
      60.0f,
      225,
      true,
      [] (PluginProcessor& p)
      {
          expectSlot (p, 226, 60.0f);
          EXPECT_EQ (p.getModulationUnit2().getRatePercent(), 60.0f);
          EXPECT_NEAR (p.getModulationUnit2().getRate(), 1.88 + (20.0 - 1.88) * 0.6, 1.0e-5);
          EXPECT_EQ (p.getModulationUnit1().getRatePercent(), 100.0f);
      },
      { 226 } },
    // Flange SW halves both units' mix; it leaves their mapping ranges alone.
    { ids::flange, 1.0f, 227, true,
      [] (PluginProcessor& p)
      {
          EXPECT_EQ (p.getLatencySamples(), 0);
          EXPECT_EQ (p.getModulationUnit1().getMix(), 0.5);
          EXPECT_EQ (p.getModulationUnit2().getMix(), 0.5);
          EXPECT_FALSE (p.getModulationUnit1().isFlange());
          EXPECT_TRUE (p.getModulationUnit2().isFlange());
      } },
};

// Every slot value, to show that a change touches only the slots it should.
std::vector<float> allSlots (PluginProcessor& p)
{
    std::vector<float> v;
    for (int slot = SettingSlots::firstSlot; slot <= SettingSlots::lastSlot; ++slot)
        v.push_back (p.getSettingValues().get (slot));
    return v;
}

} // namespace

TEST (ParameterDispatch, EveryRowStoresItsSlotAndActs)
{
    const float savedHissDim = globalHissDim.load();

    for (const auto& row : dispatchCases)
    {
        SCOPED_TRACE (row.id);
        PluginProcessor p;
        testsupport::prepareLikeHost (p, 48000.0, 512);
        ASSERT_EQ (p.getLatencySamples(), preparedLatency);

        const auto before = allSlots (p);
        const juce::String id (row.id);
        {
            AllocationCounter allocations;
            p.parameterChanged (id, row.value);
            if (row.realtime && AllocationCounter::isActive())
            {
                EXPECT_EQ (allocations.count(), 0u);
            }
        }

        if (row.slot != 0)
            expectSlot (p, row.slot, row.value);

        // No other slot changes.
        const auto after = allSlots (p);
        for (int slot = SettingSlots::firstSlot; slot <= SettingSlots::lastSlot; ++slot)
        {
            const auto i = static_cast<size_t> (slot - SettingSlots::firstSlot);
            const bool mayChange = slot == row.slot || std::find (row.alsoWrites.begin(), row.alsoWrites.end(), slot) !=
                                                           row.alsoWrites.end();
            if (!mayChange)
            {
                EXPECT_EQ (std::bit_cast<std::uint32_t> (after[i]), std::bit_cast<std::uint32_t> (before[i]))
                    << "slot " << slot;
            }
        }

        if (row.effect)
            row.effect (p);
    }

    globalHissDim.store (savedHissDim);
}

TEST (ParameterDispatch, TableCoversEveryHostParameterOnce)
{
    PluginProcessor p;
    for (const auto& id : p.getParameterIDs())
    {
        int rows = 0;
        for (const auto& row : dispatchCases)
            rows += id == row.id ? 1 : 0;
        EXPECT_EQ (rows, 1) << id;
    }
}

TEST (ParameterDispatch, IdentifiersMatchExactly)
{
    PluginProcessor p;
    const auto before = allSlots (p);

    // Case variants, near misses and unknown identifiers do nothing.
    for (const char* id :
         { "QX_R573_HISS_SLDR", "qx_r573_hiss_sldr ", "qx_r573_hiss", "", "qx_r573_presetname", "Qx_r573_bypass_btn" })
        p.parameterChanged (id, 1.0f);

    const auto after = allSlots (p);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (after[i], before[i]) << "slot " << (i + SettingSlots::firstSlot);
}
