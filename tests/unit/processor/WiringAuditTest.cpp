/*
 * Checks that settings arrive at the objects they drive. One test walks a table of parameter
 * changes, giving each row a fresh processor, an optional setup, the change and then a look at the
 * slots, filters, gains or stages it should have touched. The other upsets many objects by hand,
 * prepares the processor again at a new rate and block size, and compares the objects with their
 * prepared values. Stage checks hang a recorder on the processor for one block. Some settings live
 * in globals shared by all processors, so the tests give them known values first or put them back
 * afterwards.
 */
#include "processor/PluginProcessor.h"
#include "tests/support/ChainTestUtils.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using testsupport::StageRecorder;
using S = ChainStage;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// The first tape delay as its next block finds it: it hands the settings it was
// given to its lines at the start of a block, and with no block running the test
// hands them over itself.
Q_204& delayAtNextBlock (PluginProcessor& p)
{
    auto& delay = p.getTapeDelay1();
    delay.applyPendingSettings();
    return delay;
}

// Each block is made with the same arguments, so callers can count on a signal being there but not
// on a sine that runs on from block to block.
void processBlocks (PluginProcessor& p, int blocks, double amplitude = 0.25)
{
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        auto buffer = testsupport::makeSine<double> (2, blockSize, 441.0, rate, amplitude);
        p.processBlock (buffer, midi);
    }
}

std::vector<ChainStage> stagesOfOneBlock (PluginProcessor& p)
{
    StageRecorder recorder;
    p.setChainProbe (&recorder);
    processBlocks (p, 1);
    // The recorder lives on this stack frame, so the probe must be taken off before returning, or
    // the processor would keep a pointer to a dead object.
    p.setChainProbe (nullptr);
    return recorder.recorded();
}

// Looks only for presence; the order of the stages and repeats do not matter to the callers.
bool runs (const std::vector<ChainStage>& stages, ChainStage stage)
{
    return std::find (stages.begin(), stages.end(), stage) != stages.end();
}

// The largest difference between the signals after two stages of one block.
double changeBetween (PluginProcessor& p, ChainStage before, ChainStage after)
{
    StageRecorder recorder;
    // The stages to capture have to be named before the block runs, as the signals exist only
    // while it passes through.
    recorder.captureAfter ({ before, after }, 2, blockSize);
    p.setChainProbe (&recorder);
    // Both signals come from this single block, so their difference is what the stages after the
    // first one did, not a change from one block to the next.
    processBlocks (p, 1);
    p.setChainProbe (nullptr);
    const auto* a = recorder.signalAfter (before);
    const auto* b = recorder.signalAfter (after);
    // A stage that did not run gives -1. No true difference is negative, so this fails a check for
    // a change as well as a check for exactly 0.
    if (a == nullptr || b == nullptr)
        return -1.0;
    double largest = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            largest = std::max (largest, std::abs (a->getSample (c, i) - b->getSample (c, i)));
    return largest;
}

// Decibels to a linear factor: 6 dB gives about 1.995, -6 dB about 0.501. It works in float, the
// type of the filter gains it is compared with.
float gainOf (float dB)
{
    return std::pow (10.0f, dB / 20.0f);
}

// One row of the parameter-change table: a setup that makes its effect visible, the
// change itself, and what it did to the processor's objects.
struct Row
{
    // Matched against the processor's own list of ids, which must find exactly one row for each.
    const char* id;
    float value;
    // May be empty, in which case it is skipped; effect is called without a check, so a row must
    // supply it.
    std::function<void (PluginProcessor&)> before;
    std::function<void (PluginProcessor&)> effect;
};

