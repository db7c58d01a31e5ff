/*
 * Pins the tape calibration table to literal expectations: four sets, chosen by a formula and a
 * speed index, each with four 81-entry vectors from V0 (hottest) to V3 (coldest). The tests read
 * the table through getVector and check it from several sides: exact values for entries 65 to 80
 * and two complete band blocks, structure and ranges for the rest. Floats are compared with
 * EXPECT_EQ on purpose, because the blend skips an entry only when it is equal in both vectors.
 * The tests share only constant tables, so they can run in any order.
 */
#include "processor/TapeCalibrationVectors.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tapecal;

namespace
{
// What distinguishes one set from another. An intended change to the calibration table usually
// needs matching edits here and in the globals table below, since both hold entries 69 and 75.
struct SetRules
{
    const char* name;
    // Passed to getVector as its first two arguments, so a row's position in the list doesn't
    // matter.
    int formula, speed;
    float v1Limiter;     // entry 75 of V1
    int v1v2Differences; // over all 81 entries
    // Also over all 81 entries.
    int v2v3Differences;
    float layerMode; // entry 69
};

const SetRules sets[] = {
    { "456 15 ips", 0, 0, -2.6f, 15, 22, 3.0f },
    { "456 30 ips", 0, 1, -1.4f, 12, 22, 3.0f },
    { "900 15 ips", 1, 0, -2.8f, 19, 31, 3.0f },
    { "900 30 ips", 1, 1, -2.0f, 10, 11, 4.0f },
};

// Counts entries, not their size: the smallest change adds 1. In the first set V1 to V2 gives 15,
// of which 5 lie in the tape model entries (65, 75, 76, 77 and 78) and 10 in the bands.
int countDifferences (const Vector& a, const Vector& b)
{
    int n = 0;
    for (int i = 0; i < numEntries; ++i)
        n += a[static_cast<size_t> (i)] != b[static_cast<size_t> (i)] ? 1 : 0;
    return n;
}

// The band is zero-based, while comments and traces count from 1. Bands lie one after another with
// 13 fields each, so band index 3 starts at entry 39. Nothing checks the range here; a band past
// the last would read tape model entries instead.
float field (const Vector& v, int band, int f)
{
    return v[static_cast<size_t> (band * fieldsPerBand + f)];
}

// Entries 65 to 80 as the tape model defines them, per set, V0 to V3.
const float globals[4][4][16] = {
    // "456" 15 ips
    { { 7, 2, 1, 1, 3, 0.35f, 1, 21.7f, 39, 1, 0, 3.1f, 7.9f, 2.74f, 1, 0 },
      { 7, 2, 1, 1, 3, 0.35f, 1, 21.7f, 39, 1, -2.6f, 3.1f, 7.9f, 2.74f, 1, 0 },
      { 10, 2, 1, 1, 3, 0.35f, 1, 21.7f, 39, 1, -4.7f, 3, 7.1f, 2.24f, 1, 0 },
      { 11, 2, 1, 1, 3, 30.45f, 1, 22.1f, 37, 1, -6.2f, 3, 9.3f, 2.24f, 1, 0 } },
    // "456" 30 ips
    { { 11, 3, 1, 1, 3, 0.35f, 1, 31.3f, 39, 1, 0, 3, 6.5f, 2.84f, 0, 0 },
      { 11, 3, 1, 1, 3, 0.35f, 1, 31.3f, 39, 1, -1.4f, 3, 6.5f, 2.84f, 0, 0 },
      { 9, 3, 1, 1, 3, 0.35f, 1, 31.3f, 39, 1, -3, 3, 6.5f, 2.84f, 0, 0 },
      { 6, 3, 1, 1, 3, 0.35f, 1, 31.3f, 39, 1, -6.2f, 3.1f, 3, 2.84f, 0, 0 } },
    // "900" 15 ips
    { { 10, 1, 1, 1, 3, 1.14f, 1, 21.7f, 70, 1, 0, 3, 14.7f, 0.38f, 0, 1 },
      { 10, 1, 1, 1, 3, 1.14f, 1, 21.7f, 70, 1, -2.8f, 3, 14.7f, 0.38f, 0, 1 },
      { 9, 3, 1, 1, 3, 1.14f, 1, 21.7f, 75, 1, -4.6f, 3, 11.2f, 1.49f, 0, 1 },
      { 10, 1, 1, 1, 3, 1.14f, 1, 21.7f, 75, 1, -7.1f, 3.3f, 10, 0.38f, 0, 1 } },
    // "900" 30 ips
    { { 16, 9, 1, 1, 4, 12.94f, 1, 36.6f, 89, 1, 0, 4.1f, 25.5f, 0.19f, 0, 1 },
      { 16, 9, 1, 1, 4, 12.94f, 1, 36.6f, 89, 1, -2, 4.1f, 25.5f, 0.19f, 0, 1 },
      { 16, 9, 1, 1, 4, 12.94f, 1, 36.6f, 89, 1, -3.6f, 3.1f, 21.9f, 0.19f, 0, 1 },
      { 16, 9, 1, 1, 4, 3.98f, 1, 36.6f, 60, 1, -4, 3.1f, 19.3f, 0.2f, 0, 1 } },
};

// A short alias keeps the columns aligned. It takes the header's constant, so flat bands still
// compare exactly if that value is changed.
constexpr float F = flatGainDb;

// The two fully fixed band sets.
const float bands900At15V0[numBandEntries] = {
    1, 26.49f,  1.17f, F,     1, -27.2f, 18.5f, 31.4f,  0.9f, 1.2f, 120,     10,     0,
    1, 62.89f,  3.5f,  F,     0, -26.6f, 12,    182.3f, 0.9f, 2.3f, 121.27f, 10,     0,
    1, 173.79f, 1,     0.2f,  0, -20.4f, 44.8f, 48.1f,  0.9f, 1.6f, 678.15f, 71.64f, 0,
    1, 2560,    0.92f, F,     1, -20.1f, 5.4f,  26.5f,  0.6f, 4.1f, 20000,   20,     0,
    1, 9590,    0.56f, -0.2f, 1, -16.1f, 124,   93,     4,    3.1f, 20000,   10,     0,
};

// One row per band, with the columns in the order of the field constants. The solo flag closes
// each row.
const float bands456At30V3[numBandEntries] = {
    1, 24.31f,   0.24f, F,     0, -18.7f, 30.6f, 39,     0.9f, 1.2f, 120,     10,     0,
    1, 91.6f,    3.69f, 0.3f,  0, -30.8f, 13.3f, 182.3f, 0.9f, 2.3f, 121.27f, 10,     0,
    1, 170,      1.21f, 0.5f,  0, -21.1f, 60,    25.7f,  0.9f, 2.1f, 561.09f, 71.64f, 0,
    1, 2615.94f, 0.92f, -0.2f, 1, -22.6f, 4.3f,  26.5f,  0.6f, 4.1f, 20000,   20,     0,
    1, 11000,    0.4f,  F,     0, -19.1f, 17.9f, 5.1f,   6.8f, 3.1f, 20000,   15.3f,  0,
};
} // namespace

