/*
 * Pins the default table, the storage rule for setting indices, and the helper functions that turn
 * settings into gains, factor indices and drive amounts. The first three tests look at stored
 * values, where exact comparison is meant because a float must come back with the same bits. The
 * remaining ones look at the arithmetic and allow a tolerance where a power or a random draw is
 * involved. Reduction amounts are also sent through Q_216::limitedDrive, so that they are judged
 * after the limit of the unit that receives them.
 */
#include "dsp/SaturationSettings.h"

#include "dsp/Q_216.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (SaturationSettings, DefaultTableHoldsTheEngineDefaults)
{
    const auto& t = defaultSaturationSettings;
    // This one asserts rather than expects: the checks below index up to t[64], so a shorter table
    // must stop the test before it reads past the end.
    ASSERT_EQ (t.size(), 65u);
    EXPECT_EQ (t[0], 80.0f);
    EXPECT_EQ (t[8], 4.11f);
    EXPECT_EQ (t[9], 0.004042f);
    EXPECT_EQ (t[10], 0.081f);
    EXPECT_EQ (t[11], 6.0f);
    EXPECT_EQ (t[14], 1.0f);
    EXPECT_EQ (t[18], 18230.0f);
    EXPECT_EQ (t[21], 1.90735e-6f);
    EXPECT_EQ (t[28], 949.0f);
    EXPECT_EQ (t[29], 1.0f);
    EXPECT_EQ (t[32], 2.0f);
    EXPECT_EQ (t[35], 0.0035f);
    EXPECT_EQ (t[36], 3.2f);
    EXPECT_EQ (t[40], 1.0f);
    EXPECT_EQ (t[51], 25.0f);
    EXPECT_EQ (t[52], -6.9f);
    EXPECT_EQ (t[53], 5.6f);
    EXPECT_EQ (t[54], -1.9f);
    EXPECT_EQ (t[55], 1.9f);
    EXPECT_EQ (t[59], 1.0f);
    EXPECT_EQ (t[61], 97.0f);
    EXPECT_EQ (t[62], 1.0f);
    EXPECT_EQ (t[64], 1.0f);

    // The default output gain is a factor of 1.0000002.
    EXPECT_EQ (saturationmath::decibelsToGain (t[21]), 1.0000002f);
}

TEST (SaturationSettings, UnusedAndOutOfRangeIndicesStoreNothing)
{
    SaturationSettings s;
    // -1, 65 and 1000 lie outside the table, while 29, 41 and 64 lie inside it without storage.
    // Indices 29 and 64 even have a default of 1.0 in the table, yet get must answer 0 for them.
    for (int index : { -1, 29, 41, 64, 65, 1000 })
    {
        EXPECT_FALSE (SaturationSettings::hasStorage (index)) << index;
        EXPECT_FALSE (s.store (index, 5.0f)) << index;
        EXPECT_EQ (s.get (index), 0.0f) << index;
    }

    EXPECT_TRUE (s.store (63, 1.0f));
    EXPECT_EQ (s.get (63), 1.0f);
}

TEST (SaturationSettings, AttackAndReleaseAreKeptAsTheWidenedFloat)
{
    SaturationSettings s;
    // 0.004042 has no exact binary form, so the widened float differs from the double literal
    // 0.004042, and expecting that literal would fail. 0.25 is exact in both types, which is why a
    // plain literal serves below.
    EXPECT_EQ (s.getDouble (9), static_cast<double> (0.004042f));
    s.store (10, 0.25f);
    EXPECT_EQ (s.getDouble (10), 0.25);
    EXPECT_EQ (s.get (10), 0.25f);
}

TEST (SaturationSettings, DecibelConversionIsSinglePrecisionWithASilenceFloor)
{
    EXPECT_EQ (saturationmath::decibelsToGain (-1.9f), std::pow (10.0f, -1.9f / 20.0f));
    EXPECT_NEAR (saturationmath::decibelsToGain (-1.9f), 0.803526f, 1.0e-6f);
    EXPECT_NEAR (saturationmath::decibelsToGain (1.9f), 1.244515f, 1.0e-6f);
    // The floor includes -100 dB itself. At -99.9 dB the gain is still about 0.0000101 and must
    // not be cut.
    EXPECT_EQ (saturationmath::decibelsToGain (-100.0f), 0.0f);
    EXPECT_EQ (saturationmath::decibelsToGain (-150.0f), 0.0f);
    EXPECT_GT (saturationmath::decibelsToGain (-99.9f), 0.0f);
}

