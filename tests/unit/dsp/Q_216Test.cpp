#include "dsp/Q_216.h"
#include "dsp/PolynomialSine.h"
#include "processor/ModuleGlobals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Tests change the module-wide DC-blocker cutoff; put it back for the tests that follow.
class Q_216Test : public testing::Test
{
protected:
    ~Q_216Test() override { globalDcBlockerCutoff = savedCutoff; }

    double run (Q_216& unit, double x, int channel = 0)
    {
        unit.processSample (x, channel);
        return x;
    }

    stk::DSPHost host;
    float savedCutoff = globalDcBlockerCutoff;
};
} // namespace

TEST_F (Q_216Test, PassesEverySampleThroughUntilTheFirstDrive)
{
    Q_216 unit (host);
    EXPECT_FALSE (unit.isActive());
    EXPECT_EQ (unit.getDrive(), 0.5f);
    for (int mode : { 0, 1 })
    {
        unit.setMode (mode);
        unit.prepare ({ 48000.0, 512, 2 });
        for (double x : { 0.0, 0.3, -0.9, 5.0 })
            for (int channel : { 0, 1 })
                EXPECT_EQ (run (unit, x, channel), x);
    }
    EXPECT_FALSE (unit.isActive());

    unit.setDrive (0.0f);
    EXPECT_TRUE (unit.isActive());
    unit.prepare ({ 48000.0, 512, 2 }); // stays active
    EXPECT_TRUE (unit.isActive());
}

TEST_F (Q_216Test, DriveIsStoredLimitedToZeroToOne)
{
    Q_216 unit (host);
    const std::pair<float, float> cases[] = {
        { 2.0f, 1.0f },     { 1.0f, 1.0f }, { 0.5f, 0.5f },  { 0.0002f, 0.0002f },     { 0.0001f, 0.0f },
        { 0.00005f, 0.0f }, { 0.0f, 0.0f }, { -1.0f, 0.0f }, { std::nanf (""), 0.0f },
    };
    for (auto [given, stored] : cases)
    {
        unit.setDrive (given);
        EXPECT_EQ (unit.getDrive(), stored) << given;
        EXPECT_EQ (unit.getCurrentDrive (0), static_cast<double> (stored)); // unprepared: jumps
    }
}

TEST_F (Q_216Test, SoftClipAtFullDriveLimitsToMinusTwoDecibels)
{
    Q_216 unit (host);
    unit.setDrive (2.0f); // stored as 1: no dry share, the curve alone
    EXPECT_EQ (Q_216::softClipGain, 0.63095737f);
    EXPECT_EQ (run (unit, 5.0), static_cast<double> (0.63095737f));
    EXPECT_EQ (run (unit, -5.0, 1), -static_cast<double> (0.63095737f));
    EXPECT_EQ (run (unit, 1.0), static_cast<double> (0.63095737f));
    EXPECT_EQ (run (unit, 0.3), unit.softClip (0.3f));

    // Monotonic between the limits.
    double previous = -1.0;
    for (int i = -100; i <= 100; ++i)
    {
        const double y = unit.softClip (static_cast<float> (i) / 100.0f);
        EXPECT_GE (y, previous);
        previous = y;
    }
    // Float by float where the curve is flattest (up to 1), across zero and in between.
    for (const float start : { 0.998f, -3.0e-42f, 0.3f })
    {
        float u = start;
        double before = unit.softClip (u);
        for (int k = 0; k < 300000 && u < 1.0f; ++k)
        {
            u = std::nextafter (u, 2.0f);
            const double y = unit.softClip (u);
            ASSERT_GE (y, before) << "at " << u;
            before = y;
        }
    }
    EXPECT_EQ (unit.softClip (1.0f), static_cast<double> (Q_216::softClipGain));
    EXPECT_EQ (unit.softClip (-1.0f), -static_cast<double> (Q_216::softClipGain));
}

