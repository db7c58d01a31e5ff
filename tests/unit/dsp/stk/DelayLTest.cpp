/*
 * Checks the interpolating delay line DelayL against known impulse responses, against itself and
 * against a plain reference. The first tests fix the basic rules: which arguments throw, which are
 * limited with a warning, and how whole and fractional delays read the stored samples. The middle
 * ones cover growing the line and gliding towards a delay target. The later ones run twin lines
 * with the same settings, one by single ticks and the other by a block call, and demand equal
 * samples and equal end state. The last compares against PlainLine while the delay changes on
 * every sample.
 */
#include "dsp/stk/DelayL.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// Returns the message of the exception the constructor throws, or an empty string if it succeeds.
// Printing is switched off because the host would otherwise write each expected error to stderr as
// well.
std::string constructionError (double delay, unsigned long maxDelay)
{
    stk::DSPHost host;
    host.setPrintErrors (false);
    try
    {
        stk::DelayL line (host, delay, maxDelay);
    }
    catch (stk::StkError& e)
    {
        EXPECT_EQ (e.getType(), stk::StkError::FUNCTION_ARGUMENT);
        return e.getMessage();
    }
    return {};
}

// Feeds an impulse and returns the index of each output sample that is not 0.
std::vector<double> impulseResponse (stk::DelayL& line, int length)
{
    // Holds the output values themselves, one per tick, so out[i] is the answer i samples after
    // the impulse. The line isn't cleared here, so it must be silent beforehand.
    std::vector<double> out;
    for (int i = 0; i < length; ++i)
        out.push_back (line.tick (i == 0 ? 1.0 : 0.0));
    return out;
}
} // namespace

TEST (DelayL, ConstructorRejectsBadArguments)
{
    EXPECT_EQ (constructionError (-1.0, 100), "DelayL::DelayL: delay must be >= 0.0, maxDelay must be > 0!");
    EXPECT_EQ (constructionError (0.0, 0), "DelayL::DelayL: delay must be >= 0.0, maxDelay must be > 0!");
    EXPECT_EQ (constructionError (101.0, 100), "DelayL::DelayL: maxDelay must be > than delay argument!");
    // A delay equal to the maximum is accepted; only a greater one, such as 101 for 100, is
    // refused.
    EXPECT_EQ (constructionError (100.0, 100), "");

    stk::DSPHost host;
    stk::DelayL line (host);
    EXPECT_EQ (line.getMaximumDelay(), 4095u);
    EXPECT_EQ (line.getDelay(), 0.0);
}

TEST (DelayL, WholeDelaysReadTheSampleWrittenThatManyTicksEarlier)
{
    stk::DSPHost host;
    // A delay of 0 must return the input of the same tick, and 4095 is the longest this line can
    // hold. The 5000 ticks run past its end, so the positions wrap.
    for (double d : { 0.0, 1.0, 7.0, 4095.0 })
    {
        stk::DelayL line (host, d, 4095);
        const auto out = impulseResponse (line, 5000);
        for (int i = 0; i < 5000; ++i)
            EXPECT_EQ (out[static_cast<size_t> (i)], i == static_cast<int> (d) ? 1.0 : 0.0)
                << "delay " << d << " i " << i;
    }
}

TEST (DelayL, FractionalDelaysInterpolateLinearly)
{
    stk::DSPHost host;
    stk::DelayL line (host, 2.25, 16);
    const auto out = impulseResponse (line, 6);
    // A delay of 2.25 lies between the samples 2 and 3 ticks old, weighted 0.75 and 0.25. The
    // impulse is 2 ticks old at i = 2 and 3 ticks old at i = 3, so it shows up once with each
    // weight.
    EXPECT_DOUBLE_EQ (out[2], 0.75);
    EXPECT_DOUBLE_EQ (out[3], 0.25);
    EXPECT_EQ (out[0] + out[1] + out[4] + out[5], 0.0);

    // A ramp delayed by 3.5 samples reads halfway between neighbours.
    line.clear();
    line.setDelay (3.5);
    double last = 0.0;
    for (int i = 0; i < 20; ++i)
        last = line.tick (static_cast<double> (i));
    // 19 - 3.5 = 15.5, the mean of the stored 15 and 16.
    EXPECT_DOUBLE_EQ (last, 19.0 - 3.5);
    EXPECT_EQ (line.lastOut(), last);
}