TEST (SaturationSettings, FactorIndexFollowsModeAndSampleRate)
{
    struct Case
    {
        float enabled, mode;
        int rate, index;
    };
    // Mode 2 picks by exact rate in these cases: 64000 gives 1 although it lies between 48000 (3)
    // and 88200 (2). An enabled value of 0.3 counts as on, and mode 1.5 gives 0, so it is neither
    // truncated to 1 nor rounded to 2.
    const Case cases[] = {
        { 0.0f, 1.0f, 44100, 0 }, { 0.0f, 2.0f, 44100, 0 },  { 1.0f, 1.0f, 44100, 1 }, { 1.0f, 1.0f, 192000, 1 },
        { 1.0f, 2.0f, 44100, 3 }, { 1.0f, 2.0f, 48000, 3 },  { 1.0f, 2.0f, 88200, 2 }, { 1.0f, 2.0f, 96000, 2 },
        { 1.0f, 2.0f, 64000, 1 }, { 1.0f, 2.0f, 192000, 1 }, { 1.0f, 0.0f, 44100, 0 }, { 1.0f, 3.0f, 44100, 0 },
        { 0.3f, 1.0f, 44100, 1 }, { 1.0f, 1.5f, 44100, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (saturationmath::oversamplingFactorIndex (c.enabled, c.mode, c.rate), c.index)
            << c.enabled << " " << c.mode << " " << c.rate;
}

TEST (SaturationSettings, ReductionAmountsGrowWithTheReductionAndVanishAtUnity)
{
    // The engine skips this formula for a gain of exactly 1 and gives both units 0: the
    // formula must lead there too (after the units' own limit), for every draw, and a
    // gain a hair under 1 must stay as good as 0 rather than jump.
    struct Case
    {
        float gain, soft, sine;
    };
    // The expected amounts rise by 0.0075 (soft) and 0.0125 (sine) per dB: 6 dB gives 0.045 and
    // 0.075. At 60 dB that would be 0.45 and 0.75, but they stop at 0.3 and 0.5, which a slope
    // like this reaches at 40 dB. Gains of 0 and below have no decibel value and must yield the
    // full amounts.
    const Case cases[] = {
        { 1.0f, 0.0f, 0.0f },
        { 0.99999994f, 0.0f, 0.0f },
        { std::pow (10.0f, -6.0f / 20.0f), 0.045f, 0.075f },
        { std::pow (10.0f, -20.0f / 20.0f), 0.15f, 0.25f },
        { std::pow (10.0f, -60.0f / 20.0f), 0.3f, 0.5f },
        { 0.0f, 0.3f, 0.5f },
        { -1.0f, 0.3f, 0.5f },
    };
    for (const auto& c : cases)
        for (float draw : { 0.0f, 0.25f, 0.5f, 0.9999999f })
        {
            // The tolerance is relative, 1.01 % for a spread of 1 %, plus 1e-6 so that rows
            // expecting 0 still have some room.
            const auto a = saturationmath::reductionAmounts (c.gain, draw);
            // A draw of 0 takes 1 % off, one of 0.5 nothing, one near 1 adds 1 %.
            EXPECT_NEAR (Q_216::limitedDrive (a.soft), c.soft, c.soft * 0.0101 + 1.0e-6) << c.gain << " " << draw;
            EXPECT_NEAR (Q_216::limitedDrive (a.sine), c.sine, c.sine * 0.0101 + 1.0e-6) << c.gain << " " << draw;
            if (c.gain == 1.0f)
            {
                EXPECT_EQ (a.soft, 0.0f);
                EXPECT_EQ (a.sine, 0.0f);
                EXPECT_EQ (Q_216::limitedDrive (a.soft), 0.0f);
                EXPECT_EQ (Q_216::limitedDrive (a.sine), 0.0f);
            }
        }
    // A draw of 0.5 removes the random spread, so the bare formula can be held to 1e-6.
    const auto middle = saturationmath::reductionAmounts (std::pow (10.0f, -6.0f / 20.0f), 0.5f);
    EXPECT_NEAR (middle.soft, 0.045f, 1.0e-6f);
    EXPECT_NEAR (middle.sine, 0.075f, 1.0e-6f);
}