TEST_F (Q_216Test, SoftClipIsThePlainPassesRoundedOnce)
{
    // The curve against its plain form, three passes of t (1.5 - 0.5 t^2) in double
    // precision rounded to single precision once: within one float step, float by float
    // across zero, through the middle and up to the limits, and at full drive through the
    // four-sample groups of a channel run as well as one sample at a time.
    const auto plain = [] (float u)
    {
        auto t = static_cast<double> (std::min (1.0f, std::max (-1.0f, u)));
        for (int pass = 0; pass < 3; ++pass)
            t = t * (1.5 - 0.5 * (t * t));
        return static_cast<float> (t);
    };
    const auto floatSteps = [] (float a, float b)
    {
        int steps = 0;
        for (float v = std::min (a, b); v < std::max (a, b) && steps < 10; v = std::nextafter (v, 2.0f))
            ++steps;
        return steps;
    };

    Q_216 unit (host);
    unit.setDrive (1.0f);
    std::vector<float> inputs;
    for (const float start : { -1.0f, -0.7f, -1.0e-3f, -1.0e-38f, 0.2f, 0.6f, 0.99f })
    {
        float u = start;
        for (int k = 0; k < 20000; ++k, u = std::nextafter (u, 2.0f))
            inputs.push_back (u);
    }
    for (int k = -20000; k <= 20000; ++k)
        inputs.push_back (static_cast<float> (k) / 20000.0f);
    inputs.insert (inputs.end(), { 1.0f, -1.0f, 1.5f, -7.0f, 0.0f, -0.0f });

    std::vector<double> channel (inputs.begin(), inputs.end());
    unit.process (channel.data(), static_cast<int> (channel.size()), 0);
    int largest = 0;
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const float u = inputs[i];
        const double y = unit.softClip (u);
        ASSERT_EQ (channel[i], y) << "the run and one sample differ at " << u;
        const float curve = static_cast<float> (y / static_cast<double> (Q_216::softClipGain));
        largest = std::max (largest, floatSteps (curve, plain (u)));
        EXPECT_EQ (std::signbit (y), std::signbit (u)) << u;
    }
    EXPECT_LE (largest, 1);
    EXPECT_EQ (unit.softClip (1.0f), static_cast<double> (Q_216::softClipGain));
    EXPECT_EQ (unit.softClip (-1.0f), -static_cast<double> (Q_216::softClipGain));
}

TEST_F (Q_216Test, SmallSignalGainGrowsWithDrive)
{
    for (float d : { 0.1f, 0.25f, 0.5f, 1.0f })
    {
        Q_216 unit (host);
        unit.setDrive (d);
        const double x = 1.0e-4;
        EXPECT_NEAR (run (unit, x) / x, 1.0 + 1.1295 * d, 1.0e-4) << d;
    }
}

TEST_F (Q_216Test, ZeroDriveSoftClipIsExactlyTransparent)
{
    Q_216 unit (host);
    unit.setDrive (0.0f);
    for (double x : { 0.123456789, -0.987654321, 3.0 })
        EXPECT_EQ (run (unit, x), x);
}

TEST_F (Q_216Test, NestedSineOfSilenceIsCancelledByTheSettledBlocker)
{
    Q_216 unit (host);
    EXPECT_FLOAT_EQ (static_cast<float> (unit.nestedSine (0.0f, 2) / Q_216::nestedSineGain), -0.25904271f);
    EXPECT_EQ (Q_216::nestedSineGain, 1.5848932f);
    EXPECT_FLOAT_EQ (static_cast<float> (unit.getDcBlocker (0).getState()), -0.2590427f);
    EXPECT_EQ (unit.getDcBlocker (1).getCoefficient(), 1.0);

    unit.setMode (1);
    unit.setDrive (0.0f);
    unit.prepare ({ 44100.0, 512, 2 });
    for (int i = 0; i < 1000; ++i)
        for (int channel : { 0, 1 })
            ASSERT_NEAR (run (unit, 0.0, channel), 0.0, 1.0e-12) << i;
}

TEST_F (Q_216Test, NestedSineBlocksDc)
{
    Q_216 unit (host);
    unit.setDcCutoff (15.0f);
    unit.setMode (1);
    unit.setDrive (1.0f); // never prepared: the drive jumps

    // A constant input: the curve's output starts far from 0 and the blocker pulls it back.
    const double first = run (unit, 0.5);
    double last = first;
    for (int i = 1; i < 44100; ++i)
        last = run (unit, 0.5);
    EXPECT_GT (first, 0.5);
    EXPECT_LT (std::abs (last), 1.0e-9);
}

TEST_F (Q_216Test, DriveRampsOver50MillisecondsAfterPrepare)
{
    Q_216 unit (host);
    unit.setDrive (0.7f);
    unit.prepare ({ 48000.0, 512, 2 });
    EXPECT_EQ (unit.getPreparedSampleRate(), 48000);
    EXPECT_EQ (unit.getCurrentDrive (0), 0.0); // each prepared run starts at 0
    EXPECT_EQ (unit.getDrive(), 0.7f);

    unit.setDrive (1.0f);
    for (int i = 1; i <= 2400; ++i)
    {
        run (unit, 0.0, 0);
        ASSERT_NEAR (unit.getCurrentDrive (0), i / 2400.0, 1.0e-12) << i;
    }
    EXPECT_EQ (unit.getCurrentDrive (0), 1.0);
    EXPECT_EQ (unit.getCurrentDrive (1), 0.0); // channel 1 has its own ramp, not yet run
}

