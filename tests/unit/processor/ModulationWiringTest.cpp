/*
 * Follows settings from preparation, host parameters and suspension into the two modulation units
 * and the reported latency. Unit 1 stays at depth 0 and rate 100 %, while unit 2 takes Wow as its
 * depth and Flutter as its rate over a wider range. The flange and modulation switches act on both
 * units, through mix and bypass, and either can bring the latency to 0. Host changes go through
 * the parameter tree, suspensions straight to the processor.
 */
#include "processor/PluginProcessor.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>

using testsupport::prepareLikeHost;

TEST (ModulationWiring, PrepareGivesTheSecondUnitTheWideRange)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        PluginProcessor p;
        prepareLikeHost (p, rate, 256);

        auto& slow = p.getModulationUnit1();
        auto& wide = p.getModulationUnit2();
        // isFlange tells which range a unit maps its percentages to. It is fixed per unit and does
        // not follow the flange switch.
        EXPECT_FALSE (slow.isFlange());
        EXPECT_TRUE (wide.isFlange());

        for (auto* unit : { &slow, &wide })
        {
            EXPECT_EQ (unit->getSpec().sampleRate, rate);
            EXPECT_EQ (unit->getSpec().maximumBlockSize, 256u);
            EXPECT_EQ (unit->getDelayMs(), 1.1);
            // Room for 200 ms and one sample more: 9601 samples at 48 kHz.
            EXPECT_EQ (unit->getLeftLine().getBufferSize(), static_cast<int> (std::floor (0.2 * rate)) + 1);
        }

        // Same percentages, different ranges: the second unit reaches 20 Hz at 100 %.
        EXPECT_NEAR (slow.getRate(), 5.0, 1.0e-5);
        wide.setRatePercent (100.0f);
        // Preparation left this unit at 10 %, so the new percentage is mapped to Hz before the
        // rate is read.
        wide.updateMapping();
        EXPECT_NEAR (wide.getRate(), 20.0, 1.0e-5);
    }
}

