/*
 * Checks the jitter functions on freshly started threads, because each new thread begins the
 * sequence again and earlier draws elsewhere cannot shift it. Results are read after the join.
 */
#include "dsp/Jitter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
std::vector<double> drawOnNewThread (double v, int count)
{
    std::vector<double> values;
    std::thread worker (
        [&]
        {
            for (int i = 0; i < count; ++i)
                values.push_back (jitterValue (v));
        });
    worker.join();
    return values;
}
} // namespace

TEST (Jitter, EveryThreadDrawsTheSameSequenceFromSeedOne)
{
    const double v = 10.0;
    const auto a = drawOnNewThread (v, 3);
    const auto b = drawOnNewThread (v, 3);
    ASSERT_EQ (a.size(), 3u);
    EXPECT_EQ (a, b);
    // The draws behind these values are 0, 7319 and 8720, each scaled by v / 1000000.
    EXPECT_EQ (a[0], 0.0);
    EXPECT_DOUBLE_EQ (a[1], 7319.0 / 1000000.0 * v);
    EXPECT_DOUBLE_EQ (a[2], 8720.0 / 1000000.0 * v);
}

TEST (Jitter, NextIntSharesTheGeneratorOfJitterValue)
{
    // The integers interleave with the jitter draws on the same per-thread sequence.
    int first = -1;
    double second = -1.0;
    std::thread worker (
        [&]
        {
            first = jitterNextInt (10000);
            second = jitterValue (1.0);
        });
    worker.join();
    EXPECT_EQ (first, 0);
    // The integer used up the first draw, so this gets the second; a separate generator would give
    // 0 here.
    EXPECT_DOUBLE_EQ (second, 7319.0 / 1000000.0);

    std::thread bounds (
        [&]
        {
            for (int i = 0; i < 1000; ++i)
            {
                const int k = jitterNextInt (200);
                EXPECT_GE (k, 0);
                EXPECT_LT (k, 200);
                const double j = jitterValue (5.0);
                EXPECT_GE (j, 0.0);
                // The largest draw is 9999, and 9999 / 1000000 = 0.009999.
                EXPECT_LE (j, 5.0 * 0.009999);
            }
            // A bound of 0 must return 0.
            EXPECT_EQ (jitterNextInt (0), 0);
        });
    bounds.join();
}
