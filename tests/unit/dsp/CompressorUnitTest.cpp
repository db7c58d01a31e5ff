/*
 * Drives a compressor/expander with known levels and checks the gain it reports, the samples it
 * writes and the attack and release times it leaves in its detector. The first tests compare
 * against hand-computed values through small helpers that prepare a unit, write its settings and
 * call update(). Later ones run the same signal through a plainly written reference computer, or
 * through a unit with three channels, and demand bit-equal results. Settings are public fields
 * that may be written between samples, but a new threshold needs update() before it counts. Tests
 * that depend on random draws run on fresh threads, so that both sides see the same sequence.
 */
#include "dsp/CompressorUnit.h"
#include "dsp/Jitter.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace
{
// Amplitude decibels, so 20 dB is a factor of 10 and -20 dB gives 0.1. The result is above zero
// for the levels used here, which is why the tests of silence pass 0.0 directly instead of a very
// low decibel value.
double dbToGain (double dB)
{
    return std::pow (10.0, dB / 20.0);
}

// A unit whose detector jumps straight onto the side-chain level, so one sample
// shows the gain computer's answer for that level.
CompressorUnit makeUnit (double thresholdDb, double ratio, double kneeDb = 0.0, int expander = 0)
{
    CompressorUnit unit;
    unit.prepare ({ 48000.0, 512, 2 });
    unit.thresholdDb = thresholdDb;
    unit.ratio = ratio;
    unit.kneeDb = kneeDb;
    unit.expander = expander;
    unit.attackMs = 0.0;
    unit.releaseMs = 0.0;
    // The values derived from the threshold and the ratio are read after this call, so it has to
    // follow the field writes. It also hands the two times to the detector.
    unit.update();
    return unit;
}

// With an input of 1.0 the returned sample is the gain itself. The flag starts at -1, a value the
// unit does not report, so a call that left it unwritten would fail the comparison with 0 or 1.
double gainAt (CompressorUnit& unit, double levelDb, int* limitedOut = nullptr)
{
    int limited = -1;
    const double s = dbToGain (levelDb);
    const double out = unit.processSample (0, s, 1.0, limited);
    if (limitedOut != nullptr)
        *limitedOut = limited;
    return out;
}
} // namespace

TEST (CompressorUnit, GainComputerTable)
{
    struct Case
    {
        const char* name;
        double kneeDb, thresholdDb, ratio;
        int expander;
        double levelDb, expected;
        int limited;
    };
    // In the first row the knee runs from -23 to -17 dB and the threshold sits halfway, so the
    // share is 0.5. The level is 4 dB above the lower edge: 4 * 0.5 * -0.75 = -1.5 dB, or 0.84140.
    // The expander row is 20 dB under with a slope of 0.5, giving -10 dB. In the range row 80 dB
    // over at 4:1 asks for 60 dB of reduction, and the unit's default range stops it at 50.
    const Case cases[] = {
        { "soft knee, inside", 6.0, -20.0, 4.0, 0, -19.0, 0.84140, 0 },
        { "hard knee, 10 dB over at 4:1", 0.0, -20.0, 4.0, 0, -10.0, std::pow (10.0, -0.375), 0 },
        { "below threshold", 0.0, -20.0, 4.0, 0, -30.0, 1.0, 0 },
        { "expander, 20 dB under at 1:2", 0.0, -40.0, 2.0, 1, -60.0, 0.31623, 0 },
        { "expander above threshold", 0.0, -40.0, 2.0, 1, -30.0, 1.0, 0 },
        { "60 dB reduction limited by the 50 dB range", 0.0, -80.0, 4.0, 0, 0.0, std::pow (10.0, -2.5), 1 },
        { "ratio 1 is unity above threshold", 0.0, -40.0, 1.0, 0, 0.0, 1.0, 0 },
        { "soft knee with ratio 1 is unity", 6.0, -20.0, 1.0, 0, -19.0, 1.0, 0 },
    };

    for (const auto& c : cases)
    {
        auto unit = makeUnit (c.thresholdDb, c.ratio, c.kneeDb, c.expander);
        int limited = -1;
        const double g = gainAt (unit, c.levelDb, &limited);
        // Some of the expected gains are typed to five digits, so the tolerance covers their
        // rounding as well as the unit's float steps.
        EXPECT_NEAR (g, c.expected, 2e-5) << c.name;
        EXPECT_EQ (limited, c.limited) << c.name;
        EXPECT_FLOAT_EQ (unit.getGain(), static_cast<float> (g)) << c.name;
    }
}

TEST (CompressorUnit, GainIsAppliedToTheInputNotTheSideChain)
{
    auto unit = makeUnit (-20.0, 4.0);
    int limited = 0;
    // The side chain is 10 dB over the threshold, so the gain is -7.5 dB and the output about
    // 0.105. Taken from the input instead, at about -12 dB, the gain would be near -6 dB and the
    // output about 0.126, far outside the tolerance.
    const double out = unit.processSample (0, dbToGain (-10.0), 0.25, limited);
    EXPECT_NEAR (out, 0.25 * std::pow (10.0, -0.375), 1e-6);
}

