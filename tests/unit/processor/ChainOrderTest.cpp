/*
 * Sets up a processor, sends it sine blocks and compares the stages a probe recorded during one
 * block with an expected list. The order tests share a path: set the raw-input global, prepare the
 * processor, set the parameters, run warm-up blocks where a test needs settled calibration slots,
 * then record one block. Most expected lists are derived from a single all-on order by erasing or
 * inserting stages, so a change to that order reaches several tests. The gain test goes one step
 * further and captures the signal after chosen stages, so that each fixed gain can be measured as
 * the ratio of two neighbouring captures.
 */
#include "processor/PluginProcessor.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ChainTestUtils.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>

using testsupport::AllocationCounter;
using testsupport::describe;
using testsupport::ScopedGlobal;
using testsupport::setParameter;
using testsupport::StageRecorder;
using S = ChainStage;

namespace
{
// Used for preparing the processor and for making the sines, so both agree. 512 samples at 48 kHz
// are about 10.7 ms.
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// Every switch of the chain on: "456" at 30 ips, whose calibration switches on the
// saturation engine, the saturation layer, the side high-pass, the tone section and
// the limiter, and keeps the width stage before the limiter (slot 198 at 0).
void switchEverythingOn (PluginProcessor& p)
{
    // This does not take the dimming stage out of the chain: S::dimming is still expected in
    // everySwitchOnOrder.
    testsupport::switchOffAudioDimming (p);
    // The value is inverted compared with the switches below: 0 is tape on, 1 is the pass-through
    // that TapePassedThrough tests.
    setParameter (p, ids::tapeMode, 0.0f);
    setParameter (p, ids::tapeFormula, 0.0f);
    setParameter (p, ids::tapeSpeed, 1.0f);
    setParameter (p, ids::lofiSwitch, 1.0f);
    setParameter (p, ids::biasHighSwitch, 1.0f);
    setParameter (p, ids::biasLowSwitch, 1.0f);
    setParameter (p, ids::modulationSwitch, 1.0f);
    setParameter (p, ids::delaySwitch, 1.0f);
    // An amount, not a switch, but 0 leaves the hiss stage out, so the all-on state needs a value
    // above 0.
    setParameter (p, ids::hiss, 50.0f);
    // 0 runs the shelves late, as postShelves, and 1 runs them early, as preShelves. One setting
    // cannot show both, so everySwitchOnOrder has no preShelves.
    setParameter (p, ids::shelfPosition, 0.0f);
    setParameter (p, ids::lowShelfSwitch, 1.0f);
    setParameter (p, ids::highShelfSwitch, 1.0f);
    setParameter (p, ids::polarity, 1.0f);
}

// Warm-up whose output is thrown away. It gives the calibration inside the chain blocks to work
// on, so that the slots it writes can be checked before a test records. A low amplitude steers it
// to other values, as the 0.01 in TapePassedThrough does.
void processBlocks (PluginProcessor& p, int blocks, double amplitude, int channels = 2)
{
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        // A new buffer for each block, because processBlock overwrites its input. No phase is
        // handed on: 512 samples hold about 4.7 cycles of 441 Hz, so the sine does not join up at
        // the block borders.
        auto buffer = testsupport::makeSine<double> (channels, blockSize, 441.0, rate, amplitude);
        p.processBlock (buffer, midi);
    }
}

// The stages of one block of a -12 dBFS sine, recorded without allocating.
std::vector<ChainStage> stagesOfOneBlock (PluginProcessor& p, int channels = 2)
{
    // Recorder, buffer and MIDI buffer are built before the counter starts, which keeps their own
    // allocations out of the count.
    StageRecorder recorder;
    auto buffer = testsupport::makeSine<double> (channels, blockSize, 441.0, rate, 0.25);
    juce::MidiBuffer midi;
    p.setChainProbe (&recorder);
    {
        AllocationCounter allocations;
        p.processBlock (buffer, midi);
        // Without an active counter a count of 0 would prove nothing, so the check is left out
        // then.
        if (AllocationCounter::isActive())
        {
            EXPECT_EQ (allocations.count(), 0u);
        }
    }
    // The processor holds a pointer to a local recorder. It must be cleared before this function
    // returns, or the next block would call into a dead object.
    p.setChainProbe (nullptr);
    return recorder.recorded();
}

