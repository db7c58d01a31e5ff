/*
 * Checks that arithmetic, comparison, selection and conversion on the lane types give, lane by
 * lane, the same bits as plain scalar expressions. Two tests send every ordered pair from
 * edgeValues through both routes and compare the results with sameBits, while comparison results
 * are read back as integer masks through laneBits. The last test covers moving values in and out
 * with load, store, broadcast and splat. Each expected value is computed in scalar code beside the
 * lane result, so the checks rely on IEEE arithmetic on both sides.
 */
#include "dsp/Lanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Values where lane code and scalar code part ways if an operation is not the
// plain IEEE one: signed zeros, subnormals, infinities, NaN, rounding edges.
template <typename T> std::vector<T> edgeValues()
{
    using limits = std::numeric_limits<T>;
    // The last two entries matter for narrowing. 16777217 is 2^24 + 1, which a float cannot hold,
    // and 1.0000000596046448 is 1 + 2^-24, halfway between two floats. As doubles they stay exact
    // until toFloat rounds them to 16777216 and 1; in the float list that rounding has already
    // happened here.
    return { T (0),
             -T (0),
             T (1),
             T (-1),
             T (0.1),
             T (-2.5),
             T (1) / T (3),
             limits::min(),
             -limits::denorm_min(),
             limits::max(),
             -limits::max(),
             limits::infinity(),
             -limits::infinity(),
             limits::quiet_NaN(),
             static_cast<T> (16777217.0),
             static_cast<T> (1.0000000596046448) };
}

// Comparing bytes tells -0 from +0, which == would treat as equal. NaN results match whatever
// their sign or payload, because those bits may differ between two correct computations.
template <typename T> bool sameBits (T a, T b)
{
    return std::memcmp (&a, &b, sizeof (T)) == 0 || (std::isnan (a) && std::isnan (b));
}
} // namespace

TEST (Lanes, DoubleLanesDoWhatTheScalarOperationsDo)
{
    using lanes::Double2;
    const auto values = edgeValues<double>();
    for (double a : values)
        for (double b : values)
        {
            // Each lane carries its own pair, so lanes cannot borrow from one another.
            const Double2 x { a, b }, y { b, a };
            // Scalar copies of x and y: index i here must hold the same pair as lane i above.
            const double xs[] = { a, b }, ys[] = { b, a };
            const Double2 sum = x + y, difference = x - y, product = x * y, quotient = x / y;
            const Double2 low = lanes::min (x, y), high = lanes::max (x, y), magnitude = lanes::abs (x);
            const Double2 chosen = lanes::select (x < y, x, y), negated = -x;
            const Double2 mixed = 0.5 * x - y * 2.0 + 1.0;
            // Narrows and widens again, so precision lost on the way shows up in the result:
            // 16777217 has to come back as 16777216.
            const auto single = lanes::toDouble (lanes::toFloat (x));
            for (int i = 0; i < 2; ++i)
            {
                const double p = xs[i], q = ys[i];
                EXPECT_TRUE (sameBits (sum[i], p + q)) << p << " " << q;
                EXPECT_TRUE (sameBits (difference[i], p - q)) << p << " " << q;
                EXPECT_TRUE (sameBits (product[i], p * q)) << p << " " << q;
                EXPECT_TRUE (sameBits (quotient[i], p / q)) << p << " " << q;
                // The form of the condition fixes the result when it is false: the second operand
                // is returned. So min (0, -0) is -0, and a NaN on either side gives q. std::min
                // (p, q) would return p in those cases, so it cannot stand in here.
                EXPECT_TRUE (sameBits (low[i], p < q ? p : q)) << p << " " << q;
                EXPECT_TRUE (sameBits (high[i], p > q ? p : q)) << p << " " << q;
                EXPECT_TRUE (sameBits (magnitude[i], std::fabs (p))) << p;
                EXPECT_TRUE (sameBits (chosen[i], p < q ? p : q)) << p << " " << q;
                EXPECT_TRUE (sameBits (negated[i], -p)) << p;
                EXPECT_TRUE (sameBits (mixed[i], 0.5 * p - q * 2.0 + 1.0)) << p << " " << q;
                EXPECT_TRUE (sameBits (single[i], static_cast<double> (static_cast<float> (p)))) << p;
            }
            // Bit i of a mask belongs to lane i. Lane 0 compares a with b and lane 1 compares b
            // with a, so a = 1, b = -1 gives 2 for x < y. Equality is symmetric, hence 0 or 3.
            // With a NaN, the ordered masks are 0 and != gives 3.
            const int expected[] = { (a < b ? 1 : 0) | (b < a ? 2 : 0), (a == b ? 3 : 0), (a != b ? 3 : 0),
                                     (a <= b ? 1 : 0) | (b <= a ? 2 : 0), (a >= b ? 1 : 0) | (b >= a ? 2 : 0) };
            EXPECT_EQ (laneBits (x < y), expected[0]) << a << " " << b;
            EXPECT_EQ (laneBits (x == y), expected[1]) << a << " " << b;
            EXPECT_EQ (laneBits (x != y), expected[2]) << a << " " << b;
            EXPECT_EQ (laneBits (x <= y), expected[3]) << a << " " << b;
            EXPECT_EQ (laneBits (x >= y), expected[4]) << a << " " << b;
            EXPECT_EQ (laneBits ((x < y) | (x == y)), laneBits (x <= y)) << a << " " << b;
            // Not-less is the same as greater-or-equal only without NaN, so the right side adds
            // the lanes where x is a number and y is not. For a = 1, b = NaN both sides come to 1:
            // lane 0 passes through that extra term, and lane 1 drops out because x is NaN there.
            EXPECT_EQ (laneBits (~(x < y) & (x == x)), laneBits ((x >= y) | ((x == x) & (y != y)))) << a << " " << b;
            // A NaN is the one value unequal to itself, so x == x has a clear lane exactly where
            // the input is NaN.
            EXPECT_EQ (lanes::allOf (x == x), !std::isnan (a) && !std::isnan (b));
            EXPECT_EQ (lanes::anyOf (x != x), std::isnan (a) || std::isnan (b));
        }
}