TEST (CompressorUnit, NoSettingOrSignalGivesNaN)
{
    // Thresholds at and below -200 dB, ratios of 0 and below, knees wider than the
    // headroom, levels from silence to +20 dB: every gain is a finite, non-negative number.
    const double thresholds[] = { -400.0, -200.0, -99.0, -20.0, 0.0, 3.0, 8.0, 20.0 };
    const double ratios[] = { -3.0, 0.0, 0.5, 1.0, 4.0, 1000.0 };
    const double knees[] = { 0.0, 6.0, 16.0, 40.0 };
    const double levels[] = { 0.0, 1e-12, 1e-6, 1e-5, 0.01, 0.5, 1.0, 1.9, 10.0 };

    for (const int expander : { 0, 1 })
        for (const double t : thresholds)
            for (const double r : ratios)
                for (const double k : knees)
                {
                    // A new unit for each combination keeps the envelope of one setting from
                    // reaching the next. There are 8 * 6 * 4 * 2 = 384 combinations, and the
                    // message prints the settings because ASSERT stops at the first failure.
                    auto unit = makeUnit (t, r, k, expander);
                    for (const double level : levels)
                    {
                        int limited = -1;
                        const double out = unit.processSample (0, level, 1.0, limited);
                        ASSERT_TRUE (std::isfinite (out) && out >= 0.0)
                            << "T " << t << " ratio " << r << " knee " << k << " expander " << expander << " level "
                            << level << " -> " << out;
                        ASSERT_TRUE (limited == 0 || limited == 1);
                    }

                    // The block is its own side chain, so it mixes silence, a tiny value and a
                    // negative full-scale sample. The outputs keep their sign, hence the check for
                    // finite values only.
                    std::vector<double> block = { 0.0, 0.0, 1e-9, 0.3, -1.0, 0.0 };
                    double* channels[] = { block.data() };
                    juce::dsp::AudioBlock<double> audio (channels, 1, block.size());
                    unit.process (juce::dsp::ProcessContextReplacing<double> (audio));
                    for (const double y : block)
                        ASSERT_TRUE (std::isfinite (y)) << "block, T " << t << " ratio " << r;
                }
}

TEST (CompressorUnit, SilenceUnderTheLowestThresholdIsUnity)
{
    for (const double t : { -200.0, -250.0 })
    {
        // At -200 dB and below the threshold gain is exactly zero. An envelope of zero is then not
        // below the threshold, so silence takes the path for levels over it. The inverse has to be
        // finite there, because zero times infinity is NaN.
        auto unit = makeUnit (t, 4.0);
        EXPECT_EQ (unit.getThresholdGain(), 0.0);
        EXPECT_TRUE (std::isfinite (unit.getThresholdInverse()));

        int limited = -1;
        EXPECT_EQ (unit.processSample (0, 0.0, 0.5, limited), 0.5);
        EXPECT_EQ (unit.getGain(), 1.0f);

        std::vector<double> silence (16, 0.0);
        double* channels[] = { silence.data() };
        juce::dsp::AudioBlock<double> audio (channels, 1, silence.size());
        unit.process (juce::dsp::ProcessContextReplacing<double> (audio));
        EXPECT_EQ (unit.getGain(), 1.0f);
    }
}

TEST (CompressorUnit, RatioOfZeroOrLessActsAsOne)
{
    for (const double r : { 0.0, -2.0 })
    {
        // The level is 40 dB over the threshold, so an inverse other than 1 would show clearly.
        // With 1 the slope is 0 and the gain stays at unity.
        auto unit = makeUnit (-40.0, r);
        EXPECT_EQ (unit.getRatioInverse(), 1.0);
        EXPECT_DOUBLE_EQ (gainAt (unit, 0.0), 1.0);
    }
}

TEST (CompressorUnit, EmptyOrInvertedKneeIsHard)
{
    // T = K/2 puts the knee's upper part above 0 dB with nothing left below it;
    // T > K/2 leaves the knee entirely above 0 dB. Both compute as a hard knee.
    struct Case
    {
        double thresholdDb, kneeDb, levelDb;
    };
    // For T 5 and K 10 the lower edge is 0 dB and the top, capped at 0 dB, leaves a width of zero
    // to divide by. For T 8 and K 6 the edges are 5 and 0, so the share would be 3 / -5, and a
    // negative share times the negative slope would boost. As a hard knee, 9 dB is 1 dB over and
    // gives -0.75 dB, while 4 dB with T 5 is under and gives unity.
    const Case cases[] = { { 5.0, 10.0, 6.0 }, { 5.0, 10.0, 4.0 }, { 8.0, 6.0, 9.0 }, { 8.0, 6.0, 10.5 } };
    for (const auto& c : cases)
    {
        auto soft = makeUnit (c.thresholdDb, 4.0, c.kneeDb);
        auto hard = makeUnit (c.thresholdDb, 4.0, 0.0);
        const double gs = gainAt (soft, c.levelDb);
        EXPECT_DOUBLE_EQ (gs, gainAt (hard, c.levelDb)) << c.thresholdDb << " " << c.levelDb;
        EXPECT_LE (gs, 1.0);
    }
}

TEST (CompressorUnit, KneeShareIsLimitedWhenTheTopIsClipped)
{
    // T -2, K 6: lo -5, hi +1, top 0. Share 3/5 stays inside 0..1 and reduces.
    auto unit = makeUnit (-2.0, 4.0, 6.0);
    const float share = 3.0f / 5.0f;
    const double e = dbToGain (-1.0);
    // Measured from the lower edge at -5 dB, the level is 4 dB up and the exponent is 0.6 * -0.75
    // = -0.45, so the gain is -1.8 dB, about 0.813. The float casts follow the precision of the
    // gain computer's own steps.
    const double expected = std::pow (e * static_cast<double> (1.0f / std::pow (10.0f, -5.0f * 0.05f)),
                                      static_cast<double> (share * -0.75f));
    EXPECT_NEAR (gainAt (unit, -1.0), expected, 1e-6);
    EXPECT_LT (expected, 1.0);
}

