/*
 * Compares DryWetMix sample for sample with juce::dsp::DryWetMixer, then with gains worked out
 * from each rule. A mixer is prepared with a rate, given a rule and a proportion, then fed blocks,
 * and those blocks are what carry its volumes along a 50 ms glide. What a test may expect
 * therefore depends on how many samples went through before, so each case builds its own mixers. A
 * helper turns buffers into channel pointers, which lets the output share memory with either
 * input.
 */
#include "dsp/DryWetMix.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
juce::AudioBuffer<double> noise (int channels, int samples, int seed)
{
    // The seed alone fixes the stream, so a failing block comes back with the same samples, from
    // -1 up to but not including 1.
    juce::Random r (seed);
    juce::AudioBuffer<double> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, r.nextDouble() * 2.0 - 1.0);
    return b;
}

// Mixes dry and wet into out (which may be either) over all their channels.
void mixInto (DryWetMix& mix, const juce::AudioBuffer<double>& dry, const juce::AudioBuffer<double>& wet,
              juce::AudioBuffer<double>& out)
{
    std::vector<const double*> d, w;
    std::vector<double*> o;
    // The channel and sample counts come from out, so dry and wet need at least as many. When out
    // is also one of them, the same address lands in two lists and the mix runs in place.
    for (int c = 0; c < out.getNumChannels(); ++c)
    {
        d.push_back (dry.getReadPointer (c));
        w.push_back (wet.getReadPointer (c));
        o.push_back (out.getWritePointer (c));
    }
    mix.mix (d.data(), w.data(), o.data(), out.getNumChannels(), out.getNumSamples());
}
} // namespace

// Held to JUCE's mixer run on the same blocks under both rules: rests, changes of
// proportion that start glides, a change of rule, blocks of several lengths (so glides
// end inside a block), one to three channels, the output written over the wet block or
// over the dry one.
TEST (DryWetMix, GivesWhatJucesMixerGivesThroughRestsGlidesAndRuleChanges)
{
    const struct
    {
        DryWetMix::Rule ours;
        juce::dsp::DryWetMixingRule juces;
    } rules[] = { { DryWetMix::Rule::linear, juce::dsp::DryWetMixingRule::linear },
                  { DryWetMix::Rule::constantPower, juce::dsp::DryWetMixingRule::sin3dB } };
    for (const auto& rule : rules)
        for (const double rate : { 44100.0, 96000.0 })
            for (const int channels : { 1, 2, 3 })
                for (const bool overDry : { false, true })
                {
                    SCOPED_TRACE (testing::Message() << static_cast<int> (rule.ours) << " at " << rate << ", "
                                                     << channels << " channels, over dry " << overDry);
                    constexpr int maximumBlock = 700;
                    juce::dsp::DryWetMixer<double> plain;
                    plain.prepare ({ rate, maximumBlock, static_cast<juce::uint32> (channels) });
                    plain.setMixingRule (rule.juces);
                    DryWetMix mix;
                    mix.prepare (rate);
                    mix.setRule (rule.ours);
                    // Both start fully wet, the rule's change gliding from the linear volumes.

                    const double proportions[] = { 1.0, 0.0, 0.3, 0.3, 1.0, 0.75, 0.0, 0.5 };
                    for (int block = 0; block < 160; ++block)
                    {
                        // Changes fall at blocks 5, 25 and so on to 145, one for each table entry.
                        // Blocks 45 and 65 both set 0.3, a repeat that moves nothing.
                        if (block % 20 == 5)
                        {
                            const double p = proportions[(block / 20) % 8];
                            plain.setWetMixProportion (p);
                            mix.setWetProportion (p);
                        }
                        // This comes 2060 samples (626 + 99 + 272 + 445 + 618) after block 125
                        // asked for 0.0, so even the shorter glide, 2205 samples at 44100, is
                        // still running. In the linear runs it sets the rule already in force.
                        if (block == 130)
                        {
                            plain.setMixingRule (juce::dsp::DryWetMixingRule::linear);
                            mix.setRule (DryWetMix::Rule::linear);
                        }
                        const int n = 1 + (block * 173) % maximumBlock;
                        const auto dry = noise (channels, n, block);
                        const auto wet = noise (channels, n, 1000 + block);

                        auto expected = wet;
                        plain.pushDrySamples (juce::dsp::AudioBlock<const double> (dry));
                        plain.mixWetSamples (juce::dsp::AudioBlock<double> (expected));

                        // The block to be overwritten is copied into out, which is then also
                        // passed as that input. Writing a sample before reading it would show up
                        // as a mismatch.
                        auto out = overDry ? dry : wet;
                        mixInto (mix, overDry ? out : dry, overDry ? wet : out, out);
                        for (int c = 0; c < channels; ++c)
                            for (int i = 0; i < n; ++i)
                                ASSERT_EQ (out.getSample (c, i), expected.getSample (c, i))
                                    << "block " << block << " channel " << c << " sample " << i;
                    }
                }
}

