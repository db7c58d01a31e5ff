#pragma once

// A double-precision sine for arguments within -pi to pi (an oscillator's phase less
// pi), for a plain double or lanes of doubles: two lanes run it in one register, at a
// fraction of the library sine's cost on every sample.
//
// The magnitude folds into [0, pi/2] by sin x = sin (pi - x) (that subtraction is exact
// there), and sin r = r + r^3 q(r^2) with q of degree seven interpolated at the eight
// Chebyshev nodes of [0, (pi/2)^2]. tools/sinefit fits q from the sine's power series
// (largest error of the fit itself 1.5e-18) and finds the polynomial evaluated in double
// precision within 2.2 x 2^-53 (2.4e-16) of the exact sine; the test sweeps the range
// against the long double sine. Outside -pi to pi the result is not a sine.

#include "dsp/Lanes.h"

namespace doubleSine
{
namespace detail
{
constexpr double pi = 0x1.921fb54442d18p+1;

// q (r^2) = k1 + k2 r^2 + ... + k8 r^14, as tools/sinefit prints them.
constexpr double k1 = -0x1.5555555555555p-3;
constexpr double k2 = 0x1.1111111111107p-7;
constexpr double k3 = -0x1.a01a01a018a9cp-13;
constexpr double k4 = 0x1.71de3a5455a2p-19;
constexpr double k5 = -0x1.ae6455a14eb47p-26;
constexpr double k6 = 0x1.6124013059615p-33;
constexpr double k7 = -0x1.ae512bc48fbaep-41;
constexpr double k8 = 0x1.89a3034857c4ep-49;
} // namespace detail

// sin x for -pi <= x <= pi (a double, or lanes of doubles).
template <typename T> T sineWithinPi (T x) noexcept
{
    using namespace detail;
    const T magnitude = lanes::abs (x);
    const T r = lanes::min (magnitude, pi - magnitude);
    const T s = r * r;
    const T q = k1 + s * (k2 + s * (k3 + s * (k4 + s * (k5 + s * (k6 + s * (k7 + s * k8))))));
    const T v = r + r * (s * q);
    return lanes::select (x < 0.0, -v, v);
}
} // namespace doubleSine
