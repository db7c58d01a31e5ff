#include "dsp/Q_204.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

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
        f.delay->applyPendingSettings(); // as the next block would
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

namespace
{
// Every setter the delay has, as a host's automation thread or the editor's knob
// drags call them while blocks run, with values that move from round to round.
void changeEverySetting (Q_204& delay, int round)
{
    constexpr float speeds[] = { 0.25f, 0.125f, 0.0625f };
    const auto step = static_cast<float> (round % 7) / 6.0f;
    delay.setDelayTime (speeds[round % 3]);
    delay.setFeedback (0.7f * step);
    delay.setDelayOffsets (0.1f * step, 0.1f * (1.0f - step));
    delay.setBlend (step);
    delay.setLowPassFrequency (2000.0 + 18000.0 * static_cast<double> (step));
    delay.setHighPassFrequency (1.0 + 400.0 * static_cast<double> (step));
    delay.setSaturationMix (step);
    delay.setLfoFrequency (3.0f * step);
    delay.setDepth (0.5f * step);
    delay.setSnapScale (round % 2 == 0 ? 1.0 : 30.0);
    if (round % 5 == 0)
        delay.snapToTargets();
}
} // namespace

TEST (Q_204, SettingsFromAnotherThreadWhileProcessingAllocateNothing)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        Fixture f (rate, 512, 2);
        std::atomic<bool> done { false };
        std::atomic<int> rounds { 0 };
        std::size_t settingAllocations = 0;
        std::thread settingsThread (
            [&]
            {
                testsupport::AllocationCounter counter;
                for (int round = 0; !done.load(); ++round)
                {
                    changeEverySetting (*f.delay, round);
                    rounds.store (round + 1);
                }
                settingAllocations = counter.count();
            });
        // The blocks start once the other thread has begun changing settings.
        while (rounds.load() == 0)
            std::this_thread::yield();

        auto output = noise (2, 512 * 200, 7);
        std::size_t audioAllocations = 0;
        {
            testsupport::AllocationCounter counter;
            for (int start = 0; start < output.getNumSamples(); start += 512)
            {
                juce::AudioBuffer<double> block (output.getArrayOfWritePointers(), 2, start, 512);
                f.run (block);
            }
            audioAllocations = counter.count();
        }
        done.store (true);
        settingsThread.join();

        EXPECT_GT (rounds.load(), 1);
        double largest = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < output.getNumSamples(); ++i)
            {
                ASSERT_TRUE (std::isfinite (output.getSample (c, i))) << c << " " << i;
                largest = std::max (largest, std::abs (output.getSample (c, i)));
            }
        EXPECT_LT (largest, 4.0);
        if (testsupport::AllocationCounter::isActive())
        {
            EXPECT_EQ (settingAllocations, 0u);
            EXPECT_EQ (audioAllocations, 0u);
        }
    }
}

