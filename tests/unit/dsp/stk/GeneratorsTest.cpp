#include "dsp/stk/Noise.h"
#include "dsp/stk/SineWave.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

TEST (SineWave, TableHoldsOneCycleOf2049Entries)
{
    const auto& table = stk::SineWave::getTable();
    ASSERT_EQ (table.size(), 2049u);
    EXPECT_EQ (table[0], 0.0);
    EXPECT_EQ (table[512], std::sin (6.28318530717958 * 512.0 / 2048.0));
    EXPECT_NEAR (table[512], 1.0, 1e-15);
    EXPECT_NEAR (table[1536], -1.0, 1e-15);
    EXPECT_NEAR (table[2048], 0.0, 1e-13);
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ (table[i], std::sin (6.28318530717958 * static_cast<double> (i) / 2048.0)) << i;
}

TEST (SineWave, TableIsSharedAndBuiltOnceUnderConcurrentConstruction)
{
    std::atomic<const double*> seen[8] {};
    std::vector<std::thread> threads;
    for (auto& slot : seen)
        threads.emplace_back (
            [&slot]
            {
                stk::DSPHost host;
                stk::SineWave sine (host);
                slot = stk::SineWave::getTable().getData();
            });
    for (auto& t : threads)
        t.join();
    for (auto& slot : seen)
        EXPECT_EQ (slot.load(), stk::SineWave::getTable().getData());
}

TEST (SineWave, StepsTheTableAtTheFrequencyAndFollowsRateChanges)
{
    stk::DSPHost host;
    stk::SineWave sine (host);
    sine.setFrequency (441.0);
    EXPECT_DOUBLE_EQ (sine.getRate(), 20.48);

    // 441 Hz at 44.1 kHz: one cycle per 100 samples, within interpolation error.
    double worst = 0.0;
    for (int i = 0; i < 1000; ++i)
        worst = std::max (worst, std::abs (sine.tick() - std::sin (2.0 * juce::MathConstants<double>::pi * i / 100.0)));
    EXPECT_LT (worst, 2.0e-6);

    host.setSampleRate (88200.0);
    EXPECT_DOUBLE_EQ (sine.getRate(), 10.24);

    host.setIgnoreSampleRateChange (true);
    host.setSampleRate (44100.0);
    EXPECT_DOUBLE_EQ (sine.getRate(), 10.24);

    sine.reset();
    EXPECT_EQ (sine.lastOut(), 0.0);
    EXPECT_EQ (sine.tick(), 0.0);
}

TEST (SineWave, RegistersWithItsHostForItsLifetime)
{
    stk::DSPHost host;
    {
        stk::SineWave a (host), b (host);
        EXPECT_EQ (host.getSampleRateAlerts().size(), 2u);
    }
    EXPECT_TRUE (host.getSampleRateAlerts().empty());
}

TEST (SineWave, NegativeLargeAndNonFiniteTimesStayInsideTheTable)
{
    stk::DSPHost host;
    stk::SineWave sine (host);

    sine.setRate (-20.48); // runs backwards: a cycle of 100 samples in reverse
    sine.tick();
    EXPECT_NEAR (sine.tick(), std::sin (-2.0 * juce::MathConstants<double>::pi / 100.0), 2.0e-6);

    sine.reset();
    sine.setRate (2048.0 * 1.0e12 + 512.0); // huge rate: wraps in bounded time
    sine.tick();
    EXPECT_TRUE (std::isfinite (sine.tick()));

    for (double bad : { std::nan (""), std::numeric_limits<double>::infinity() })
    {
        sine.reset();
        sine.setRate (bad);
        sine.tick();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (sine.tick(), 0.0);
    }

    sine.reset();
    sine.setRate (0.0);
    sine.addPhase (-0.25); // a quarter cycle back: sin(-pi/2)
    EXPECT_NEAR (sine.tick(), -1.0, 1e-12);
}

TEST (Noise, ValuesLieInMinusOneToJustBelowOne)
{
    stk::DSPHost host;
    stk::Noise noise (host);
    noise.setSeed (12345);

    double lowest = 1.0, highest = -1.0, sum = 0.0;
    const int n = 1 << 20;
    for (int i = 0; i < n; ++i)
    {
        const double v = noise.tick();
        ASSERT_EQ (v, noise.lastOut());
        lowest = std::min (lowest, v);
        highest = std::max (highest, v);
        sum += v;
    }
    EXPECT_GE (lowest, -1.0);
    EXPECT_LT (highest, 1.0);
    // 15-bit steps: the largest value is 2 * 32767 / 32768 - 1.
    EXPECT_LE (highest, 2.0 * 32767.0 / 32768.0 - 1.0);
    EXPECT_LT (lowest, -0.999);
    EXPECT_GT (highest, 0.999);
    // Centred on -1/32768 (the mean of the 15-bit steps).
    EXPECT_NEAR (sum / n, -1.0 / 32768.0, 2.0e-3);
}