TEST (DelayL, GainScalesTheWrittenSamples)
{
    stk::DSPHost host;
    stk::DelayL line (host, 1.0, 8);
    line.setGain (0.5);
    line.tick (1.0);
    EXPECT_EQ (line.tick (0.0), 0.5);
}

TEST (DelayL, OutOfRangeDelaysWarnAndAreLimited)
{
    stk::DSPHost host;
    stk::DelayL line (host, 10.0, 4095);

    testing::internal::CaptureStderr();
    // The maximum itself is in range, so it must be taken without a warning.
    line.setDelay (4095.0);
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ (line.getDelay(), 4095.0);

    const struct
    {
        // NaN is expected to end at 0 with the below-zero warning, so that it never becomes a read
        // position.
        double requested, used;
        const char* warning;
    } cases[] = {
        { 4095.5, 4095.0, "DelayL::setDelay: argument too big ... setting to maximum!" },
        { 1.0e9, 4095.0, "DelayL::setDelay: argument too big ... setting to maximum!" },
        { -1.0, 0.0, "DelayL::setDelay: argument less than zero ... setting to zero!" },
        { std::nan (""), 0.0, "DelayL::setDelay: argument less than zero ... setting to zero!" },
    };
    for (const auto& c : cases)
    {
        testing::internal::CaptureStderr();
        line.setDelay (c.requested);
        EXPECT_EQ (testing::internal::GetCapturedStderr(), std::string ("\n") + c.warning + "\n\n");
        EXPECT_EQ (line.getDelay(), c.used) << c.requested;
    }

    // The limited delay is really the one read back.
    line.clear();
    // With the delay limited to 0, the tick gives back its own input.
    line.setDelay (-1.0);
    EXPECT_EQ (line.tick (0.25), 0.25);

    // Turning warnings off silences the text only; 5000 is still limited to 4095.
    host.setShowWarnings (false);
    testing::internal::CaptureStderr();
    line.setDelay (5000.0);
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ (line.getDelay(), 4095.0);
}

TEST (DelayL, MaximumDelayOnlyGrowsAndKeepsTheDelay)
{
    stk::DSPHost host;
    stk::DelayL line (host, 5.0, 10);
    // By PlainLine's formula, with 11 entries and a delay of 5, reading starts at 0 - 5 + 11 = 6;
    // after two ticks the line writes at 2 and reads at 8. That wrapped position is right only for
    // the old length, so growing the line must work it out again.
    for (int i = 0; i < 2; ++i) // the read position now lies above the write position
        line.tick (1.0);

    line.setMaximumDelay (3); // shorter than the line: nothing happens
    EXPECT_EQ (line.getMaximumDelay(), 10u);

    line.setMaximumDelay (100);
    EXPECT_EQ (line.getMaximumDelay(), 100u);
    EXPECT_EQ (line.getDelay(), 5.0);
    // The line was cleared, and an impulse still comes out 5 samples later.
    const auto out = impulseResponse (line, 120);
    // 120 ticks are more than the 101 entries needed for a delay of 100, so a leftover 1.0 from
    // before the growth would come out somewhere.
    for (int i = 0; i < 120; ++i)
        EXPECT_EQ (out[static_cast<size_t> (i)], i == 5 ? 1.0 : 0.0) << i;
}

TEST (DelayL, DelayTargetAppliesAtOnceWithoutSmoothingAndIsLimited)
{
    stk::DSPHost host;
    stk::DelayL line (host, 0.0, 100);
    line.setDelayTarget (42.0);
    EXPECT_EQ (line.getDelay(), 42.0);
    EXPECT_EQ (line.getDelayTarget(), 42.0);

    testing::internal::CaptureStderr();
    // The target goes through the same limit and warning as setDelay, and the stored target is the
    // limited 100, not the 500 asked for.
    line.setDelayTarget (500.0);
    EXPECT_EQ (testing::internal::GetCapturedStderr(),
               "\nDelayL::setDelay: argument too big ... setting to maximum!\n\n");
    EXPECT_EQ (line.getDelayTarget(), 100.0);
    EXPECT_EQ (line.getDelay(), 100.0);
}

