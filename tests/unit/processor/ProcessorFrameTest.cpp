/*
 * Runs PluginProcessor the way a host would and checks its starting values, layouts, bypass delay,
 * reported latency, block splitting and agreement between float and double. The audio tests
 * prepare an instance with a rate and maximum block size, then pass buffers through it in place.
 * Bypass, slot 101, is used where the exact output must be known, because the result is then the
 * input late by a whole number of samples. The delay line keeps its contents between blocks, so
 * tests that need a clean start build a new processor.
 */
#include "processor/PluginProcessor.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

using testsupport::AllocationCounter;
using testsupport::makeSine;
using testsupport::prepareLikeHost;

TEST (SettingSlots, InitialValuesMatchTheSlotTable)
{
    PluginProcessor p;
    auto& s = p.getSettingValues();

    // Matched by exact equality, so the table must hold the very float each slot starts with; a
    // rounded 0.2f in place of 0.1999998f would fail.
    const std::pair<int, float> table[] = {
        { 100, 0.0f },   { 101, 0.0f },     { 102, 0.0f },    { 103, 2.0f },   { 104, 0.0f },     { 105, 1.0f },
        { 106, 24.12f }, { 110, -23.0f },   { 119, 319.64f }, { 121, 0.0f },   { 116, 10.0f },    { 170, 2.0f },
        { 171, 100.0f }, { 172, 1.0f },     { 173, 0.0f },    { 175, 0.0f },   { 179, 50.0f },    { 180, 21000.0f },
        { 181, 1.0f },   { 187, 0.35f },    { 189, 10.0f },   { 193, 3.0f },   { 196, 0.0f },     { 201, 1.0f },
        { 203, 1.0f },   { 208, -12.0f },   { 209, -18.0f },  { 210, -24.0f }, { 211, -30.0f },   { 214, 0.0f },
        { 215, 1.0f },   { 218, 1.0f },     { 221, 10.0f },   { 222, 1.0f },   { 223, 10.0f },    { 224, 10.0f },
        { 225, 10.0f },  { 226, 10.0f },    { 227, 0.0f },    { 231, 100.0f }, { 158, 11006.2f }, { 160, 0.1999998f },
        { 169, 0.0f },   { 167, 20000.0f }, { 166, 1.8f },    { 131, 1.0f },   { 140, 2.1f },
    };
    for (auto [slot, value] : table)
        EXPECT_EQ (s.get (slot), value) << "slot " << slot;

    // Tape mode, formula and speed are integers.
    for (int slot = 228; slot <= 230; ++slot)
        EXPECT_EQ (s.getInt (slot), 0) << slot;

    for (int i = 0; i < PluginProcessor::numParameterStates; ++i)
        EXPECT_EQ (p.getParameterStateEntry (i), 1);
}

// Integer and float access share the same storage without converting, so a slot written with
// setInt must be read with getInt: the integer 1 read as a float is about 1.4e-45.
TEST (SettingSlots, IntegerSlotsKeepIntegers)
{
    SettingSlots s;
    s.setInt (228, 1);
    EXPECT_EQ (s.getInt (228), 1);
    EXPECT_NE (s.get (228), 1.0f); // the bit pattern of 1 is a denormal float
}

// These globals are shared by the whole process, so the values hold here only as long as tests
// that change them put them back, as RawInputScope in the meter tests does.
TEST (ModuleGlobals, InitialValues)
{
    EXPECT_EQ (globalColorblindMode.load(), 0.0f);
    EXPECT_EQ (globalRawInput.load(), 1.0f);
    // globalDcBlockerCutoff starts at 3 but every preparation rewrites it, so its
    // value here depends on which tests ran before in this process.
}

TEST (Processor, HostFacingAnswers)
{
    PluginProcessor p;
    EXPECT_EQ (p.getName(), "R573 KSV Tape");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.supportsDoublePrecisionProcessing());
    EXPECT_TRUE (p.isUsingDoublePrecision());
    EXPECT_EQ (p.getOperatingSystemName(), juce::SystemStats::getOperatingSystemName());
    EXPECT_EQ (p.getWrapperTypeName(), "Undefined");
}