namespace
{
// Takes the value in the parameter's own units, such as 70 for 70 %, and converts it because the
// host call expects 0 to 1.
void setHostValue (PluginProcessor& p, const char* id, float value)
{
    auto* parameter = p.getParameterTree().getParameter (id);
    // A failed assertion leaves only this helper; the calling test carries on.
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

TEST (ModulationWiring, PreparationAppliesWowAndFlutterToTheSecondUnitOnly)
{
    PluginProcessor p;
    prepareLikeHost (p, 48000.0, 512);

    // The defaults (10 % each) reach the wide unit through the re-send.
    auto& wide = p.getModulationUnit2();
    EXPECT_EQ (wide.getDepthPercent(), 10.0f);
    EXPECT_EQ (wide.getRatePercent(), 10.0f);
    // Depth runs in a straight line from 0.0394 at 0 % to 1 at 100 %, so 10 % gives 0.13546. The
    // rate below runs from 1.88 to 20 Hz and gives 3.692 Hz.
    EXPECT_NEAR (wide.getDepth(), 0.0394 + 0.9606 * 0.1, 1.0e-6);
    EXPECT_NEAR (wide.getRate(), 1.88 + 18.12 * 0.1, 1.0e-5);

    auto& slow = p.getModulationUnit1();
    EXPECT_EQ (slow.getDepthPercent(), 0.0f);
    EXPECT_EQ (slow.getRatePercent(), 100.0f);

    for (auto* unit : { &slow, &wide })
    {
        EXPECT_EQ (unit->getMix(), 1.0);
        EXPECT_FALSE (unit->isBypassed());
    }
}

TEST (ModulationWiring, FlangeSwitchSetsTheMixNotTheRange)
{
    PluginProcessor p;
    prepareLikeHost (p, 44100.0, 256);

    setHostValue (p, ids::flange, 1.0f);
    EXPECT_EQ (p.getModulationUnit1().getMix(), 0.5);
    EXPECT_EQ (p.getModulationUnit2().getMix(), 0.5);
    EXPECT_FALSE (p.getModulationUnit1().isFlange());
    EXPECT_TRUE (p.getModulationUnit2().isFlange());
    EXPECT_EQ (p.getLatencySamples(), 0);

    setHostValue (p, ids::flange, 0.0f);
    EXPECT_EQ (p.getModulationUnit1().getMix(), 1.0);
    EXPECT_EQ (p.getModulationUnit2().getMix(), 1.0);
    // The 1.1 ms delay is 48.51 samples at 44.1 kHz, and the report drops the fraction.
    EXPECT_EQ (p.getLatencySamples(), 48);

    // A new preparation keeps a flange that is on.
    setHostValue (p, ids::flange, 1.0f);
    prepareLikeHost (p, 48000.0, 256);
    EXPECT_EQ (p.getModulationUnit2().getMix(), 0.5);
    // Without the flange 48 kHz would report 52, so a 0 shows that the preparation took the switch
    // into account.
    EXPECT_EQ (p.getLatencySamples(), 0);
}

TEST (ModulationWiring, ModulationSwitchBypassesBothUnitsSoTheyPassTheInput)
{
    PluginProcessor p;
    prepareLikeHost (p, 48000.0, 256);
    setHostValue (p, ids::modulationSwitch, 0.0f);
    EXPECT_TRUE (p.getModulationUnit1().isBypassed());
    EXPECT_TRUE (p.getModulationUnit2().isBypassed());
    EXPECT_EQ (p.getLatencySamples(), 0);

    // After the mixer's 50 ms ramp each unit gives back exactly what it is given.
    for (auto* unit : { &p.getModulationUnit1(), &p.getModulationUnit2() })
    {
        auto sine = testsupport::makeSine<double> (2, 256, 440.0, 48000.0);
        // Twelve blocks of 256 are 3072 samples, or 64 ms, which outlasts the ramp. The input is
        // copied afresh for every block because the unit overwrites it.
        for (int block = 0; block < 12; ++block)
        {
            auto b = sine;
            unit->process (b);
        }
        auto b = sine;
        unit->process (b);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (b.getSample (c, i), sine.getSample (c, i)) << c << " " << i;
    }

    setHostValue (p, ids::modulationSwitch, 1.0f);
    EXPECT_FALSE (p.getModulationUnit1().isBypassed());
    EXPECT_FALSE (p.getModulationUnit2().isBypassed());
    EXPECT_EQ (p.getLatencySamples(), 52);
}

TEST (ModulationWiring, SuspendedWowAndFlutterReMapTheSecondUnit)
{
    PluginProcessor p;
    prepareLikeHost (p, 48000.0, 512);
    setHostValue (p, ids::wow, 70.0f);
    setHostValue (p, ids::flutter, 30.0f);
    auto& wide = p.getModulationUnit2();
    EXPECT_NEAR (wide.getDepth(), 0.0394 + 0.9606 * 0.7, 1.0e-5);

    p.setParameterState (ids::wow, 0);
    // Slot 224 holds the Wow value in effect, which suspension sets to 0; the parameter's own
    // value is kept apart from it.
    EXPECT_EQ (p.getSettingValues().get (224), 0.0f);
    EXPECT_EQ (wide.getDepthPercent(), 0.0f);
    // Zero percent is the bottom of the mapping, so a depth of 0.0394 remains rather than none.
    EXPECT_NEAR (wide.getDepth(), 0.0394, 1.0e-7);

    p.setParameterState (ids::flutter, 0);
    EXPECT_EQ (wide.getRatePercent(), 0.0f);
    EXPECT_NEAR (wide.getRate(), 1.88, 1.0e-6);

    // Changes while suspended wait for the restore.
    setHostValue (p, ids::wow, 20.0f);
    EXPECT_EQ (wide.getDepthPercent(), 0.0f);
    p.setParameterState (ids::wow, 1);
    p.setParameterState (ids::flutter, 1);
    // The restore brings the 20 set during the suspension, not the 70 from before it, and Flutter
    // returns to its unchanged 30. The tolerance covers the trip through the 0 to 1 range.
    EXPECT_NEAR (wide.getDepthPercent(), 20.0f, 1.0e-4f);
    EXPECT_NEAR (wide.getRatePercent(), 30.0f, 1.0e-4f);

    // The slow unit never follows Wow and Flutter.
    EXPECT_EQ (p.getModulationUnit1().getDepthPercent(), 0.0f);
    EXPECT_EQ (p.getModulationUnit1().getRatePercent(), 100.0f);
}