TEST (DelayL, SmoothedDelayGlidesByOneTenthPercentPerSampleAtEveryRate)
{
    for (double rate : { 44100.0, 88200.0 })
    {
        stk::DSPHost host;
        stk::DelayL line (host, 100.0, 4095);
        // The rate reaches the line through prepare; the host itself stays at its default rate.
        line.prepare ({ rate, 256, 1 });
        // The setting reads the same at both rates. It is compared with the widened float because
        // 0.001f and the double 0.001 differ.
        EXPECT_EQ (line.getDelaySmoother().getSmoothing(), static_cast<double> (0.001f));
        line.setSmoothingEnabled (true);

        testing::internal::CaptureStderr();
        line.setDelayTarget (200.0);
        EXPECT_EQ (line.getDelay(), 100.0); // nothing moves until the next tick

        // The share of the remaining distance covered per sample: 0.001 at 44.1 kHz and half that
        // at 88.2 kHz, so the glide takes the same time in seconds.
        const double fraction = static_cast<double> (0.001f * 44100.0f) / rate;
        double expected = 100.0;
        for (int i = 0; i < 3; ++i)
        {
            line.tick (0.0);
            // At 44.1 kHz this gives 100.1, then 100.1 + 99.9 * 0.001 = 100.1999: each step
            // shrinks with the distance left.
            expected += (200.0 - expected) * fraction;
            EXPECT_NEAR (line.getDelay(), expected, 1e-9);
        }

        // One time constant (1000 samples at 44.1 kHz) covers about 63 % of the jump.
        const int timeConstant = static_cast<int> (1000.0 * rate / 44100.0);
        // Starts at 3 because three ticks have already been made. The end value is then 200 - 100
        // / e, about 163.2.
        for (int i = 3; i < timeConstant; ++i)
            line.tick (0.0);
        EXPECT_NEAR (line.getDelay(), 200.0 - 100.0 / std::exp (1.0), 0.2) << rate;
        EXPECT_LT (line.getDelay(), 200.0);

        for (int i = 0; i < 40 * timeConstant; ++i)
            line.tick (0.0);
        // Equality is a real demand: repeating the formula above in doubles would stall some 1e-11
        // short of 200, once the step is too small to change the value. The smoother has to land
        // on the target itself.
        EXPECT_EQ (line.getDelay(), 200.0);
        EXPECT_EQ (testing::internal::GetCapturedStderr(), "");
    }
}

TEST (DelayL, FrameTickMatchesSampleTicks)
{
    stk::DSPHost host;
    stk::DelayL a (host, 3.5, 16), b (host, 3.5, 16);
    stk::StkFrames frames (32);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = std::sin (0.3 * static_cast<double> (i));
    std::vector<double> expected;
    // The reference must run first, because a.tick writes its output over the input in frames.
    for (size_t i = 0; i < frames.size(); ++i)
        expected.push_back (b.tick (frames[i]));
    a.tick (frames);
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ (frames[i], expected[i]);
}

