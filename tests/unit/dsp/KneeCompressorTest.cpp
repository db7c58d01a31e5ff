#include "dsp/KneeCompressor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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
        { "hard knee, 10 dB over at 4:1", -20.0, 4.0, 0.0, -10.0, -7.5 },
        { "soft knee, level at the threshold", -20.0, 2.0, 6.0, -20.0, -0.375 },
        { "soft knee, lower edge", -20.0, 2.0, 6.0, -23.0, 0.0 },
        { "soft knee, upper edge meets the slope", -20.0, 2.0, 6.0, -17.0, -1.5 },
        { "soft knee, above", -20.0, 2.0, 6.0, -10.0, -5.0 },
        { "under the threshold", -20.0, 4.0, 0.0, -30.0, 0.0 },
        { "ratio 1", -40.0, 1.0, 0.0, 0.0, 0.0 },
        { "ratio 0 (unset) computes as 1", -40.0, 0.0, 0.0, 0.0, 0.0 },
        { "ratio below 1 computes as 1", -40.0, 0.5, 6.0, 0.0, 0.0 },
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

TEST (KneeCompressor, SummedGainsMatchPerSampleGains)
{
    // sumGainsDb skips the log10 for levels surely under the knee; the sums must still be
    // exactly what getGain per sample gives, also for levels a hair either side of the
    // edge, edges under the -100 dB floor, negative knees and peak detection.
    struct Case
    {
        double thresholdDb, ratio, kneeDb;
        int levelType;
    };
    const Case cases[] = {
        { -20.0, 4.0, 0.0, LevelDetector::rms },   { -20.0, 2.0, 6.0, LevelDetector::rms },
        { -60.0, 1.0, 0.0, LevelDetector::rms },   { -99.0, 3.0, 2.5, LevelDetector::rms },
        { -101.0, 2.0, 0.0, LevelDetector::rms },  { 6.0, 2.0, -3.0, LevelDetector::rms },
        { -30.0, 8.0, 12.0, LevelDetector::peak },
    };
    const auto make = [] (const Case& c)
    {
        auto k = makeCompressor (c.thresholdDb, c.ratio, c.kneeDb);
        k.getDetector().setLevelType (c.levelType);
        return k;
    };
    // Levels walking through the lower knee edge in steps far finer than a float's,
    // then a slow sine and silence.
    const auto signalFor = [] (const Case& c)
    {
        const double edgeDb = c.thresholdDb - static_cast<float> (c.kneeDb / 2.0);
        std::vector<double> x;
        for (int i = -2000; i <= 2000; ++i)
            x.push_back (dbToGain (edgeDb + i * 1.0e-9));
        for (int i = 0; i < 4000; ++i)
            x.push_back (dbToGain (edgeDb + 3.0) * std::sin (0.01 * i));
        x.insert (x.end(), 500, 0.0);
        return x;
    };

    const auto numCases = std::size (cases);
    for (size_t n = 0; n < numCases; ++n)
    {
        const auto& tc = cases[n];
        auto perSample = make (tc), summed = make (tc);
        const auto x = signalFor (tc);
        const int length = static_cast<int> (x.size());

        for (int pass = 0; pass < 2; ++pass)
        {
            double expected = 0.0;
            for (size_t i = 0; i < x.size(); ++i)
                expected += KneeCompressor::gainToDb (perSample.getGain (x[i]));
            EXPECT_EQ (summed.sumGainsDb (x.data(), length), expected) << tc.thresholdDb << " " << tc.kneeDb;
            EXPECT_EQ (summed.getDetector().getState(), perSample.getDetector().getState());

            // Then with the followers' own times.
            for (auto* k : { &perSample, &summed })
            {
                k->attackMs = 5.0;
                k->releaseMs = 80.0;
                k->update();
            }
        }
    }
}

TEST (KneeCompressor, PairsSideBySideGiveTheSumsOfOneAtATime)
{
    // Six pairs (one pass of five and one of one), RMS and peak detectors mixed or not,
    // thresholds under, around and over the side chains' levels, soft and hard knees:
    // every sum and every detector state as sumGainsDb of each compressor alone.
    constexpr int pairs = 6, count = 2 * pairs, n = 700;
    for (const bool mixed : { false, true })
    {
        std::vector<KneeCompressor> together (count), alone (count);
        std::vector<std::vector<double>> sideChains (count, std::vector<double> (n));
        for (int c = 0; c < count; ++c)
        {
            for (auto* set : { &together, &alone })
            {
                auto& k = (*set)[static_cast<size_t> (c)];
                k.thresholdDb = -40.0 + 4.0 * c;
                k.ratio = 1.0 + c % 4;
                k.kneeDb = c % 3 == 0 ? 0.0 : 6.0;
                k.attackMs = c % 2 == 0 ? 0.5 : 5.0;
                k.releaseMs = 40.0;
                k.prepare (48000.0);
                if (mixed && c % 3 == 1)
                    k.getDetector().setLevelType (LevelDetector::peak);
            }
            for (int i = 0; i < n; ++i)
                sideChains[static_cast<size_t> (c)][static_cast<size_t> (i)] =
                    (0.05 + 0.1 * c) * std::sin (0.02 * i * (1 + c % 5)) * (i % 200 < 120 ? 1.0 : 0.05);
        }

        for (int block = 0; block < 3; ++block)
        {
            KneeCompressor* pointers[count];
            const double* chains[count];
            double sums[count];
            for (int c = 0; c < count; ++c)
            {
                pointers[c] = &together[static_cast<size_t> (c)];
                chains[c] = sideChains[static_cast<size_t> (c)].data();
            }
            KneeCompressor::sumGainsDbOfPairs (pointers, chains, sums, pairs, n);

            int gainChanges = 0;
            for (int c = 0; c < count; ++c)
            {
                const auto i = static_cast<size_t> (c);
                const double expected = alone[i].sumGainsDb (chains[c], n);
                EXPECT_EQ (sums[c], expected) << "compressor " << c << " block " << block << " mixed " << mixed;
                EXPECT_EQ (together[i].getDetector().getState(), alone[i].getDetector().getState()) << c;
                gainChanges += expected < 0.0 ? 1 : 0;
            }
            EXPECT_GT (gainChanges, 2) << "the thresholds should catch some of the side chains";
        }
    }
}
