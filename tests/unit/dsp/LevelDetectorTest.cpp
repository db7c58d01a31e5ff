/*
 * Drives two level followers with signals whose results are known in closed form. LevelDetector is
 * fed sample by sample, and its output, coefficients and stored state are compared with a one-pole
 * glide that has separate rates for rising and falling. CrestFactorDetector is fed blocks of
 * generated square and sine waves, and its averaged attack and release are read once they have
 * settled. Both detectors carry state from call to call, and prepare comes before any processing.
 */
#include "dsp/LevelDetector.h"
#include "dsp/CrestFactorDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;
const double sampleRates[] = { 44100.0, 48000.0, 96000.0 };

std::vector<double> sine (double frequency, double sampleRate, int n)
{
    std::vector<double> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t> (i)] = std::sin (twoPi * frequency * i / sampleRate);
    return x;
}

std::vector<double> square (double frequency, double sampleRate, int n)
{
    std::vector<double> x (static_cast<size_t> (n));
    // The half period is cut to whole samples: 44100 / 100 / 2 = 220.5 becomes 220, so the wave
    // runs at about 100.2 Hz. The frequency must not exceed half the sample rate, or half becomes
    // 0 and the division below fails.
    const int half = static_cast<int> (sampleRate / frequency / 2.0);
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t> (i)] = (i / half) % 2 == 0 ? 1.0 : -1.0;
    return x;
}
} // namespace

TEST (LevelDetector, RmsOfPlusOrMinusOneIsOneAndPeakModeFollowsMagnitude)
{
    // No level type is set, so this exercises the default mode. The negative input must also read
    // as +1.
    for (const double input : { 1.0, -1.0 })
    {
        LevelDetector d;
        d.prepare (48000.0);
        double y = 0.0;
        for (int i = 0; i < 48000; ++i)
            y = d.processSample (input);
        EXPECT_NEAR (y, 1.0, 1e-6) << input;
    }

    LevelDetector peak;
    peak.setLevelType (LevelDetector::peak);
    peak.prepare (48000.0);
    double y = 0.0;
    for (int i = 0; i < 48000; ++i)
        y = peak.processSample (-0.25);
    EXPECT_NEAR (y, 0.25, 1e-6);
}

TEST (LevelDetector, CoefficientsFollowTheTimeBaseAndRate)
{
    for (const double fs : sampleRates)
    {
        LevelDetector d;
        d.prepare (fs);
        // Times are in milliseconds, and the coefficient is exp (-2 pi * 1000 / (fs * time)). At
        // 48000 Hz the factor is about -0.1309, so the default 1 ms attack gives about 0.877 and
        // the default 100 ms release about 0.9987.
        const double expFactor = 1000.0 * -twoPi / fs;
        EXPECT_DOUBLE_EQ (d.getAttackCoefficient(), std::exp (expFactor / 1.0)) << fs;
        EXPECT_DOUBLE_EQ (d.getReleaseCoefficient(), std::exp (expFactor / 100.0)) << fs;

        // The setters take effect on a prepared detector at once; no second prepare is needed.
        d.setAttackTime (5.0);
        d.setReleaseTime (250.0);
        EXPECT_DOUBLE_EQ (d.getAttackCoefficient(), std::exp (expFactor / 5.0));
        EXPECT_DOUBLE_EQ (d.getReleaseCoefficient(), std::exp (expFactor / 250.0));
    }
}

TEST (LevelDetector, RisesWithAttackFallsWithReleaseAndStateIsSinglePrecision)
{
    LevelDetector d;
    d.setLevelType (LevelDetector::peak);
    d.prepare (44100.0);
    const double ka = d.getAttackCoefficient();
    const double kr = d.getReleaseCoefficient();

    // From a state of 0 one step towards 1 covers the fraction 1 - ka, about 0.133 at this rate.
    EXPECT_NEAR (d.processSample (1.0), 1.0 - ka, 1e-15);
    // The returned value keeps double precision, but what is carried to the next sample is rounded
    // to float. That rounding is far larger than the 1e-15 tolerance below, so the expected fall
    // has to start from the rounded value.
    const double held = static_cast<double> (static_cast<float> (1.0 - ka));
    EXPECT_EQ (d.getState(), static_cast<float> (1.0 - ka));
    // A fall uses the (much slower) release coefficient, from the rounded state.
    EXPECT_NEAR (d.processSample (0.0), held * kr, 1e-15);
}

