/*
 * Checks a delay line that stores samples in single precision in a circular buffer and reads them
 * back at a fractional delay. Setting a delay changes a target, and the current delay glides
 * towards it by a fixed fraction on each tick, which replaces the sample in place. Limits,
 * smoothing and exact output are checked first by ticking single samples. The block and pair
 * versions are then compared with separately ticked lines that receive the same targets and input.
 * Because buffer contents and glide position persist, the compared lines must go through the same
 * calls in the same order.
 */
#include "dsp/FractionalDelay.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using testsupport::AllocationCounter;

namespace
{
// The 512 is just the block size in the spec; the tests tick far more samples than that in a row.
FractionalDelay makeLine (double sampleRate, double maxSeconds)
{
    FractionalDelay line;
    line.prepare ({ sampleRate, 512, 1 }, maxSeconds);
    return line;
}

// Ticks n samples of a rising ramp starting at `first`; returns what came out.
std::vector<double> tickRamp (FractionalDelay& line, int n, double first)
{
    std::vector<double> out (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
    {
        double x = first + i;
        line.tick (x);
        out[static_cast<size_t> (i)] = x;
    }
    return out;
}
} // namespace

TEST (FractionalDelay, BufferSizeAndDelayLimitsFollowTheSampleRate)
{
    const struct
    {
        double rate, maxSeconds;
        int size;
    } cases[] = { { 44100.0, 0.2, 8821 },
                  { 48000.0, 0.2, 9601 },
                  { 96000.0, 0.2, 19201 },
                  { 44100.0, 0.01, 442 },
                  { 1000.0, 0.0105, 11 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        auto line = makeLine (c.rate, c.maxSeconds);
        ASSERT_EQ (line.getBufferSize(), c.size);

        const float maximumMs = static_cast<float> (c.size - 1) * 1000.0f / static_cast<float> (c.rate);
        EXPECT_EQ (line.getMaximumDelayMs(), maximumMs);

        line.setDelayMs (1.0e6f);
        EXPECT_EQ (line.getDelayMs(), maximumMs);
        // Converting the limit from milliseconds back to samples in float may land slightly below
        // size - 1, hence the tolerance. It must not land above, as that would reach past the
        // oldest sample.
        EXPECT_LE (line.getTargetDelay(), static_cast<float> (c.size - 1));
        EXPECT_NEAR (line.getTargetDelay(), static_cast<float> (c.size - 1), 1.0e-3f * static_cast<float> (c.size));

        line.setDelayMs (-3.0f);
        EXPECT_EQ (line.getDelayMs(), 0.0f);
        EXPECT_EQ (line.getTargetDelay(), 0.0f);

        line.setDelayMs (1.1f);
        // Exact equality ties the conversion to this order of float operations, multiply before
        // divide. At 44100 Hz, 1.1 ms is about 48.51 samples.
        EXPECT_EQ (line.getTargetDelay(), 1.1f * static_cast<float> (c.rate) / 1000.0f);

        // Samples are limited to the buffer too.
        line.setDelaySamples (static_cast<float> (c.size) * 3.0f);
        EXPECT_EQ (line.getTargetDelay(), static_cast<float> (c.size - 1));
        line.setDelaySamples (-1.0f);
        EXPECT_EQ (line.getTargetDelay(), 0.0f);
        line.setDelaySamples (std::numeric_limits<float>::quiet_NaN());
        EXPECT_EQ (line.getTargetDelay(), 0.0f);
    }

    // The modulation lines: 200 ms at every rate.
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        auto line = makeLine (rate, 0.2);
        line.setDelayMs (500.0f);
        EXPECT_NEAR (line.getDelayMs(), 200.0f, 1.0e-3f) << rate;
    }
}

// The factor falls linearly from 0.001 at 0 % to 0.00001 at 100 %, so more smoothing means a
// slower glide. For 17 % it is 0.001 - 0.17 * 0.00099 = 0.0008317.
TEST (FractionalDelay, SmoothingPercentMapsOntoTheGlideFactor)
{
    const std::pair<float, float> cases[] = {
        { 0.0f, 0.001f },
        { 100.0f, 0.00001f },
        { 17.0f, 0.0008317f },
        { 50.0f, 0.000505f },
        // Outside 0..100 % the factor stays at the ends.
        { -20.0f, 0.001f },
        { 250.0f, 0.00001f },
    };
    FractionalDelay line;
    // A new line starts at the 0 % factor, the fastest glide.
    EXPECT_EQ (line.getSmoothing(), 0.001f);
    for (auto [percent, factor] : cases)
    {
        line.setSmoothing (percent);
        EXPECT_NEAR (line.getSmoothing(), factor, 1.0e-9f) << percent;
    }
}

// A delay of 0 must return the sample just passed in, so tick has to write before it reads. The
// round trip through the float buffer is the one change the value undergoes.
TEST (FractionalDelay, DelayZeroReturnsTheInputInSinglePrecision)
{
    auto line = makeLine (48000.0, 0.2);
    std::mt19937 rng (7);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    for (int i = 0; i < 5000; ++i)
    {
        const double in = dist (rng);
        double x = in;
        line.tick (x);
        ASSERT_EQ (x, static_cast<double> (static_cast<float> (in))) << i;
    }
}

TEST (FractionalDelay, WholeAndFractionalDelaysReadThePastSamples)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        auto line = makeLine (rate, 0.2);

