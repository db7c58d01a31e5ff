/*
 * Checks how a gain step, a Q row and offsets become the frequency, gain and Q of a main bell, a
 * companion and a subsonic filter, and measures the resulting response. Tests change settings and
 * then call update with a left and a right offset before reading the filters or processing;
 * prepare also applies settings made before it. Expected values are either worked out from the
 * curve's end points or taken from JUCE's peak filter designs, whose decibel responses add up
 * because the filters run in series.
 */
#include "dsp/ToneBlock.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FilterMeasurement.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>

using testsupport::designMagnitudeDb;
using testsupport::measureGainDb;
using testsupport::settle;

namespace
{
using Design = juce::dsp::IIR::ArrayCoefficients<double>;

// Works in double and rounds once at the end, matching the float gains the filters report.
float fromDb (double dB)
{
    return static_cast<float> (std::pow (10.0, dB / 20.0));
}

// Lets the measuring helpers drive one filter apart from the rest of the block. The filter is
// captured by reference and must outlive the returned function.
auto through (StereoFilter& f)
{
    return [&f] (juce::AudioBuffer<double>& b) { f.process (b); };
}
} // namespace

TEST (ToneBlock, DefaultsGiveTheStatedCutQAndCompanion)
{
    const double rate = 44100.0;
    ToneBlock t;
    t.prepare ({ rate, 512, 2 });
    EXPECT_FALSE (t.isBoosting());

    // The curve runs from 1.3745 to 3.239, and 0.17 is added on top. For 2 of 12 steps, (2/12)^5.6
    // is only about 0.00004, so Q stays close to 1.3745 + 0.17 = 1.5445.
    const float q = 1.3745f + (3.239f - 1.3745f) * std::pow (2.0f / 12.0f, 5.6f) + 0.17f;
    EXPECT_NEAR (q, 1.545, 0.001);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (t.getMain().getFrequency (c), 10.0f);
        EXPECT_FLOAT_EQ (t.getMain().getGain (c), fromDb (-0.422244));
        EXPECT_FLOAT_EQ (t.getMain().getQ (c), q);
        EXPECT_EQ (t.getCompanion().getFrequency (c), 10.0f);
        EXPECT_NEAR (t.getCompanion().getGain (c), 1.0094, 0.0001);
        EXPECT_FLOAT_EQ (t.getCompanion().getQ (c), 2.0f * q);
        EXPECT_FLOAT_EQ (t.getSubsonic().getFrequency (c), 11.2f);
        EXPECT_FLOAT_EQ (t.getSubsonic().getQ (c), 0.51f);
        EXPECT_FLOAT_EQ (t.getSubsonic().getGain (c), static_cast<float> (std::pow (10.0, 0.0035)));
    }

    // Measured: the main bell cuts 0.422244 dB at 10 Hz.
    settle (through (t.getMain()), 2, rate);
    EXPECT_NEAR (measureGainDb (through (t.getMain()), 2, 10.0, rate, 3.0), -0.422244, 0.01);
}

