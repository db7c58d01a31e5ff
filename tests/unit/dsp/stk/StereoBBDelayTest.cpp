/*
 * Compares the two-lane delay with one-channel delays and with a copy of itself built for a
 * shorter longest time. Trio drives one StereoBBDelay and two BBDelay units from one host: prepare
 * sets the rate, configure and apply give the three the same controls, and expectSameBlock renders
 * the same input through them and compares the outputs bit by bit. The units keep their state from
 * block to block, so a difference in any control or sample can show up much later in the run.
 */
#include "dsp/stk/StereoBBDelay.h"
#include "dsp/stk/BBDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
// Stricter than ==: 0.0 and -0.0 count as different, while two NaNs with the same bits count as
// equal.
bool sameBits (double a, double b)
{
    return std::memcmp (&a, &b, sizeof (double)) == 0;
}

// The cases below fill this by position, so a field that is added or moved must be matched in each
// row.
struct Settings
{
    const char* name;
    double rate;
    bool setTime; // without a time the line plays the 18 s placeholder
    double seconds, feedback, saturationMix, depth, mix, snapScale;
    float lfoHz;
};

// A stereo unit and two one-channel units given the same controls, changed halfway
// and again after preparing at another rate.
struct Trio
{
    // Must stay the first member: members are initialised in order of declaration, and the three
    // delays take the host in their initialisers.
    stk::DSPHost host;
    stk::BBDelay left { host }, right { host };
    stk::StereoBBDelay both { host };
    int blocksRendered = 0;

    void prepare (double rate)
    {
        // The host gets the new rate before the units are prepared, so both sources of the rate
        // agree during prepare.
        host.setSampleRate (rate);
        left.prepare ({ rate, 512, 1 });
        right.prepare ({ rate, 512, 1 });
        both.prepare ({ rate, 512, 2 });
    }

    // fn is called with two different types, so the callers pass lambdas with an auto parameter.
    template <typename Fn> void apply (Fn&& fn)
    {
        fn (left);
        fn (right);
        fn (both);
    }

    void configure (const Settings& s)
    {
        apply (
            [&] (auto& d)
            {
                if (s.setTime)
                    d.setDelayTime (s.seconds);
                d.setFeedback (s.feedback);
                d.setSaturationMix (s.saturationMix);
                d.setDepth (s.depth);
                d.setMix (s.mix);
                d.setLfoFrequency (s.lfoHz);
                d.setSnapScale (s.snapScale);
            });
    }

    // Renders a block; the one-channel units take their channel's block one after the other.
    void expectSameBlock (juce::Random& random, int n, bool hot, const std::string& what)
    {
        std::vector<double> l (static_cast<size_t> (n)), r (static_cast<size_t> (n));
        for (int i = 0; i < n; ++i)
        {
            const double scale = hot ? 4.0 : 0.6;
            l[static_cast<size_t> (i)] = scale * (random.nextDouble() * 2.0 - 1.0);
            // The right lane is exactly zero for the first 8 of every 64 samples while the left
            // has noise, so one lane rests as the other works. Hot blocks reach 4.0, far above the
            // usual 0.6.
            r[static_cast<size_t> (i)] = i % 64 < 8 ? 0.0 : scale * std::sin (0.05 * i);
        }
        std::vector<double> expectedLeft, expectedRight;
        for (int i = 0; i < n; ++i)
            expectedLeft.push_back (left.tick (l[static_cast<size_t> (i)]));
        for (int i = 0; i < n; ++i)
            expectedRight.push_back (right.tick (r[static_cast<size_t> (i)]));
        // Every other block through process, the others sample by sample.
        std::vector<double> bothLeft = l, bothRight = r;
        // The count goes up before the test, so the first block runs sample by sample and the
        // second through process, which works in place on the copies. It also runs on across a
        // second prepare.
        if (++blocksRendered % 2 == 0)
            both.process (bothLeft.data(), bothRight.data(), n);
        else
            for (int i = 0; i < n; ++i)
            {
                const auto out = both.tick (lanes::Double2 { l[static_cast<size_t> (i)], r[static_cast<size_t> (i)] });
                bothLeft[static_cast<size_t> (i)] = out[0];
                bothRight[static_cast<size_t> (i)] = out[1];
            }
        for (size_t i = 0; i < static_cast<size_t> (n); ++i)
        {
            // A failed ASSERT leaves only this method, which is why the callers ask
            // HasFatalFailure after each block.
            ASSERT_TRUE (sameBits (bothLeft[i], expectedLeft[i]))
                << what << " left " << i << ": " << bothLeft[i] << " vs " << expectedLeft[i];
            ASSERT_TRUE (sameBits (bothRight[i], expectedRight[i]))
                << what << " right " << i << ": " << bothRight[i] << " vs " << expectedRight[i];
        }
        ASSERT_EQ (both.getCurrentDelaySeconds(), left.getCurrentDelaySeconds()) << what;
        ASSERT_EQ (both.getLineDelay(), left.getDelayLine().getDelay()) << what;
    }
};
} // namespace