TEST (Noise, SeedRepeatsTheSequenceAndFramesMatchTicks)
{
    stk::DSPHost host;
    stk::Noise noise (host);
    noise.setSeed (7);
    std::vector<double> first;
    for (int i = 0; i < 16; ++i)
        first.push_back (noise.tick());

    noise.setSeed (7);
    stk::StkFrames frames (16);
    noise.tick (frames);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ (frames[i], first[i]);
    EXPECT_EQ (noise.lastOut(), first.back());
}

TEST (Noise, SourcesMadeTogetherDrawTheirOwnSequencesAndSharedOnesTakeTurns)
{
    stk::DSPHost host;
    // Made in the same millisecond, each source still starts somewhere else.
    std::vector<std::unique_ptr<stk::Noise>> sources;
    for (int i = 0; i < 8; ++i)
        sources.push_back (std::make_unique<stk::Noise> (host));
    std::vector<std::vector<double>> sequences;
    for (auto& s : sources)
    {
        std::vector<double> v;
        for (int i = 0; i < 32; ++i)
            v.push_back (s->tick());
        sequences.push_back (v);
    }
    for (size_t a = 0; a < sequences.size(); ++a)
        for (size_t b = a + 1; b < sequences.size(); ++b)
            EXPECT_NE (sequences[a], sequences[b]) << a << " " << b;

    // Two sources on one generator draw from it in turn; seeding either seeds both.
    stk::Random15 shared;
    stk::Noise left (host, shared), right (host, shared);
    left.setSeed (99);
    stk::Random15 reference (99);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (left.tick(), stk::Noise::white (reference));
        EXPECT_EQ (right.tick(), stk::Noise::white (reference));
    }
}

TEST (Random15, FillGivesTheValuesOfSuccessiveDrawsWhateverTheCount)
{
    // Counts around the four values made at a time, and seeds whose states wrap at once.
    for (std::uint32_t seed : { 1u, 99u, 0xffffffffu, 0x80000000u })
        for (int count : { 0, 1, 3, 4, 5, 8, 17, 512 })
        {
            stk::Random15 filled (seed), drawn (seed);
            std::vector<int> values (static_cast<size_t> (count) + 1, -1);
            filled.fill (values.data(), count);
            for (int i = 0; i < count; ++i)
                ASSERT_EQ (values[static_cast<size_t> (i)], drawn.next()) << seed << " " << count << " " << i;
            EXPECT_EQ (values.back(), -1) << "wrote past the count";
            // The state moved on by exactly the count.
            for (int i = 0; i < 8; ++i)
                ASSERT_EQ (filled.next(), drawn.next()) << seed << " " << count;
        }
}

TEST (Random15, DrawsSpreadEvenlyAloneAndInSuccessivePairs)
{
    // The hiss hears the generator as white noise: each value and each pair of successive
    // values must be as likely as any other, and successive values uncorrelated. Chi-square
    // over 64 bins of single draws and 32 x 32 cells of successive pairs, 2^20 draws; the
    // bounds lie about five standard deviations above the expected 63 and 1023.
    constexpr int draws = 1 << 20;
    stk::Random15 generator (12345);
    std::vector<double> singles (64, 0.0), pairs (32 * 32, 0.0);
    double sumProducts = 0.0, sum = 0.0, sumSquares = 0.0;
    int previous = generator.next();
    for (int i = 0; i < draws; ++i)
    {
        const int value = generator.next();
        ASSERT_GE (value, 0);
        ASSERT_LE (value, stk::Random15::maxValue);
        singles[static_cast<size_t> (value >> 9)] += 1.0;
        pairs[static_cast<size_t> ((previous >> 10) * 32 + (value >> 10))] += 1.0;
        const double centred = value - 16383.5, centredPrevious = previous - 16383.5;
        sumProducts += centred * centredPrevious;
        sum += centred;
        sumSquares += centred * centred;
        previous = value;
    }
    const auto chiSquare = [] (const std::vector<double>& counts, double expected)
    {
        double total = 0.0;
        for (double c : counts)
            total += (c - expected) * (c - expected) / expected;
        return total;
    };
    EXPECT_LT (chiSquare (singles, draws / 64.0), 63.0 + 5.0 * std::sqrt (2.0 * 63.0));
    EXPECT_LT (chiSquare (pairs, draws / 1024.0), 1023.0 + 5.0 * std::sqrt (2.0 * 1023.0));
    EXPECT_LT (std::abs (sum / draws), 40.0);               // the mean within about 4 standard errors
    EXPECT_LT (std::abs (sumProducts / sumSquares), 0.005); // lag-one correlation
}