TEST (Lanes, FloatLanesDoWhatTheScalarOperationsDo)
{
    using lanes::Float2;
    using lanes::Float4;
    const auto values = edgeValues<float>();
    for (float a : values)
        for (float b : values)
        {
            // The negated a in lanes 2 and 3 adds pairs of mixed sign, in both orders. With a = b
            // = 0, lane 2 compares -0 with +0.
            const Float4 x { a, b, -a, b }, y { b, a, b, -a };
            const float xs[] = { a, b, -a, b }, ys[] = { b, a, b, -a };
            const Float4 sum = x + y, difference = x - y, product = x * y, quotient = x / y;
            const Float4 low = lanes::min (x, y), high = lanes::max (x, y), magnitude = lanes::abs (x);
            const Float4 chosen = lanes::select (y > x, y, x), shifted = 1.0f - x * 0.25f;
            const Float2 pair { a, b }, other { b, a };
            // Both alternatives are computed for both lanes before select picks one per lane, so
            // an overflow or NaN in the rejected one must not leak through.
            const Float2 pairMixed = lanes::select (pair > 1.0f, pair * other + 0.5f, pair - other);
            // Four floats through doubles and back: the halves widen exactly and each rounds once.
            const auto halves = lanes::toFloat (lanes::lowHalf (x) * 3.0, lanes::highHalf (x) * 3.0);
            for (int i = 0; i < 4; ++i)
            {
                const float p = xs[i], q = ys[i];
                EXPECT_TRUE (sameBits (sum[i], p + q)) << p << " " << q;
                EXPECT_TRUE (sameBits (difference[i], p - q)) << p << " " << q;
                EXPECT_TRUE (sameBits (product[i], p * q)) << p << " " << q;
                EXPECT_TRUE (sameBits (quotient[i], p / q)) << p << " " << q;
                EXPECT_TRUE (sameBits (low[i], p < q ? p : q)) << p << " " << q;
                EXPECT_TRUE (sameBits (high[i], p > q ? p : q)) << p << " " << q;
                EXPECT_TRUE (sameBits (magnitude[i], std::fabs (p))) << p;
                // The operands are swapped compared with the double test: a false condition,
                // including one caused by NaN, now yields p.
                EXPECT_TRUE (sameBits (chosen[i], q > p ? q : p)) << p << " " << q;
                EXPECT_TRUE (sameBits (shifted[i], 1.0f - p * 0.25f)) << p;
                EXPECT_TRUE (sameBits (halves[i], static_cast<float> (static_cast<double> (p) * 3.0))) << p;
            }
            // The first two entries of xs and ys are also the lanes of pair and other, so they
            // serve as the scalar reference again.
            for (int i = 0; i < 2; ++i)
            {
                const float p = xs[i], q = ys[i];
                EXPECT_TRUE (sameBits (pairMixed[i], p > 1.0f ? p * q + 0.5f : p - q)) << p << " " << q;
            }
            EXPECT_EQ (lanes::allOf (x == x), !std::isnan (a) && !std::isnan (b));
            EXPECT_EQ (laneBits (pair == other), a == b ? 3 : 0);
        }
}

TEST (Lanes, LoadsStoresAndBroadcasts)
{
    const double d[] = { 1.5, -2.25, 7.0 };
    // Starting at the second element means only the alignment of a single double is guaranteed for
    // the address.
    const auto v = lanes::Double2::load (d + 1);
    EXPECT_EQ (v[0], -2.25);
    EXPECT_EQ (v[1], 7.0);
    // The 9.0 is a guard: store must write two doubles and leave the third alone.
    double out[3] = { 0.0, 0.0, 9.0 };
    (v * 2.0).store (out);
    EXPECT_EQ (out[0], -4.5);
    EXPECT_EQ (out[1], 14.0);
    EXPECT_EQ (out[2], 9.0);
    EXPECT_EQ (lanes::splat<lanes::Double2> (3.0)[1], 3.0);
    // splat also accepts a plain scalar type and returns the value itself, so the same template
    // code can run on one value or on lanes.
    EXPECT_EQ (lanes::splat<double> (3.0), 3.0);

    const float f[] = { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f };
    const auto w = lanes::Float4::load (f + 1);
    float back[4] = {};
    w.store (back);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (w[i], f[i + 1]);
        EXPECT_EQ (back[i], f[i + 1]);
    }
    EXPECT_EQ (lanes::Float4::broadcast (-0.5f)[3], -0.5f);
    EXPECT_EQ (lanes::Float2::broadcast (0.25f)[1], 0.25f);
    // A default-constructed value with braces is all zeros.
    const lanes::Double2 zero {};
    EXPECT_EQ (zero[0], 0.0);
    EXPECT_EQ (zero[1], 0.0);
}