TEST (DryWetMix, MeasuredGainsOfBothRulesAndTheGlideLength)
{
    // A constant 1 as dry and 0 as wet reads the dry volume, and the other way round.
    for (const double rate : { 44100.0, 48000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        const int rampSamples = static_cast<int> (std::floor (0.05 * rate));
        juce::AudioBuffer<double> ones (1, rampSamples + 10), zeros (1, rampSamples + 10), out (1, rampSamples + 10);
        for (int i = 0; i < ones.getNumSamples(); ++i)
        {
            ones.setSample (0, i, 1.0);
            zeros.setSample (0, i, 0.0);
        }
        // Volumes in decibels. At wet 0.25, linear gives dry 0.75 (-2.4988) and wet 0.25
        // (-12.0412); constant power gives the sines of 67.5 and 22.5 degrees, 0.9239 (-0.6877)
        // and 0.3827 (-8.3432).
        const struct
        {
            DryWetMix::Rule rule;
            double wet, dryDb, wetDb;
        } cases[] = { { DryWetMix::Rule::linear, 0.5, -6.0206, -6.0206 },
                      { DryWetMix::Rule::linear, 0.25, -2.4988, -12.0412 },
                      { DryWetMix::Rule::constantPower, 0.5, -3.0103, -3.0103 },
                      { DryWetMix::Rule::constantPower, 0.25, -0.6877, -8.3432 } };
        for (const auto& k : cases)
        {
            // Mixing uses up the glide, so the dry and the wet reading each need a mixer still at
            // its start.
            DryWetMix dryGain, wetGain;
            for (auto* m : { &dryGain, &wetGain })
            {
                m->prepare (rate);
                m->setRule (k.rule);
                m->reset(); // from the rule's own volumes at fully wet
                m->setWetProportion (k.wet);
            }
            mixInto (dryGain, ones, zeros, out);
            // The glide is a straight line over 50 ms: half way at half the length.
            const double dryTarget = juce::Decibels::decibelsToGain (k.dryDb);
            // At 48000 the glide has 2400 samples and index 1199 is the 1200th, exactly half way.
            // At 44100, 1102 of 2205 steps fall half a step short, which the tolerance covers.
            EXPECT_NEAR (out.getSample (0, rampSamples / 2 - 1), 0.5 * dryTarget, 2.0 / rampSamples);
            EXPECT_NEAR (juce::Decibels::gainToDecibels (out.getSample (0, rampSamples + 5)), k.dryDb, 1.0e-3);
            mixInto (wetGain, zeros, ones, out);
            EXPECT_NEAR (juce::Decibels::gainToDecibels (out.getSample (0, rampSamples + 5)), k.wetDb, 1.0e-3);
            // For linear 0.5 at 48000 this is 1 - 0.5 / 2400, about 0.99979: one step down
            // already, not still 1.
            EXPECT_NEAR (out.getSample (0, 0), 1.0 - (1.0 - juce::Decibels::decibelsToGain (k.wetDb)) / rampSamples,
                         1.0e-7)
                << "the wet volume leaves 1 on the first sample";
        }
    }
}

TEST (DryWetMix, DryOnlyOnceBothVolumesRestOnTheDryBlock)
{
    for (const auto rule : { DryWetMix::Rule::linear, DryWetMix::Rule::constantPower })
    {
        DryWetMix mix;
        mix.prepare (48000.0);
        mix.setRule (rule);
        mix.reset();
        EXPECT_FALSE (mix.isDryOnly()); // fully wet
        mix.setWetProportion (-0.5);    // limited to 0
        EXPECT_EQ (mix.getWetProportion(), 0.0);
        juce::AudioBuffer<double> dry = noise (2, 480, 1), wet = noise (2, 480, 2), out (2, 480);
        for (int block = 0; block < 6; ++block)
        {
            // Asked before the mix, so block 5 is the first to have five blocks of 480 behind it,
            // the full 0.05 x 48000.
            EXPECT_EQ (mix.isDryOnly(), block >= 5) << block; // 2400 samples of glide
            mixInto (mix, dry, wet, out);
        }
        EXPECT_TRUE (mix.isDryOnly());
        mixInto (mix, dry, wet, out);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 480; ++i)
                ASSERT_EQ (out.getSample (c, i), dry.getSample (c, i));
        // Far too small to hear but not zero, so the dry-only answer must end at once, before
        // another block is mixed.
        mix.setWetProportion (1.0e-9);
        EXPECT_FALSE (mix.isDryOnly());
    }
}
