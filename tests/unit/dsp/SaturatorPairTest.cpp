/*
 * Checks that two Q_216 units in series share one drive amount, that prepare puts them in a known
 * state, and that block processing equals running the units by hand sample by sample. prepare also
 * writes globalDcBlockerCutoff, which lives outside the pair, so the fixture saves and restores it
 * around each test.
 */
#include "dsp/SaturatorPair.h"
#include "processor/ModuleGlobals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The cutoff is saved when the fixture is constructed, before the test body runs, and restored in
// the destructor, which also runs after a failed assertion. Otherwise the 15 Hz set here would
// carry over into later tests of the same process.
class SaturatorPairTest : public testing::Test
{
protected:
    ~SaturatorPairTest() override { globalDcBlockerCutoff = savedCutoff; }

    stk::DSPHost host;
    float savedCutoff = globalDcBlockerCutoff;
};
} // namespace

TEST_F (SaturatorPairTest, DriveFillsTheFirstUnitThenTheSecond)
{
    SaturatorPair pair (host);
    // The first unit takes up to 1 and the second the rest, again up to 1, so of 2.5 the last 0.5
    // is dropped. NaN must become 0 in both. One pair serves all rows, so 0.4 after 1.5 also
    // proves that the second unit's earlier 0.5 is cleared.
    const struct
    {
        float amount, first, second;
    } cases[] = {
        { 1.5f, 1.0f, 0.5f }, { 0.4f, 0.4f, 0.0f }, { 1.0f, 1.0f, 0.0f },
        { 2.5f, 1.0f, 1.0f }, { 0.0f, 0.0f, 0.0f }, { std::nanf (""), 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        pair.setDrive (c.amount);
        EXPECT_EQ (pair.getFirst().getDrive(), c.first) << c.amount;
        EXPECT_EQ (pair.getSecond().getDrive(), c.second) << c.amount;
    }
}

TEST_F (SaturatorPairTest, PrepareSetsSoftClipDriveZeroAndTheFifteenHertzBlocker)
{
    host.setSampleRate (48000.0);
    SaturatorPair pair (host);
    EXPECT_EQ (pair.getDcCutoff(), 15.0f);
    // Modes and cutoff start at values other than the expected ones, so the checks below pass only
    // if prepare overwrites them.
    pair.getFirst().setMode (1);
    pair.getSecond().setMode (1);
    globalDcBlockerCutoff = 3.0f;

    pair.prepare ({ 48000.0, 512, 2 });
    EXPECT_EQ (globalDcBlockerCutoff, 15.0f);
    for (auto* unit : { &pair.getFirst(), &pair.getSecond() })
    {
        EXPECT_EQ (unit->getMode(), 0);
        EXPECT_TRUE (unit->isActive());
        EXPECT_EQ (unit->getDrive(), 0.0f);
        // About 0.99804 at 15 Hz. The stale 3 Hz would give about 0.99961, so the new cutoff must
        // be in place when the coefficient is computed.
        EXPECT_DOUBLE_EQ (unit->getDcBlocker (0).getCoefficient(), std::exp (-6.283185307179586 * 15.0 / 48000.0));
    }

    // Prepared with drive 0 on soft clip: exactly transparent.
    juce::AudioBuffer<double> b (3, 64);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 64; ++i)
            b.setSample (c, i, std::sin (0.1 * i + c));
    juce::AudioBuffer<double> copy (b);
    pair.process (b);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ (b.getSample (c, i), copy.getSample (c, i));
}

TEST_F (SaturatorPairTest, ProcessRunsBothUnitsInSeriesOnTheFirstTwoChannels)
{
    SaturatorPair pair (host);
    pair.setDrive (1.6f);
    stk::DSPHost referenceHost;
    Q_216 first (referenceHost), second (referenceHost);
    // 1.6f less 1.0f is exactly 0.6f in single precision, so the reference has the very same
    // drives and the outputs can be compared exactly.
    first.setDrive (1.0f);
    second.setDrive (0.6f);

    juce::AudioBuffer<double> b (3, 32);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 32; ++i)
            b.setSample (c, i, 0.9 * std::sin (0.2 * i + c));
    juce::AudioBuffer<double> expected (b);
    // The reference stops at two channels, so the third keeps its input and the pair must leave it
    // untouched.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 32; ++i)
        {
            double x = expected.getSample (c, i);
            first.processSample (x, c);
            second.processSample (x, c);
            expected.setSample (c, i, x);
        }

    pair.process (b);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ (b.getSample (c, i), expected.getSample (c, i)) << c << " " << i;
}
