/*
 * Loads the built VST3 bundle through HostedPlugin and checks what a host sees of it: identity,
 * buses, layouts, rendered audio, latency, state and parameter lookup. Every test creates its own
 * instances and asserts that they loaded before using them, since a failed ASSERT leaves the test
 * at once. The tests that render call prepare before process and take their input from sine.
 * JUCE's message system must already be running; main sets it up around the whole test run.
 */
#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using testhost::HostedPlugin;

namespace
{
// Half-scale sine whose channels are offset by one radian each, so that swapped or merged channels
// show: sample 0 is 0 on channel 0 and 0.5 * sin (1), about 0.42, on channel 1. The phase depends
// on the sample index alone, so each call starts the wave again and successive blocks are
// identical rather than continuous.
template <typename Sample> juce::AudioBuffer<Sample> sine (int channels, int samples, double frequency, double rate)
{
    juce::AudioBuffer<Sample> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i,
                         static_cast<Sample> (
                             0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate + c)));
    return b;
}
} // namespace

TEST (Host, LoadsTheBuiltBundleWithItsIdentity)
{
    HostedPlugin host;
    ASSERT_TRUE (host.isLoaded()) << host.getError();
    EXPECT_EQ (host.description().name, "R573 KSV Tape");
    EXPECT_EQ (host.description().manufacturerName, "Quorvane");
    EXPECT_EQ (host.description().version, "1.2.5");
    EXPECT_EQ (host.description().pluginFormatName, "VST3");
    EXPECT_FALSE (host.description().isInstrument);
    EXPECT_EQ (host.plugin().getName(), "R573 KSV Tape");
}

TEST (Host, BusesAndHostFacingAnswers)
{
    HostedPlugin host;
    ASSERT_TRUE (host.isLoaded()) << host.getError();
    auto& p = host.plugin();

    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());

    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.supportsDoublePrecisionProcessing());
    EXPECT_TRUE (p.hasEditor());

    // JUCE's VST3 host hides a single program; the plug-in still names it.
    EXPECT_LE (p.getNumPrograms(), 1);
    if (p.getNumPrograms() == 1)
    {
        EXPECT_EQ (p.getProgramName (0), "Default");
    }
}

TEST (Host, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    HostedPlugin host;
    ASSERT_TRUE (host.isLoaded()) << host.getError();
    using Set = juce::AudioChannelSet;
    EXPECT_TRUE (host.supportsLayout (Set::stereo(), Set::stereo()));
    EXPECT_TRUE (host.supportsLayout (Set::mono(), Set::mono()));
    // Channel counts must agree between input and output, and equal counts alone are not enough:
    // three channels in and out are refused too.
    EXPECT_FALSE (host.supportsLayout (Set::mono(), Set::stereo()));
    EXPECT_FALSE (host.supportsLayout (Set::createLCR(), Set::createLCR()));
    EXPECT_FALSE (host.supportsLayout (Set::stereo(), Set::createLCR()));

    // The layout is chosen before prepare, and the buffer below then has the single channel that
    // this layout calls for.
    ASSERT_TRUE (host.setLayout (Set::mono(), Set::mono()));
    host.prepare (44100.0, 256);
    auto b = sine<float> (1, 256, 440.0, 44100.0);
    host.process (b);
    // The last sample of the block comes after the filters and other state have run for all 256
    // samples, so a NaN or infinity that persists would still be there.
    EXPECT_TRUE (std::isfinite (b.getSample (0, 255)));
}

TEST (Host, FloatAndDoubleProcessingAgreeToFloatRounding)
{
    HostedPlugin f, d;
    ASSERT_TRUE (f.isLoaded() && d.isLoaded()) << f.getError();
    // The third argument selects the precision: f runs in float and d in double, at the same rate
    // and block size, so the sample type is the one intended difference.
    f.prepare (48000.0, 512, false);
    d.prepare (48000.0, 512, true);
    EXPECT_TRUE (d.plugin().isUsingDoublePrecision());

    // Preparing re-applies the tape switches through the audio-dimming fade (ten
    // 30 ms timer steps); both instances must be out of it before they compare.
    testhost::pumpMessages (600);

    // Each instance renders on its own audio thread, as in a host: the tape model's
    // random sources are per thread, so both draw the same sequences.
    constexpr int blocks = 4;
    // Both vectors are filled block by block, then channel by channel, so an index printed on
    // failure is block * 1024 + channel * 512 + sample. Index 1541, for example, is block 1,
    // channel 1, sample 5.
    std::vector<float> viaFloat, viaDouble;
    // Joined before the second thread starts: the two renders never overlap, and the vectors
    // captured by reference are read only once their writer has ended.
    std::thread (
        [&]
        {
            for (int block = 0; block < blocks; ++block)
            {
                auto fb = sine<float> (2, 512, 997.0, 48000.0);
                f.process (fb);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 512; ++i)
                        viaFloat.push_back (fb.getSample (c, i));
            }
        })
        .join();
    std::thread (
        [&]
        {
            for (int block = 0; block < blocks; ++block)
            {
                // The input is made in float and then widened, so both instances receive exactly
                // the same numbers. A sine computed in double would already differ by a rounding
                // before it reached the plug-in.
                const auto fb = sine<float> (2, 512, 997.0, 48000.0);
                juce::AudioBuffer<double> db (2, 512);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 512; ++i)
                        db.setSample (c, i, static_cast<double> (fb.getSample (c, i)));
                d.process (db);
                // Narrowing the double output back to float puts both results on the same footing
                // for the tolerance below.
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 512; ++i)
                        viaDouble.push_back (static_cast<float> (db.getSample (c, i)));
            }
        })
        .join();

    // Equal sizes, 4096 each, keep the index into viaDouble valid in the loop; the first sample
    // that differs by more than 1e-6 ends the test.
    ASSERT_EQ (viaFloat.size(), viaDouble.size());
    for (size_t i = 0; i < viaFloat.size(); ++i)
        ASSERT_NEAR (viaFloat[i], viaDouble[i], 1e-6) << i;
}

TEST (Host, ReportsNoLatencyBeforeItIsPrepared)
{
    // The latency is first set by the parameter re-send of the preparation.
    HostedPlugin host;
    ASSERT_TRUE (host.isLoaded()) << host.getError();
    EXPECT_EQ (host.latency(), 0);
}

TEST (Host, StateRoundTripsIntoASecondInstance)
{
    HostedPlugin first, second;
    ASSERT_TRUE (first.isLoaded() && second.isLoaded());
    const auto state = first.saveState();
    // Guards the comparison below, which two empty states would also pass.
    EXPECT_GT (state.getSize(), 8u);
    second.restoreState (state);
    // Compares the blocks byte for byte, so even a reordered or reformatted state fails, not just
    // a changed value.
    EXPECT_EQ (second.saveState(), state);
}

TEST (Host, FindsParametersByTheirPluginIDs)
{
    HostedPlugin host;
    ASSERT_TRUE (host.isLoaded()) << host.getError();
    auto* bypass = host.parameter ("qx_r573_bypass_btn");
    ASSERT_NE (bypass, nullptr);
    // The argument is the maximum length of the name; 100 leaves it uncut.
    EXPECT_EQ (bypass->getName (100), "Bypass");
    auto* flange = host.parameter ("qx_r573_flange_btn");
    ASSERT_NE (flange, nullptr);
    EXPECT_EQ (flange->getName (100), "Flange SW");
}
