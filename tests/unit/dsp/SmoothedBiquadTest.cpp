/*
 * Tests a biquad whose five normalised coefficients glide from a pass-through towards assigned
 * targets while it filters. Targets are set with assignTargets or handed to process for one call,
 * and they take effect gradually, so tests of the settled response first run enough samples for
 * the glide to land. Landing is exact, which allows equality checks on coefficients and on unity
 * gain output. The last test compares the glide of the single and the paired path with separately
 * stepped MSmoother objects.
 */
#include "dsp/SmoothedBiquad.h"
#include "tests/support/FilterMeasurement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

using testsupport::fitAmplitude;

namespace
{
using Design = juce::dsp::IIR::ArrayCoefficients<double>;

// The offset continues the wave where an earlier buffer ended: after 64 samples, an offset of 64
// keeps the phase unbroken across the two calls.
std::vector<double> sine (int n, double hz, double rate, int offset = 0)
{
    std::vector<double> v (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t> (i)] = std::sin (2.0 * juce::MathConstants<double>::pi * hz * (offset + i) / rate);
    return v;
}
} // namespace

TEST (SmoothedBiquad, ConstructedAndPreparedIsAPassThrough)
{
    SmoothedBiquad b;
    b.prepare ({ 48000.0, 512, 1 });
    auto x = sine (512, 997.0, 48000.0);
    auto y = x;
    b.process (y.data(), y.data(), 512);
    EXPECT_EQ (x, y);
    EXPECT_EQ (b.getTarget (0), 1.0);
    for (int k = 1; k < SmoothedBiquad::numTargets; ++k)
        EXPECT_EQ (b.getTarget (k), 0.0);
}

TEST (SmoothedBiquad, PreparedBellStartsFlatAndGlidesWithAThousandSampleTimeConstant)
{
    const double rate = 44100.0;
    SmoothedBiquad b;
    const auto raw = Design::makePeakFilter (rate, 1000.0, 1.0, std::pow (10.0, 6.0 / 20.0));
    // Targets are assigned before prepare and must survive it, while the current coefficients
    // still start at the pass-through.
    b.assignTargets (raw);
    b.prepare ({ rate, 512, 1 });

    // Each coefficient covers 1 - 1/e of its way after 1000 samples, independently of the others.
    std::vector<double> buffer (1000, 0.0);
    // Silence is enough here, since the coefficients move with the sample count and not with the
    // signal.
    b.process (buffer.data(), buffer.data(), 1000);
    const double start[] = { 1.0, 0.0, 0.0, 0.0, 0.0 };
    for (int k = 0; k < SmoothedBiquad::numTargets; ++k)
    {
        // Share of the way travelled, which needs a target away from its start for each of the
        // five; a 6 dB bell provides that. A step of 1/1000 covers 1 - 0.999^1000 = 0.6323 against
        // the ideal 0.6321, well within 0.001.
        const double covered = (b.getCurrentCoefficient (k) - start[k]) / (b.getTarget (k) - start[k]);
        EXPECT_NEAR (covered, 1.0 - std::exp (-1.0), 0.001) << k;
    }

    // Response: near flat at first, the full bell once settled.
    SmoothedBiquad fresh;
    fresh.assignTargets (raw);
    fresh.prepare ({ rate, 512, 1 });
    auto early = sine (64, 1000.0, rate);
    fresh.process (early.data(), early.data(), 64);
    // After 64 samples at that speed only about 6 % of the way is covered, so the level is still
    // close to 0 dB. The first 32 samples are left out of the fit to skip the onset.
    EXPECT_NEAR (20.0 * std::log10 (fitAmplitude (early.data() + 32, 32, 32, 1000.0, rate)), 0.0, 0.5);

    auto late = sine (44100, 1000.0, rate, 64);
    fresh.process (late.data(), late.data(), 44100);
    // The fit uses the second half alone, after some 22 time constants. Its start is given as 64 +
    // 22050 because the wave began in the earlier buffer.
    EXPECT_NEAR (20.0 * std::log10 (fitAmplitude (late.data() + 22050, 22050, 64 + 22050, 1000.0, rate)), 6.0, 0.01);
}

TEST (SmoothedBiquad, TargetsAreNormalisedAndZeroWhenA0IsZero)
{
    SmoothedBiquad b;
    // The order is b0, b1, b2, a0, a1, a2. Each value is divided by a0 = 2, so 4 becomes 2 and -1
    // becomes -0.5, and a0 itself is not kept, leaving five targets.
    b.assignTargets (2.0, 4.0, 6.0, 2.0, -1.0, 0.5);
    const double expected[] = { 1.0, 2.0, 3.0, -0.5, 0.25 };
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (b.getTarget (k), expected[k]);

    // Dividing by this a0 would give infinities, so all five targets must be 0 instead.
    b.assignTargets (1.0, 1.0, 1.0, 0.0, 1.0, 1.0);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (b.getTarget (k), 0.0);

    // All-zero targets: the output fades to silence once the glide has settled.
    b.prepare ({ 44100.0, 512, 1 });
    std::vector<double> x (44100, 1.0);
    b.process (x.data(), x.data(), 44100);
    EXPECT_EQ (x.back(), 0.0);
}