TEST (CompressorUnit, UpdateRestoresBaseTimesAndBlockProcessIsHardKnee)
{
    CompressorUnit unit;
    unit.prepare ({ 44100.0, 64, 2 });
    unit.thresholdDb = -6.0;
    unit.ratio = 1000.0;
    unit.attackMs = 0.0;
    unit.releaseMs = 50.0;
    unit.kneeDb = 20.0; // the block process has no knee
    unit.update();
    EXPECT_EQ (unit.getDetector().getAttackTime(), 0.0);
    EXPECT_EQ (unit.getDetector().getReleaseTime(), 50.0);

    juce::AudioBuffer<double> b (2, 64);
    // Channel 1 sits at about -12 dB, under the threshold but inside a 20 dB knee that would start
    // at -16 dB. It can stay untouched only if the knee is ignored and the loud channel 0 does not
    // drive its gain.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            b.setSample (c, i, c == 0 ? 1.0 : -0.25);
    juce::dsp::AudioBlock<double> block (b);
    unit.process (juce::dsp::ProcessContextReplacing<double> (block));

    const double t = dbToGain (-6.0);
    // An attack of zero puts the envelope at 1.0 from the start. The level is 6 dB over at a ratio
    // of 1000, so the gain is about -5.994 dB, or 0.5015; a knee would have given about -10 dB.
    EXPECT_NEAR (b.getSample (0, 63), std::pow (1.0 / t, 1.0 / 1000.0 - 1.0), 1e-9);
    EXPECT_DOUBLE_EQ (b.getSample (1, 63), -0.25); // under the threshold: untouched
}

TEST (CompressorUnit, BypassedContextLeavesTheBlockAlone)
{
    auto unit = makeUnit (-40.0, 10.0);
    // The quietest of these samples is still about 34 dB over the threshold, so any processing
    // would change them. The audio block only points at this vector, and the comparison below
    // therefore reads what the unit left in place.
    std::vector<double> x = { 1.0, 0.5, -1.0 };
    double* channels[] = { x.data() };
    juce::dsp::AudioBlock<double> audio (channels, 1, x.size());
    juce::dsp::ProcessContextReplacing<double> context (audio);
    context.isBypassed = true;
    unit.process (context);
    EXPECT_EQ (x, (std::vector<double> { 1.0, 0.5, -1.0 }));
}

TEST (CompressorUnit, LevelTurnsShortenTheTimesByTheJitterDraw)
{
    // On a fresh thread the draws are 0, 7319, 8720 (per million of the argument).
    double releaseAfterFirstRise = 0.0, releaseAfterSecondRise = 0.0, attackAfterFall = 0.0;
    double attackAfterSteadyLevel = 0.0;
    std::thread worker (
        [&]
        {
            CompressorUnit unit;
            unit.prepare ({ 48000.0, 64, 1 });
            unit.thresholdDb = 0.0;
            unit.ratio = 2.0;
            unit.attackMs = 0.0005; // under a microsecond: follows the side chain at once
            unit.releaseMs = 100.0;
            unit.jitterRelease = true;
            unit.jitterAttack = true;
            unit.update();

            // Set the follower to jump both ways so the level moves exactly as fed.
            unit.getDetector().setReleaseTime (0.0);
            int limited = 0;
            unit.processSample (0, dbToGain (-40.0), 1.0, limited); // rise from -999: draw 0
            releaseAfterFirstRise = unit.getDetector().getReleaseTime();
            // The rise above made the unit write the base release time back into the detector.
            // Without this reset the envelope would glide down from -40 dB, and the fall might not
            // register within one sample.
            unit.getDetector().setReleaseTime (0.0);
            unit.processSample (0, dbToGain (-45.0), 1.0, limited); // fall: attack draw 7319
            attackAfterFall = unit.getDetector().getAttackTime();
            unit.processSample (0, dbToGain (-30.0), 1.0, limited); // rise: release draw 8720
            releaseAfterSecondRise = unit.getDetector().getReleaseTime();
            unit.getDetector().setReleaseTime (0.0);
            unit.processSample (0, dbToGain (-30.0), 1.0, limited); // no turn: no draw
            attackAfterSteadyLevel = unit.getDetector().getAttackTime();
        });
    // Joining comes before the expectations because the worker writes the captured doubles; after
    // it they can be read without a race.
    worker.join();

    // Unity gain (t = 1): the release is shortened by up to 10 %, the attack by up to 1 %.
    EXPECT_DOUBLE_EQ (releaseAfterFirstRise, 100.0);
    // The draw is scaled by an argument of 1 for the attack and 10 for the release when the gain
    // is unity. The release therefore ends at 100 * (1 - 0.0872) = 91.28 ms. The casts to float
    // repeat the unit's rounding.
    EXPECT_DOUBLE_EQ (attackAfterFall, 0.0005 * static_cast<double> (1.0f - static_cast<float> (7319.0 / 1e6)));
    EXPECT_DOUBLE_EQ (releaseAfterSecondRise,
                      100.0 * static_cast<double> (1.0f - static_cast<float> (8720.0 / 1e6 * 10.0)));
    EXPECT_DOUBLE_EQ (attackAfterSteadyLevel, attackAfterFall);
}

