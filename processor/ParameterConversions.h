#pragma once

#include <algorithm>
#include <cmath>

// How parameter values become settings of the DSP objects they drive. Pure
// functions, so the parameter-change path and its tests share one definition.
// "active" is false while the control is suspended: its neutral value applies.
namespace paramconv
{
inline double decibelsToGain (double dB) noexcept
{
    return dB > -100.0 ? std::pow (10.0, dB / 20.0) : 0.0;
}

// LS Gain -10..10 maps to -6..+6 dB.
inline double lowShelfGain (float v, bool active) noexcept
{
    return active ? decibelsToGain ((static_cast<double> (v) + 10.0) * 12.0 / 20.0 - 6.0) : 1.0;
}

// HS Gain -10..10 maps to -6.9..+6.9 dB.
inline double highShelfGain (float v, bool active) noexcept
{
    return active ? decibelsToGain ((static_cast<double> (v) + 10.0) * 13.8 / 20.0 - 6.9) : 1.0;
}

// An effective value is the parameter's own, or 0 while suspended.
inline float effective (float v, bool active) noexcept
{
    return active ? v : 0.0f;
}

// Bias LO: the first filter moves e / 10 dB, the second 0.15 e dB.
inline double biasLowFirstGain (float e) noexcept
{
    return decibelsToGain (static_cast<double> (e) / 10.0);
}
inline double biasLowSecondGain (float e) noexcept
{
    return decibelsToGain (0.15 * static_cast<double> (e));
}

// Bias HI: both filters move 0.15 e dB.
inline double biasHighGain (float e) noexcept
{
    return decibelsToGain (0.15 * static_cast<double> (e));
}

// Lo-fi Range r (0 while suspended): positive values raise the low shelf from
// 96 Hz to 1 kHz, negative values lower the high shelf from 5 kHz to 500 Hz.
inline double lofiLowShelfFrequency (float r) noexcept
{
    return r >= 0.0f ? 96.0 + static_cast<double> (r) * 904.0 / 10.0 : 95.0;
}

inline double lofiHighShelfFrequency (float r) noexcept
{
    return r <= 0.0f ? 500.0 + (static_cast<double> (r) + 10.0) * 4500.0 / 10.0 : 5000.0;
}

// DLY Ips positions 0, 1, 2 as tape-speed values; anything else stops the tape.
inline double delaySpeed (float v) noexcept
{
    switch (static_cast<int> (v))
    {
    case 0: return 0.25;
    case 1: return 0.125;
    case 2: return 0.0625;
    default: return 0.0;
    }
}

// DLY FB percent as the delay's feedback amount; each channel feeds back a quarter of it.
inline float delayFeedbackAmount (float v, bool active) noexcept
{
    return active ? v / 100.0f * 0.7f : 0.0f;
}

inline float delayOffset (float v, bool active) noexcept
{
    return active ? v / 100.0f : 0.0f;
}
inline float delayBlend (float v, bool active) noexcept
{
    return active ? v / 100.0f : 0.5f;
}
inline float delayLowPass (float v, bool active) noexcept
{
    return active ? v : 21000.0f;
}
inline float delayHighPass (float v, bool active) noexcept
{
    return active ? v : 1.0f;
}

// Flange SW halves the modulation units' mix.
inline double modulationMix (float flange) noexcept
{
    return flange == 0.0f ? 1.0 : 0.5;
}

// The tone section's settings from its base frequency f, its amount A, the
// effective Bias LO Range e and the left and right frequency offsets.
struct ToneSection
{
    double secondBlockFrequency = 0.0;
    double secondBlockGainOffsetDb = 0.0;
    double peakFrequency[2] {};
    double peakQ[2] {};
    double highPassFrequency[2] {};
    double firstBlockFrequency = 0.0;
};

inline ToneSection toneSection (float f, float A, float e, bool biasLowOn, float lo, float ro,
                                bool peakBypassed) noexcept
{
    ToneSection t;

    float a = A;
    if (biasLowOn)
    {
        const float s = e > 0.0f ? -1.0f : 1.0f;
        a = A + A * (std::abs (e) * 3.135f / 10.0f) * s;
    }

    t.secondBlockFrequency = static_cast<double> (f) / 1.618;
    const double c = std::clamp (static_cast<double> (a), 0.001, 100.0);
    t.secondBlockGainOffsetDb = -5.0 - (c * 5.0 / 100.0 - 5.0);

    // A left value of 0 or below falls back to 5 Hz, a right one to the left value.
    const auto leftAndRight = [] (double left, double right, double (&out)[2])
    {
        out[0] = left > 0.0 ? left : 5.0;
        out[1] = right > 0.0 ? right : out[0];
    };

    const double fd = static_cast<double> (f);
    const double l = static_cast<double> (lo) + 1.0;
    const double r = static_cast<double> (ro) + 1.0;
    leftAndRight (l * fd, r * fd, t.peakFrequency);

    const double q = 2.914 - ((fd - 10.0) * 0.486 / 35.0 + 1.214);
    t.peakQ[0] = q * l;
    t.peakQ[1] = q * r > 0.0 ? q * r : t.peakQ[0];

    leftAndRight (0.2 * fd * l, 0.2 * fd * r, t.highPassFrequency);

    t.firstBlockFrequency = peakBypassed ? 16.18 : fd * 1.618;
    return t;
}
} // namespace paramconv