const std::vector<Row>& rows()
{
    // Built on first use and kept until the program ends, so the returned reference stays valid.
    // The lambdas capture nothing and work only on the processor handed to them, which lets fresh
    // processors share the table.
    static const std::vector<Row> table = {
        { ids::infoDump, 1.0f, nullptr, [] (PluginProcessor& p) { EXPECT_EQ (p.getSettingValues().get (100), 1.0f); } },
        { ids::bypass, 1.0f, nullptr,
          [] (PluginProcessor& p)
          {
              // The block comes out as the input, 52 samples late.
              juce::AudioBuffer<double> impulse (2, blockSize);
              impulse.clear();
              impulse.setSample (0, 0, 1.0);
              juce::MidiBuffer midi;
              p.processBlock (impulse, midi);
              // 0.0011 x 48000 is 52.8, cut to 52. Exact equality holds because a delay of whole
              // samples moves values without interpolating them.
              EXPECT_EQ (impulse.getSample (0, 52), 1.0);
              EXPECT_EQ (impulse.getSample (0, 0), 0.0);
          } },
        { ids::polarity, 1.0f, nullptr,
          [] (PluginProcessor& p) { EXPECT_TRUE (runs (stagesOfOneBlock (p), S::polarity)); } },
        // Stage Focus and Center SW shape the side gain the calibration derives.
        { ids::stageFocus, 0.0f, nullptr,
          [] (PluginProcessor& p)
          {
              // The side gain is worked out while a block runs, so both processors need one before
              // slot 197 can be compared. The row asks only that the value differs from the
              // default's, not by how much.
              processBlocks (p, 1);
              PluginProcessor reference;
              testsupport::prepareLikeHost (reference, rate, blockSize);
              processBlocks (reference, 1);
              EXPECT_NE (p.getSettingValues().get (197), reference.getSettingValues().get (197));
          } },
        { ids::centerSwitch, 1.0f, nullptr,
          [] (PluginProcessor& p)
          {
              processBlocks (p, 1);
              PluginProcessor reference;
              testsupport::prepareLikeHost (reference, rate, blockSize);
              processBlocks (reference, 1);
              EXPECT_NE (p.getSettingValues().get (197), reference.getSettingValues().get (197));
          } },
        { ids::modulationSwitch, 0.0f, nullptr,
          [] (PluginProcessor& p)
          {
              EXPECT_TRUE (p.getModulationUnit1().isBypassed());
              EXPECT_TRUE (p.getModulationUnit2().isBypassed());
              // With both units bypassed their delay is gone from the path, so the reported
              // latency drops to 0; left at 52, the host would shift the track wrongly.
              EXPECT_EQ (p.getLatencySamples(), 0);
          } },
        { ids::delaySwitch, 1.0f, nullptr,
          [] (PluginProcessor& p)
          {
              EXPECT_TRUE (runs (stagesOfOneBlock (p), S::tapeDelay1));
              // Echoes are meant to be late, so turning the delay on must not add its time to the
              // latency the host compensates.
              EXPECT_EQ (p.getLatencySamples(), 52);
          } },
        { ids::delayRate, 2.0f, nullptr,
          [] (PluginProcessor& p) { EXPECT_EQ (delayAtNextBlock (p).getBBDelay().getDelayTime(), 0.0625); } },
        { ids::delayFeedback, 100.0f, nullptr,
          [] (PluginProcessor& p)
          {
              // 100 % is held to 0.7, so the repeats still die away.
              EXPECT_EQ (p.getTapeDelay1().getFeedback(), 0.7f);
              // The line gets a quarter of that, about 0.175, and only once the settings are
              // handed over. The expected value starts from the float 0.7 because the double 0.7
              // is a slightly different number, which exact comparison would reject.
              EXPECT_EQ (delayAtNextBlock (p).getBBDelay().getFeedback(), static_cast<double> (0.7f) * 0.25);
          } },
        { ids::delayOffset, 5.0f, nullptr,
          [] (PluginProcessor& p)
          { EXPECT_NEAR (delayAtNextBlock (p).getOffsetDelay (0).getDelayTarget(), 2400.0, 1e-3); } },
        { ids::delayBlend, 30.0f, nullptr,
          [] (PluginProcessor& p) { EXPECT_NEAR (p.getTapeDelay1().getBlendTarget(), 0.3, 1e-7); } },
        { ids::delayLowPass, 12000.0f, nullptr,
          [] (PluginProcessor& p) { EXPECT_EQ (p.getTapeDelay1().getLowPassFrequency(), 12000.0); } },
        { ids::delayHighPass, 100.0f, nullptr,
          [] (PluginProcessor& p) { EXPECT_EQ (p.getTapeDelay1().getHighPassFrequency(), 100.0); } },
        { ids::input, 6.0f, nullptr,
          [] (PluginProcessor& p)
          { EXPECT_FLOAT_EQ (static_cast<float> (p.getInputGain().getTarget()), gainOf (6.0f)); } },
        { ids::output, -6.0f, nullptr,
          [] (PluginProcessor& p)
          { EXPECT_FLOAT_EQ (static_cast<float> (p.getOutputGain().getTarget()), gainOf (-6.0f)); } },
        { ids::hiss, 40.0f, nullptr,
          [] (PluginProcessor& p)
          {
              EXPECT_EQ (p.getSettingValues().get (196), 40.0f);
              EXPECT_TRUE (runs (stagesOfOneBlock (p), S::hiss));
              // The level follows the global dim switch: 40 with it at 0, otherwise 0. The test
              // pins it to 0 before walking the table, so 40 is expected here.
              EXPECT_EQ (p.getHiss().getLevel(), globalHissDim.load() == 0.0f ? 40.0 : 0.0);
          } },
        { ids::hissDim, 1.0f, nullptr, [] (PluginProcessor&) { EXPECT_EQ (globalHissDim.load(), 1.0f); } },
        { ids::shelfPosition, 1.0f, nullptr,
          [] (PluginProcessor& p)
          {
              // Both checks read one recording, as each call would run another block. The shelves
              // must appear in one place only, or they would act twice.
              const auto stages = stagesOfOneBlock (p);
              EXPECT_TRUE (runs (stages, S::preShelves));
              EXPECT_FALSE (runs (stages, S::postShelves));
          } },
        { ids::lowShelfSwitch, 0.0f,
          [] (PluginProcessor& p)
          {
              // A shelf at 0 dB is flat and switching it off would change nothing, so it first
              // gets a gain. The other shelf is turned off because the two share a stage and its
              // effect would hide the result.
              p.parameterChanged (ids::lowShelfGain, 10.0f);
              p.parameterChanged (ids::highShelfSwitch, 0.0f);
              processBlocks (p, 4); // the shelf glides to its gain
              // Proves that the shelf was at work; without this, the zero expected after the
              // switch would mean little.
              EXPECT_GT (changeBetween (p, S::outputShelf, S::postShelves), 1.0e-6);
          },
          [] (PluginProcessor& p) { EXPECT_EQ (changeBetween (p, S::outputShelf, S::postShelves), 0.0); } },
        { ids::lowShelfGain, 10.0f, nullptr,
          [] (PluginProcessor& p) { EXPECT_FLOAT_EQ (p.getLowShelfFilter().getGain (1), gainOf (6.0f)); } },
        { ids::highShelfSwitch, 0.0f,
          [] (PluginProcessor& p)
          {
              // Mirrors the low-shelf row with a cut, and with the low shelf out of the way.
              p.parameterChanged (ids::highShelfGain, -10.0f);
              p.parameterChanged (ids::lowShelfSwitch, 0.0f);
              processBlocks (p, 4);
              EXPECT_GT (changeBetween (p, S::outputShelf, S::postShelves), 1.0e-6);
          },
          [] (PluginProcessor& p) { EXPECT_EQ (changeBetween (p, S::outputShelf, S::postShelves), 0.0); } },
        { ids::highShelfGain, -10.0f, nullptr,
          [] (PluginProcessor& p) { EXPECT_FLOAT_EQ (p.getHighShelfFilter().getGain (0), gainOf (-6.9f)); } },
        { ids::tapeSpeed, 1.0f, nullptr,
          [] (PluginProcessor& p)
          {
              EXPECT_EQ (p.getSettingValues().getInt (SettingSlots::tapeSpeedSlot), 1);
              // Ten to the power -0.45 is -9 dB.
              EXPECT_FLOAT_EQ (static_cast<float> (p.getSpeedGainIn().getTarget()), std::pow (10.0f, -0.45f));
          } },
        { ids::tapeFormula, 1.0f, nullptr,
          [] (PluginProcessor& p)
          {
              EXPECT_EQ (p.getSettingValues().getInt (SettingSlots::tapeFormulaSlot), 1);
              // In this formula position the speed make-up stage drops out of the chain, whatever
              // gain it holds.
              EXPECT_FALSE (runs (stagesOfOneBlock (p), S::speedGainIn));
          } },
        { ids::tapeMode, 1.0f, nullptr,
          [] (PluginProcessor& p)
          {
              EXPECT_EQ (p.getSettingValues().getInt (SettingSlots::tapeModeSlot), 1);
              // Position 1 takes the tape out of the path, so its bands must not run at all.
              EXPECT_FALSE (runs (stagesOfOneBlock (p), S::bands));
          } },
        { ids::lofiSwitch, 1.0f, nullptr,
          [] (PluginProcessor& p) { EXPECT_TRUE (runs (stagesOfOneBlock (p), S::lofi)); } },
        { ids::lofiRange, 10.0f, nullptr,
          [] (PluginProcessor& p)
          {
              // The range moves only the low shelf, to 1000 Hz at full setting; the high shelf
              // stays at 5000 Hz.
              EXPECT_DOUBLE_EQ (p.getLofiLowShelf().getFrequency(), 1000.0);
              EXPECT_DOUBLE_EQ (p.getLofiHighShelf().getFrequency(), 5000.0);
          } },
        { ids::audioDimming, 1.0f, nullptr, [] (PluginProcessor& p) { EXPECT_EQ (p.getAudioDimming(), 1.0f); } },
        { ids::biasLowSwitch, 0.0f,
          [] (PluginProcessor& p)
          {
              // A tone amount as the calibration sets it, and Bias LO at -2, which
              // raises the amount by 62.7 %.
              p.getSettingValues().set (190, 39.0f);
              // The slot has to be filled before this call, because the change works out the tone
              // gain from the amount it finds there.
              p.parameterChanged (ids::biasLow, -2.0f);
              // 39 x 1.627 / 20 is about 3.173, with a negative sign.
              EXPECT_NEAR (p.getToneBlock (1).getGainOffsetDb(), -39.0f * 1.627f / 20.0f, 1.0e-4);
          },
          [] (PluginProcessor& p)
          {
              // Off means the plain amount again, -1.95, although Bias LO itself still stands at
              // -2.
              EXPECT_NEAR (p.getToneBlock (1).getGainOffsetDb(), -39.0f / 20.0f, 1.0e-4);
              EXPECT_FALSE (runs (stagesOfOneBlock (p), S::biasLow));
          } },
        { ids::biasLow, 10.0f, nullptr,
          [] (PluginProcessor& p)
          {
              EXPECT_EQ (p.getSettingValues().get (217), 10.0f);
              // The slot keeps the raw 10 while the two filters take scaled shares, 1 dB and 1.5
              // dB. Reading channel 0 of one and channel 1 of the other covers both channels with
              // two checks.
              EXPECT_FLOAT_EQ (p.getBiasLowFilter (0).getGain (0), gainOf (1.0f));
              EXPECT_FLOAT_EQ (p.getBiasLowFilter (1).getGain (1), gainOf (1.5f));
          } },
        { ids::biasHighSwitch, 0.0f, nullptr,
          [] (PluginProcessor& p) { EXPECT_FALSE (runs (stagesOfOneBlock (p), S::biasHigh)); } },
        { ids::biasHigh, -10.0f, nullptr,
          [] (PluginProcessor& p)
          {
              EXPECT_EQ (p.getSettingValues().get (220), -10.0f);
              // Here both filters get the same 1.5 dB, as a cut for a negative setting.
              EXPECT_FLOAT_EQ (p.getBiasHighFilter (0).getGain (0), gainOf (-1.5f));
              EXPECT_FLOAT_EQ (p.getBiasHighFilter (1).getGain (1), gainOf (-1.5f));
          } },
        // Mod. Mode picks the unit that runs; the other one's delay lines stand still.
        { ids::modulationMode, 0.0f, nullptr,
          [] (PluginProcessor& p)
          {
              // Taken before the blocks run, since only a comparison over time shows which unit
              // moves: the idle one must be exactly where it was, the chosen one must have
              // travelled.
              const double slow = p.getModulationUnit1().getLeftLine().getCurrentDelay();
              const double wide = p.getModulationUnit2().getLeftLine().getCurrentDelay();
              processBlocks (p, 2);
              EXPECT_EQ (p.getModulationUnit1().getLeftLine().getCurrentDelay(), slow);
              EXPECT_NE (p.getModulationUnit2().getLeftLine().getCurrentDelay(), wide);
          } },
        { ids::wow, 40.0f, nullptr,
          [] (PluginProcessor& p)
          {
              EXPECT_EQ (p.getSettingValues().get (224), 40.0f);
              // Wow sets the depth and Flutter, in the next row, the rate; checking the slot and
              // the unit separately shows where a broken link lies.
              EXPECT_EQ (p.getModulationUnit2().getDepthPercent(), 40.0f);
          } },
        { ids::flutter, 60.0f, nullptr,
          [] (PluginProcessor& p)
          {
              EXPECT_EQ (p.getSettingValues().get (226), 60.0f);
              EXPECT_EQ (p.getModulationUnit2().getRatePercent(), 60.0f);
          } },
        { ids::flange, 1.0f, nullptr,
          [] (PluginProcessor& p)
          {
              // Equal parts of dry and delayed sound make the comb effect. Both units get the mix,
              // so a later change of Mod. Mode keeps it.
              EXPECT_EQ (p.getModulationUnit1().getMix(), 0.5);
              EXPECT_EQ (p.getModulationUnit2().getMix(), 0.5);
              // Half of the output is now undelayed, so no latency may be reported for the host to
              // compensate.
              EXPECT_EQ (p.getLatencySamples(), 0);
          } },
    };
    return table;
}
} // namespace