TEST (ToneBlock, GainStepTable)
{
    const float boostRow1[] = { 0.85f, 3.095f };
    const float cutRow1[] = { 1.3745f, 3.239f };
    // t is the position along the Q curve, from 0 to 1. A negative companion value means that its
    // gain is not checked for that row.
    const struct
    {
        float step;
        bool boost;
        float gainDb, t, companion;
    } cases[] = {
        { 0.0f, false, 0.0f, 0.0f, 1.0f },
        { 2.7f, true, 1.07232f, std::pow (2.7f / 12.0f, 5.6f), -1.0f },
        { 12.0f, true, 8.88714f, 1.0f, -1.0f },
        { 13.0f, true, 8.88714f, 1.0f, -1.0f },
        { -2.7f, false, -0.422244f, std::pow (2.7f / 12.0f, 5.6f), 1.0f + 0.422244f * 0.2f / 8.95881f },
        { -12.0f, false, -8.95881f, 1.0f, 1.2f },
        { -40.0f, false, -8.95881f, 1.0f, 1.2f },
    };

    // Steps beyond 12 either way give the same result as 12. Step -2.7 has the gain of the default
    // setting, whose Q was worked out from 2/12, yet its own Q uses 2.7/12, so Q moves where the
    // gain does not.
    for (const auto& c : cases)
    {
        ToneBlock t;
        t.prepare ({ 48000.0, 512, 2 });
        t.setGainStep (c.step);
        t.update (0.0f, -1.0f);

        const float* row = c.boost ? boostRow1 : cutRow1;
        // For step 12 this is 0.85 + 2.245 + 0.17 = 3.265.
        const float q = row[0] + (row[1] - row[0]) * c.t + 0.17f;
        EXPECT_EQ (t.isBoosting(), c.boost) << c.step;
        EXPECT_NEAR (t.getMain().getGain (0), fromDb (c.gainDb), 1.0e-6) << c.step;
        EXPECT_NEAR (t.getMain().getGain (1), fromDb (c.gainDb), 1.0e-6) << c.step;
        EXPECT_NEAR (t.getMain().getQ (0), q, 1.0e-5) << c.step;
        EXPECT_NEAR (t.getCompanion().getQ (1), 2.0f * q, 1.0e-5) << c.step;
        // While boosting, the companion keeps the lift of the last cut, so its gain there depends
        // on earlier settings and not on the step.
        if (c.companion > 0.0f)
        {
            EXPECT_NEAR (t.getCompanion().getGain (0), c.companion, 1.0e-6) << c.step;
        }
    }
}

TEST (ToneBlock, QRowAndOffsetsSelectTheCurveAndScaleEachChannel)
{
    ToneBlock t;
    t.prepare ({ 44100.0, 512, 2 });
    t.setGainStep (12.0f);
    t.setQRow (2.0f);
    t.setQOffset (0.0f);
    t.setBaseFrequency (100.0f);
    t.setFrequencyOffset (20.0f);
    t.setGainOffsetDb (-1.0f);
    t.update (0.5f, -0.25f);

    // The base and its offset are added first, then scaled per channel: (100 + 20) * 1.5 = 180 on
    // the left and 120 * 0.75 = 90 on the right. The same factors multiply Q and the linear gain,
    // not the gain in decibels.
    EXPECT_FLOAT_EQ (t.getMain().getFrequency (0), 180.0f);
    EXPECT_FLOAT_EQ (t.getMain().getFrequency (1), 90.0f);
    EXPECT_FLOAT_EQ (t.getMain().getQ (0), 5.001f * 1.5f);
    EXPECT_FLOAT_EQ (t.getMain().getQ (1), 5.001f * 0.75f);
    EXPECT_FLOAT_EQ (t.getMain().getGain (0), fromDb (8.88714 - 1.0) * 1.5f);
    EXPECT_FLOAT_EQ (t.getMain().getGain (1), fromDb (8.88714 - 1.0) * 0.75f);

    // A right offset of -1 copies the left channel's frequency, gain and Q.
    t.setGainStep (-6.0f);
    t.update (0.2f, -1.0f);
    for (auto* f : { &t.getMain(), &t.getCompanion() })
    {
        EXPECT_EQ (f->getFrequency (1), f->getFrequency (0));
        EXPECT_EQ (f->getGain (1), f->getGain (0));
        EXPECT_EQ (f->getQ (1), f->getQ (0));
    }
    EXPECT_FLOAT_EQ (t.getMain().getFrequency (0), 120.0f * 1.2f);
}

