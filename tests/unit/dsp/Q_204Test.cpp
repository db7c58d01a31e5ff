#include "dsp/Q_204.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
struct Fixture
{
    stk::DSPHost host;
    std::unique_ptr<Q_204> delay = std::make_unique<Q_204> (host);

    explicit Fixture (double rate = 44100.0, int block = 512, int channels = 2)
    {
        host.setSampleRate (rate);
        delay->prepare ({ rate, static_cast<juce::uint32> (block), static_cast<juce::uint32> (channels) });
    }

    void run (juce::AudioBuffer<double>& b)
    {
        delay->advanceBlend (b.getNumSamples());
        delay->process (b);
    }
};

juce::AudioBuffer<double> noise (int channels, int samples, int seed)
{
    juce::Random r (seed);
    juce::AudioBuffer<double> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, 0.5 * (r.nextDouble() * 2.0 - 1.0));
    return b;
}
} // namespace

TEST (Q_204, OffsetsBecomeSamplesBetweenOneAndOneSecond)
{
    const struct
    {
        float offset;
        double samples;
    } cases[] = { { 0.0f, 1.0 }, { 0.5f, 24000.0 }, { 1.0f, 48000.0 }, { 2.0f, 48000.0 }, { -1.0f, 1.0 } };
    Fixture f (48000.0);
    for (const auto& c : cases)
    {
        f.delay->setDelayOffsets (c.offset, c.offset);
        EXPECT_EQ (f.delay->getOffsetDelay (0).getDelayTarget(), c.samples) << c.offset;
        EXPECT_EQ (f.delay->getOffsetDelay (1).getDelayTarget(), c.samples) << c.offset;
    }
}

TEST (Q_204, CutoffsStartAt100HzAndGlideInTheSameTimeWhateverTheBlocks)
{
    // A glide of 50 ms: after 50 ms about 1 - 1/e of the way, at every rate and block
    // size; in the end exactly on the targets.
    for (auto [rate, block] : { std::pair { 44100.0, 64 }, std::pair { 44100.0, 2048 }, std::pair { 96000.0, 17 } })
    {
        SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + juce::String (block));
        Fixture f (rate, block);
        f.delay->setLowPassFrequency (10000.0);
        f.delay->setHighPassFrequency (1.0);
        juce::AudioBuffer<double> b (2, block);
        b.clear();
        // Blocks up to 50 ms, and the rest of the 50 ms in one short block.
        const auto glideSamples = static_cast<int> (Q_204::cutoffGlideSeconds * rate);
        int done = 0;
        for (; done + block <= glideSamples; done += block)
            f.run (b);
        juce::AudioBuffer<double> rest (2, glideSamples - done);
        rest.clear();
        f.run (rest);
        const double covered = (f.delay->getAppliedLowPass() - 100.0) / (10000.0 - 100.0);
        EXPECT_NEAR (covered, 1.0 - std::exp (-1.0), 0.05);
        EXPECT_NEAR ((f.delay->getAppliedHighPass() - 100.0) / (1.0 - 100.0), 1.0 - std::exp (-1.0), 0.05);
        for (done = 0; done < static_cast<int> (3.0 * rate); done += block)
            f.run (b);
        EXPECT_DOUBLE_EQ (f.delay->getAppliedLowPass(), 10000.0);
        EXPECT_DOUBLE_EQ (f.delay->getAppliedHighPass(), 1.0);
    }

    // Beyond the limits: the filters stop at 0.45 of the rate and at 1 Hz.
    Fixture f;
    f.delay->setLowPassFrequency (30000.0);
    f.delay->setHighPassFrequency (0.5);
    juce::AudioBuffer<double> b (2, 512);
    b.clear();
    for (int done = 0; done < 3 * 44100; done += 512)
        f.run (b);
    EXPECT_DOUBLE_EQ (f.delay->getAppliedLowPass(), 0.45 * 44100.0);
    EXPECT_DOUBLE_EQ (f.delay->getAppliedHighPass(), 1.0);
}

TEST (Q_204, BlendZeroPassesTheInputOnceTheRampsHaveRun)
{
    Fixture f;
    f.delay->setDelayTime (0.125f);
    f.delay->setBlend (0.0f);
    // 10 ms blend ramp and 50 ms mixer ramp: after 60 ms the output is the input exactly.
    for (int block = 0; block < 20; ++block)
    {
        auto in = noise (2, 512, block);
        auto out = in;
        f.run (out);
        if (block * 512 < 0.06 * 44100.0)
            continue;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (out.getSample (c, i), in.getSample (c, i)) << block << " " << i;
    }
}