TEST_F (Q_216Test, DcCoefficientsFollowTheCutoffOnTheHostsRate)
{
    Q_216 unit (host);
    const std::pair<float, double> cases[] = {
        { 3.0f, 0.99957266 }, { 5.0f, 0.99928787 }, { 10.0f, 0.99857626 }, { 15.0f, 0.99786514 }, { 20.0f, 0.99715454 },
    };
    for (auto [hz, a] : cases)
    {
        unit.setDcCutoff (hz);
        EXPECT_EQ (globalDcBlockerCutoff, hz);
        EXPECT_NEAR (unit.getDcBlocker (0).getCoefficient(), a, 1.0e-8) << hz;
        EXPECT_NEAR (unit.getDcBlocker (1).getCoefficient(), a, 1.0e-8) << hz;
    }

    // Prepare reads the module-wide cutoff and the host's rate, not the process spec's.
    globalDcBlockerCutoff = 3.0f;
    unit.prepare ({ 96000.0, 512, 2 });
    EXPECT_NEAR (unit.getDcBlocker (0).getCoefficient(), 0.99957266, 1.0e-8);
    host.setSampleRate (96000.0);
    unit.prepare ({ 96000.0, 512, 2 });
    EXPECT_DOUBLE_EQ (unit.getDcBlocker (0).getCoefficient(), std::exp (-6.283185307179586 * 3.0 / 96000.0));
}

TEST_F (Q_216Test, ChannelsTwoAndAboveAreNeverChanged)
{
    Q_216 unit (host);
    unit.setDrive (1.0f);
    for (int mode : { 0, 1 })
    {
        unit.setMode (mode);
        for (int channel : { 2, 3, 7, -1 })
            EXPECT_EQ (run (unit, 0.8, channel), 0.8);
    }
}

TEST_F (Q_216Test, UnknownModesAreStoredAndKeepTheCurve)
{
    Q_216 unit (host);
    unit.setDrive (1.0f);
    const double soft = unit.softClip (0.4f);

    unit.setMode (2);
    EXPECT_EQ (unit.getMode(), 2);
    EXPECT_EQ (run (unit, 0.4), soft);

    unit.setMode (1);
    const double nested = run (unit, 0.4);
    EXPECT_NE (nested, soft);
    unit.setMode (5);
    EXPECT_NE (run (unit, 0.4), soft); // still the nested sine

    unit.setMode (0);
    EXPECT_EQ (run (unit, 0.4), soft);
}

TEST_F (Q_216Test, PrepareKeepsTheBlockerState)
{
    Q_216 unit (host);
    unit.setMode (1);
    unit.setDrive (1.0f);
    for (int i = 0; i < 100; ++i)
        run (unit, 0.7);
    const double state = unit.getDcBlocker (0).getState();
    unit.prepare ({ 44100.0, 512, 2 });
    EXPECT_EQ (unit.getDcBlocker (0).getState(), state);
    EXPECT_EQ (unit.getMode(), 1);
}

TEST_F (Q_216Test, ChannelProcessMatchesSampleBySample)
{
    // The block path must give exactly what the per-sample path gives: while the drive
    // glides, once it has settled, at drive 0 (where the soft clip is skipped), for
    // either curve, a unit that never got a drive, and samples that are not finite.
    std::vector<double> input;
    for (int i = 0; i < 3000; ++i)
        input.push_back (1.3 * std::sin (0.0123 * i) * std::sin (0.000731 * i));
    input[17] = 0.0;
    input[18] = -0.0;
    input[2900] = std::numeric_limits<double>::infinity();
    input[2950] = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        int mode;
        float firstDrive, secondDrive;
        bool prepared, driven;
    };
    const Case cases[] = {
        { 0, 0.7f, 0.2f, true, true },   { 1, 0.7f, 0.2f, true, true }, { 0, 0.0f, 0.0f, true, true },
        { 1, 0.0f, 0.0f, true, true },   { 0, 1.0f, 0.0f, true, true }, { 1, 0.4f, 1.0f, false, true },
        { 0, 0.5f, 0.5f, false, false },
    };
    for (const auto& tc : cases)
        for (int channel : { 0, 1, 2 })
        {
            Q_216 bySample (host), byBlock (host);
            for (auto* unit : { &bySample, &byBlock })
            {
                unit->setMode (tc.mode);
                if (tc.prepared)
                    unit->prepare ({ 48000.0, 512, 2 });
                if (tc.driven)
                    unit->setDrive (tc.firstDrive);
            }

            auto a = input, b = input;
            int start = 0;
            for (int length : { 1, 700, 1900, 399 })
            {
                if (start == 701 && tc.driven)
                    for (auto* unit : { &bySample, &byBlock })
                        unit->setDrive (tc.secondDrive);
                for (int i = start; i < start + length; ++i)
                    bySample.processSample (a[static_cast<size_t> (i)], channel);
                byBlock.process (b.data() + start, length, channel);
                start += length;
            }

            for (size_t i = 0; i < a.size(); ++i)
            {
                const bool same = a[i] == b[i] || (std::isnan (a[i]) && std::isnan (b[i]));
                ASSERT_TRUE (same) << "mode " << tc.mode << " drive " << tc.firstDrive << " channel " << channel
                                   << " sample " << i << ": " << a[i] << " vs " << b[i];
            }
        }
}