TEST (DelayL, BlockProcessMatchesSampleTicks)
{
    // Smoothing off and on; targets that glide, rest, jump mid-run and sit on both limits;
    // blocks that end during a glide and right after it settles.
    stk::DSPHost host;
    host.setShowWarnings (false);
    for (const bool smooth : { false, true })
    {
        stk::DelayL a (host, 3.5, 600), b (host, 3.5, 600);
        for (auto* line : { &a, &b })
        {
            line->prepare ({ 48000.0, 512, 1 });
            // By the fraction used in the glide test, 0.05 at 48 kHz covers about 4.6 % of the
            // distance per sample, a time constant of some 22 samples, so a glide can run its
            // course within the six blocks given to each target.
            line->setSmoothing (0.05);
            line->setSmoothingEnabled (smooth);
            line->setGain (0.75);
        }
        juce::Random r (7);
        // A repeated target leaves the line at rest for six more blocks, while 0 and 600 are the
        // two limits of the line.
        const double targets[] = { 17.25, 17.25, 400.0, 2.0, 0.0, 600.0, 123.456, 123.456 };
        int block = 0;
        for (const double target : targets)
        {
            for (auto* line : { &a, &b })
                line->setDelayTarget (target);
            for (int rep = 0; rep < 6; ++rep, ++block)
            {
                // Lengths run 1, 38, 75 and so on, wrapping at 300, so block ends fall at many
                // different points of a glide.
                std::vector<double> x (static_cast<size_t> (1 + (block * 37) % 300));
                for (auto& v : x)
                    v = r.nextDouble() * 2.0 - 1.0;
                std::vector<double> expected;
                for (const double v : x)
                    expected.push_back (b.tick (v));
                a.process (x.data(), static_cast<int> (x.size()));
                for (size_t i = 0; i < x.size(); ++i)
                    ASSERT_EQ (x[i], expected[i]) << smooth << " block " << block << " i " << i;
                // The next block starts from this state, so delay, last output and next output
                // must agree too, not just the samples.
                ASSERT_EQ (a.getDelay(), b.getDelay());
                ASSERT_EQ (a.lastOut(), b.lastOut());
                ASSERT_EQ (a.nextOut(), b.nextOut());
            }
        }
    }
}

TEST (DelayL, PairProcessMatchesEachLineTickedAlone)
{
    // Pairs set alike (placed together) and apart: different delays, one gliding while
    // the other rests, smoothing off, and lines that were set alike but ticked apart.
    stk::DSPHost host;
    host.setShowWarnings (false);
    struct Case
    {
        bool smooth;
        double firstTarget, secondTarget;
        // Ticking b further moves its write and read positions on by as many entries, so two lines
        // with equal delays no longer stand at the same place. Such a pair must still come out
        // right.
        int offsetTicks; // the second line ticked this much more before the pair runs
    };
    const Case cases[] = { { true, 37.3, 37.3, 0 },
                           { true, 37.3, 12.0, 0 },
                           { false, 5.5, 5.5, 0 },
                           { true, 20.25, 20.25, 3 },
                           { true, 1.0, 1.0, 0 } };
    for (const auto& c : cases)
    {
        // ra and rb are the references: they get the same settings, targets and extra ticks as a
        // and b, but are only ever ticked singly.
        stk::DelayL a (host, 3.5, 600), b (host, 3.5, 600), ra (host, 3.5, 600), rb (host, 3.5, 600);
        for (auto* line : { &a, &b, &ra, &rb })
        {
            line->prepare ({ 48000.0, 512, 1 });
            line->setSmoothing (0.05);
            line->setSmoothingEnabled (c.smooth);
        }
        for (int k = 0; k < c.offsetTicks; ++k)
        {
            b.tick (0.25);
            rb.tick (0.25);
        }
        juce::Random r (3);
        for (int block = 0; block < 40; ++block)
        {
            // Block 25 moves both targets by 10, starting a new glide in lines that have had 25
            // blocks to reach the first one.
            if (block == 0 || block == 25)
            {
                const double shift = block == 25 ? 10.0 : 0.0;
                a.setDelayTarget (c.firstTarget + shift);
                ra.setDelayTarget (c.firstTarget + shift);
                b.setDelayTarget (c.secondTarget + shift);
                rb.setDelayTarget (c.secondTarget + shift);
            }
            std::vector<double> x (static_cast<size_t> (1 + (block * 41) % 257)), y (x.size());
            for (size_t i = 0; i < x.size(); ++i)
            {
                x[i] = r.nextDouble() * 2.0 - 1.0;
                y[i] = r.nextDouble() * 2.0 - 1.0;
            }
            std::vector<double> ex, ey;
            for (size_t i = 0; i < x.size(); ++i)
            {
                ex.push_back (ra.tick (x[i]));
                ey.push_back (rb.tick (y[i]));
            }
            // Works in place on x and y, which is why ex and ey were taken beforehand.
            stk::DelayL::processPair (a, x.data(), b, y.data(), static_cast<int> (x.size()));
            for (size_t i = 0; i < x.size(); ++i)
            {
                ASSERT_EQ (x[i], ex[i]) << c.firstTarget << " block " << block << " i " << i;
                ASSERT_EQ (y[i], ey[i]) << c.secondTarget << " block " << block << " i " << i;
            }
            ASSERT_EQ (a.getDelay(), ra.getDelay());
            ASSERT_EQ (b.getDelay(), rb.getDelay());
            ASSERT_EQ (a.nextOut(), ra.nextOut());
            ASSERT_EQ (b.nextOut(), rb.nextOut());
        }
    }
}