TEST (Q_204, BlendLeavingZeroPlaysWhatTheLinesTookInMeanwhile)
{
    // The delay at blend 0 against one whose blend rests just above 0, so that its
    // processed path certainly runs all along: once the blend rises, both must play
    // the same, from the first block on. A path that stopped while the blend rested
    // would splice in audio from before the rest (the noise of the first case comes
    // back as a burst 0.24 s after the blend rises on silence).
    const struct
    {
        double noiseSeconds, restSeconds;
        float newBlend;
    } cases[] = { { 1.0, 2.0, 1.0f }, { 0.25, 0.0, 0.5f }, { 0.5, 0.5, 0.25f } };
    constexpr int block = 512;
    constexpr double rate = 44100.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.newBlend);
        Fixture resting, running;
        for (auto* f : { &resting, &running })
        {
            f->delay->setDelayTime (0.125f);
            f->delay->setFeedback (0.3f);
            f->delay->setLowPassFrequency (21000.0);
            f->delay->setHighPassFrequency (1.0);
        }
        resting.delay->setBlend (0.0f);
        running.delay->setBlend (1.0e-7f);

        const int noiseBlocks = static_cast<int> (c.noiseSeconds * rate / block);
        const int restBlocks = static_cast<int> (c.restSeconds * rate / block);
        for (int b = 0; b < noiseBlocks + restBlocks; ++b)
        {
            auto x = noise (2, block, 50 + b);
            if (b >= noiseBlocks)
                x.clear();
            auto y = x;
            resting.run (x);
            running.run (y);
        }

        resting.delay->setBlend (c.newBlend);
        running.delay->setBlend (c.newBlend);
        double largestDifference = 0.0, level = 0.0;
        for (int b = 0; b < static_cast<int> (rate / block); ++b)
        {
            juce::AudioBuffer<double> x (2, block), y (2, block);
            x.clear();
            y.clear();
            resting.run (x);
            running.run (y);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                {
                    largestDifference =
                        std::max (largestDifference, std::abs (x.getSample (ch, i) - y.getSample (ch, i)));
                    level = std::max (level, std::abs (y.getSample (ch, i)));
                }
        }
        EXPECT_LT (largestDifference, 1.0e-6); // -120 dBFS
        // Straight after the noise its echoes are still in the lines and are heard;
        // after two seconds of silence little is left.
        if (c.restSeconds < 0.125)
        {
            EXPECT_GT (level, 1.0e-2);
        }
        if (c.restSeconds > 1.0)
        {
            EXPECT_LT (level, 1.0e-3); // the last faint repeats at most
        }
    }
}

TEST (Q_204, BlendLeavingZeroBringsTheDelayedPathBack)
{
    Fixture f;
    f.delay->setDelayTime (0.05f);
    f.delay->setBlend (0.0f);
    for (int block = 0; block < 20; ++block)
    {
        auto b = noise (2, 512, block);
        f.run (b);
    }

    // Half wet: within the blend and mixer ramps the output leaves the input, and a
    // later impulse comes back as an echo 0.05 s (2205 samples) plus one offset sample later.
    f.delay->setBlend (0.5f);
    f.delay->setFeedback (0.0f);
    juce::AudioBuffer<double> silence (2, 512);
    for (int i = 0; i < 20; ++i)
    {
        silence.clear();
        f.run (silence);
    }
    std::vector<double> out;
    juce::AudioBuffer<double> b (2, 512);
    for (int block = 0; block < 8; ++block)
    {
        b.clear();
        if (block == 0)
            b.setSample (0, 0, 0.5);
        f.run (b);
        for (int i = 0; i < 512; ++i)
            out.push_back (b.getSample (0, i));
    }
    const auto echo = std::max_element (out.begin() + 1000, out.end(),
                                        [] (double a, double c) { return std::abs (a) < std::abs (c); });
    EXPECT_NEAR (static_cast<double> (std::distance (out.begin(), echo)), 2206.0, 22.0);
    EXPECT_GT (std::abs (*echo), 1e-3);
}