// The baseline of 30 stages for tape on, "456" at 30 ips and raw input 0. Tests copy it and edit
// the copy. Four stages used elsewhere are absent because this state does not run them:
// preShelves, rawInputMeters, midSideAfterShelves and limiterReset.
const std::vector<ChainStage> everySwitchOnOrder = {
    S::inputGain,    S::inputPeakMeters,  S::speedGainIn,  S::sideChainCopy,    S::lofi,        S::formulaMakeUpIn,
    S::bands,        S::calibration,      S::biasHigh,     S::saturationEngine, S::modulation,  S::tapeDelay1,
    S::tapeDelay2,   S::saturationLayer,  S::sideHighPass, S::biasLow,          S::toneSection, S::saturatorPair,
    S::presence,     S::midSide,          S::limiter,      S::outputShelf,      S::postShelves, S::hiss,
    S::speedGainOut, S::formulaMakeUpOut, S::outputGain,   S::dryWet,           S::dimming,     S::polarity,
};
} // namespace

TEST (ChainOrder, TapeOnWithEverySwitchOn)
{
    // At 0 the raw-input meters stay out of the order. At 1 they appear as rawInputMeters, as the
    // tests that set it to 1 expect.
    ScopedGlobal rawInput (globalRawInput, 0.0f);
    PluginProcessor p;
    testsupport::prepareLikeHost (p, rate, blockSize);
    switchEverythingOn (p);
    processBlocks (p, 4, 0.25);

    // Slot 198 decides where the width stage runs. An assertion stops the test here, since with
    // any other value the expected order would not apply and the mismatch below would mislead.
    ASSERT_EQ (p.getSettingValues().get (198), 0.0f);
    const auto stages = stagesOfOneBlock (p);
    EXPECT_EQ (stages, everySwitchOnOrder) << describe (stages);
}

TEST (ChainOrder, FirstTapeBlockAlreadyRunsTheStagesItsCalibrationSwitchesOn)
{
    // Before the first block the calibration's switches (slots 184 to 191) are all off;
    // the calibration inside the block turns them on before the chain tests them.
    ScopedGlobal rawInput (globalRawInput, 0.0f);
    PluginProcessor p;
    testsupport::prepareLikeHost (p, rate, blockSize);
    switchEverythingOn (p);
    for (int slot : { 184, 185, 186, 191 })
        ASSERT_EQ (p.getSettingValues().get (slot), 0.0f) << slot;

    // No warm-up on purpose: this recorded block is the first one. It can match the full order
    // because calibration stands eighth in the list, ahead of the saturation engine, the side
    // high-pass, the tone section and the limiter.
    const auto stages = stagesOfOneBlock (p);
    EXPECT_EQ (stages, everySwitchOnOrder) << describe (stages);
}

TEST (ChainOrder, WidthStageMovesBehindThePostShelvesWhenTheCalibrationSaysSo)
{
    // "456" at 15 ips puts the width stage after the post-position shelves.
    ScopedGlobal rawInput (globalRawInput, 0.0f);
    PluginProcessor p;
    testsupport::prepareLikeHost (p, rate, blockSize);
    switchEverythingOn (p);
    // Overrides the 30 ips that switchEverythingOn has just set, so it has to come after that
    // call.
    setParameter (p, ids::tapeSpeed, 0.0f);
    processBlocks (p, 4, 0.25);
    ASSERT_EQ (p.getSettingValues().get (198), 1.0f);

    // At 15 ips "456" makes up nothing before the bands.
    auto expected = everySwitchOnOrder;
    std::erase (expected, S::formulaMakeUpIn);
    std::erase (expected, S::midSide);
    // Inserting in front of hiss puts the stage directly behind postShelves, giving postShelves,
    // midSideAfterShelves, hiss. The position is looked up after both erasures because erasing
    // from a vector invalidates iterators behind the erased element. The result has 30 - 2 + 1 =
    // 29 stages.
    expected.insert (std::find (expected.begin(), expected.end(), S::hiss), S::midSideAfterShelves);
    const auto stages = stagesOfOneBlock (p);
    EXPECT_EQ (stages, expected) << describe (stages);
}