TEST (TapeCalibrationVectors, EverySetKeepsItsStructure)
{
    for (const auto& set : sets)
    {
        SCOPED_TRACE (set.name);
        const auto& v0 = getVector (set.formula, set.speed, 0);
        const auto& v1 = getVector (set.formula, set.speed, 1);
        const auto& v2 = getVector (set.formula, set.speed, 2);
        const auto& v3 = getVector (set.formula, set.speed, 3);

        // Between the two hottest vectors only the limiter threshold moves.
        for (int i = 0; i < numEntries; ++i)
        {
            // Entry 75 is the one permitted difference and is checked separately after the loop.
            if (i != 75)
            {
                EXPECT_EQ (v0[static_cast<size_t> (i)], v1[static_cast<size_t> (i)]) << "entry " << i;
            }
        }
        EXPECT_EQ (v0[75], 0.0f);
        EXPECT_EQ (v1[75], set.v1Limiter);

        // The counts catch an accidental edit to an entry that no other test pins by value, as
        // long as it makes an equal pair differ or a differing pair equal.
        EXPECT_EQ (countDifferences (v1, v2), set.v1v2Differences);
        EXPECT_EQ (countDifferences (v2, v3), set.v2v3Differences);

        // The limiter threshold falls from the hottest to the coldest vector.
        EXPECT_GT (v1[75], v2[75]);
        // With V0 at 0 and V1 below it, the whole chain is strictly falling, for example 0, -2.6,
        // -4.7, -6.2 in the first set.
        EXPECT_GT (v2[75], v3[75]);

        for (const auto* v : { &v0, &v1, &v2, &v3 })
        {
            for (int i : { 67, 68, 71, 74 })
                EXPECT_EQ ((*v)[static_cast<size_t> (i)], 1.0f) << "entry " << i;
            EXPECT_EQ ((*v)[69], set.layerMode);
            // Entries 79 and 80 belong to the set, not the level: both "900" sets hold 0 and 1 in
            // all four vectors.
            EXPECT_EQ ((*v)[79], v0[79]);
            EXPECT_EQ ((*v)[80], v0[80]);
        }
    }
}

