#pragma once

#include "processor/TapeCalibrationVectors.h"

#include <array>
#include <cmath>

// How the tape calibration picks its vectors from the running level and turns
// calibration entries into settings. Pure functions, shared by the processor's
// calibration and its tests.
namespace calconv
{
using Thresholds = std::array<float, 4>;

// Band limits t0 (hottest) to t3 (coldest) in dB for a formula (0 "456", 1 "900")
// and a speed (0 15 ips, 1 30 ips). Only valid sets have limits.
inline Thresholds thresholdsFor (int formula, int speed) noexcept
{
    static constexpr Thresholds table[2][2] = {
        { { { -12.9f, -18.9f, -22.6f, -50.0f } }, { { -13.9f, -19.9f, -24.6f, -40.2f } } },
        { { { -14.9f, -18.9f, -22.6f, -50.0f } }, { { -13.9f, -17.9f, -22.2f, -50.0f } } },
    };
    const int f = formula == 1 ? 1 : 0;
    const int s = speed == 1 ? 1 : 0;
    return table[f][s];
}

// Which vectors a mean level selects: one in full, two blended by `fraction`
// (the upper, hotter one weighted by fraction), or none (a level that is not a
// number, as with an empty history).
struct Selection
{
    enum Kind
    {
        none,
        full,
        blend
    };
    Kind kind = none;
    int upper = 0; // the vector applied in full, or the hotter one of a blend
    int lower = 0;
    float fraction = 0.0f;
};

// A level exactly on a threshold belongs to the band above it.
inline Selection select (float level, const Thresholds& t) noexcept
{
    if (level >= t[0])
        return { Selection::full, 0, 0, 0.0f };
    for (int k = 1; k < 4; ++k)
        if (level >= t[static_cast<size_t> (k)])
            return { Selection::blend, k - 1, k,
                     (level - t[static_cast<size_t> (k)]) /
                         (t[static_cast<size_t> (k - 1)] - t[static_cast<size_t> (k)]) };
    if (level < t[3])
        return { Selection::full, 3, 3, 0.0f };
    return {};
}

// The value between a (upper vector) and b (lower vector) at fraction f, counted
// from b. Equal entries have no blend: the caller skips them.
inline float blend (float a, float b, float f) noexcept
{
    return a > b ? b + (a - b) * f : b - (b - a) * f;
}

// Block level in dB of one channel's RMS: -100 for silence and below.
inline double channelLevelDb (double rms) noexcept
{
    const double d = rms > 0.0 ? 20.0 * std::log10 (rms) : -100.0;
    return d < -100.0 ? -100.0 : d;
}

// The calibration's stored fields of a band, in order, as SubProcessor parameter
// indices: the vectors store release before attack and knee before ratio.
inline constexpr std::array<int, tapecal::fieldsPerBand> bandFieldParameterIndex { 0, 1, 2, 3,  4,  5, 7,
                                                                                   6, 9, 8, 10, 11, 12 };

// Settings slot of calibration entry i (0 to 80).
inline constexpr int slotForEntry (int i) noexcept
{
    constexpr int globalSlots[16] = { 173, 174, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 197, 198, 199 };
    return i < tapecal::numBandEntries ? 105 + i : globalSlots[i - tapecal::numBandEntries];
}

// Above the reference amount (slot 221) Wow and Flutter scale how far the
// calibration pushes the slow unit; below it they scale its amount down.
inline float modulationRise (float effective, float reference) noexcept
{
    return effective >= reference ? (effective - reference) * 100.0f / (100.0f - reference) : 0.0f;
}

// Wow amount of the slow modulation unit for entry value v. `jitter` is a random
// 0 to 0.9999, used only while Lo-fi is on.
inline float wowAmount (float v, float effectiveWow, float reference, bool lofi, double jitter) noexcept
{
    const float r = modulationRise (effectiveWow, reference);
    float x = v * 2.8f * r / 100.0f + v;
    if (lofi)
        x = static_cast<float> ((jitter * 0.618 + 1.0) * static_cast<double> (x));
    if (reference > effectiveWow)
        x = x * effectiveWow / reference;
    return x;
}

// Flutter amount of the slow unit for entry value v; Lo-fi's random factor scales
// only the added part.
inline float flutterAmount (float v, float effectiveFlutter, float reference, bool lofi, double jitter) noexcept
{
    const float r = modulationRise (effectiveFlutter, reference);
    float x = v * 3.0f * r / 100.0f + v;
    if (lofi)
    {
        const double dv = static_cast<double> (v);
        x = static_cast<float> ((jitter * 0.618 + 1.0) * (static_cast<double> (r) * 3.0 / 100.0) * dv + dv);
    }
    if (reference > effectiveFlutter)
        x = x * effectiveFlutter / reference;
    return x;
}

// Saturation engine setting 35 for entry value v: Bias HI's range lifts it while
// Bias HI is on.
inline float biasHighLiftDb (bool biasHighOn, float effectiveBiasHigh) noexcept
{
    return biasHighOn ? std::abs (effectiveBiasHigh) : 0.0f;
}

inline float engineDriveSetting (float v, bool biasHighOn, float effectiveBiasHigh) noexcept
{
    const float g = biasHighLiftDb (biasHighOn, effectiveBiasHigh);
    const float k = std::pow (10.0f, g / 20.0f);
    const float x = v / 100.0f * k;
    return x < 0.001f ? 0.001f : (x > 100.0f ? 100.0f : x);
}

// Side gain in dB stored for entry value v: each step away from full Stage Focus,
// and Center, divides it by the golden ratio once more. False for a Stage Focus
// value that has no reduction (nothing is stored then).
inline bool sideGainDb (float v, float stageFocus, float centre, float& result) noexcept
{
    constexpr float phi = 1.618034f;
    const double p = static_cast<double> (phi);
    const double dv = static_cast<double> (v);
    if (centre == 0.0f)
    {
        if (stageFocus == 2.0f)
            result = v;
        else if (stageFocus == 1.0f)
            result = v / phi;
        else if (stageFocus == 0.0f)
            result = static_cast<float> (dv / (p * p));
        else
            return false;
        return true;
    }

    if (stageFocus == 2.0f)
        result = static_cast<float> (dv / std::pow (p, 3.0));
    else if (stageFocus == 1.0f)
        result = static_cast<float> (dv / std::pow (p, 4.0));
    else if (stageFocus == 0.0f)
        result = static_cast<float> (dv / std::pow (p, 5.0));
    else
        return false;
    return true;
}

// Saturation layer levels in dB of modes 3 and 4, the single-precision values widened.
inline constexpr double layerLevelDbMode3 = static_cast<double> (-89.9f);
inline constexpr double layerLevelDbMode4 = static_cast<double> (-91.9f);
} // namespace calconv
