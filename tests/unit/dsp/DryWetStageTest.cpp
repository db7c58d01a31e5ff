/*
 * Runs DryWetStage on two-channel blocks to check when it counts as dry only, what both ends of
 * its range give, and that it equals JUCE's mixer sample for sample. For each block setWet() hands
 * over the processed signal first, then process() replaces the dry signal in its buffer with the
 * mix. The two setters run in opposite senses: setWetProportion() takes the wet share, setMix()
 * the dry one. Changes ramp over 50 ms as blocks are processed, so the tests count blocks before
 * they expect settled output.
 */
#include "dsp/DryWetStage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
juce::AudioBuffer<double> noise (int samples, int seed)
{
    juce::Random r (seed);
    juce::AudioBuffer<double> b (2, samples);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, r.nextDouble() * 2.0 - 1.0);
    return b;
}
} // namespace

TEST (DryWetStage, WetProportionZeroIsTheDryBlockExactlyOnceTheRampsHaveRun)
{
    using Rule = juce::dsp::DryWetMixingRule;
    for (auto rule : { Rule::balanced, Rule::linear, Rule::sin3dB, Rule::sin4p5dB, Rule::sin6dB, Rule::squareRoot3dB,
                       Rule::squareRoot4p5dB })
        for (double rate : { 44100.0, 96000.0 })
        {
            DryWetStage stage;
            stage.prepare ({ rate, 256, 2 });
            stage.setMixingRule (rule);
            stage.setWetProportion (0.0f);
            // Blocks of 256 that cover the ramp: 2205 samples at 44100 give 8 + 1 = 9, and 4800 at
            // 96000 give 18 + 1 = 19.
            const int rampBlocks = static_cast<int> (std::floor (0.05 * rate)) / 256 + 1;
            for (int block = 0; block < rampBlocks + 3; ++block)
            {
                const bool settled = block >= rampBlocks;
                // Asked before processing, so the answer must turn true after exactly rampBlocks
                // blocks, neither sooner nor later.
                EXPECT_EQ (stage.isDryOnly(), settled) << static_cast<int> (rule) << " " << rate << " " << block;
                const auto dry = noise (256, block);
                auto out = dry;
                stage.setWet (noise (256, 1000 + block));
                stage.process (out);
                // Ramp blocks still have to be processed, since that is what moves the volumes;
                // just their samples go unchecked.
                if (!settled)
                    continue;
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 256; ++i)
                        ASSERT_EQ (out.getSample (c, i), dry.getSample (c, i)) << static_cast<int> (rule);
            }
        }
}

TEST (DryWetStage, AnyChangeOfProportionMakesTheMixWetAgain)
{
    DryWetStage stage;
    stage.prepare ({ 48000.0, 512, 2 });
    stage.setWetProportion (0.0f);
    EXPECT_FALSE (stage.isDryOnly());
    juce::AudioBuffer<double> b (2, 512);
    // Five blocks of 512 are 2560 samples, enough for the ramp's 2400; four would stop at 2048.
    for (int i = 0; i < 5; ++i)
    {
        stage.setWet (b);
        stage.process (b);
    }
    EXPECT_TRUE (stage.isDryOnly());

    // The same proportion again keeps it; preparing settles the ramps at once.
    stage.setWetProportion (0.0f);
    EXPECT_TRUE (stage.isDryOnly());
    stage.setWetProportion (0.25f);
    EXPECT_FALSE (stage.isDryOnly());
    // No block runs between these two calls, yet going back to 0 does not restore the dry-only
    // state by itself.
    stage.setWetProportion (0.0f);
    EXPECT_FALSE (stage.isDryOnly());
    stage.prepare ({ 48000.0, 512, 2 });
    EXPECT_TRUE (stage.isDryOnly());
    stage.setMix (0.5f);
    EXPECT_FALSE (stage.isDryOnly());
}

