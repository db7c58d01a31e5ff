#pragma once

// The single-precision sine of the saturation curves, which call it three times a
// sample and channel: a range reduction and a polynomial, both in double precision,
// rounded to float once at the end. One template serves a plain double and the
// vector lanes, and both give the same value bit for bit.
//
// Range reduction: x = n pi + r with n the nearest integer to x / pi, so |r| <= pi/2
// and sin x = (-1)^n sin r. pi is split in two (piHigh holds 31 significant bits, so
// n piHigh is exact for every n below 2^20, and x - n piHigh is exact too); the
// reduction loses nothing that shows in a float below reductionLimit. Beyond it, and
// for infinities and NaN, the library sine is called.
//
// Polynomial: sin r = r + r^3 q(r^2), with q of degree four interpolated at the five
// Chebyshev nodes of [0, (pi/2)^2] from the sine's power series (tools/sinefit prints
// the coefficients and the error). Its error on |r| <= pi/2 is below 1.1e-10, both
// absolute and relative to sin r, against a half step of a float of at least 3e-8
// relative: a result is the sine rounded to the nearest float, or for a sine within
// 1.1e-10 (relative) of halfway between two floats its neighbour, at most 0.502 of a
// float step (ulp) from the exact sine.

#include "dsp/Lanes.h"

#include <cmath>

namespace polynomialSine
{
// Below this magnitude the reduction and polynomial run; above it the library sine.
constexpr float reductionLimit = 2097152.0f; // 2^21

namespace detail
{
constexpr double inversePi = 0x1.45f306dc9c883p-2;
constexpr double piHigh = 0x1.921fb544p+1;
constexpr double piLow = 0x1.0b4611a626331p-33; // pi - piHigh
// Adding and subtracting 1.5 * 2^52 rounds a double of magnitude below 2^51 to the
// nearest integer (ties to even) in the default rounding mode.
constexpr double roundingShift = 0x1.8p52;

// q (r^2) = c1 + c2 r^2 + ... + c5 r^8, as tools/sinefit prints them.
constexpr double c1 = -0x1.555555546053p-3;
constexpr double c2 = 0x1.11110fdaaf87ap-7;
constexpr double c3 = -0x1.a01905ba41fbcp-13;
constexpr double c4 = 0x1.7196917ff7596p-19;
constexpr double c5 = -0x1.9db1cc2a05639p-26;

// sin x for |x| < reductionLimit (a double, or lanes of doubles).
template <typename T> T reducedSine (T x) noexcept
{
    const T n = (x * inversePi + roundingShift) - roundingShift;
    const T r = (x - n * piHigh) - n * piLow;
    // n / 2 less its nearest integer is 0 for an even n and +-1/2 for an odd one.
    const T half = n * 0.5;
    const T oddness = half - ((half + roundingShift) - roundingShift);
    const T sign = 1.0 - 4.0 * lanes::abs (oddness);
    const T s = r * r;
    const T q = c1 + s * (c2 + s * (c3 + s * (c4 + s * c5)));
    // r (1 + r^2 q) rather than r + r^3 q keeps the sign of a zero r; its extra
    // rounding in double precision is far below a float step.
    return sign * (r * (1.0 + s * q));
}
} // namespace detail

inline float sine (float x) noexcept
{
    if (!(std::fabs (x) < reductionLimit))
        return std::sin (x);
    return static_cast<float> (detail::reducedSine (static_cast<double> (x)));
}

// Four sines at once, each lane exactly sine (float).
inline lanes::Float4 sine (lanes::Float4 x) noexcept
{
    if (!lanes::allOf (lanes::abs (x) < reductionLimit))
        return { sine (x[0]), sine (x[1]), sine (x[2]), sine (x[3]) };
    return lanes::toFloat (detail::reducedSine (lanes::lowHalf (x)), detail::reducedSine (lanes::highHalf (x)));
}
} // namespace polynomialSine