TEST (ChainOrder, SwitchesLeaveOutTheirStages)
{
    ScopedGlobal rawInput (globalRawInput, 1.0f);
    PluginProcessor p;
    testsupport::prepareLikeHost (p, rate, blockSize);
    switchEverythingOn (p);
    // "900" at 15 ips: no speed gains; pre shelves with the raw-input meters after them; every
    // optional stage off.
    setParameter (p, ids::tapeFormula, 1.0f);
    // The modulation switch is not touched, so it stays on from switchEverythingOn and modulation
    // remains in the expected list.
    setParameter (p, ids::tapeSpeed, 0.0f);
    setParameter (p, ids::shelfPosition, 1.0f);
    setParameter (p, ids::lofiSwitch, 0.0f);
    setParameter (p, ids::biasHighSwitch, 0.0f);
    setParameter (p, ids::biasLowSwitch, 0.0f);
    setParameter (p, ids::delaySwitch, 0.0f);
    setParameter (p, ids::hiss, 0.0f);
    setParameter (p, ids::polarity, 0.0f);
    processBlocks (p, 4, 0.25);

    // Written out in full instead of derived, because the start of the chain differs as well: the
    // pre shelves and the raw-input meters come before the side-chain copy. tapeDelay1 is gone
    // while tapeDelay2 still runs.
    const std::vector<ChainStage> expected = {
        S::inputGain,       S::inputPeakMeters, S::preShelves,   S::rawInputMeters,   S::sideChainCopy,
        S::formulaMakeUpIn, S::bands,           S::calibration,  S::saturationEngine, S::modulation,
        S::tapeDelay2,      S::saturationLayer, S::sideHighPass, S::toneSection,      S::saturatorPair,
        S::presence,        S::midSide,         S::limiter,      S::outputShelf,      S::formulaMakeUpOut,
        S::outputGain,      S::dryWet,          S::dimming,
    };
    ASSERT_EQ (p.getSettingValues().get (198), 0.0f);
    auto stages = stagesOfOneBlock (p);
    EXPECT_EQ (stages, expected) << describe (stages);

    // A shelf position other than 0 or 1 runs the shelves nowhere; a modulation mode
    // other than 0 or 1 runs no modulation unit.
    p.getSettingValues().set (200, 0.5f);
    // Slots 200 and 222 are written directly, past the parameters, to reach values between or
    // beyond the two positions. No warm-up follows, so the next block has to act on them at once.
    p.getSettingValues().set (222, 2.0f);
    // Only the two affected stages go. The raw-input meters stay although the pre shelves before
    // them no longer run.
    auto nowhere = expected;
    std::erase (nowhere, S::preShelves);
    std::erase (nowhere, S::modulation);
    stages = stagesOfOneBlock (p);
    EXPECT_EQ (stages, nowhere) << describe (stages);
}

TEST (ChainOrder, TapePassedThrough)
{
    for (const float shelfPosition : { 1.0f, 0.0f })
    {
        SCOPED_TRACE (shelfPosition);
        ScopedGlobal rawInput (globalRawInput, 1.0f);
        // Each shelf position needs its own processor: the limiter reset happens once after the
        // change to pass-through, so a reused one would need its threshold moved away from 0
        // again.
        PluginProcessor p;
        testsupport::prepareLikeHost (p, rate, blockSize);
        switchEverythingOn (p);
        setParameter (p, ids::shelfPosition, shelfPosition);

        // A quiet program makes the calibration pick its coldest vector, whose limiter
        // threshold lies below 0 dB.
        processBlocks (p, 40, 0.01);
        // Guards the premise of the test. With slot 192 already at 0 there would be nothing to
        // reset, and limiterReset could not be expected below.
        ASSERT_NE (p.getSettingValues().get (192), 0.0f);

        setParameter (p, ids::tapeMode, 1.0f);
        // The change has to reach the slot without a block in between, since the very next block
        // is the recorded one.
        ASSERT_EQ (p.getSettingValues().getInt (SettingSlots::tapeModeSlot), 1);

        std::vector<ChainStage> expected = { S::inputGain, S::inputPeakMeters };
        if (shelfPosition == 1.0f)
            expected.push_back (S::preShelves);
        // The reset comes before the limiter, so the limiter already works with 0 dB in this
        // block. The calibration is not in the list, yet the saturation layer and the side
        // high-pass still run.
        expected.insert (expected.end(), { S::rawInputMeters, S::sideChainCopy, S::saturationLayer, S::sideHighPass,
                                           S::limiterReset, S::limiter });
        if (shelfPosition == 0.0f)
            expected.push_back (S::postShelves);
        expected.insert (expected.end(), { S::outputGain, S::dryWet, S::polarity });

        auto stages = stagesOfOneBlock (p);
        EXPECT_EQ (stages, expected) << describe (stages);
        // The threshold lives in two places, the slot and the limiter itself, and the reset must
        // bring both to 0.
        EXPECT_EQ (p.getSettingValues().get (192), 0.0f);
        EXPECT_EQ (p.getLimiter().thresholdDb, 0.0);

        // The threshold is back at 0 dB: later blocks do not reset it again.
        std::erase (expected, S::limiterReset);
        stages = stagesOfOneBlock (p);
        EXPECT_EQ (stages, expected) << describe (stages);
    }
}