        // Whole delays: the glide settles on the target to within its float step, so
        // the output is the sample written that many ticks earlier.
        line.setDelaySamples (5.0f);
        // At the starting factor 0.001 the remaining distance shrinks by about e^-40 over 40000
        // ticks, so the last 1000 outputs are checked well after the glide has ended.
        auto out = tickRamp (line, 40000, 1.0);
        for (int i = 39000; i < 40000; ++i)
            EXPECT_NEAR (out[static_cast<size_t> (i)], 1.0 + (i - 5), 0.01) << i;

        // 2.5 samples: the mean of the samples written 2 and 3 ticks earlier.
        auto half = makeLine (rate, 0.2);
        half.setDelaySamples (2.5f);
        std::vector<double> in;
        std::vector<double> output;
        std::mt19937 rng (3);
        std::uniform_real_distribution<double> dist (-1.0, 1.0);
        for (int i = 0; i < 40000; ++i)
        {
            // The input is rounded to float first, so storing it loses nothing and the expected
            // mean is built from the values the buffer really holds.
            in.push_back (static_cast<float> (dist (rng)));
            double x = in.back();
            half.tick (x);
            output.push_back (x);
        }
        for (size_t i = 39000; i < in.size(); ++i)
            EXPECT_NEAR (output[i], 0.5 * (in[i - 2] + in[i - 3]), 1.0e-3) << i;
    }
}

// With s = 0.001 the step from 10 to 50 first moves 40 * 0.001 = 0.04 samples. After the 2000
// checked ticks about 0.999^2000 = 13.5 % of the distance, some 5.4 samples, is still left, so the
// comparison covers the moving part of the glide.
TEST (FractionalDelay, TargetJumpGlidesByTheSmoothingFractionAndSnapsNearIt)
{
    for (float percent : { 0.0f, 17.0f })
    {
        SCOPED_TRACE (percent);
        auto line = makeLine (44100.0, 0.2);
        line.setSmoothing (percent);
        const float s = line.getSmoothing();

        line.setDelaySamples (10.0f);
        tickRamp (line, 60000, 1.0);
        ASSERT_NEAR (line.getCurrentDelay(), 10.0f, 1.0e-3f);

        // Each sample covers the fraction s of the remaining distance; the delay seen at
        // the output (a ramp in, so input index minus output) moves the same way.
        line.setDelaySamples (50.0f);
        double expected = line.getCurrentDelay();
        double previous = expected;
        for (int i = 0; i < 2000; ++i)
        {
            // The ramp carries on where tickRamp left it (60000 ticks from 1).
            const double in = 60001.0 + i;
            double x = in;
            line.tick (x);
            expected += (50.0 - expected) * static_cast<double> (s);
            EXPECT_NEAR (line.getCurrentDelay(), expected, 1.0e-3) << i;
            // The input rises by 1 per tick, so input minus output is the delay heard, including
            // its fractional part. This ties the reported delay to the position actually read.
            EXPECT_NEAR (in - x, line.getCurrentDelay(), 0.02) << i;
            if (i == 0)
            {
                EXPECT_NEAR (line.getCurrentDelay() - previous, 40.0 * s, 1.0e-5);
            }
        }

        // Back to 0: the glide snaps once within 0.00001 and the input passes unchanged.
        line.setDelaySamples (0.0f);
        tickRamp (line, 200000, 1.0);
        // A purely proportional glide only creeps towards its target. The snap makes the delay
        // exactly 0, so that no trace of the previous sample is mixed in and 0.25 can be compared
        // for equality.
        EXPECT_EQ (line.getCurrentDelay(), 0.0f);
        double x = 0.25;
        line.tick (x);
        EXPECT_EQ (x, 0.25);
    }
}