TEST (CompressorUnit, QuietLevelsAndAutomaticTimesAreNeverShortened)
{
    std::thread worker (
        [&]
        {
            CompressorUnit unit;
            unit.prepare ({ 48000.0, 64, 1 });
            unit.attackMs = 0.0;
            unit.releaseMs = 100.0;
            unit.jitterRelease = true;
            unit.jitterAttack = true;
            unit.update();
            unit.getDetector().setReleaseTime (0.0);

            int limited = 0;
            // The level rises and falls by whole decibels but stays under -60 dB, where turns do
            // not count. Had one rise counted, the release time would have been rewritten from the
            // 0.0 set above to roughly 90 to 100 ms.
            for (const double dB : { -80.0, -70.0, -90.0, -61.0 })
                unit.processSample (0, dbToGain (dB), 1.0, limited);
            EXPECT_EQ (unit.getRising(), 0);
            EXPECT_EQ (unit.getDetector().getReleaseTime(), 0.0);

            unit.update();
            unit.getDetector().autoRelease = true;
            unit.getDetector().setReleaseTime (0.0);
            // The first step here is a rise from -61 to -30 dB, loud enough to count as a turn.
            // The release time must still read 0.0, since in automatic mode the jitter may not
            // overwrite it.
            for (int i = 0; i < 5; ++i)
            {
                unit.processSample (0, dbToGain (-30.0), 1.0, limited);
                unit.processSample (0, dbToGain (-20.0), 1.0, limited);
            }
            EXPECT_EQ (unit.getDetector().getReleaseTime(), 0.0);
        });
    worker.join();
}

TEST (CompressorUnit, ProcessingDoesNotAllocate)
{
    CompressorUnit unit;
    unit.prepare ({ 48000.0, 256, 2 });
    unit.thresholdDb = -20.0;
    unit.ratio = 4.0;
    unit.jitterAttack = unit.jitterRelease = true;
    unit.update();
    juce::AudioBuffer<double> b (2, 256);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 2; ++c)
            b.setSample (c, i, std::sin (i * 0.05));
    jitterValue (1.0); // the thread's generator exists before counting

    // Counting starts once the buffers, the unit and the generator exist, so what is measured is
    // block processing, single samples on both channels, and update(). Both jitter switches are on
    // to bring the random draws into the measured path.
    testsupport::AllocationCounter counter;
    juce::dsp::AudioBlock<double> block (b);
    unit.process (juce::dsp::ProcessContextReplacing<double> (block));
    int limited = 0;
    for (int i = 0; i < 256; ++i)
        unit.processSample (i % 2, b.getSample (0, i), 1.0, limited);
    unit.update();
    // Where the counter is not active its number means nothing, so the check is left out and the
    // test only exercises the calls.
    if (testsupport::AllocationCounter::isActive())
    {
        EXPECT_EQ (counter.count(), 0u);
    }
}

namespace
{
// The per-sample gain computer written out in full, every step with its log10 and pow,
// on its own follower: the unit must give exactly the same however it gets there.
struct FullGainComputer
{
    // Keeps a reference to the unit and reads its fields at each sample, so direct writes take
    // effect at once and the unit must outlive this object. The attack and release times are
    // copied here only; afterwards just the jitter changes them. The threshold gain and its
    // inverse come from the unit, so they are as fresh as its last update().
    explicit FullGainComputer (const CompressorUnit& settings)
        : s (settings)
    {
        follower.prepare ({ 48000.0, 64, 2 });
        follower.setAttackTime (s.attackMs);
        follower.setReleaseTime (s.releaseMs);
    }

    // Levels at or below -100 dB become exactly zero; -99.9 dB still gives about 0.0000101. The
    // arithmetic is float on purpose, because the results are compared with == and the precision
    // of a step is part of what must match.
    static float toGain (float dB) { return dB > -100.0f ? std::pow (10.0f, dB * 0.05f) : 0.0f; }