TEST (ChainOrder, MonoNeverRunsTheWidthStage)
{
    // "456" at 30 ips keeps the width stage before the limiter, at 15 ips after the
    // post shelves: neither position runs on a mono bus.
    for (const float speed : { 1.0f, 0.0f })
    {
        SCOPED_TRACE (speed);
        ScopedGlobal rawInput (globalRawInput, 0.0f);
        PluginProcessor p;
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        // The layout is set before preparing, so that the processor is prepared for one channel.
        // If it were refused, the one-channel buffers below would not match the bus.
        ASSERT_TRUE (p.setBusesLayout (mono));
        testsupport::prepareLikeHost (p, rate, blockSize);
        switchEverythingOn (p);
        setParameter (p, ids::tapeSpeed, speed);
        processBlocks (p, 4, 0.25, 1);

        const auto stages = stagesOfOneBlock (p, 1);
        // Counting suits both speeds, whose full orders differ. The counts of 1 further down also
        // show that the recording was not empty, without which these zeros would mean nothing.
        EXPECT_EQ (std::count (stages.begin(), stages.end(), S::midSide), 0) << describe (stages);
        EXPECT_EQ (std::count (stages.begin(), stages.end(), S::midSideAfterShelves), 0) << describe (stages);
        // The two-channel stages of the calibration leave a mono block alone; the
        // others still run.
        EXPECT_EQ (std::count (stages.begin(), stages.end(), S::limiter), 1) << describe (stages);
        EXPECT_EQ (std::count (stages.begin(), stages.end(), S::toneSection), 1) << describe (stages);
    }
}

TEST (ChainOrder, OfflineRenderingSkipsTheDimmingGain)
{
    ScopedGlobal rawInput (globalRawInput, 0.0f);
    PluginProcessor p;
    testsupport::prepareLikeHost (p, rate, blockSize);
    switchEverythingOn (p);
    // JUCE's flag for offline rendering. It is set before the first block, so the recorded block
    // is already an offline one.
    p.setNonRealtime (true);
    const auto stages = stagesOfOneBlock (p);
    auto expected = everySwitchOnOrder;
    std::erase (expected, S::dimming);
    EXPECT_EQ (stages, expected) << describe (stages);
}

//==============================================================================
namespace
{
// The fixed gains of the chain, read off the signal before and after each stage.
struct GainSteps
{
    double lofi, makeUpIn, makeUpOut, dimming, polarity;
};

// Returns the single factor that turns one signal into the other and checks that it holds for each
// sample of both channels, so a stage that filters or treats the channels differently fails. A
// sample of 0.25 that becomes 0.177 gives about 0.708. The earlier signal must contain a sample
// other than zero, because the largest one is the divisor.
double ratioOf (const juce::AudioBuffer<double>& after, const juce::AudioBuffer<double>& before)
{
    // The largest sample of the earlier signal gives the best-conditioned ratio.
    int bestC = 0, bestI = 0;
    for (int c = 0; c < before.getNumChannels(); ++c)
        for (int i = 0; i < before.getNumSamples(); ++i)
            if (std::abs (before.getSample (c, i)) > std::abs (before.getSample (bestC, bestI)))
            {
                bestC = c;
                bestI = i;
            }
    const double ratio = after.getSample (bestC, bestI) / before.getSample (bestC, bestI);
    for (int c = 0; c < before.getNumChannels(); ++c)
        for (int i = 0; i < before.getNumSamples(); ++i)
        {
            EXPECT_NEAR (after.getSample (c, i), before.getSample (c, i) * ratio, 1.0e-12) << c << " " << i;
            // Repeats the comparison to leave after the first mismatch. Otherwise one wrong stage
            // could report up to 1024 samples.
            if (std::abs (after.getSample (c, i) - before.getSample (c, i) * ratio) > 1.0e-12)
                return ratio;
        }
    return ratio;
}
} // namespace