TEST (SmoothedBiquad, UnityGainShelvesAndPeaksSettleAsExactPassThroughs)
{
    // Normalising by a rounded 1 / a0 can leave b0 a hair below 1 (12 kHz at 48 kHz is such a case);
    // the response is the identity all the same and must pass the signal on unchanged.
    bool sawRoundedBelowOne = false;
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (double hz : { 80.0, 150.0, 2637.02, 8000.0, 12000.0 })
            for (int type = 0; type < 3; ++type)
            {
                const auto raw = type == 0   ? Design::makeLowShelf (rate, hz, 0.4, 1.0)
                                 : type == 1 ? Design::makeHighShelf (rate, hz, 0.4, 1.0)
                                             : Design::makePeakFilter (rate, hz, 0.85, 1.0);
                sawRoundedBelowOne = sawRoundedBelowOne || raw[0] * (1.0 / raw[3]) != 1.0;

                SmoothedBiquad b;
                b.assignTargets (raw);
                EXPECT_EQ (b.getTarget (0), 1.0) << rate << " " << hz << " " << type;
                b.prepare ({ rate, 512, 1 });
                // One second of silence lets the coefficients land before the sine arrives,
                // without leaving any signal in the filter's state.
                std::vector<double> settle (static_cast<size_t> (rate), 0.0);
                b.process (settle.data(), settle.data(), static_cast<int> (settle.size()));

                auto x = sine (512, 1000.0, rate);
                const auto in = x;
                b.process (x.data(), x.data(), 512);
                EXPECT_EQ (x, in) << rate << " " << hz << " " << type;
            }
    // Guards the sweep itself: if no combination rounded away from 1, the checks above would pass
    // without having met the case they are there for.
    EXPECT_TRUE (sawRoundedBelowOne);
}

TEST (SmoothedBiquad, TinyStateIsFlushedAfterEveryBlock)
{
    SmoothedBiquad b;
    b.prepare ({ 44100.0, 512, 1 });
    b.reset (5.0e-9);
    EXPECT_EQ (b.getState (0), 5.0e-9);
    // A block of no samples touches neither pointer, yet the end-of-block flush must still run.
    b.process (nullptr, nullptr, 0);
    EXPECT_EQ (b.getState (0), 0.0);
    EXPECT_EQ (b.getState (1), 0.0);

    // 2e-8 must survive where 5e-9 did not, so the flush threshold lies between the two.
    b.reset (2.0e-8);
    b.snapToZero();
    EXPECT_EQ (b.getState (0), 2.0e-8);
}

TEST (SmoothedBiquad, ExternalTargetsDriveTheGlide)
{
    const double rate = 48000.0;
    SmoothedBiquad b;
    b.prepare ({ rate, 512, 1 });
    const auto raw = Design::makeLowPass (rate, 2000.0, 0.707);
    // Normalised by hand, because external targets are the five final coefficients; raw[3] is a0
    // and is skipped.
    const double c[] = { raw[0] / raw[3], raw[1] / raw[3], raw[2] / raw[3], raw[4] / raw[3], raw[5] / raw[3] };

    std::vector<double> silence (48000, 0.0);
    // The last argument replaces the filter's own targets for this call. One second is long enough
    // to land, so the comparison below can be exact.
    b.process (silence.data(), silence.data(), 48000, c);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (b.getCurrentCoefficient (k), c[k]) << k;
    EXPECT_EQ (b.getTarget (0), 1.0); // own targets untouched
}

TEST (SmoothedBiquad, NonFiniteInputDoesNotPoisonLaterBlocks)
{
    SmoothedBiquad b;
    b.assignTargets (Design::makeLowPass (44100.0, 1000.0, 0.707));
    b.prepare ({ 44100.0, 512, 1 });
    std::vector<double> x (64, 0.25);
    // In a recursive filter a NaN feeds back into the state and would spoil all later output. The
    // rest of this block is therefore not checked; the next block must be finite again.
    x[10] = std::numeric_limits<double>::quiet_NaN();
    b.process (x.data(), x.data(), 64);

    std::vector<double> y (64, 0.25);
    b.process (y.data(), y.data(), 64);
    for (auto v : y)
        EXPECT_TRUE (std::isfinite (v));
}