TEST (Q_204, SettingsFromAnotherThreadSoundFromTheNextBlockAsFromTheAudioThread)
{
    // A setting stored on another thread between two blocks sounds from the next
    // block on, sample for sample as one stored on the audio thread right before it.
    const struct
    {
        const char* name;
        std::function<void (Q_204&)> change;
    } changes[] = {
        { "delay time", [] (Q_204& d) { d.setDelayTime (0.125f); } },
        { "feedback", [] (Q_204& d) { d.setFeedback (0.7f); } },
        { "offsets", [] (Q_204& d) { d.setDelayOffsets (0.01f, 0.03f); } },
        { "blend", [] (Q_204& d) { d.setBlend (0.2f); } },
        { "low-pass", [] (Q_204& d) { d.setLowPassFrequency (1500.0); } },
        { "high-pass", [] (Q_204& d) { d.setHighPassFrequency (800.0); } },
        { "saturation mix", [] (Q_204& d) { d.setSaturationMix (0.5f); } },
        { "LFO frequency", [] (Q_204& d) { d.setLfoFrequency (4.0f); } },
        { "depth", [] (Q_204& d) { d.setDepth (0.8f); } },
        { "all at once", [] (Q_204& d) { changeEverySetting (d, 3); } },
    };
    constexpr double rate = 48000.0;
    constexpr int block = 256, changeBlock = 20, numBlocks = 40;
    const auto input = noise (2, block * numBlocks, 21);

    enum class From
    {
        nowhere,
        audioThread,
        otherThread
    };
    for (const auto& c : changes)
    {
        SCOPED_TRACE (c.name);
        const auto render = [&] (From from)
        {
            // A short delay, so its echoes and repeats are heard before the change.
            Fixture f (rate, block, 2);
            f.delay->setDelayTime (0.0625f);
            f.delay->setFeedback (0.4f);
            f.delay->setDelayOffsets (0.002f, 0.004f);
            f.delay->setBlend (0.6f);
            f.delay->setLowPassFrequency (9000.0);
            f.delay->setHighPassFrequency (30.0);
            f.delay->setSaturationMix (0.0f);
            f.delay->setLfoFrequency (1.0f);
            f.delay->setDepth (0.1f);
            juce::AudioBuffer<double> out;
            out.makeCopyOf (input);
            for (int b = 0; b < numBlocks; ++b)
            {
                if (b == changeBlock && from == From::audioThread)
                    c.change (*f.delay);
                if (b == changeBlock && from == From::otherThread)
                    std::thread ([&] { c.change (*f.delay); }).join();
                juce::AudioBuffer<double> piece (out.getArrayOfWritePointers(), 2, b * block, block);
                f.run (piece);
            }
            return out;
        };
        const auto unchanged = render (From::nowhere);
        const auto onAudioThread = render (From::audioThread);
        const auto fromOtherThread = render (From::otherThread);

        int firstDifference = -1;
        for (int i = 0; i < input.getNumSamples() && firstDifference < 0; ++i)
            for (int ch = 0; ch < 2; ++ch)
                if (unchanged.getSample (ch, i) != fromOtherThread.getSample (ch, i) && firstDifference < 0)
                    firstDifference = i;
        // The change is heard, and not before its block.
        EXPECT_GE (firstDifference, changeBlock * block);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (onAudioThread.getSample (ch, i), fromOtherThread.getSample (ch, i)) << ch << " " << i;
    }
}

TEST (Q_204, SettingsStoredWhileNoBlockRunsTakeEffect)
{
    // Stored before prepare: prepare builds on them (the offsets at the new rate) and
    // leaves nothing for a later block to hand over.
    {
        stk::DSPHost host;
        Q_204 delay (host);
        delay.setDelayTime (0.125f);
        delay.setFeedback (0.5f);
        delay.setDelayOffsets (0.01f, 0.02f);
        delay.setBlend (0.3f);
        delay.setLowPassFrequency (5000.0);
        EXPECT_TRUE (delay.hasPendingSettings());
        host.setSampleRate (96000.0);
        delay.prepare ({ 96000.0, 256, 2 });
        EXPECT_FALSE (delay.hasPendingSettings());
        EXPECT_EQ (delay.getBBDelay().getDelayTime(), 0.125);
        EXPECT_EQ (delay.getBBDelay().getFeedback(), 0.5 * 0.25);
        EXPECT_NEAR (delay.getOffsetDelay (0).getDelayTarget(), 960.0, 1.0e-3);
        EXPECT_NEAR (delay.getOffsetDelay (1).getDelayTarget(), 1920.0, 1.0e-3);
        // Preparing puts the blend back on 1; the cutoff stays requested.
        EXPECT_EQ (delay.getBlendTarget(), 1.0);
        EXPECT_EQ (delay.getBlendValue(), 1.0);
        EXPECT_EQ (delay.getLowPassFrequency(), 5000.0);
    }

    // Stored after prepare and before the first block: that block takes them, and
    // the getters answer at once.
    {
        Fixture f (48000.0, 256, 2);
        f.delay->setDelayTime (0.0625f);
        f.delay->setDelayOffsets (0.5f, 0.25f);
        f.delay->setBlend (0.0f);
        f.delay->setHighPassFrequency (200.0);
        EXPECT_TRUE (f.delay->hasPendingSettings());
        EXPECT_EQ (f.delay->getBlendTarget(), 0.0);
        EXPECT_EQ (f.delay->getHighPassFrequency(), 200.0);
        EXPECT_EQ (f.delay->getOffsetDelay (0).getDelayTarget(), 1.0);
        juce::AudioBuffer<double> b (2, 256);
        b.clear();
        f.run (b);
        EXPECT_FALSE (f.delay->hasPendingSettings());
        EXPECT_EQ (f.delay->getBBDelay().getDelayTime(), 0.0625);
        EXPECT_EQ (f.delay->getOffsetDelay (0).getDelayTarget(), 24000.0);
        EXPECT_EQ (f.delay->getOffsetDelay (1).getDelayTarget(), 12000.0);
        EXPECT_LT (f.delay->getBlendValue(), 1.0);
        EXPECT_GT (f.delay->getAppliedHighPass(), 100.0);
    }
}