TEST (Q_204, StartingFromSilenceForgetsTheLinesAndFilters)
{
    // After noise and a restart the delay is silent on silence, as a fresh one is
    // (with the bucket-brigade saturation off, as the processor runs it: the
    // saturator's curve turns silence into a constant): at several rates, for the shortest and the longest delay the
    // processor asks for, with the modulation reaching further back, and with the delay growing after the restart so
    // that it reads ever older parts of the line.
    const struct
    {
        double rate;
        float seconds, depth, laterSeconds;
    } cases[] = { { 44100.0, 0.0625f, 0.0f, 0.0625f }, { 48000.0, 0.25f, 0.0f, 0.25f },
                  { 96000.0, 0.125f, 0.0f, 0.125f },   { 44100.0, 0.25f, 1.0f, 0.25f },
                  { 48000.0, 0.0625f, 0.0f, 0.25f },   { 44100.0, 0.001f, 0.0f, 2.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " " + juce::String (c.seconds) + " " + juce::String (c.laterSeconds));
        Fixture used (c.rate);
        used.delay->setSaturationMix (0.0f);
        used.delay->setDelayTime (c.laterSeconds);
        used.delay->setDepth (c.depth);
        used.delay->setLfoFrequency (2.0f);
        used.delay->setFeedback (0.5f);
        used.delay->setDelayOffsets (0.02f, 0.05f);
        const int second = static_cast<int> (c.rate / 512);
        for (int b = 0; b < 3 * second; ++b)
        {
            auto x = noise (2, 512, b);
            used.run (x);
        }

        used.delay->setDelayTime (c.seconds);
        used.delay->snapToTargets();
        used.delay->startFromSilence();
        double largest = 0.0;
        for (int b = 0; b < 3 * second; ++b)
        {
            if (b == 5)
                used.delay->setDelayTime (c.laterSeconds);
            juce::AudioBuffer<double> x (2, 512);
            x.clear();
            used.run (x);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    largest = std::max (largest, std::abs (x.getSample (ch, i)));
        }
        EXPECT_LT (largest, 1.0e-9);
    }
}

TEST (Q_204, BlendOneIsOnlyTheDelayedPath)
{
    Fixture f;
    f.delay->setDelayTime (0.125f);
    f.delay->setBlend (1.0f);
    f.delay->setFeedback (0.0f);
    f.delay->setLowPassFrequency (21000.0);
    f.delay->setHighPassFrequency (1.0);
    juce::AudioBuffer<double> silence (2, 512);
    for (int i = 0; i < 200; ++i)
    {
        silence.clear();
        f.run (silence);
    }
    // An impulse: no dry part now, the echo 0.125 s (5512 samples) plus one offset sample later.
    juce::AudioBuffer<double> b (2, 512);
    std::vector<double> out;
    for (int block = 0; block < 16; ++block)
    {
        b.clear();
        if (block == 0)
            b.setSample (0, 0, 0.5);
        f.run (b);
        for (int i = 0; i < 512; ++i)
            out.push_back (b.getSample (0, i));
    }
    EXPECT_LT (std::abs (out[0]), 1e-3);
    const auto peak =
        std::max_element (out.begin(), out.end(), [] (double a, double c) { return std::abs (a) < std::abs (c); });
    EXPECT_NEAR (static_cast<double> (std::distance (out.begin(), peak)), 5513.0, 44.1);
}

TEST (Q_204, MonoUsesOnlyTheLeftChain)
{
    // A mono block comes out as the left channel of a stereo block with the same left
    // input does, whatever the right input is.
    Fixture mono (44100.0, 256, 1), stereo (44100.0, 256, 2);
    for (auto* f : { &mono, &stereo })
    {
        f->delay->setDelayTime (0.0625f);
        f->delay->setBlend (1.0f);
    }
    for (int block = 0; block < 40; ++block)
    {
        auto m = noise (1, 256, 3 + block);
        auto s = noise (2, 256, 100 + block);
        s.copyFrom (0, 0, m, 0, 0, 256);
        mono.run (m);
        stereo.run (s);
        for (int i = 0; i < 256; ++i)
        {
            ASSERT_TRUE (std::isfinite (m.getSample (0, i)));
            ASSERT_EQ (m.getSample (0, i), s.getSample (0, i)) << block << " " << i;
        }
    }
    EXPECT_GT (mono.delay->getBBDelay().getCurrentDelaySeconds(), 0.0);
}

TEST (Q_204, ProcessDoesNotAllocateAfterPrepare)
{
    if (!testsupport::AllocationCounter::isActive())
        GTEST_SKIP();
    Fixture f (48000.0, 512, 2);
    f.delay->setDelayTime (0.25f);
    auto b = noise (2, 512, 11);
    testsupport::AllocationCounter counter;
    for (int i = 0; i < 20; ++i)
    {
        f.delay->setLowPassFrequency (1000.0 + i * 100.0);
        f.run (b);
    }
    EXPECT_EQ (counter.count(), 0u);
}