// The glide steps each coefficient as current x (1 - k) + target x k, which rounds otherwise than
// the smoother's own step. Held to five values stepped by the smoother's rule, landing together:
// on one channel and on two, over whole glides between designs far apart, at several rates and
// glide speeds, the coefficients stay within a hair of the smoothers' (measured: at most 3e-12 of
// the distance they travel; the bound is 1e-11) and land on the same sample.
TEST (SmoothedBiquad, GlideFollowsTheSmoothersStepToRounding)
{
    // Steps per sample, giving time constants of roughly 1000, 50 and 3 samples.
    const double smoothings[] = { 0.001, 0.02, 0.3 };
    double largest = 0.0;
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (double smoothing : smoothings)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, smoothing " << smoothing);
            // Each design is the target of one leg, and the next leg starts where the last one
            // landed, so only the first starts from the pass-through.
            const std::array<double, 6> designs[] = { Design::makeLowPass (rate, 20.0, 0.707),
                                                      Design::makePeakFilter (rate, 3000.0, 2.0, 4.0),
                                                      Design::makeHighShelf (rate, 8000.0, 0.6, 0.25),
                                                      Design::makeHighPass (rate, 15000.0, 0.5) };
            // single goes through process, left and right through processPair. All three get the
            // same targets and must match the same five plain smoothers.
            SmoothedBiquad single, left, right;
            MSmoother plain[5];
            for (auto* b : { &single, &left, &right })
            {
                b->prepare ({ rate, 4096, 2 });
                for (int k = 0; k < 5; ++k)
                    b->getSmoother (k).setSmoothing (smoothing);
            }
            for (int k = 0; k < 5; ++k)
            {
                plain[k].prepare ({ rate, 4096, 1 });
                plain[k].setSmoothing (smoothing);
                // The filters start as a pass-through, so b0 begins at 1 and the others at 0.
                plain[k].setCurrentValue (k == 0 ? 1.0 : 0.0);
            }

            // Silence in gives silence out, so the buffers can be processed in place for every
            // block without being refilled.
            std::vector<double> a (1024, 0.0), b (1024, 0.0), c (1024, 0.0);
            for (const auto& design : designs)
            {
                for (auto* f : { &single, &left, &right })
                    f->assignTargets (design);
                double target[5], distance[5];
                for (int k = 0; k < 5; ++k)
                {
                    target[k] = single.getTarget (k);
                    // Taken before the leg begins, as the scale for the permitted error. A
                    // coefficient that has no way to go gets a bound of 0 and must match exactly.
                    distance[k] = std::abs (target[k] - plain[k].getCurrentValue());
                }
                // 400 blocks are 409600 samples, over 400 time constants at the slowest setting.
                for (int block = 0; block < 400; ++block)
                {
                    single.process (a.data(), a.data(), 1024);
                    SmoothedBiquad::processPair (left, right, b.data(), c.data(), 1024);
                    for (int i = 0; i < 1024; ++i)
                    {
                        double next[5];
                        bool near = true;
                        for (int k = 0; k < 5; ++k)
                        {
                            next[k] = plain[k].getCurrentValue() +
                                      (target[k] - plain[k].getCurrentValue()) * plain[k].getCoefficient();
                            near = near && std::abs (target[k] - next[k]) < MSmoother::minimum;
                        }
                        // A second loop is needed because the decision depends on all five: if
                        // four are within the minimum and one is not, none of them snaps yet.
                        for (int k = 0; k < 5; ++k)
                            plain[k].setCurrentValue (near ? target[k] : next[k]);
                    }
                    for (int k = 0; k < 5; ++k)
                    {
                        const double expected = plain[k].getCurrentValue();
                        for (const auto* f : { &single, &left, &right })
                        {
                            const double difference = std::abs (f->getCurrentCoefficient (k) - expected);
                            // The floor of 1e-300 avoids 0 / 0 for a coefficient that does not
                            // move.
                            largest = std::max (largest, difference / std::max (distance[k], 1.0e-300));
                            ASSERT_LE (difference, 1.0e-11 * distance[k]) << "block " << block << " coefficient " << k;
                            // Landed together: exactly on the target, or neither is.
                            ASSERT_EQ (f->getCurrentCoefficient (k) == target[k], expected == target[k])
                                << "block " << block << " coefficient " << k;
                        }
                    }
                }
                // Without this check, a glide that was still under way on both sides would pass
                // unnoticed.
                for (int k = 0; k < 5; ++k)
                    ASSERT_EQ (plain[k].getCurrentValue(), target[k]) << "the glide did not land";
            }
        }
    std::printf ("[ info     ] largest parting from the smoothers' step: %.3g of the distance\n", largest);
}