TEST (FractionalDelay, RandomDelaysNeverReadOutsideTheBuffer)
{
    // Small buffers so that the glide reaches both ends; the sanitizer build catches any
    // stray index, the release build checks the output stays bounded by the input.
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> delays (-40.0f, 60.0f);
    std::uniform_real_distribution<double> signal (-1.0, 1.0);

    for (int size : { 1, 2, 11, 64 })
    {
        SCOPED_TRACE (size);
        FractionalDelay line;
        // At 1000 Hz one sample is one millisecond. The extra 1.0e-6 s adds 0.001 of a sample, so
        // a product rounded just below a whole number is not cut to one sample fewer: size 11
        // gives 10.001, cut to 10, plus one.
        line.prepare ({ 1000.0, 64, 1 }, (size - 1) / 1000.0 + 1.0e-6);
        ASSERT_EQ (line.getBufferSize(), size);
        line.setSmoothing (0.0f);

        for (int round = 0; round < 400; ++round)
        {
            switch (round % 5)
            {
            case 0: line.setDelaySamples (delays (rng)); break;
            case 1: line.setDelayMs (delays (rng)); break;
            case 2: line.setDelaySamples (static_cast<float> (size - 1)); break;
            case 3: line.setDelaySamples (std::numeric_limits<float>::infinity()); break;
            default: line.setDelaySamples (std::numeric_limits<float>::quiet_NaN()); break;
            }
            // Long rounds at the largest delay let the glide reach the oldest sample.
            const int ticks = round % 5 == 2 ? 8000 : 500;
            for (int i = 0; i < ticks; ++i)
            {
                double x = signal (rng);
                line.tick (x);
                // Interpolating between two stored samples cannot exceed the larger of them, so
                // the output stays within the input range of 1 apart from float rounding. A NaN
                // output fails this comparison as well.
                ASSERT_TRUE (std::abs (x) <= 1.0 + 1.0e-6) << round << " " << i;
            }
        }
    }
}

// Line b is the reference, given a target and a tick per sample; line a gets the same data as one
// block. Equality is exact, so process has to do the same float arithmetic in the same order as
// the two single calls.
TEST (FractionalDelay, BlockProcessMatchesSettingAndTickingSampleBySample)
{
    // Targets that swing, jump, leave both ends and are not numbers; small and large
    // buffers, so the glide reaches the oldest sample and the indices wrap mid-run.
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> delays (-5.0f, 70.0f);
    std::uniform_real_distribution<double> signal (-1.0, 1.0);
    for (int size : { 2, 64, 9601 })
    {
        SCOPED_TRACE (size);
        FractionalDelay a, b;
        for (auto* line : { &a, &b })
        {
            line->prepare ({ 1000.0, 64, 1 }, (size - 1) / 1000.0 + 1.0e-6);
            line->setSmoothing (17.0f);
        }
        for (int block = 0; block < 300; ++block)
        {
            // Lengths run from 1 to at most 700 in an uneven pattern (1, 54, 107, ...), so block
            // edges fall at changing buffer positions.
            std::vector<float> targets (static_cast<size_t> (1 + (block * 53) % 700));
            std::vector<double> x (targets.size()), expected;
            float held = delays (rng);
            for (size_t i = 0; i < targets.size(); ++i)
            {
                if (i % 97 == 0)
                    held = delays (rng);
                // Every ninth block, starting with block 4, consists wholly of NaN targets; the
                // others wobble by up to 3 samples around a value redrawn each 97 samples.
                targets[i] = block % 9 == 4 ? std::numeric_limits<float>::quiet_NaN()
                                            : held + 3.0f * std::sin (0.01f * static_cast<float> (i));
                x[i] = signal (rng);
                b.setDelaySamples (targets[i]);
                double y = x[i];
                b.tick (y);
                expected.push_back (y);
            }
            a.process (x.data(), targets.data(), static_cast<int> (x.size()));
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_EQ (x[i], expected[i]) << "block " << block << " i " << i;
            // The glide state must agree too, because both lines carry it into the next block.
            ASSERT_EQ (a.getTargetDelay(), b.getTargetDelay());
            ASSERT_EQ (a.getCurrentDelay(), b.getCurrentDelay());
        }
    }

    // An unprepared line passes the samples and keeps the last target, as tick does.
    FractionalDelay unprepared;
    double x[] = { 0.5, -0.25 };
    const float targets[] = { 3.0f, 4.0f };
    unprepared.process (x, targets, 2);
    EXPECT_EQ (x[0], 0.5);
    EXPECT_EQ (x[1], -0.25);
}