    double process (int channel, double sideChain, double input, int& limited)
    {
        const double e = follower.processSample (channel, sideChain);
        // An envelope of zero would give minus infinity, so the level is held at -100 dB. A NaN
        // envelope fails the test e > 0 and lands on the same floor, and the comparisons further
        // down then leave the gain at unity.
        const double levelDb = e > 0.0 ? std::max (20.0 * std::log10 (e), -100.0) : -100.0;
        const double r = s.ratio > 0.0 ? s.ratio : 1.0;
        const auto t = static_cast<float> (s.thresholdDb);
        const auto k = static_cast<float> (s.kneeDb);
        bool inKnee = r > 1.0 && k > 0.0f && static_cast<double> (t - k / 2.0f) < levelDb &&
                      levelDb < static_cast<double> (t + k / 2.0f);
        // The upper edge is capped at 0 dB, so a knee that reaches above full scale is measured
        // only up to there.
        const float lo = t - k / 2.0f, hi = t + k / 2.0f, top = std::min (0.0f, hi);
        float share = 0.0f;
        if (inKnee)
        {
            // The share is the part of the capped knee that lies below the threshold: 0.5 when
            // nothing is cut off. With T 3 and K 10 the edges are -2 and 0, which gives 5 / 2 =
            // 2.5 and is clamped to 1. A width of zero or less falls back to the hard knee.
            if (top - lo > 0.0f)
                share = std::clamp ((t - lo) / (top - lo), 0.0f, 1.0f);
            else
                inKnee = false;
        }

        double g = 1.0;
        if (s.expander == 1)
        {
            // The slope is positive and the ratio of envelope to edge is below 1, so the gain
            // falls with the level. Inside the knee the distance is counted down from the upper
            // edge: with T -40, K 6 and ratio 2, a level of -40 dB is 3 dB under -37, and 3 * 0.5
            // * 0.5 gives -0.75 dB.
            const auto slope = static_cast<float> (1.0 - 1.0 / r);
            if (inKnee && static_cast<double> (toGain (hi)) > e)
                g = std::pow (e / static_cast<double> (toGain (hi)), static_cast<double> (share * slope));
            else if (!inKnee && s.getThresholdGain() > e)
                g = std::pow (e * s.getThresholdInverse(), static_cast<double> (slope));
        }
        else
        {
            const auto slope = static_cast<float> (1.0 / r - 1.0);
            if (inKnee)
            {
                // A lower edge at or below -100 dB has a gain of zero and no usable inverse, as
                // with T -99.5 and K 4, where it is -101.5 dB. The constant is the inverse of the
                // gain at -100 dB.
                const float gLo = toGain (lo);
                const float inverseLo = gLo > 0.0f ? 1.0f / gLo : 100000.0f;
                // The float inverse can round so that the product at the edge comes out just under
                // 1, and the negative exponent would turn that into a slight boost. The maximum
                // with 1.0 rules this out, and it also yields 1.0 for a NaN product because NaN
                // compares false.
                if (!(static_cast<double> (gLo) > e))
                    g = std::pow (std::max (1.0, e * static_cast<double> (inverseLo)),
                                  static_cast<double> (share * slope));
            }
            else if (!(s.getThresholdGain() > e))
            {
                g = std::pow (std::max (1.0, e * s.getThresholdInverse()), static_cast<double> (slope));
            }
        }
        // An expander with a ratio under 1 has a negative slope, and pow then returns infinity for
        // an envelope of zero. The cap replaces that with the largest allowed gain before the
        // conversion to decibels.
        g = std::min (g, CompressorUnit::maximumGain);
        const float gainDb = g > 0.0 ? std::max (static_cast<float> (20.0 * std::log10 (g)), -100.0f) : -100.0f;

        // Runs from 1 at unity gain to 0 at 20 dB of reduction or more, so heavy reduction leaves
        // the times nearly constant. At -10 dB it is 0.5, and the arguments are 5.005 for the
        // release and 0.505 for the attack.
        const float tt = std::clamp ((std::max (gainDb, -20.0f) + 20.0f) / 20.0f, 0.0f, 1.0f);
        // Turns are judged on whole decibels: creeping from -30.1 to -30.4 stays at -30 and is no
        // turn, while reaching -30.6 is.
        const double level = std::round (levelDb);
        if (level > previousLevel && rising == 0 && levelDb > -60.0)
        {
            rising = 1;
            // The direction flips whether or not the switch is on, but a number is drawn only when
            // it is, which keeps the random sequence in step. The new time is taken from the base
            // setting, so shortenings do not pile up, and it applies from the next sample because
            // the follower has already run for this one.
            if (s.jitterRelease)
                follower.setReleaseTime (
                    s.releaseMs * static_cast<double> (1.0f - static_cast<float> (jitterValue (tt * 9.99 + 0.01))));
        }
        else if (previousLevel > level && rising == 1 && levelDb > -60.0)
        {
            rising = 0;
            if (s.jitterAttack)
                follower.setAttackTime (
                    s.attackMs * static_cast<double> (1.0f - static_cast<float> (jitterValue (tt * 0.99 + 0.01))));
        }
        // Stored for quiet levels too, so a later turn is judged against the last sample and not
        // against the last loud one.
        previousLevel = level;

        float newGain;
        // The range is a floor on the gain, not on the input level. A negative range lies above
        // unity: with -3 the floor is +3 dB, so a gain of 0 dB is lifted to about 1.41 and
        // reported as limited.
        if (-s.rangeDb > static_cast<double> (gainDb))
        {
            newGain = -s.rangeDb > -100.0 ? static_cast<float> (std::pow (10.0, -s.rangeDb * 0.05)) : 0.0f;
            limited = 1;
        }
        else
        {
            newGain = toGain (gainDb);
            limited = 0;
        }
        gain = newGain;
        return static_cast<double> (newGain) * input;
    }

    const CompressorUnit& s;
    EnvelopeBallistics follower;
    // The last level, the direction and the gain are shared by both channels, while the follower
    // keeps an envelope per channel. A switch of channel can therefore count as a turn, and the
    // start value makes the first sample above -60 dB a rise.
    double previousLevel = -999.0;
    int rising = 0;
    float gain = 0.0f;
};

// Envelopes that dwell, creep across half-dB rounding edges, the threshold and the
// knee edges, and fall to silence (ending on a NaN); with the random shortening on.
std::vector<double> creepingSideChain()
{
    std::vector<double> sideChain;
    for (int i = 0; i < 6000; ++i)
    {
        // The slow cosine climbs from -75 to -5 dB in about 2856 samples and returns by 5712, and
        // the small sine makes the level wobble back and forth on the way. One sample in seven is
        // negative, so the detector sees both signs.
        const double dB = -75.0 + 70.0 * (0.5 - 0.5 * std::cos (i * 0.0011)) + 0.3 * std::sin (i * 0.05);
        sideChain.push_back (dbToGain (dB) * (i % 7 == 0 ? -1.0 : 1.0));
    }
    sideChain.insert (sideChain.end(), 300, 0.0);
    // Placed last, so that no later comparison depends on what a NaN leaves behind in the
    // envelope.
    sideChain.push_back (std::numeric_limits<double>::quiet_NaN());
    return sideChain;
}

struct GainComputerCase
{
    // The range is given as a positive amount of reduction: 10 stops the gain at -10 dB. The
    // initialisers below are positional, so the order of these fields matters.
    double thresholdDb, ratio, kneeDb, rangeDb;
    int expander;
};
// Hard and soft knees, compressor and expander, a ratio of 1, a threshold near the
// -100 dB floor, a range that limits and one that limits even unity, a threshold over 0 dB.
const GainComputerCase gainComputerCases[] = {
    { -20.0, 4.0, 0.0, 50.0, 0 }, { -30.0, 3.0, 12.0, 50.0, 0 }, { -40.0, 2.0, 6.0, 50.0, 1 },
    { -50.0, 1.0, 6.0, 50.0, 0 }, { -99.5, 2.0, 4.0, 50.0, 0 },  { -25.0, 6.0, 0.0, 10.0, 1 },
    { -20.0, 4.0, 0.0, -3.0, 0 }, { 3.0, 4.0, 10.0, 50.0, 0 },
};

void applyCase (CompressorUnit& unit, const GainComputerCase& tc, double attackMs)
{
    unit.prepare ({ 48000.0, 64, 2 });
    unit.thresholdDb = tc.thresholdDb;
    unit.ratio = tc.ratio;
    unit.kneeDb = tc.kneeDb;
    unit.rangeDb = tc.rangeDb;
    unit.expander = tc.expander;
    unit.attackMs = attackMs;
    unit.releaseMs = 30.0;
    unit.jitterAttack = unit.jitterRelease = true;
    unit.update();
}
} // namespace