TEST (WiringAudit, EveryParameterChangeReachesTheObjectsItDrives)
{
    // These globals outlive the processors. The hiss row depends on the dim switch and the Hiss
    // Dim row changes it, so the test starts from known values and not from what an earlier test
    // left.
    const testsupport::ScopedGlobal hissDim (globalHissDim, 0.0f);
    const testsupport::ScopedGlobal rawInput (globalRawInput, 0.0f);

    // No identifier the processor dispatches is left out.
    PluginProcessor dispatcher;
    auto expected = dispatcher.getParameterIDs();
    // This id is dispatched but not part of the list returned above, so it is added by hand.
    expected.add (ids::audioDimming);
    // A count of 0 is a parameter without a check; 2 would be a row entered twice.
    for (const auto& id : expected)
        EXPECT_EQ (std::count_if (rows().begin(), rows().end(), [&] (const Row& r) { return id == r.id; }), 1) << id;

    for (const auto& row : rows())
    {
        SCOPED_TRACE (row.id);
        PluginProcessor p;
        testsupport::prepareLikeHost (p, rate, blockSize);
        // The tape rows look at their slots right after the change, while a dimming fade would
        // still be holding the new value back.
        testsupport::switchOffAudioDimming (p);
        if (row.before)
            row.before (p);
        p.parameterChanged (row.id, row.value);
        row.effect (p);
        // Asks background jobs to stop and waits up to 2 s, so that none outlives the processor,
        // which is destroyed at the end of this pass.
        p.getPool().removeAllJobs (true, 2000);
    }
}