TEST (ToneBlock, CompanionRunsOnlyWhileCutting)
{
    const double rate = 44100.0;
    ToneBlock t;
    t.setBaseFrequency (200.0f);
    t.setGainStep (-12.0f);
    t.prepare ({ rate, 512, 2 }); // companion now at 1.2
    t.setGainStep (12.0f);
    t.update (0.0f, -1.0f); // boost: companion keeps its lift but must not run
    // Confirms that a lift is left over. Without it the response below would look the same whether
    // or not the companion ran; 1.2 is about 1.6 dB, far more than the 0.01 dB tolerance.
    ASSERT_NEAR (t.getCompanion().getGain (0), 1.2f, 1.0e-6);

    auto all = [&t] (juce::AudioBuffer<double>& b) { t.process (b); };
    settle (all, 2, rate);

    // The reference uses the Q and gain read back from the block, so this test is about which
    // filters run and not about how their settings were derived.
    const auto mainDesign = Design::makePeakFilter (rate, 200.0, static_cast<double> (t.getMain().getQ (0)),
                                                    static_cast<double> (t.getMain().getGain (0)));
    const auto subDesign = Design::makePeakFilter (rate, static_cast<double> (11.2f), static_cast<double> (0.51f),
                                                   static_cast<double> (t.getSubsonic().getGain (0)));
    for (double hz : { 100.0, 200.0, 400.0 })
        EXPECT_NEAR (measureGainDb (all, 2, hz, rate),
                     designMagnitudeDb (mainDesign, hz, rate) + designMagnitudeDb (subDesign, hz, rate), 0.01)
            << hz;

    // Cutting: the companion's lift is added on top of the cut.
    t.setGainStep (-12.0f);
    t.update (0.0f, -1.0f);
    // Settles again because the filters still hold state from the boost and the earlier
    // measurement.
    settle (all, 2, rate);
    const auto cut = Design::makePeakFilter (rate, 200.0, static_cast<double> (t.getMain().getQ (0)),
                                             static_cast<double> (t.getMain().getGain (0)));
    const auto lift = Design::makePeakFilter (rate, 200.0, static_cast<double> (t.getCompanion().getQ (0)),
                                              static_cast<double> (t.getCompanion().getGain (0)));
    EXPECT_NEAR (measureGainDb (all, 2, 200.0, rate),
                 designMagnitudeDb (cut, 200.0, rate) + designMagnitudeDb (lift, 200.0, rate) +
                     designMagnitudeDb (subDesign, 200.0, rate),
                 0.01);
}

TEST (ToneBlock, ExtremeSettingsStayFinite)
{
    const float steps[] = { -1000.0f, -12.0f, 0.0f, 12.0f, 1000.0f, std::nanf ("") };
    const float rows[] = { -5.0f, 0.0f, 1.5f, 2.0f, 9.0f };
    // Combines steps beyond both ends, including NaN, with rows below, between and above the
    // whole-numbered ones.
    for (float step : steps)
        for (float row : rows)
        {
            ToneBlock t;
            t.prepare ({ 44100.0, 512, 2 });
            t.setGainStep (step);
            t.setQRow (row);
            t.setGainOffsetDb (-150.0f);
            t.setBaseFrequency (-10.0f);
            // The left factor is 1 + (-1) = 0, which on its own would take frequency, gain and Q
            // to zero; the right offset lies below the -1 that means copying the left.
            t.update (-1.0f, -3.0f);
            auto b = testsupport::makeSine<double> (2, 4096, 30.0, 44100.0, 1.0);
            t.process (b);
            ASSERT_TRUE (testsupport::allFinite (b)) << step << " " << row;
        }
}

TEST (ToneBlock, UpdateAndProcessDoNotAllocate)
{
    if (!testsupport::AllocationCounter::isActive())
        GTEST_SKIP() << "allocation counting unavailable in this build";

    ToneBlock t;
    t.prepare ({ 48000.0, 512, 2 });
    juce::AudioBuffer<double> b (2, 512);
    b.clear();
    testsupport::AllocationCounter counter;
    for (int i = 0; i < 10; ++i)
    {
        // Steps run from -5 to 4, so the loop crosses from cutting to boosting and the companion
        // stops running partway.
        t.setGainStep (static_cast<float> (i - 5));
        t.update (0.0f, -1.0f);
        t.process (b);
    }
    EXPECT_EQ (counter.count(), 0u);
}
