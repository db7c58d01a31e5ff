#pragma once

// The single-precision sine of the saturation curves, which call it three times a
// sample and channel: polynomials evaluated in single precision, so four lanes of
// floats run them in one register. One template serves a plain float and the vector
// lanes, and both give the same value bit for bit.
//
// Up to directLimit in magnitude, where the nested curve's inner sines always stay
// (their arguments lie within -0.75 to 1.9) and its first sine mostly does, one
// polynomial stands for the sine on its own: sin x = x + x^3 p(x^2), with p of degree
// five interpolated at the six Chebyshev nodes of [0, directLimit^2]. Over every float
// there a result lies within 3.9 float steps (ulp) of the exact sine (3.80 the largest,
// near 2, where the polynomial's terms cancel most). With the reduction everywhere
// instead, the target case takes 4 % more instructions.
//
// Beyond it, a range reduction and a shorter polynomial. x = n pi + r with n the
// nearest integer to x / pi, so |r| <= pi/2 (and a rounding step) and sin x =
// (-1)^n sin r. pi is split in four parts, each below the rest of pi (so a zero x
// keeps its sign). piHigh holds 8 significant bits, piMiddle and piLow 12 each: for
// every n below 2^12, that is for |x| < reductionLimit, their products with n are
// exact, and so are the first two subtractions and, near the multiples of pi, where
// r is small, the third; the last part rounds. Beyond the limit, and for infinities
// and NaN, the library sine answers. There sin r = r + r^3 q(r^2), with q of degree
// four interpolated at the five Chebyshev nodes of [0, (pi/2)^2]; a result lies
// within 2.3 float steps of the exact sine (2.03 the largest found).
//
// tools/sinefit fits both from the sine's power series and prints the coefficients
// and the errors of the fits themselves (below 1.2e-10); what is left is the rounding
// of the reduction and of the evaluation in single precision. No result leaves -1 to 1.

#include "dsp/Lanes.h"

#include <cmath>

namespace polynomialSine
{
// Up to this magnitude the direct polynomial runs.
constexpr float directLimit = 2.0f;
// Below this magnitude the reduction and polynomial run; at and above it the library sine.
constexpr float reductionLimit = 8192.0f; // 2^13

namespace detail
{
constexpr float inversePi = 0x1.45f306p-2f;
constexpr float piHigh = 0x1.92p+1f;
constexpr float piMiddle = 0x1.fb4p-11f;
constexpr float piLow = 0x1.444p-23f;
constexpr float piLowest = 0x1.68c234p-38f; // pi - piHigh - piMiddle - piLow
// Adding and subtracting 1.5 * 2^23 rounds a float of magnitude below 2^22 to the
// nearest integer (ties to even) in the default rounding mode.
constexpr float roundingShift = 0x1.8p23f;

// q (r^2) = c1 + c2 r^2 + ... + c5 r^8, as tools/sinefit prints them.
constexpr float c1 = -0x1.555556p-3f;
constexpr float c2 = 0x1.11111p-7f;
constexpr float c3 = -0x1.a01904p-13f;
constexpr float c4 = 0x1.719664p-19f;
constexpr float c5 = -0x1.9dac74p-26f;

// p (x^2) = d1 + d2 x^2 + ... + d6 x^10, as tools/sinefit prints them.
constexpr float d1 = -0x1.555556p-3f;
constexpr float d2 = 0x1.111112p-7f;
constexpr float d3 = -0x1.a019f8p-13f;
constexpr float d4 = 0x1.71db66p-19f;
constexpr float d5 = -0x1.adb538p-26f;
constexpr float d6 = 0x1.4d826p-33f;

// sin x for |x| <= directLimit (a float, or lanes of floats), except that a zero x
// gives +0 whatever its sign.
template <typename T> T directPolynomial (T x) noexcept
{
    const T s = x * x;
    const T p = d1 + s * (d2 + s * (d3 + s * (d4 + s * (d5 + s * d6))));
    return x + x * (s * p);
}

// sin x for |x| <= directLimit (a float, or lanes of floats).
template <typename T> T directSine (T x) noexcept
{
    // A zero x keeps its sign (the sum would make -0 into +0).
    return lanes::select (x == 0.0f, x, directPolynomial (x));
}

// sin x for |x| < reductionLimit (a float, or lanes of floats).
template <typename T> T reducedSine (T x) noexcept
{
    const T n = (x * inversePi + roundingShift) - roundingShift;
    const T r = (((x - n * piHigh) - n * piMiddle) - n * piLow) - n * piLowest;
    // n / 2 less its nearest integer is 0 for an even n and +-1/2 for an odd one.
    const T half = n * 0.5f;
    const T oddness = half - ((half + roundingShift) - roundingShift);
    const T sign = 1.0f - 4.0f * lanes::abs (oddness);
    const T s = r * r;
    const T q = c1 + s * (c2 + s * (c3 + s * (c4 + s * c5)));
    // A zero r keeps its sign (the sum would make -0 into +0).
    return sign * lanes::select (r == 0.0f, r, r + r * (s * q));
}
} // namespace detail

inline float sine (float x) noexcept
{
    const float magnitude = std::fabs (x);
    if (magnitude <= directLimit)
        return detail::directSine (x);
    if (!(magnitude < reductionLimit))
        return std::sin (x);
    return detail::reducedSine (x);
}

// Four sines at once, each lane exactly sine (float).
inline lanes::Float4 sine (lanes::Float4 x) noexcept
{
    const lanes::Float4 magnitude = lanes::abs (x);
    const auto direct = magnitude <= lanes::Float4::broadcast (directLimit);
    if (lanes::allOf (direct))
        return detail::directSine (x);
    if (!lanes::allOf (magnitude < reductionLimit))
        return { sine (x[0]), sine (x[1]), sine (x[2]), sine (x[3]) };
    return lanes::select (direct, detail::directSine (x), detail::reducedSine (x));
}

// Whether every lane of every group lies within the direct limit.
template <size_t groups> bool allWithinDirectLimit (const lanes::Float4 (&x)[groups]) noexcept
{
    // One test of the lanes' masks together (a NaN lane fails its comparison).
    auto direct = lanes::abs (x[0]) <= lanes::Float4::broadcast (directLimit);
    for (size_t g = 1; g < groups; ++g)
        direct = direct & (lanes::abs (x[g]) <= lanes::Float4::broadcast (directLimit));
    return lanes::allOf (direct);
}

// The same on groups of four in place, the groups side by side step by step: each
// sine is a chain of dependent steps, and the other groups fill its waits.
template <size_t groups> void sine (lanes::Float4 (&x)[groups]) noexcept
{
    if (!allWithinDirectLimit (x))
    {
        for (auto& v : x)
            v = sine (v);
        return;
    }
    for (auto& v : x)
        v = detail::directSine (v);
}
} // namespace polynomialSine