namespace
{
// The line as plainly written: the read position wrapped by repeated adding and
// split with floor. DelayL must read exactly the same samples with the same weights.
struct PlainLine
{
    std::vector<double> x;
    // The entries to be written and read next. They advance together, so a set delay holds until
    // setDelay moves out again.
    size_t in = 0, out = 0;
    // Weight of the entry after out; out itself gets 1 - alpha.
    double alpha = 0.0;

    explicit PlainLine (size_t length)
        : x (length, 0.0)
    {
    }

    void setDelay (double d)
    {
        const auto length = static_cast<double> (x.size());
        // With 8 entries, in = 2 and d = 3.25 this is -1.25, which wraps to 6.75: out = 6 and
        // alpha = 0.75. Entry 7, three samples old, then weighs 0.75 and entry 6, four samples
        // old, 0.25. The delay is held to length - 1 because older samples have been overwritten.
        double position = static_cast<double> (in) - std::min (std::max (d, 0.0), length - 1.0);
        while (position < 0.0)
            position += length;
        const double whole = std::floor (position);
        out = static_cast<size_t> (whole);
        alpha = position - whole;
        // Needed for rounding: with in = 0 and d = 1e-300 the position is just below 0, and adding
        // the length gives exactly the length, one past the last entry.
        if (out >= x.size())
            out = 0;
    }

    double tick (double input)
    {
        // Written before the read, so that a delay of 0 returns this very input.
        x[in] = input;
        if (++in == x.size())
            in = 0;
        // The upper neighbour of the last entry is entry 0.
        const size_t next = out + 1 < x.size() ? out + 1 : 0;
        const double y = x[out] * (1.0 - alpha) + x[next] * alpha;
        if (++out == x.size())
            out = 0;
        return y;
    }
};
} // namespace

TEST (DelayL, DelaysChangedOnEverySampleReadLikeThePlainFormula)
{
    stk::DSPHost host;
    host.setShowWarnings (false);
    for (unsigned long maxDelay : { 7ul, 100ul, 4095ul })
    {
        stk::DelayL line (host, 0.0, maxDelay);
        // One entry more than the longest delay: the current sample plus maxDelay older ones.
        PlainLine plain (maxDelay + 1);
        juce::Random r (static_cast<juce::int64> (maxDelay));
        const auto maximum = static_cast<double> (maxDelay);
        for (int i = 0; i < 20000; ++i)
        {
            // Fractional and whole delays, both limits and values just inside them.
            double d = r.nextDouble() * maximum;
            if (i % 7 == 0)
                d = std::floor (d);
            // Later rules override earlier ones: i = 77 is first rounded down as a multiple of 7,
            // then set to 0 as an odd multiple of 11.
            if (i % 11 == 0)
                d = i % 2 == 0 ? maximum : 0.0;
            // The tiny delay meets PlainLine's rounding case when the write position is 0, for
            // example at i = 1313 = 13 * 101 with 101 entries.
            if (i % 13 == 0)
                d = i % 2 == 0 ? std::nextafter (maximum, 0.0) : 1.0e-300;
            line.setDelay (d);
            plain.setDelay (d);
            const double x = r.nextDouble() * 2.0 - 1.0;
            ASSERT_EQ (line.tick (x), plain.tick (x)) << maxDelay << " " << i << " " << d;
        }
    }
}