TEST (LevelDetector, AttackBelowOneMicrosecondJumpsToEveryRise)
{
    LevelDetector d;
    d.prepare (48000.0);
    // 0.0005 ms is half a microsecond. The exponential would give roughly e^-262, tiny but not
    // zero in a double, so the exact 0 expected below needs a separate case.
    d.setAttackTime (0.0005);
    EXPECT_EQ (d.getAttackCoefficient(), 0.0);
    EXPECT_DOUBLE_EQ (d.processSample (0.5), 0.5);
    EXPECT_LT (d.processSample (0.0), 0.5); // release still glides
    EXPECT_DOUBLE_EQ (d.processSample (0.9), 0.9);

    d.setReleaseTime (0.0);
    EXPECT_DOUBLE_EQ (d.processSample (0.1), 0.1); // and a zero release falls at once
}

TEST (LevelDetector, PrepareClearsTheFollowedLevel)
{
    LevelDetector d;
    d.prepare (44100.0);
    for (int i = 0; i < 1000; ++i)
        d.processSample (1.0);
    EXPECT_GT (d.getState(), 0.0f);
    d.prepare (48000.0);
    EXPECT_EQ (d.getState(), 0.0f);
}

TEST (CrestFactorDetector, SteadySquareAndSineSettleOnTheirTimes)
{
    struct Case
    {
        const char* name;
        bool isSquare;
        double attack, release;
    };
    // Both rows fit attack = 0.002 / C and release = 2 / C - attack, where C is the squared crest
    // factor. A square has C = 1, giving 0.002 and 1.998; a sine has C = 2, giving 0.001 and
    // 0.999.
    const Case cases[] = { { "square", true, 0.002, 1.998 }, { "sine", false, 0.001, 0.999 } };

    for (const double fs : sampleRates)
        for (const auto& c : cases)
        {
            CrestFactorDetector d;
            d.prepare (fs);
            const int n = static_cast<int> (fs * 4.0);
            const auto x = c.isSquare ? square (100.0, fs, n) : sine (1000.0, fs, n);
            const int block = 512;
            // Only whole blocks are fed. At 44100 Hz that is 344 blocks, and the last 272 of
            // 176400 samples are left out.
            for (int start = 0; start + block <= n; start += block)
                d.process (x.data() + start, block);

            EXPECT_NEAR (d.getAverageAttack(), c.attack, c.attack * 0.01) << c.name << " " << fs;
            EXPECT_NEAR (d.getAverageRelease(), c.release, c.release * 0.01) << c.name << " " << fs;
        }
}

TEST (CrestFactorDetector, SilenceGivesZeroAndAnEmptyBlockChangesNothing)
{
    CrestFactorDetector d;
    d.prepare (48000.0);
    std::vector<double> silence (256, 0.0);
    // Silence has no defined crest factor (0 / 0), so exact zeros show that no NaN reached the
    // averages.
    d.process (silence.data(), 256);
    EXPECT_EQ (d.getAverageAttack(), 0.0);
    EXPECT_EQ (d.getAverageRelease(), 0.0);

    const auto x = square (100.0, 48000.0, 48000);
    d.process (x.data(), 48000);
    const double a = d.getAverageAttack(), r = d.getAverageRelease(), cs = d.getCrestSquared();
    // With non-zero values in place, the equality checks below can tell an untouched state from a
    // cleared one.
    ASSERT_GT (a, 0.0);

    d.process (x.data(), 0);
    d.process (nullptr, 0);
    d.process (x.data(), -5);
    EXPECT_EQ (d.getAverageAttack(), a);
    EXPECT_EQ (d.getAverageRelease(), r);
    EXPECT_EQ (d.getCrestSquared(), cs);
    EXPECT_TRUE (std::isfinite (a) && std::isfinite (r));
}

TEST (CrestFactorDetector, NegativeFirstSampleSeedsMeanSquareAndAddsNothingUntilItRecovers)
{
    CrestFactorDetector d;
    d.prepare (48000.0);
    const double first[] = { -0.5, 0.0, 0.0, 0.0 };
    d.process (first, 4);
    // The raw first sample leaves the mean square negative: no sample adds a time.
    EXPECT_EQ (d.getAverageAttack(), 0.0);
    EXPECT_EQ (d.getAverageRelease(), 0.0);

    // The same detector goes on without a new prepare, so this signal has to lift the negative
    // mean square above zero before times are added again.
    const auto x = square (100.0, 48000.0, 48000 * 3);
    d.process (x.data(), static_cast<int> (x.size()));
    EXPECT_GT (d.getAverageAttack(), 0.0);
    EXPECT_TRUE (std::isfinite (d.getAverageRelease()));
}