TEST (WiringAudit, EveryPreparationStepReachesItsObjects)
{
    const testsupport::ScopedGlobal hissDim (globalHissDim, 0.0f);
    // Preparation overwrites this global, so its value is kept here and put back at the end for
    // other tests.
    const float savedColourBlind = globalColorblindMode.load();
    // Both differ from the first preparation, so a leftover from it cannot pass. The odd block
    // size also shows up anything that assumes a round number.
    constexpr double newRate = 88200.0;
    constexpr int newBlock = 333;

    PluginProcessor p;
    testsupport::prepareLikeHost (p, 44100.0, 512);
    // Loud blocks put levels into the history and move the meters and filters, so the later checks
    // for zero see a true reset and not a first start.
    processBlocks (p, 8, 0.9);

    // Leave objects where only a fresh preparation brings them back.
    p.getInputGain().setCurrentAndTarget (0.01f);
    p.getOutputGain().setCurrentAndTarget (0.01f);
    p.getSpeedGainIn().setCurrentAndTarget (0.5f);
    p.getSaturationEngine().setParameter (21, 6.0f);
    p.getLowShelfFilter().setGain (0.3f);
    p.getModulationUnit2().setDepthPercent (77.0f);
    p.getModulationUnit2().updateMapping();
    // This one is meant to survive: step 14 expects the limiter to take its threshold of -2.5 from
    // the slot.
    p.getSettingValues().set (192, -2.5f);
    p.getLimiter().releaseMs = 80.0;
    globalColorblindMode.store (5.0f);
    // Set through the parameter tree and not on the objects, so these values are what the re-send
    // must find. The host call takes a 0 to 1 value, hence the conversion from 3 dB.
    p.getParameterTree()
        .getParameter (ids::input)
        ->setValueNotifyingHost (p.getParameterTree().getParameter (ids::input)->convertTo0to1 (3.0f));
    p.getParameterTree()
        .getParameter (ids::lowShelfGain)
        ->setValueNotifyingHost (p.getParameterTree().getParameter (ids::lowShelfGain)->convertTo0to1 (10.0f));
    // Spoiled again because the parameter change just made may have set the shelf already; only
    // the preparation can now bring it to its right gain.
    p.getLowShelfFilter().setGain (0.3f);

    // Released and prepared again, the way a host changes the rate on a plugin that has been
    // playing.
    p.releaseResources();
    testsupport::prepareLikeHost (p, newRate, newBlock);

    // 1. The process spec: rate, block size and channels.
    EXPECT_EQ (p.getProcessSpec().sampleRate, newRate);
    EXPECT_EQ (p.getProcessSpec().maximumBlockSize, static_cast<juce::uint32> (newBlock));
    EXPECT_EQ (p.getProcessSpec().numChannels, 2u);
    // 2. The calibration history, all zeros.
    const int history = static_cast<int> (16.0 * std::pow (1024.0 / newBlock, 0.8));
    // Smaller blocks get more entries: 16 x (1024 / 333)^0.8 is 39.3, cut to 39, where a block of
    // 1024 would give 16.
    EXPECT_EQ (p.getLevelHistoryLength(), history);
    // The size is settled first and stops the test if wrong, because the loop below would pass on
    // an empty history without checking anything.
    ASSERT_EQ (p.getLevelHistory().size(), history);
    for (float level : p.getLevelHistory())
        EXPECT_EQ (level, 0.0f);
    // 3. Meters and their ballistics timer.
    EXPECT_EQ (p.getLevelMeterHistoryLength(), PluginProcessor::meterHistoryLengthFor (newBlock));
    EXPECT_TRUE (p.isTimerRunning (17));
    // 4. The final dry/wet stage holds one block.
    EXPECT_EQ (p.getDryWetStage().getWetBuffer().getNumSamples(), newBlock);
    // 5. The five bands.
    for (int b = 0; b < 5; ++b)
    {
        EXPECT_EQ (p.getBand (b).getCompressor (0).sampleRate, newRate) << b;
        EXPECT_EQ (p.getBand (b).getBell().getSampleRate(), newRate) << b;
    }
    // 6. The saturation engine, back at its default settings.
    {
        // The default is read from a processor that was never upset, so the check holds even if
        // the default changes. The old value here was the 6 set above.
        PluginProcessor fresh;
        testsupport::prepareLikeHost (fresh, newRate, newBlock);
        EXPECT_EQ (p.getSaturationEngine().getSetting (21), fresh.getSaturationEngine().getSetting (21));
    }
    EXPECT_EQ (p.getSaturationEngine().getSpec().sampleRate, newRate);
    // 7. The modulation units: the second in the wide range.
    EXPECT_EQ (p.getModulationUnit1().getSpec().sampleRate, newRate);
    EXPECT_EQ (p.getModulationUnit2().getSpec().sampleRate, newRate);
    // The units keep their own ranges whatever the Flange parameter says: this query is about the
    // width of the delay sweep, not about the mix.
    EXPECT_FALSE (p.getModulationUnit1().isFlange());
    EXPECT_TRUE (p.getModulationUnit2().isFlange());
    // 8. The bypass delay: trunc(0.0011 x rate).
    EXPECT_EQ (p.getBypassDelay().getDelaySamples(), 97);
    // 9. The STK host.
    EXPECT_EQ (p.getDspHost().getSampleRate(), newRate);
    // 10. The tape delays.
    for (auto* delay : { &p.getTapeDelay1(), &p.getTapeDelay2() })
        EXPECT_EQ (delay->getSaturator().getDrive(), 0.0f);
    // The first delay is driven at +12 dB and brought down by 6 dB after; the second gets +3 dB in
    // and unity out.
    EXPECT_FLOAT_EQ (static_cast<float> (p.getTapeDelay1().getInputGain().getTarget()), std::pow (10.0f, 0.6f));
    EXPECT_FLOAT_EQ (static_cast<float> (p.getTapeDelay1().getOutputGain().getTarget()), std::pow (10.0f, -0.3f));
    EXPECT_FLOAT_EQ (static_cast<float> (p.getTapeDelay2().getInputGain().getTarget()), std::pow (10.0f, 0.15f));
    EXPECT_EQ (p.getTapeDelay2().getOutputGain().getTarget(), 1.0);
    EXPECT_EQ (p.getTapeDelay2().getFeedback(), 0.0f);
    EXPECT_EQ (p.getTapeDelay2().getLowPassFrequency(), 21000.0);
    EXPECT_EQ (p.getTapeDelay2().getHighPassFrequency(), 1.0);
    EXPECT_EQ (p.getTapeDelay2().getBlendTarget(), 0.0);
    // 11. The gain ramps sit at the parameters' gains.
    EXPECT_FLOAT_EQ (static_cast<float> (p.getInputGain().getCurrent()), gainOf (3.0f));
    // The current value counts as well as the target: a ramp left at the 0.01 set above would fade
    // the sound in over the first blocks.
    EXPECT_EQ (p.getInputGain().getCurrent(), p.getInputGain().getTarget());
    EXPECT_EQ (p.getOutputGain().getCurrent(), 1.0);
    EXPECT_EQ (p.getSideGain().getCurrent(), 1.0);
    // 12. The stereo stages.
    EXPECT_EQ (p.getLayerHighPassSvf().getCutoffFrequency(), 60.0);
    EXPECT_EQ (p.getLayerHighPass().getFrequency (0), 60.0f);
    EXPECT_EQ (p.getLayerHighPass().getQ (1), 0.707f);
    EXPECT_EQ (p.getLayerHighPass().getSampleRate(), newRate);
    EXPECT_EQ (p.getLayerSaturator().getDrive(), 0.04f);
    EXPECT_EQ (p.getLayerSaturator().getMode(), 1);
    EXPECT_FLOAT_EQ (static_cast<float> (p.getSideHighPassFilter().getCutoffFrequency()), 38.52f);
    // 13. The tone section.
    {
        // The section's update then sets the peak's Q from the base frequency.
        const float f = p.getSettingValues().get (189);
        // Q falls as the frequency rises: 10 Hz gives 1.7 and 45 Hz gives 1.214. The frequency is
        // read from its slot, so the check follows whatever base the preparation chose.
        EXPECT_FLOAT_EQ (p.getTonePeakFilter().getQ (0), 2.914f - ((f - 10.0f) * 0.486f / 35.0f + 1.214f));
        EXPECT_FLOAT_EQ (p.getTonePeakFilter().getFrequency (1), f);
    }
    EXPECT_EQ (p.getToneHighPass().getQ (1), 0.707f);
    EXPECT_EQ (p.getTonePeakFilter().getSampleRate(), newRate);
    EXPECT_EQ (p.getToneHighPass().getSampleRate(), newRate);
    // 14. The limiter stage at the stored threshold; its reduction meter eases over 2 s.
    EXPECT_EQ (p.getLimiter().sampleRate, newRate);
    EXPECT_EQ (p.getLimiter().thresholdDb, -2.5);
    // Back from the 80 ms set above, unlike the threshold, which is kept.
    EXPECT_EQ (p.getLimiter().releaseMs, 10.0);
    {
        // This is a copy, so stepping it does not disturb the processor's own meter.
        auto meter = p.getGainReductionMeter();
        EXPECT_EQ (meter.getCurrentValue(), 0.0);
        meter.setTargetValue (1.0);
        // 2 s are 176400 steps at this rate. One step short it must still be moving and the next
        // must end it, which pins the length to the sample.
        meter.skip (static_cast<int> (2.0 * newRate) - 1);
        EXPECT_TRUE (meter.isSmoothing());
        meter.skip (1);
        EXPECT_FALSE (meter.isSmoothing());
    }
    // 15. The saturator pair, whose preparation sets the module's DC-blocker cutoff last.
    EXPECT_EQ (p.getSaturatorPair().getFirst().getPreparedSampleRate(), static_cast<int> (newRate));
    EXPECT_EQ (p.getSaturatorPair().getSecond().getDrive(), 0.0f);
    EXPECT_EQ (globalDcBlockerCutoff, 15.0f);
    // 16. The hiss filters are designed for the new rate.
    {
        // The filter is designed again here with a gain of +20.7 dB. Its first coefficient depends
        // on rate, frequency, Q and gain together, so comparing that one is enough to notice a
        // design left at the old rate.
        const auto design = juce::dsp::IIR::Coefficients<double>::makeHighShelf (
            newRate, 22000.0, 0.45, static_cast<double> (std::pow (10.0f, 1.035f)));
        EXPECT_NEAR (p.getHiss().getStepCoefficients (0).coefficients[0], design->coefficients[0], 1e-9);
    }
    // 17. The presence filter.
    EXPECT_EQ (p.getPresenceFilter().getFrequency (1), 647.8f);
    // About -1.21 dB.
    EXPECT_EQ (p.getPresenceFilter().getGain (0), std::pow (10.0f, -0.0605f));
    EXPECT_EQ (p.getPresenceFilter().getQ (1), 0.85f);
    EXPECT_EQ (p.getPresenceFilter().getSampleRate(), newRate);
    // 18. The seven shelves.
    const struct
    {
        // A reference, so the loop checks the processor's own filters and not copies of them.
        StereoFilter& filter;
        float frequency, q;
    } shelves[] = { { p.getLowShelfFilter(), 65.406f, 0.15f },  { p.getHighShelfFilter(), 2637.02f, 0.6f },
                    { p.getOutputShelf(), 2637.02f, 0.6f },     { p.getBiasLowFilter (0), 150.0f, 0.5f },
                    { p.getBiasLowFilter (1), 80.0f, 0.4f },    { p.getBiasHighFilter (0), 8000.0f, 0.4f },
                    { p.getBiasHighFilter (1), 12000.0f, 0.4f } };
    for (const auto& s : shelves)
    {
        // Frequency is read from channel 1 and Q from channel 0, so a setting that reached only
        // one channel can be noticed.
        EXPECT_EQ (s.filter.getFrequency (1), s.frequency);
        EXPECT_EQ (s.filter.getQ (0), s.q);
        EXPECT_EQ (s.filter.getSampleRate(), newRate);
    }
    // 19. The lo-fi sections (the re-send then puts the low shelf at Lo-fi Range 0's 96 Hz).
    EXPECT_EQ (p.getLofiLowShelf().getType(), 2);
    EXPECT_EQ (p.getLofiHighShelf().getType(), 3);
    EXPECT_EQ (p.getLofiPeak().getType(), 5);
    for (auto* s : { &p.getLofiLowShelf(), &p.getLofiHighShelf(), &p.getLofiPeak() })
    {
        EXPECT_TRUE (s->isEnabled());
        EXPECT_EQ (s->getSampleRate(), newRate);
    }
    EXPECT_DOUBLE_EQ (p.getLofiLowShelf().getFrequency(), 96.0);
    EXPECT_DOUBLE_EQ (p.getLofiHighShelf().getFrequency(), 5000.0);
    EXPECT_DOUBLE_EQ (p.getLofiPeak().getFrequency(), 800.0);
    EXPECT_DOUBLE_EQ (p.getLofiPeak().getQ(), 0.5);
    EXPECT_DOUBLE_EQ (p.getLofiPeak().getTargetGain(), 0.63);
    EXPECT_DOUBLE_EQ (p.getLofiLowShelf().getTargetGain(), -0.5);
    // 20. The Default preset's options and the speed make-up gains.
    {
        const auto dimming = p.getDefaultPresetOption (ids::audioDimming, ids::extraSection);
        const int n = static_cast<int> (dimming) - 1;
        // Options are stored one higher than the value they stand for: 1 means off and 2 means on.
        // A stored 0 or -1 counts as not set and turns dimming on.
        EXPECT_EQ (p.getAudioDimming(), n == -1 || static_cast<int> (dimming) == -1 ? 1.0f : static_cast<float> (n));
        const auto colourBlind = static_cast<float> (p.getDefaultPresetOption (ids::colourBlind, ids::extraSection));
        // The same shift by one, but with another limit: a stored 3 gives 2 and a stored -1 falls
        // back to 0, while a stored 0 passes through as -1.
        EXPECT_EQ (globalColorblindMode.load(), colourBlind - 1.0f < -1.0f ? 0.0f : colourBlind - 1.0f);
    }
    // The current values are read, as the ramps must stand there without gliding. -9 dB and +9 dB
    // cancel each other.
    EXPECT_FLOAT_EQ (static_cast<float> (p.getSpeedGainIn().getCurrent()), std::pow (10.0f, -0.45f));
    EXPECT_FLOAT_EQ (static_cast<float> (p.getSpeedGainOut().getCurrent()), std::pow (10.0f, 0.45f));
    // 21. The re-send brings every object to the parameters' values.
    EXPECT_FLOAT_EQ (p.getLowShelfFilter().getGain (0), gainOf (6.0f));
    // The depth had been set to 77 by hand; 10 is the parameter's value.
    EXPECT_EQ (p.getModulationUnit2().getDepthPercent(), 10.0f);
    // 0.0011 x 88200 is 97.02, cut to 97. It equals the bypass delay checked in step 8, so
    // switching to bypass does not shift the sound in time.
    EXPECT_EQ (p.getLatencySamples(), 97);
    EXPECT_EQ (globalHissDim.load(), 0.0f);

    p.getPool().removeAllJobs (true, 2000);
    globalColorblindMode.store (savedColourBlind);
}