// Lines a and b go through processPair with one shared target list, while ra and rb are ticked
// alone as their references. The second line differs by case: 40 % smoothing separates the current
// delays, an extra tick shifts the write position by one, and 0.1 s gives a buffer of 4801 samples
// against 9601, which wraps at other points.
TEST (FractionalDelay, PairProcessMatchesEachLineTickedAlone)
{
    // In step (prepared and driven alike) and apart: other smoothing, a line ticked once
    // more beforehand, another size; each line must give what it gives ticked alone.
    std::mt19937 rng (9);
    std::uniform_real_distribution<double> signal (-1.0, 1.0);
    struct Case
    {
        float secondSmoothing;
        int extraTicks;
        double secondSeconds;
    };
    for (const auto& c :
         { Case { 17.0f, 0, 0.2 }, Case { 40.0f, 0, 0.2 }, Case { 17.0f, 1, 0.2 }, Case { 17.0f, 0, 0.1 } })
    {
        FractionalDelay a, b, ra, rb;
        for (auto* line : { &a, &ra })
        {
            line->prepare ({ 48000.0, 512, 1 }, 0.2);
            line->setSmoothing (17.0f);
        }
        for (auto* line : { &b, &rb })
        {
            line->prepare ({ 48000.0, 512, 1 }, c.secondSeconds);
            line->setSmoothing (c.secondSmoothing);
        }
        // The extra tick goes to the reference rb as well, so b and rb keep the same history and
        // only the pair a and b is out of step.
        for (int k = 0; k < c.extraTicks; ++k)
            for (auto* line : { &b, &rb })
            {
                double x = 0.5;
                line->tick (x);
            }
        for (int block = 0; block < 60; ++block)
        {
            std::vector<float> targets (static_cast<size_t> (1 + (block * 61) % 512));
            std::vector<double> x (targets.size()), y (targets.size()), ex, ey;
            for (size_t i = 0; i < targets.size(); ++i)
            {
                // Targets stay between 12.8 and 92.8 samples, inside both buffer sizes. The phase
                // counts 512 per block although most blocks are shorter, so the target also jumps
                // at block edges.
                targets[i] =
                    52.8f + 40.0f * std::sin (0.003f * static_cast<float> (block * 512 + static_cast<int> (i)));
                x[i] = signal (rng);
                y[i] = signal (rng);
                double u = x[i], v = y[i];
                ra.setDelaySamples (targets[i]);
                rb.setDelaySamples (targets[i]);
                ra.tick (u);
                rb.tick (v);
                ex.push_back (u);
                ey.push_back (v);
            }
            FractionalDelay::processPair (a, x.data(), b, y.data(), targets.data(), static_cast<int> (x.size()));
            for (size_t i = 0; i < x.size(); ++i)
            {
                ASSERT_EQ (x[i], ex[i]) << "block " << block << " i " << i;
                ASSERT_EQ (y[i], ey[i]) << "block " << block << " i " << i;
            }
            ASSERT_EQ (a.getCurrentDelay(), ra.getCurrentDelay());
            ASSERT_EQ (b.getCurrentDelay(), rb.getCurrentDelay());
        }
    }
}

TEST (FractionalDelay, UnpreparedLinePassesThroughAndTickDoesNotAllocate)
{
    FractionalDelay unprepared;
    unprepared.setDelayMs (5.0f);
    // Without prepare, a request for 5 ms leaves the target at 0, and tick hands the sample back
    // unchanged.
    EXPECT_EQ (unprepared.getTargetDelay(), 0.0f);
    double x = 0.5;
    unprepared.tick (x);
    EXPECT_EQ (x, 0.5);

    auto line = makeLine (48000.0, 0.2);
    // Created after makeLine, so the buffer set up by prepare is not counted.
    AllocationCounter counter;
    for (int i = 0; i < 10000; ++i)
    {
        line.setDelaySamples (static_cast<float> (i % 300));
        double y = 0.1 * i;
        line.tick (y);
    }
    // The count is checked only while the counter is active; the pass-through checks above hold
    // either way, so the test is not skipped as a whole.
    if (AllocationCounter::isActive())
    {
        EXPECT_EQ (counter.count(), 0u);
    }
}