TEST (CompressorUnit, PerSampleGainMatchesTheFullComputation)
{
    // On two channels, a thousand samples of each in turn.
    const std::vector<double> sideChain = creepingSideChain();
    for (const auto& tc : gainComputerCases)
        for (const double attackMs : { 0.0, 2.0 })
        {
            std::vector<double> viaUnit, viaFull;
            // Five values go into the first pair of vectors per sample: output, gain, direction,
            // attack and release. The failure message divides by five to find the sample.
            // Comparing the times shows a draw that is missing, extra or out of order.
            std::vector<int> limitsUnit, limitsFull;
            // Each on a fresh thread, so both draw the same random sequence.
            for (const bool full : { false, true })
            {
                std::thread worker (
                    [&]
                    {
                        CompressorUnit unit;
                        applyCase (unit, tc, attackMs);
                        // Built in both passes, though only one of the two is run. Construction
                        // draws no random numbers, so the sequence is unaffected.
                        FullGainComputer reference (unit);

                        auto& out = full ? viaFull : viaUnit;
                        auto& limits = full ? limitsFull : limitsUnit;
                        for (size_t i = 0; i < sideChain.size(); ++i)
                        {
                            const int channel = static_cast<int> (i / 1000) % 2;
                            int limited = -1;
                            out.push_back (full ? reference.process (channel, sideChain[i], 0.5, limited)
                                                : unit.processSample (channel, sideChain[i], 0.5, limited));
                            out.push_back (full ? reference.gain : unit.getGain());
                            out.push_back (full ? reference.rising : unit.getRising());
                            out.push_back (full ? reference.follower.getAttackTime()
                                                : unit.getDetector().getAttackTime());
                            out.push_back (full ? reference.follower.getReleaseTime()
                                                : unit.getDetector().getReleaseTime());
                            limits.push_back (limited);
                        }
                    });
                worker.join();
            }

            ASSERT_EQ (viaUnit.size(), viaFull.size());
            for (size_t i = 0; i < viaUnit.size(); ++i)
            {
                // NaN is unequal to itself, so two NaN results need their own test to count as a
                // match.
                const bool same = viaUnit[i] == viaFull[i] || (std::isnan (viaUnit[i]) && std::isnan (viaFull[i]));
                ASSERT_TRUE (same) << "threshold " << tc.thresholdDb << " knee " << tc.kneeDb << " expander "
                                   << tc.expander << " attack " << attackMs << ", sample " << i / 5 << " value "
                                   << i % 5 << ": " << viaUnit[i] << " vs " << viaFull[i];
            }
            EXPECT_EQ (limitsUnit, limitsFull);
        }
}