TEST (TapeCalibrationVectors, TapeModelEntriesAreTheDefinedOnes)
{
    for (int s = 0; s < 4; ++s)
        for (int band = 0; band < 4; ++band)
        {
            // Splits the set number in the order of the globals table: s = 2 gives formula 1,
            // speed 0, which is "900" 15 ips.
            const auto& v = getVector (s / 2, s % 2, band);
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ (v[static_cast<size_t> (numBandEntries + i)], globals[s][band][i])
                    << "set " << s << " V" << band << " entry " << numBandEntries + i;
        }

    // Only these two vectors have their bands pinned value by value. The other band blocks are
    // covered by the difference counts and the range checks.
    const auto& given900 = getVector (1, 0, 0);
    const auto& given456 = getVector (0, 1, 3);
    for (int i = 0; i < numBandEntries; ++i)
    {
        EXPECT_EQ (given900[static_cast<size_t> (i)], bands900At15V0[i]) << "900 15 ips V0 entry " << i;
        EXPECT_EQ (given456[static_cast<size_t> (i)], bands456At30V3[i]) << "456 30 ips V3 entry " << i;
    }
}

TEST (TapeCalibrationVectors, EveryBandIsAPlausibleCalibration)
{
    for (int s = 0; s < 4; ++s)
        for (int vector = 0; vector < 4; ++vector)
        {
            SCOPED_TRACE (testing::Message() << "set " << s << " V" << vector);
            const auto& v = getVector (s / 2, s % 2, vector);

            // Band 1: the sub-bass band with fixed side-chain corners; bands 4 and 5
            // stay within their presence and air ranges.
            EXPECT_GE (field (v, 0, fieldFrequency), 24.0f);
            EXPECT_LE (field (v, 0, fieldFrequency), 27.0f);
            EXPECT_EQ (field (v, 0, fieldSideChainLowPass), 120.0f);
            EXPECT_EQ (field (v, 0, fieldSideChainHighPass), 10.0f);
            EXPECT_GE (field (v, 3, fieldFrequency), 2397.0f);
            EXPECT_LE (field (v, 3, fieldFrequency), 2616.0f);
            EXPECT_GE (field (v, 4, fieldFrequency), 9210.0f);
            // The limits are inclusive, and V3 of "456" 30 ips sits exactly on this one.
            EXPECT_LE (field (v, 4, fieldFrequency), 11000.0f);

            // Declared outside the band loop so that it carries over from band to band, and reset
            // for each vector. Starting at 0 also makes the first band's frequency strictly
            // positive.
            float previousFrequency = 0.0f;
            for (int b = 0; b < numBands; ++b)
            {
                SCOPED_TRACE (testing::Message() << "band " << b + 1);
                EXPECT_EQ (field (v, b, fieldSolo), 0.0f);
                EXPECT_EQ (field (v, b, fieldActive), 1.0f);
                const float mode = field (v, b, fieldDynamicMode);
                EXPECT_TRUE (mode == 0.0f || mode == 1.0f);

                // Flat bands hold the stored tiny gain, never 0; the others are
                // gentle tilts of a few tenths of a dB.
                const float gain = field (v, b, fieldGain);
                EXPECT_NE (gain, 0.0f);
                // A gain this small must be exactly the flat constant. A hand-typed near-zero
                // value would pass the check above yet differ from other flat bands, so the blend
                // would treat it as a change.
                if (std::abs (gain) < 0.001f)
                {
                    EXPECT_EQ (gain, flatGainDb);
                }
                EXPECT_LE (std::abs (gain), 1.0f);

                const float frequency = field (v, b, fieldFrequency);
                EXPECT_GT (frequency, previousFrequency);
                previousFrequency = frequency;

                EXPECT_GT (field (v, b, fieldQ), 0.1f);
                EXPECT_LE (field (v, b, fieldQ), 5.0f);
                EXPECT_GE (field (v, b, fieldThreshold), -40.0f);
                EXPECT_LE (field (v, b, fieldThreshold), -12.0f);
                EXPECT_GT (field (v, b, fieldAttack), 0.0f);
                EXPECT_GT (field (v, b, fieldRelease), 0.0f);
                EXPECT_GE (field (v, b, fieldRatio), 1.0f);
                EXPECT_LE (field (v, b, fieldRatio), 5.0f);
                EXPECT_GE (field (v, b, fieldKnee), 0.0f);
                // Strictly greater, so the side chain keeps a non-empty pass band between its two
                // corners.
                EXPECT_GT (field (v, b, fieldSideChainLowPass), field (v, b, fieldSideChainHighPass));
            }
        }
}

