#include "dsp/KneeCompressor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
double dbToGain (double dB)
{
    return std::pow (10.0, dB / 20.0);
}

// A compressor whose detector jumps onto the level, so a constant side chain gives
// its gain from the first sample.
KneeCompressor makeCompressor (double thresholdDb, double ratio, double kneeDb)
{
    KneeCompressor c;
    c.thresholdDb = thresholdDb;
    c.ratio = ratio;
    c.kneeDb = kneeDb;
    c.attackMs = 0.0;
    c.releaseMs = 0.0;
    c.prepare (48000.0);
    return c;
}
} // namespace

TEST (KneeCompressor, GainChangeTable)
{
    struct Case
    {
        const char* name;
        double thresholdDb, ratio, kneeDb, levelDb, expectedDb;
    };
    const Case cases[] = {
        {"hard knee, 10 dB over at 4:1", -20.0, 4.0, 0.0, -10.0, -7.5},
        {"soft knee, level at the threshold", -20.0, 2.0, 6.0, -20.0, -0.375},
        {"soft knee, lower edge", -20.0, 2.0, 6.0, -23.0, 0.0},
        {"soft knee, upper edge meets the slope", -20.0, 2.0, 6.0, -17.0, -1.5},
        {"soft knee, above", -20.0, 2.0, 6.0, -10.0, -5.0},
        {"under the threshold", -20.0, 4.0, 0.0, -30.0, 0.0},
        {"ratio 1", -40.0, 1.0, 0.0, 0.0, 0.0},
        {"ratio 0 (unset) computes as 1", -40.0, 0.0, 0.0, 0.0, 0.0},
        {"ratio below 1 computes as 1", -40.0, 0.5, 6.0, 0.0, 0.0},
    };

    for (const auto& c : cases)
    {
        auto comp = makeCompressor (c.thresholdDb, c.ratio, c.kneeDb);
        const double g = comp.getGain (dbToGain (c.levelDb));
        ASSERT_TRUE (std::isfinite (g)) << c.name;
        EXPECT_NEAR (20.0 * std::log10 (g), c.expectedDb, 1e-4) << c.name;
    }
}

TEST (KneeCompressor, SilenceIsUnityAndDetectorIsRms)
{
    auto comp = makeCompressor (-20.0, 4.0, 6.0);
    EXPECT_EQ (comp.getGain (0.0), 1.0);

    // A slow RMS detector on a full-scale sine settles at -3 dB: 17 dB over, 4:1.
    KneeCompressor slow;
    slow.thresholdDb = -20.0;
    slow.ratio = 4.0;
    slow.attackMs = 1000.0;
    slow.releaseMs = 1000.0;
    slow.prepare (48000.0);
    double g = 1.0;
    for (int i = 0; i < 48000 * 3; ++i)
        g = slow.getGain (std::sin (6.283185307179586 * 1000.0 * i / 48000.0));
    EXPECT_NEAR (20.0 * std::log10 (g), (20.0 * std::log10 (std::sqrt (0.5)) + 20.0) * -0.75, 0.05);
}

TEST (KneeCompressor, UpdateAndPrepareSetTheDetectorTimes)
{
    KneeCompressor c;
    c.attackMs = 5.0;
    c.releaseMs = 50.0;
    c.prepare (96000.0);
    const double expFactor = 1000.0 * -6.283185307179586 / 96000.0;
    EXPECT_DOUBLE_EQ (c.getDetector().getAttackCoefficient(), std::exp (expFactor / 5.0));
    EXPECT_DOUBLE_EQ (c.getDetector().getReleaseCoefficient(), std::exp (expFactor / 50.0));

    c.attackMs = 0.0;
    c.update();
    EXPECT_EQ (c.getDetector().getAttackCoefficient(), 0.0);
}