TEST (CompressorUnit, ChannelRunsMatchTheFullComputation)
{
    // processChannel on runs of uneven lengths (a single sample, runs that end inside a
    // dwell or on a turn of the level), on two channels a thousand samples each in turn;
    // between runs, in the last case, settings are written directly as the owner does.
    const std::vector<double> sideChain = creepingSideChain();
    const int runLengths[] = { 1, 37, 100, 3, 512, 64, 250, 7 };
    // The loop goes one index past the table. That extra round reuses case 1 and adds the direct
    // writes between runs.
    for (size_t caseIndex = 0; caseIndex <= std::size (gainComputerCases); ++caseIndex)
        for (const double attackMs : { 0.0, 2.0 })
        {
            const bool writesSettings = caseIndex == std::size (gainComputerCases);
            const auto& tc = gainComputerCases[writesSettings ? 1 : caseIndex];
            std::vector<double> viaRuns, viaFull;
            for (const bool full : { false, true })
            {
                std::thread worker (
                    [&]
                    {
                        CompressorUnit unit;
                        applyCase (unit, tc, attackMs);
                        FullGainComputer reference (unit);
                        auto& out = full ? viaFull : viaRuns;
                        std::vector<double> samples;
                        std::vector<float> gains;
                        size_t start = 0;
                        for (size_t run = 0; start < sideChain.size(); ++run)
                        {
                            // The writes build up over five runs: wide knee, then expander too,
                            // then a range that limits even unity, then a reset. They skip
                            // update(), so processChannel must take these three fields as they
                            // stand when a run starts.
                            if (writesSettings)
                                switch (run % 5)
                                {
                                case 1: unit.kneeDb = 24.0; break;
                                case 2: unit.expander = 1; break;
                                case 3: unit.rangeDb = -2.0; break;
                                case 4:
                                    unit.kneeDb = 0.0;
                                    unit.expander = 0;
                                    unit.rangeDb = 50.0;
                                    break;
                                default: break;
                                }
                            const int channel = static_cast<int> (start / 1000) % 2;
                            const size_t channelEnd = std::min (sideChain.size(), (start / 1000 + 1) * 1000);
                            // A run may not cross into the other channel's thousand. The eight
                            // lengths add up to 974; the next run ends at 975, and the one of 37
                            // would reach 1012, so it is cut at 1000 and has 25 samples.
                            const size_t end = std::min (
                                channelEnd, start + static_cast<size_t> (runLengths[run % std::size (runLengths)]));
                            samples.assign (end - start, 0.5);
                            // Filled with -1 so that an entry processChannel failed to write would
                            // differ from the reference.
                            gains.assign (end - start, -1.0f);
                            if (full)
                                for (size_t i = start; i < end; ++i)
                                {
                                    int limited = 0;
                                    samples[i - start] = reference.process (channel, sideChain[i], 0.5, limited);
                                    gains[i - start] = reference.gain;
                                }
                            else
                                unit.processChannel (channel, sideChain.data() + start, samples.data(), gains.data(),
                                                     static_cast<int> (end - start));
                            for (size_t i = 0; i < samples.size(); ++i)
                            {
                                out.push_back (samples[i]);
                                out.push_back (static_cast<double> (gains[i]));
                            }
                            // State is compared after each run, not only the samples, since the
                            // next run continues from it. This catches a direction, time or
                            // envelope that a run kept locally and did not store.
                            out.push_back (full ? reference.gain : unit.getGain());
                            out.push_back (full ? reference.rising : unit.getRising());
                            out.push_back (full ? reference.follower.getAttackTime()
                                                : unit.getDetector().getAttackTime());
                            out.push_back (full ? reference.follower.getReleaseTime()
                                                : unit.getDetector().getReleaseTime());
                            out.push_back (full ? reference.follower.getEnvelope (channel)
                                                : unit.getDetector().getEnvelope (channel));
                            start = end;
                        }
                    });
                worker.join();
            }

            ASSERT_EQ (viaRuns.size(), viaFull.size());
            for (size_t i = 0; i < viaRuns.size(); ++i)
            {
                const bool same = viaRuns[i] == viaFull[i] || (std::isnan (viaRuns[i]) && std::isnan (viaFull[i]));
                ASSERT_TRUE (same) << "threshold " << tc.thresholdDb << " knee " << tc.kneeDb << " expander "
                                   << tc.expander << (writesSettings ? " with settings written" : "") << " attack "
                                   << attackMs << ", value " << i << ": " << viaRuns[i] << " vs " << viaFull[i];
            }
        }
}

TEST (CompressorUnit, SettingsWrittenWhileTheLevelDwellsTakeEffectAtTheNextSample)
{
    // A level that dwells under the threshold (where the unit keeps the envelope
    // bracket of its rounded level and skips the logarithm), while the knee, range,
    // expander, ratio and threshold are written directly between
    // samples, without update() except where a threshold needs one.
    std::vector<double> sideChain;
    // The level stays within 0.2 dB of -30, so its rounded value does not change and only the
    // settings can alter the result.
    for (int i = 0; i < 4000; ++i)
        sideChain.push_back (dbToGain (-30.0 + 0.2 * std::sin (i * 0.01)));

    std::vector<double> viaUnit, viaFull;
    for (const bool full : { false, true })
    {
        std::thread worker (
            [&]
            {
                CompressorUnit unit;
                unit.prepare ({ 48000.0, 64, 2 });
                unit.thresholdDb = -20.0;
                unit.ratio = 4.0;
                unit.attackMs = 1.0;
                unit.releaseMs = 30.0;
                unit.update();
                FullGainComputer reference (unit);
                auto& out = full ? viaFull : viaUnit;
                for (size_t i = 0; i < sideChain.size(); ++i)
                {
                    switch (i)
                    {
                    // The knee now starts at -32 dB, about 2 dB below the level, which gives
                    // roughly -0.75 dB. At 2100 the level is 10 dB under the threshold and the
                    // expander's slope of 0.75 gives about -7.5 dB.
                    case 500: unit.kneeDb = 24.0; break; // the knee now reaches the level
                    case 900: unit.kneeDb = 0.0; break;
                    case 1300: unit.rangeDb = -2.0; break; // even unity is limited
                    case 1700: unit.rangeDb = 50.0; break;
                    case 2100: unit.expander = 1; break; // under the threshold now works
                    case 2500: unit.ratio = 1.0; break;  // an expander of ratio 1 is unity
                    case 2900:
                        unit.expander = 0;
                        unit.ratio = 4.0;
                        unit.thresholdDb = -40.0; // the level is over it now
                        // Needed in both passes, because the reference reads the threshold gain
                        // and its inverse from this unit. Without it both would still work with
                        // -20 dB.
                        unit.update();
                        break;
                    default: break;
                    }
                    int limited = -1;
                    out.push_back (full ? reference.process (0, sideChain[i], 0.5, limited)
                                        : unit.processSample (0, sideChain[i], 0.5, limited));
                    out.push_back (limited);
                }
            });
        worker.join();
    }

    ASSERT_EQ (viaUnit.size(), viaFull.size());
    for (size_t i = 0; i < viaUnit.size(); ++i)
        ASSERT_EQ (viaUnit[i], viaFull[i]) << "sample " << i / 2 << " value " << i % 2;
    // Each stretch did what it says, so the settings really were followed.
    EXPECT_EQ (viaUnit[2 * 400], 0.5);
    // Even indices hold outputs and odd ones the limited flags, so sample 800 is at 1600. The
    // probes sit well inside each stretch, and without them two sides that both ignored a setting
    // would still agree.
    EXPECT_LT (viaUnit[2 * 800], 0.5);
    EXPECT_EQ (viaUnit[2 * 1600 + 1], 1.0);
    EXPECT_LT (viaUnit[2 * 2400], 0.5);
    EXPECT_EQ (viaUnit[2 * 2800], 0.5);
    EXPECT_LT (viaUnit[2 * 3900], 0.5);
}