TEST (Processor, BusLayouts)
{
    PluginProcessor p;
    using Set = juce::AudioChannelSet;
    // An accepted layout needs the same set on both sides, and that set must be mono or stereo;
    // LCR and quadraphonic match on both sides yet are refused.
    const struct
    {
        Set in, out;
        bool accepted;
    } cases[] = {
        { Set::stereo(), Set::stereo(), true },        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), false },         { Set::stereo(), Set::mono(), false },
        { Set::createLCR(), Set::createLCR(), false }, { Set::quadraphonic(), Set::quadraphonic(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

namespace
{
// Bypass on: the block comes out as the input delayed by trunc(0.0011f * rate).
int measuredBypassDelay (double rate)
{
    PluginProcessor p;
    prepareLikeHost (p, rate, 256);
    p.getSettingValues().set (101, 1.0f);

    juce::AudioBuffer<double> impulse (2, 256);
    impulse.clear();
    // Opposite signs on the two channels let the checks below catch a swap or a mix of left and
    // right.
    impulse.setSample (0, 0, 1.0);
    impulse.setSample (1, 0, -1.0);
    juce::MidiBuffer midi;
    p.processBlock (impulse, midi);

    for (int i = 0; i < 256; ++i)
        if (impulse.getSample (0, i) != 0.0)
        {
            EXPECT_EQ (impulse.getSample (0, i), 1.0);
            EXPECT_EQ (impulse.getSample (1, i), -1.0);
            return i;
        }
    // No impulse came out within the block. The longest delay the caller expects, 211 samples at
    // 192 kHz, still fits in the 256, and -1 matches none of the expected values.
    return -1;
}
} // namespace

TEST (Processor, BypassDelaysTheInputByOnePointOneMilliseconds)
{
    // The product is cut, not rounded: 44100 gives 48.51 and so 48, 48000 gives 52.8 and so 52,
    // 96000 gives 105.6 and so 105.
    const std::pair<double, int> cases[] = {
        { 44100.0, 48 }, { 48000.0, 52 }, { 88200.0, 97 }, { 96000.0, 105 }, { 192000.0, 211 }
    };
    for (auto [rate, expected] : cases)
        EXPECT_EQ (measuredBypassDelay (rate), expected) << rate;
}

TEST (Processor, BypassedSineIsUnchangedButLate)
{
    PluginProcessor p;
    prepareLikeHost (p, 48000.0, 512);
    p.getSettingValues().set (101, 1.0f);

    auto in = makeSine<double> (2, 2048, 1000.0, 48000.0);
    auto out = in;
    juce::MidiBuffer midi;
    for (int start = 0; start < 2048; start += 512)
    {
        // The view points into out, so the result replaces the input there; in keeps the original
        // for the comparison, and the delay line carries the last 52 samples from one block to the
        // next.
        juce::AudioBuffer<double> view (out.getArrayOfWritePointers(), 2, start, 512);
        p.processBlock (view, midi);
    }
    // Starts at 52 because the earlier samples come from the delay line, not from this sine.
    for (int i = 52; i < 2048; ++i)
        ASSERT_EQ (out.getSample (0, i), in.getSample (0, i - 52)) << i;
}

TEST (Processor, HostBypassDelaysOnlyWithModulationOnAndFlangeOff)
{
    const struct
    {
        float modulation, flange;
        bool delayed;
    } cases[] = { { 1.0f, 0.0f, true }, { 0.0f, 0.0f, false }, { 1.0f, 1.0f, false }, { 0.0f, 1.0f, false } };

    for (const auto& c : cases)
    {
        // Float and double blocks each on a fresh processor, so each starts from an
        // empty delay line: delayed by 48 samples (1.1 ms) or passed as they are.
        const auto expectBypassed = [&c] (auto zero)
        {
            using Sample = decltype (zero);
            PluginProcessor p;
            prepareLikeHost (p, 44100.0, 128);
            p.getSettingValues().set (172, c.modulation);
            p.getSettingValues().set (227, c.flange);

            const auto in = makeSine<Sample> (2, 128, 997.0, 44100.0);
            auto out = in;
            juce::MidiBuffer midi;
            p.processBlockBypassed (out, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 128; ++i)
                {
                    // With a delay, samples 0 to 47 are the empty delay line, sample 48 is input
                    // sample 0 and sample 127 is input sample 79.
                    const Sample expected = !c.delayed ? in.getSample (ch, i)
                                            : i < 48   ? zero
                                                       : in.getSample (ch, i - 48);
                    ASSERT_EQ (out.getSample (ch, i), expected) << sizeof (Sample) << " " << ch << " " << i;
                }
        };
        // The argument's type selects the float or double overload, and its value serves as the
        // expected silence.
        expectBypassed (0.0f);
        expectBypassed (0.0);
    }
}

TEST (Processor, LatencyFollowsModulationAndFlangeWithoutRepeats)
{
    struct Listener : juce::AudioProcessorListener
    {
        int latencyChanges = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override
        {
            latencyChanges += d.latencyChanged ? 1 : 0;
        }
    } listener;

    PluginProcessor p;
    EXPECT_EQ (p.getLatencySamples(), 0);
    p.addListener (&listener);
    // The re-send of Modulation SW and Flange SW in prepareToPlay sets the first latency.
    prepareLikeHost (p, 48000.0, 512);
    EXPECT_EQ (p.getLatencySamples(), 52);
    EXPECT_EQ (listener.latencyChanges, 1);
    auto& s = p.getSettingValues();

    p.updateLatency();
    EXPECT_EQ (p.getLatencySamples(), 52);
    EXPECT_EQ (listener.latencyChanges, 1);
    p.updateLatency();
    EXPECT_EQ (listener.latencyChanges, 1);

    // Flange on takes the latency from 52 to 0, the second notification. The two writes after that
    // turn flange and modulation off with no update in between, so a step back to 52 is never
    // reported; the next update finds 0 again and the count stays at 2.
    s.set (227, 1.0f);
    p.updateLatency();
    EXPECT_EQ (p.getLatencySamples(), 0);
    s.set (227, 0.0f);
    s.set (172, 0.0f);
    p.updateLatency();
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_EQ (listener.latencyChanges, 2);
    p.removeListener (&listener);
}

TEST (Processor, OversizeBlocksAreSplitAndMatchPreparedSizeProcessing)
{
    // One host block four times the announced maximum gives the same output as four blocks.
    PluginProcessor whole, pieces;
    // Both announce 64 samples, so the 256-sample block given to whole has to be cut into four
    // inside the processor.
    prepareLikeHost (whole, 44100.0, 64);
    prepareLikeHost (pieces, 44100.0, 64);
    for (auto* p : { &whole, &pieces })
        p->getSettingValues().set (101, 1.0f);

    auto a = makeSine<double> (2, 256, 440.0, 44100.0);
    auto b = a;
    juce::MidiBuffer midi;
    whole.processBlock (a, midi);
    for (int start = 0; start < 256; start += 64)
    {
        juce::AudioBuffer<double> view (b.getArrayOfWritePointers(), 2, start, 64);
        pieces.processBlock (view, midi);
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << c << " " << i;

    // The float path splits too: one block of 1000 against pieces of 64 (the last of
    // 40), and both are the bypassed input, 48 samples (1.1 ms) late, every sample.
    const auto fIn = makeSine<float> (2, 1000, 440.0, 44100.0);
    auto f = fIn, g = fIn;
    whole.processBlock (f, midi);
    for (int start = 0; start < 1000; start += 64)
    {
        juce::AudioBuffer<float> view (g.getArrayOfWritePointers(), 2, start, juce::jmin (64, 1000 - start));
        pieces.processBlock (view, midi);
    }
    const auto aIn = makeSine<double> (2, 256, 440.0, 44100.0);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
        {
            // The float run continues with the delay line the double run left behind, so its first
            // 48 samples are the end of that input: i = 0 maps to 208 and i = 47 to 255, the last
            // of the 256. This holds only if float and double blocks share one delay line and
            // nothing is processed or prepared between the two runs.
            const float expected =
                i >= 48 ? fIn.getSample (c, i - 48) : static_cast<float> (aIn.getSample (c, 208 + i));
            ASSERT_EQ (f.getSample (c, i), expected) << c << " " << i;
            ASSERT_EQ (g.getSample (c, i), expected) << c << " " << i;
        }
}

TEST (Processor, ZeroBlockSizePreparationIsTreatedAsOne)
{
    PluginProcessor p;
    prepareLikeHost (p, 44100.0, 0);
    EXPECT_EQ (p.getProcessSpec().maximumBlockSize, 1u);
    // The formula is worked out for a block size of 1: 1024 to the power 0.8 is 256, times 16
    // gives 4096 entries.
    EXPECT_EQ (p.getLevelHistoryLength(), static_cast<int> (16.0 * std::pow (1024.0, 0.8)));
    auto b = makeSine<double> (2, 16, 440.0, 44100.0);
    juce::MidiBuffer midi;
    p.processBlock (b, midi);
    EXPECT_TRUE (testsupport::allFinite (b));
}

TEST (Processor, LevelHistoryLengthFollowsBlockSize)
{
    // The lengths agree with 16 * (1024 / block)^0.8 cut to an integer: 256 gives 16 * 3.03 =
    // 48.5, so 48. For 32768 exact maths gives 1, but 0.8 as a double is slightly too large, the
    // power falls just below 1/16, and the cut gives 0. Rewriting or rounding the formula can
    // change that case.
    const std::pair<int, int> cases[] = { { 256, 48 }, { 512, 27 },  { 1024, 16 },
                                          { 2048, 9 }, { 16384, 1 }, { 32768, 0 } };
    for (auto [block, expected] : cases)
    {
        PluginProcessor p;
        prepareLikeHost (p, 44100.0, block);
        EXPECT_EQ (p.getLevelHistoryLength(), expected) << block;
    }
}

TEST (Processor, FloatAndDoubleGiveTheSameOutput)
{
    // Each instance is built, prepared and run on its own fresh thread, so the
    // per-thread random sources of the tape model draw the same sequences.
    constexpr int blocks = 8, size = 256;
    std::vector<float> viaFloat, viaDouble;
    testsupport::runOnFreshThread (
        [&]
        {
            PluginProcessor p;
            // The engine's drift follows the wall clock; a slow run must not see it move.
            p.getSaturationEngine().setClock ([] { return juce::uint32 { 0 }; });
            prepareLikeHost (p, 48000.0, size);
            juce::MidiBuffer midi;
            for (int b = 0; b < blocks; ++b)
            {
                auto f = makeSine<float> (2, size, 1234.0, 48000.0);
                p.processBlock (f, midi);
                // Even blocks contribute the left channel and odd blocks the right, so 8 blocks
                // give 2048 values that cover both channels. The double run must pick in the same
                // way for the indices to line up.
                for (int i = 0; i < size; ++i)
                    viaFloat.push_back (f.getSample (b % 2, i));
            }
        });
    testsupport::runOnFreshThread (
        [&]
        {
            PluginProcessor p;
            // The engine's drift follows the wall clock; a slow run must not see it move.
            p.getSaturationEngine().setClock ([] { return juce::uint32 { 0 }; });
            prepareLikeHost (p, 48000.0, size);
            juce::MidiBuffer midi;
            for (int b = 0; b < blocks; ++b)
            {
                const auto f = makeSine<float> (2, size, 1234.0, 48000.0);
                // The input is the float sine widened, not a sine computed in double, so both runs
                // start from identical values.
                juce::AudioBuffer<double> d (2, size);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < size; ++i)
                        d.setSample (c, i, static_cast<double> (f.getSample (c, i)));
                p.processBlock (d, midi);
                for (int i = 0; i < size; ++i)
                    viaDouble.push_back (static_cast<float> (d.getSample (b % 2, i)));
            }
        });
    ASSERT_EQ (viaFloat.size(), viaDouble.size());
    for (size_t i = 0; i < viaFloat.size(); ++i)
        ASSERT_EQ (viaFloat[i], viaDouble[i]) << i;
}

TEST (Processor, ProcessBlockDoesNotAllocateAfterPrepare)
{
    if (!AllocationCounter::isActive())
        GTEST_SKIP() << "allocator replaced by the sanitizer";

    PluginProcessor p;
    constexpr int maxBlock = 512;
    prepareLikeHost (p, 44100.0, maxBlock);
    // Allocated before counting and three times the prepared maximum, so the largest size also
    // exercises splitting.
    juce::AudioBuffer<double> d (2, maxBlock * 3);
    juce::AudioBuffer<float> f (2, maxBlock * 3);
    juce::MidiBuffer midi;

    for (bool bypass : { false, true })
    {
        p.getSettingValues().set (101, bypass ? 1.0f : 0.0f);
        for (int size : { 1, 2, 17, 64, 511, maxBlock, maxBlock * 3 })
        {
            // The buffer views are made before the counter, so the count covers only the four
            // processing calls of this size.
            juce::AudioBuffer<double> dv (d.getArrayOfWritePointers(), 2, 0, size);
            juce::AudioBuffer<float> fv (f.getArrayOfWritePointers(), 2, 0, size);
            AllocationCounter counter;
            p.processBlock (dv, midi);
            p.processBlock (fv, midi);
            p.processBlockBypassed (dv, midi);
            p.processBlockBypassed (fv, midi);
            EXPECT_EQ (counter.count(), 0u) << "block size " << size << " bypass " << bypass;
        }
    }
}
