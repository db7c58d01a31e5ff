#pragma once

// The single-precision sine of the saturation curves, which call it three times a
// sample and channel: a range reduction and a polynomial, all in single precision,
// so four lanes of floats run it in one register. One template serves a plain float
// and the vector lanes, and both give the same value bit for bit.
//
// Range reduction: x = n pi + r with n the nearest integer to x / pi, so |r| <= pi/2
// (and a rounding step) and sin x = (-1)^n sin r. pi is split in four parts, each
// below the rest of pi (so a zero x keeps its sign). piHigh holds 8 significant bits,
// piMiddle and piLow 12 each: for every n below 2^12, that is for |x| < reductionLimit,
// their products with n are exact, and so are the first two subtractions and, near
// the multiples of pi, where r is small, the third; the last part rounds. Beyond the
// limit, and for infinities and NaN, the library sine answers.
//
// Polynomial: sin r = r + r^3 q(r^2), with q of degree four interpolated at the five
// Chebyshev nodes of [0, (pi/2)^2] from the sine's power series (tools/sinefit prints
// the coefficients and the error). The fit itself is within 1.1e-10 of the sine; what
// is left is the rounding of the reduction and of the evaluation in single precision.
// Over a dense sweep of the floats below the limit a result lies within 2.3 float steps
// (ulp) of the exact sine (2.03 the largest found), 0.06 steps on average, and 97 % of
// results are the sine correctly rounded; no result leaves -1 to 1.

#include "dsp/Lanes.h"

#include <cmath>

namespace polynomialSine
{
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
    if (!(std::fabs (x) < reductionLimit))
        return std::sin (x);
    return detail::reducedSine (x);
}

// Four sines at once, each lane exactly sine (float).
inline lanes::Float4 sine (lanes::Float4 x) noexcept
{
    if (!lanes::allOf (lanes::abs (x) < reductionLimit))
        return { sine (x[0]), sine (x[1]), sine (x[2]), sine (x[3]) };
    return detail::reducedSine (x);
}

// The same on groups of four in place, the groups side by side step by step: each
// sine is a chain of dependent steps, and the other groups fill its waits.
template <size_t groups> void sine (lanes::Float4 (&x)[groups]) noexcept
{
    bool inRange = true;
    for (const auto& v : x)
        inRange = inRange && lanes::allOf (lanes::abs (v) < reductionLimit);
    if (!inRange)
    {
        for (auto& v : x)
            v = sine (v);
        return;
    }
    for (auto& v : x)
        v = detail::reducedSine (v);
}
} // namespace polynomialSine