TEST (StereoBBDelay, EachLaneIsExactlyAOneChannelDelayWithTheSameSettings)
{
    const Settings cases[] = {
        { "as tape delay 1", 48000.0, true, 0.125, 0.3, 0.0, 0.0, 1.0, 1.0, 0.0f },
        { "saturating, modulated", 44100.0, true, 0.05, 1.0, 1.0, 0.4, 0.7, 1.0, 3.0f },
        { "placeholder time", 44100.0, false, 0.0, 0.5, 0.5, 0.0, 0.5, 1.0, 0.0f },
        { "coarse snapping", 96000.0, true, 0.01, 0.8, 0.3, 1.5, 1.0, 30.0, 0.5f },
        // The depth settles within a fraction of the run, so blocks run with every control at
        // rest and the delay still modulated.
        { "modulated at rest", 48000.0, true, 0.02, 0.6, 0.8, 0.3, 1.0, 1.0e5, 2.0f },
    };
    for (const auto& c : cases)
    {
        Trio t;
        t.prepare (c.rate);
        t.configure (c);
        juce::Random random (11);
        // About 0.6 s of audio: 28800 / 512 gives 56 whole blocks at 48 kHz, with the new targets
        // set before block 28 and the snap before block 53.
        const int blocks = static_cast<int> (c.rate * 0.6) / 512;
        for (int b = 0; b < blocks; ++b)
        {
            if (b == blocks / 2)
            {
                // Glides to new targets; one more snap later.
                t.apply (
                    [] (auto& d)
                    {
                        d.setDelayTime (0.2);
                        d.setFeedback (0.1);
                        d.setSaturationMix (0.25);
                        d.setDepth (0.05);
                    });
            }
            if (b == blocks - 3)
                t.apply ([] (auto& d) { d.snapToTargets(); });
            t.expectSameBlock (random, 512, b % 7 == 3, std::string (c.name) + " block " + std::to_string (b));
            if (testing::Test::HasFatalFailure())
                return;
        }

        // Prepared again at another rate: the line grows (clearing) and the glide restarts.
        t.prepare (c.rate == 96000.0 ? 44100.0 : 96000.0);
        // The new rate differs from the first in each case: 96 kHz goes to 44.1 kHz, the others to
        // 96 kHz. Only the time is set again; the other controls are left as they were.
        t.apply ([] (auto& d) { d.setDelayTime (0.3); });
        for (int b = 0; b < 20; ++b)
        {
            // Blocks of 333 samples are shorter than the 512 given to prepare and no multiple of
            // the 64-sample input pattern.
            t.expectSameBlock (random, 333, b == 5, std::string (c.name) + " re-prepared " + std::to_string (b));
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
}

TEST (StereoBBDelay, AShorterLongestDelaySizesTheLineAndBoundsTheTimeAndChangesNothingBelowIt)
{
    for (const double rate : { 44100.0, 48000.0, 192000.0 })
    {
        stk::DSPHost host;
        host.setSampleRate (rate);
        // Without a second argument the longest delay is 18 s; shortLine asks for 0.5 s.
        stk::StereoBBDelay full { host }, shortLine { host, 0.5 };
        for (auto* d : { &full, &shortLine })
        {
            d->prepare ({ rate, 512, 2 });
            d->setDelayTime (0.2);
            d->setFeedback (0.6);
            d->setMix (1.0);
            d->snapToTargets();
        }
        // At 44.1 kHz this is 22050 samples, against 793800 for the full line.
        EXPECT_EQ (shortLine.getMaxDelaySamples(), std::floor (0.5 * rate)) << rate;
        EXPECT_EQ (full.getMaxDelaySamples(), std::floor (18.0 * rate)) << rate;

        // Within the shorter bound both give the same echoes, bit for bit.
        juce::Random random (5);
        // The 0.7 s run holds three repeats of the 0.2 s delay. The input stops after 2000
        // samples, so what follows comes from the line and its feedback.
        const int n = static_cast<int> (rate * 0.7);
        for (int i = 0; i < n; ++i)
        {
            const double x = i < 2000 ? random.nextDouble() - 0.5 : 0.0;
            const auto a = full.tick ({ x, -x });
            const auto b = shortLine.tick ({ x, -x });
            ASSERT_TRUE (sameBits (a[0], b[0]) && sameBits (a[1], b[1])) << rate << " sample " << i;
        }

        // A longer time stops at the bound.
        shortLine.setDelayTime (3.0);
        shortLine.snapToTargets();
        for (int i = 0; i < 64; ++i)
            shortLine.tick ({ 0.0, 0.0 });
        // The 3 s request is held to 0.5 s, and the line itself must stay within the same bound
        // counted in samples.
        EXPECT_NEAR (shortLine.getCurrentDelaySeconds(), 0.5, 1.0e-9) << rate;
        EXPECT_LE (shortLine.getLineDelay(), shortLine.getMaxDelaySamples()) << rate;
    }
}