TEST (CompressorUnit, StereoBlocksGiveWhatChannelByChannelGives)
{
    // Two channels run in one loop; three take the loop per channel. Both must agree.
    CompressorUnit stereo, wide;
    stereo.prepare ({ 48000.0, 256, 2 });
    wide.prepare ({ 48000.0, 256, 3 });
    for (auto* unit : { &stereo, &wide })
    {
        unit->thresholdDb = -12.0;
        unit->ratio = 4.0;
        unit->attackMs = 1.0;
        unit->releaseMs = 40.0;
        unit->update();
    }

    for (int block = 0; block < 6; ++block)
    {
        juce::AudioBuffer<double> a (2, 200), b (3, 200);
        // A new JUCE buffer holds undefined samples. Clearing it makes the third channel silence,
        // which serves only to select the other loop.
        b.clear();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 200; ++i)
            {
                // The phase runs on across blocks, so the carried envelopes meet a continuous wave
                // within the changing loudness. Peaks alternate between 0.45 and 1.35 on the first
                // channel and 0.2 and 0.6 on the second, against a threshold of about 0.25.
                const double x = (c == 0 ? 0.9 : 0.4) * std::sin (0.03 * (block * 200 + i) + c) * (block % 2 + 0.5);
                a.setSample (c, i, x);
                b.setSample (c, i, x);
            }
        juce::dsp::AudioBlock<double> blockA (a), blockB (b);
        stereo.process (juce::dsp::ProcessContextReplacing<double> (blockA));
        wide.process (juce::dsp::ProcessContextReplacing<double> (blockB));
        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < 200; ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "block " << block << " channel " << c << " " << i;
            EXPECT_EQ (stereo.getDetector().getEnvelope (c), wide.getDetector().getEnvelope (c));
        }
    }
    // The last gain is that of the last sample of the last channel.
    const double e = stereo.getDetector().getEnvelope (1);
    // The slope stays in double here, unlike in the per-sample computer, and the result is
    // compared exactly after one cast. The wide unit is left out because its last channel is the
    // silent one.
    const double expected = e < stereo.getThresholdGain()
                                ? 1.0
                                : std::pow (e * stereo.getThresholdInverse(), stereo.getRatioInverse() - 1.0);
    EXPECT_EQ (stereo.getGain(), static_cast<float> (expected));
}

TEST (CompressorUnit, SeriesInOnePassGivesWhatTheUnitsGiveInTurn)
{
    // A compressor then a limiter on a stereo block in one pass, against the two units
    // run in turn channel by channel (three channels take that loop). Blocks of level
    // far under, under, around and over the thresholds, one channel at a time louder.
    CompressorUnit first, second, wideFirst, wideSecond;
    first.prepare ({ 48000.0, 256, 2 });
    second.prepare ({ 48000.0, 256, 2 });
    wideFirst.prepare ({ 48000.0, 256, 3 });
    wideSecond.prepare ({ 48000.0, 256, 3 });
    for (auto* unit : { &first, &wideFirst })
    {
        unit->thresholdDb = -6.0;
        unit->ratio = 4.0;
        unit->attackMs = 2.0;
        unit->releaseMs = 50.0;
        unit->update();
    }
    for (auto* unit : { &second, &wideSecond })
    {
        unit->thresholdDb = -9.0;
        unit->ratio = 1000.0;
        unit->attackMs = 0.001;
        unit->releaseMs = 10.0;
        unit->update();
    }

    // The thresholds are about 0.501 and 0.355, so 0.45 is over the second only. Five levels over
    // ten blocks use each level twice, and since five is odd the louder channel is swapped the
    // second time.
    const double levels[] = { 0.1, 1.0e-30, 0.45, 0.9, 1.5 };
    for (int block = 0; block < 10; ++block)
    {
        juce::AudioBuffer<double> a (2, 200), b (3, 200);
        b.clear();
        const double level = levels[block % 5];
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 200; ++i)
            {
                const double x = (c == block % 2 ? level : 0.3 * level) * std::sin (0.05 * (block * 200 + i) + c);
                a.setSample (c, i, x);
                b.setSample (c, i, x);
            }
        juce::dsp::AudioBlock<double> blockA (a), blockB (b);
        // The second unit must detect on what the first has already reduced, sample by sample.
        // Running the whole block through one unit and then the other gives the same, because
        // neither unit's state depends on the other's except through the audio.
        CompressorUnit::processSeries (first, second, juce::dsp::ProcessContextReplacing<double> (blockA));
        wideFirst.process (juce::dsp::ProcessContextReplacing<double> (blockB));
        wideSecond.process (juce::dsp::ProcessContextReplacing<double> (blockB));
        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < 200; ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "block " << block << " channel " << c << " " << i;
            EXPECT_EQ (first.getDetector().getEnvelope (c), wideFirst.getDetector().getEnvelope (c));
            EXPECT_EQ (second.getDetector().getEnvelope (c), wideSecond.getDetector().getEnvelope (c));
        }
        // Both units work on the loud blocks.
        if (block % 5 == 4)
        {
            // Guards against agreement by doing nothing. In block 9 channel 0 is the quieter one,
            // with peaks of 0.45 under the first threshold, so the check there relies on the
            // release holding the envelope up from block 8.
            for (const auto* unit : { &first, &second })
                EXPECT_GT (unit->getDetector().getEnvelope (0), unit->getThresholdGain());
        }
    }
}