TEST (DryWetStage, MixZeroIsTheProcessedSignalOneTheDryAndOutOfRangeIsLimited)
{
    // setMix takes the dry share. Once the 50 ms volume ramps have run, 0 gives the
    // processed signal alone and 1 the dry signal alone, exactly; values outside 0 to 1
    // act as the nearest end, and 0.5 is the linear rule's half and half.
    const struct
    {
        float dryAmount;
        double dryShare;
    } cases[] = { { 0.0f, 0.0 }, { 1.0f, 1.0 }, { -0.5f, 0.0 }, { 1.5f, 1.0 }, { 7.0f, 1.0 }, { 0.5f, 0.5 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dryAmount);
        // No rule is set here, so the 0.5 case also relies on the stage starting out linear.
        DryWetStage stage;
        stage.prepare ({ 48000.0, 480, 2 });
        // Start from the other end, so the stage has to move to get there.
        stage.setMix (c.dryShare > 0.5 ? 0.0f : 1.0f);
        // 8 x 480 = 3840 samples outlast the 2400 of the ramp, so the stage rests at the far end
        // before the tested value arrives.
        for (int block = 0; block < 8; ++block)
        {
            auto b = noise (480, 300 + block);
            stage.setWet (noise (480, 600 + block));
            stage.process (b);
        }
        stage.setMix (c.dryAmount);
        for (int block = 0; block < 8; ++block)
        {
            const auto dry = noise (480, block);
            const auto wet = noise (480, 100 + block);
            auto out = dry;
            stage.setWet (wet);
            stage.process (out);
            if (block < 6) // 50 ms are 2400 samples: five blocks
                continue;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 480; ++i)
                {
                    const double expected =
                        (1.0 - c.dryShare) * wet.getSample (ch, i) + c.dryShare * dry.getSample (ch, i);
                    // At either end one factor is 0 and the other 1, so the expected sum is exact.
                    // At 0.5 the two sides may round differently.
                    if (c.dryShare == 0.0 || c.dryShare == 1.0)
                        ASSERT_EQ (out.getSample (ch, i), expected) << ch << " " << i;
                    else
                        ASSERT_NEAR (out.getSample (ch, i), expected, 1.0e-12) << ch << " " << i;
                }
        }
    }
}

// Held to JUCE's mixer run on every block under each rule: the same output while fully wet, and
// the same output through a later change of proportion and its ramp.
TEST (DryWetStage, FullyWetAndAfterAChangeOfProportionTheStageIsJucesMixer)
{
    using Rule = juce::dsp::DryWetMixingRule;
    for (auto rule : { Rule::linear, Rule::balanced, Rule::sin3dB, Rule::sin6dB, Rule::squareRoot3dB })
        for (double rate : { 44100.0, 96000.0 })
        {
            SCOPED_TRACE (testing::Message() << static_cast<int> (rule) << " at " << rate);
            const juce::dsp::ProcessSpec spec { rate, 256, 2 };
            DryWetStage stage;
            stage.prepare (spec);
            stage.setMixingRule (rule);
            juce::dsp::DryWetMixer<double> plain;
            plain.prepare (spec);
            plain.setMixingRule (rule);
            // Just the JUCE mixer is told to be fully wet; the stage has to start that way
            // unasked.
            plain.setWetMixProportion (1.0);

            const int rampBlocks = static_cast<int> (std::floor (0.05 * rate)) / 256 + 1;
            for (int block = 0; block < 3 * rampBlocks + 4; ++block)
            {
                // At 44100 this is block 11 of 31, after any ramp from the setup has ended. The 20
                // blocks left hold the 9 of the new ramp and a settled stretch.
                if (block == rampBlocks + 2)
                {
                    stage.setWetProportion (0.3f);
                    // Widening 0.3f keeps the value the stage receives, about 0.30000001. The
                    // double literal 0.3 is a different number and would break the exact match.
                    plain.setWetMixProportion (static_cast<double> (0.3f));
                }

                const auto dry = noise (256, block);
                const auto wet = noise (256, 500 + block);
                auto out = dry;
                stage.setWet (wet);
                stage.process (out);

                auto expected = wet;
                plain.pushDrySamples (juce::dsp::AudioBlock<const double> (dry));
                plain.mixWetSamples (juce::dsp::AudioBlock<double> (expected));
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 256; ++i)
                        ASSERT_EQ (out.getSample (c, i), expected.getSample (c, i)) << block << " " << c << " " << i;
            }
        }
}