TEST (TapeCalibrationVectors, EntriesThatDifferDifferByAMeaningfulStep)
{
    // Values meant to be equal are bit-equal, so the blend skips them; a near-equal
    // pair would be pushed every block for no audible change.
    for (int s = 0; s < 4; ++s)
        for (int a = 0; a < 4; ++a)
            for (int b = a + 1; b < 4; ++b)
            {
                const auto& va = getVector (s / 2, s % 2, a);
                const auto& vb = getVector (s / 2, s % 2, b);
                // All six pairs of a set are compared, not just neighbours, so a value that drifts
                // away and almost returns is caught too.
                for (int i = 0; i < numEntries; ++i)
                {
                    const float x = va[static_cast<size_t> (i)];
                    const float y = vb[static_cast<size_t> (i)];
                    if (x != y)
                    {
                        // Half of the 0.01 step used by the finest values, which leaves room for
                        // float rounding. Entry 78 of "900" 30 ips moves from 0.19 to 0.2 between
                        // V2 and V3 and passes.
                        EXPECT_GT (std::abs (x - y), 0.005f) << "set " << s << " V" << a << "/V" << b << " entry " << i;
                    }
                }
            }
}

TEST (TapeCalibrationVectors, LookupNeverLeavesTheTable)
{
    EXPECT_EQ (tapeCalibrationVectors.size(), 16u);
    // Comparing addresses proves that the lookup returns a reference into the table. The index is
    // formula * 8 + speed * 4 + band, so (0, 1, 2) lands on 6.
    EXPECT_EQ (&getVector (0, 0, 0), &tapeCalibrationVectors[0]);
    EXPECT_EQ (&getVector (1, 1, 3), &tapeCalibrationVectors[15]);
    EXPECT_EQ (&getVector (0, 1, 2), &tapeCalibrationVectors[6]);

    const auto* first = tapeCalibrationVectors.data();
    // Points at the last vector itself, not one past it, hence the inclusive comparison below.
    const auto* last = first + tapeCalibrationVectors.size() - 1;
    // Mixes valid and out-of-range arguments, 80 combinations in all. The result only has to lie
    // inside the table; which vector a bad index yields is left open.
    for (int formula : { -1, 0, 1, 2, 1000 })
        for (int speed : { -5, 0, 1, 2 })
            for (int band : { -1, 0, 3, 4 })
            {
                const auto* v = &getVector (formula, speed, band);
                EXPECT_GE (v, first);
                EXPECT_LE (v, last);
            }

    EXPECT_TRUE (isValidSet (1, 1));
    // getVector still returns a vector for this pair, so isValidSet is what tells a caller that
    // the set doesn't exist.
    EXPECT_FALSE (isValidSet (2, 0));
    EXPECT_FALSE (isValidSet (0, -1));
}