TEST (ChainGains, LofiFormulaMakeUpDimmingAndPolarity)
{
    const struct
    {
        float formula, speed;
        // A makeUpInDb of 0 means that the stage does not run at all. The other values become
        // factors below: -0.9 dB is about 0.9016, -0.3 dB about 0.9661 and +0.45 dB about 1.0532.
        double makeUpInDb, makeUpOutDb;
    } cases[] = {
        { 0.0f, 0.0f, 0.0, -0.3 },
        { 0.0f, 1.0f, -0.9, 0.45 },
        { 1.0f, 0.0f, -0.3, -0.3 },
        { 1.0f, 1.0f, -0.9, -0.3 },
    };

    ScopedGlobal rawInput (globalRawInput, 0.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "formula " << c.formula << " speed " << c.speed);
        PluginProcessor p;
        testsupport::prepareLikeHost (p, rate, blockSize);
        switchEverythingOn (p);
        setParameter (p, ids::tapeFormula, c.formula);
        setParameter (p, ids::tapeSpeed, c.speed);
        // The three lo-fi sections pass the signal, leaving only the step's own gain.
        for (auto* s : { &p.getLofiLowShelf(), &p.getLofiHighShelf(), &p.getLofiPeak() })
            s->setEnabled (false);
        processBlocks (p, 2, 0.25);

        StageRecorder recorder;
        // Each measured stage is listed together with the one directly before it, since a gain
        // needs both signals. A listed stage that does not run yields a null pointer later.
        recorder.captureAfter ({ S::speedGainIn, S::sideChainCopy, S::lofi, S::formulaMakeUpIn, S::speedGainOut,
                                 S::hiss, S::formulaMakeUpOut, S::dryWet, S::dimming, S::polarity },
                               2, blockSize);
        auto buffer = testsupport::makeSine<double> (2, blockSize, 441.0, rate, 0.25);
        juce::MidiBuffer midi;
        p.setChainProbe (&recorder);
        p.processBlock (buffer, midi);
        p.setChainProbe (nullptr);

        // In this order the side-chain copy comes right before lo-fi, so its capture is the lo-fi
        // stage's input.
        const auto* beforeLofi = recorder.signalAfter (S::sideChainCopy);
        const auto* lofi = recorder.signalAfter (S::lofi);
        ASSERT_TRUE (beforeLofi != nullptr && lofi != nullptr);
        // The factor equals 10^(-3/20), a gain of -3 dB. The literal has seven decimals, hence a
        // wider tolerance than for the computed factors below.
        EXPECT_NEAR (ratioOf (*lofi, *beforeLofi), 0.7079458, 1.0e-7);

        const auto* makeUpIn = recorder.signalAfter (S::formulaMakeUpIn);
        if (c.makeUpInDb == 0.0)
        {
            // Expects the stage to be skipped, not to run with a gain of 1.
            EXPECT_EQ (makeUpIn, nullptr);
        }
        else
        {
            ASSERT_NE (makeUpIn, nullptr);
            EXPECT_NEAR (ratioOf (*makeUpIn, *lofi), std::pow (10.0, c.makeUpInDb / 20.0), 1.0e-12);
        }

        // "456" runs the speed gain out between the hiss and the make-up; "900" does not.
        const auto* beforeMakeUp = recorder.signalAfter (c.formula == 0.0f ? S::speedGainOut : S::hiss);
        const auto* makeUpOut = recorder.signalAfter (S::formulaMakeUpOut);
        ASSERT_TRUE (beforeMakeUp != nullptr && makeUpOut != nullptr);
        // The speed gains come as a pair: both run for "456" and neither for "900".
        EXPECT_EQ (recorder.signalAfter (S::speedGainOut) != nullptr, c.formula == 0.0f);
        EXPECT_EQ (recorder.signalAfter (S::speedGainIn) != nullptr, c.formula == 0.0f);
        EXPECT_NEAR (ratioOf (*makeUpOut, *beforeMakeUp), std::pow (10.0, c.makeUpOutDb / 20.0), 1.0e-12);

        const auto* dryWet = recorder.signalAfter (S::dryWet);
        const auto* dimming = recorder.signalAfter (S::dimming);
        const auto* polarity = recorder.signalAfter (S::polarity);
        ASSERT_TRUE (dryWet != nullptr && dimming != nullptr && polarity != nullptr);
        // Compared with the gain the processor reports, not a constant, so the test holds whatever
        // the dimming state is.
        EXPECT_NEAR (ratioOf (*dimming, *dryWet), static_cast<double> (p.getDimGain()), 1.0e-12);
        // Exact equality is right here: flipping a sign loses no precision, so the quotient is
        // exactly -1.
        EXPECT_EQ (ratioOf (*polarity, *dimming), -1.0);
    }
}