TEST_F (Q_216Test, SoftClipSettledAtZeroDriveIsTheIdentityEvenWhenSkipped)
{
    // A settled zero drive skips the soft clip; the full formula gives the same bits.
    Q_216 unit (host);
    unit.setDrive (0.0f);
    const double inf = std::numeric_limits<double>::infinity();
    for (double x : { 0.0, -0.0, 1.0e-300, -0.5, 0.75, 3.0, -1.0e10, inf, -inf })
    {
        const double full = static_cast<double> (1.0f - 0.0f) * x + unit.softClip (static_cast<float> (0.0 * x));
        EXPECT_EQ (std::signbit (full), std::signbit (x)) << x;
        EXPECT_EQ (full, x) << x;
        EXPECT_EQ (run (unit, x), x) << x;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE (std::isnan (static_cast<double> (1.0f) * nan + unit.softClip (static_cast<float> (0.0 * nan))));
    EXPECT_TRUE (std::isnan (run (unit, nan)));
}

TEST_F (Q_216Test, DrivesPerSampleMatchSettingEachDriveBeforeItsSample)
{
    // Drives that change every sample (as the gain reduction moves them), runs of zero
    // drive, amounts outside 0 .. 1 and samples that are not finite; for an unprepared
    // unit (whose drive jumps), a prepared one (whose drive glides) and channel 2.
    std::vector<double> input;
    std::vector<float> amounts;
    for (int i = 0; i < 1500; ++i)
    {
        input.push_back (1.1 * std::sin (0.031 * i) + 0.2 * std::sin (0.0007 * i));
        const float wave = static_cast<float> (std::sin (0.002 * i));
        // Mostly zero in the first part of every 300 samples, with a few tiny amounts
        // on either side of the smallest drive.
        const float small = i % 13 == 0 ? 0.00005f : i % 17 == 0 ? 0.0005f : 0.0f;
        amounts.push_back (i % 300 < 120 ? small : 0.3f * wave * wave);
    }
    amounts[400] = 1.5f;
    amounts[401] = -0.2f;
    amounts[402] = std::nanf ("");
    input[17] = -0.0;
    input[1490] = std::numeric_limits<double>::infinity();
    input[1495] = std::numeric_limits<double>::quiet_NaN();

    for (int mode : { 0, 1 })
        for (bool prepared : { false, true })
            for (int channel : { 0, 1, 2 })
            {
                Q_216 bySample (host), byRun (host);
                for (auto* unit : { &bySample, &byRun })
                {
                    unit->setMode (mode);
                    if (prepared)
                        unit->prepare ({ 48000.0, 512, 2 });
                }

                auto a = input, b = input;
                int start = 0;
                for (int length : { 3, 512, 700, 285 })
                {
                    for (int i = start; i < start + length; ++i)
                    {
                        bySample.setDrive (amounts[static_cast<size_t> (i)]);
                        bySample.processSample (a[static_cast<size_t> (i)], channel);
                    }
                    byRun.processWithDrives (b.data() + start, amounts.data() + start, length, channel);
                    start += length;
                }

                EXPECT_EQ (byRun.getDrive(), bySample.getDrive());
                EXPECT_EQ (byRun.getCurrentDrive (0), bySample.getCurrentDrive (0));
                const auto same = [] (double x, double y) { return x == y || (std::isnan (x) && std::isnan (y)); };
                EXPECT_TRUE (
                    same (byRun.getDcBlocker (channel).getState(), bySample.getDcBlocker (channel).getState()));
                for (size_t i = 0; i < a.size(); ++i)
                {
                    ASSERT_TRUE (same (a[i], b[i])) << "mode " << mode << " prepared " << prepared << " channel "
                                                    << channel << " sample " << i << ": " << a[i] << " vs " << b[i];
                }
            }
}

TEST_F (Q_216Test, CurveRunsMatchSampleBySampleOverAWideRange)
{
    // At full drive each curve gets the sample itself: magnitudes from 1e-45 to 1e6
    // (for the nested sine's first sine tiny arguments, many quadrants and beyond the
    // fast reduction; for the soft clip every scale below its limit) and zeros,
    // through the run four and sixteen at a time and sample by sample.
    std::vector<double> input;
    for (int i = 0; i < 20000; ++i)
    {
        const double magnitude = std::pow (10.0, -45.0 + 51.0 * static_cast<double> (i % 997) / 996.0);
        input.push_back ((i % 2 == 0 ? 1.0 : -1.0) * magnitude * (1.0 + 0.001 * (i % 13)));
    }
    for (int i = 0; i < 20000; i += 101)
        input[static_cast<size_t> (i)] = i % 202 == 0 ? 0.0 : -0.0;

    for (int mode : { 0, 1 })
    {
        Q_216 bySample (host), byRun (host);
        for (auto* unit : { &bySample, &byRun })
        {
            unit->setMode (mode);
            unit->setDrive (1.0f);
        }
        auto a = input, b = input;
        for (auto& x : a)
            bySample.processSample (x, 1);
        byRun.process (b.data(), static_cast<int> (b.size()) - 3, 1);
        for (size_t i = b.size() - 3; i < b.size(); ++i)
            byRun.processSample (b[i], 1);

        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_EQ (a[i], b[i]) << "mode " << mode << " sample " << i << " of " << input[i];
    }
}

TEST_F (Q_216Test, NestedCurveIsTheThreeGeneralSinesNested)
{
    // The curve takes its two inner sines from the direct polynomial with no range test
    // and lets any sine's zero lose its sign. Against the steps written out with the
    // general sine (range test and signed zeros) it must agree bit for bit wherever the
    // inner arguments reach their extremes (the first sine at +-1 and at the minimum of
    // s^8 + s), at zeros, tiny, large and non-finite arguments and over a dense sweep.
    const auto general = [] (float u)
    {
        using polynomialSine::sine;
        float s = sine (u);
        float y = s * s * s * s * s * s * s * s + s - 0.1f;
        s = sine (y);
        y = s * s * s * s + s - 0.1f;
        s = sine (y);
        return static_cast<double> ((s * s + s - 0.1f) * Q_216::nestedSineGain);
    };
    std::vector<float> us;
    const float inf = std::numeric_limits<float>::infinity();
    for (int i = -200000; i <= 200000; ++i)
        us.push_back (static_cast<float> (i) * 4.0e-5f);
    // Near the minimum of s^8 + s (at s = -(1/8)^(1/7)) and near s = +-1, float by float.
    for (const float centre : { std::asin (-0.74299f), 1.5707964f, -1.5707964f })
    {
        float u = centre;
        for (int k = 0; k < 2000; ++k)
            u = std::nextafter (u, -inf);
        for (int k = 0; k < 4000; ++k, u = std::nextafter (u, inf))
            us.push_back (u);
    }
    // Last, as a NaN stays in the blocker of the run below.
    for (const float u : { 0.0f, -0.0f, 1.0e-40f, -1.0e-40f, 1.5707964f, -1.5707964f, 4.712389f, 2.3045f, 1.0e4f,
                           -3.0e7f, inf, -inf, std::numeric_limits<float>::quiet_NaN() })
        us.push_back (u);

    Q_216 unit (host);
    unit.setMode (1);
    for (const float u : us)
    {
        const double expected = general (u);
        const double y = unit.nestedSine (u, 2); // channel 2 has no DC blocker
        if (std::isnan (expected))
            ASSERT_TRUE (std::isnan (y)) << u;
        else
            ASSERT_EQ (y, expected) << u;
    }

    // The group form over the same arguments, through a run at full drive on a channel
    // with its blocker: sample by sample and as a run give the same.
    std::vector<double> a (us.begin(), us.end());
    while (a.size() % 16 != 0)
        a.push_back (0.5);
    auto b = a;
    Q_216 bySample (host), byRun (host);
    for (auto* u : { &bySample, &byRun })
    {
        u->setMode (1);
        u->setDrive (1.0f);
    }
    for (auto& x : a)
        bySample.processSample (x, 0);
    byRun.process (b.data(), static_cast<int> (b.size()), 0);
    for (size_t i = 0; i < a.size(); ++i)
    {
        const bool bothNan = std::isnan (a[i]) && std::isnan (b[i]);
        ASSERT_TRUE (bothNan || a[i] == b[i]) << "sample " << i << ": " << a[i] << " vs " << b[i];
    }
}
