/*
 * Holds the numbered settings as atomics, so one thread can store while another reads, and turns
 * raw setting values into drives, gains, times and an oversampling index. Construction copies the
 * default table through store, the same gate later changes pass, so indices without storage are
 * dropped there and read back as 0. The saturationmath functions keep no state: each result
 * depends on its arguments alone, and callers pass in the settings they have read.
 */
#include "dsp/SaturationSettings.h"

#include <algorithm>
#include <cmath>

// Position is the setting number, so the entries at 29, 41 and 64 must stay to keep later ones
// aligned, though store discards them.
const std::array<float, SaturationSettings::count> defaultSaturationSettings {
    80.0f,  0.0f,        0.0f,  0.0f, 0.0f,  0.0f,    0.0f,  0.0f,   4.11f,    0.004042f, // 0 .. 9
    0.081f, 6.0f,        0.04f, 0.0f, 1.0f,  0.023f,  60.0f, 0.0f,   18230.0f, 1.0f,      // 10 .. 19
    0.0f,   1.90735e-6f, 0.0f,  0.0f, 0.0f,  0.0f,    19.0f, 0.033f, 949.0f,              // 20 .. 28
    1.0f,                                                                                 // 29
    1.0f,   1.0f,        2.0f,  0.0f, 0.0f,  0.0035f, 3.2f,  0.0f,   0.0f,     0.0f,      // 30 .. 39
    1.0f,   0.0f,        0.0f,  1.0f, 1.0f,  0.0f,    1.0f,  0.0f,   0.0f,     0.0f,      // 40 .. 49
    0.0f,   25.0f,       -6.9f, 5.6f, -1.9f, 1.9f,    0.0f,  0.0f,   0.0f,     1.0f,      // 50 .. 59
    0.0f,   97.0f,       1.0f,  0.0f, 1.0f                                                // 60 .. 64
};

SaturationSettings::SaturationSettings() noexcept
{
    loadDefaults();
}

void SaturationSettings::loadDefaults() noexcept
{
    for (int i = 0; i < count; ++i)
        store (i, defaultSaturationSettings[static_cast<size_t> (i)]);
}

bool SaturationSettings::store (int index, float value) noexcept
{
    if (!hasStorage (index))
        return false;

    // Attack and release are written twice, since getDouble reads these copies while get reads the
    // float array. The double is widened from the float argument, so it carries no extra
    // precision.
    if (index == 9)
        attackSeconds.exchange (static_cast<double> (value));
    else if (index == 10)
        releaseSeconds.exchange (static_cast<double> (value));

    values[static_cast<size_t> (index)].exchange (value);
    return true;
}

float SaturationSettings::get (int index) const noexcept
{
    return hasStorage (index) ? values[static_cast<size_t> (index)].load (std::memory_order_relaxed) : 0.0f;
}

double SaturationSettings::getDouble (int index) const noexcept
{
    if (index == 9)
        return attackSeconds.load (std::memory_order_relaxed);
    if (index == 10)
        return releaseSeconds.load (std::memory_order_relaxed);
    return static_cast<double> (get (index));
}

namespace saturationmath
{
float decibelsToGain (float dB) noexcept
{
    // The cut-off gives true silence at -100 dB, where the formula would still give 0.00001.
    return dB > -100.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f;
}

float dcBlockerCutoff (float setting) noexcept
{
    if (setting == 1.0f)
        return 5.0f;
    if (setting == 2.0f)
        return 10.0f;
    if (setting == 3.0f)
        return 15.0f;
    if (setting == 4.0f)
        return 20.0f;
    return 3.0f;
}

float detectorTimeScale (float setting) noexcept
{
    // The limits take hold at settings -1 and 10; 3.2 gives 388.
    return std::min (1000.0f, std::max (10.0f, setting * 900.0f / 10.0f + 100.0f));
}

float automaticTimeScale (float setting) noexcept
{
    // Linear from 0.045 at -10 to 1.8 at +10; -6.9 gives about 0.317.
    return ((setting + 10.0f) * 1.95f / 20.0f + 0.05f) * 0.9f;
}

float stageDrive (float setting, float fullScaleDb) noexcept
{
    // fullScaleDb must not be 0. Negative settings also end up as drive 0.
    const float d = setting * 0.6f / fullScaleDb;
    return d < 0.001f ? 0.0f : d;
}

float stageSoftDrive (float sineDrive) noexcept
{
    // The subtracted constant is 0.1 / sqrt(6), which brings the curve to about 0 at sine drive 0;
    // sine drive 0.5 gives about 0.059.
    return std::pow (6.0f, sineDrive - 0.5f) * 0.1f - 0.0408248f;
}

float mainSineDrive (float amount) noexcept
{
    return static_cast<float> (static_cast<double> (amount) * 0.1 / 100.0);
}

float mainSoftDrive (float amount) noexcept
{
    return static_cast<float> (static_cast<double> (amount) * 0.08 / 100.0);
}

float mainCompensationDb (float unitChoice, float amount) noexcept
{
    // Amount 25 gives +0.025 dB for choice 0 and -0.475 dB otherwise.
    return unitChoice == 0.0f ? -(amount * 0.3f / 100.0f - 0.1f) : -(amount * 0.7f / 100.0f + 0.3f);
}

float parallelHighDrive (float mainDrive, float driveValue) noexcept
{
    // A linear map of 150 x value from 0 .. 150 onto drive .. drive + 0.22.
    const float top = mainDrive + 0.22f;
    // The value is not clamped: above 1 the drive goes past top.
    return mainDrive + (top - mainDrive) * ((150.0f * driveValue - 0.0f) / (150.0f - 0.0f));
}

ReductionAmounts reductionAmounts (float g, float draw) noexcept
{
    // One decibel of reduction adds 0.0075 to the soft unit's drive and 0.0125 to the
    // sine unit's, up to 0.3 and 0.5.
    const float gainDb = g > 0.0f ? std::max (20.0f * std::log10 (g), -100.0f) : -100.0f;
    const float reduction = -gainDb;
    // Both caps are reached at 40 dB of reduction. At g = 0.5 (about 6.02 dB) a is 4.5 and b is
    // 7.5, giving 0.045 and 0.075 when draw is 0.5.
    const float a = std::min (0.75f * reduction, 30.0f);
    const float b = std::min (1.25f * reduction, 50.0f);
    // One draw scales both amounts, so their ratio holds. It applies after the caps, so the
    // results can reach 0.303 and 0.505.
    const float j = (2.0f * draw - 1.0f) * 0.01f;
    return { (j * a + a) / 100.0f, (j * b + b) / 100.0f };
}

float driveCompensationGain (float driveValue) noexcept
{
    return decibelsToGain (-(driveValue * 2.5f));
}

int oversamplingFactorIndex (float enabled, float mode, int sampleRate) noexcept
{
    if (enabled == 0.0f)
        return 0;
    if (mode == 1.0f)
        return 1;
    if (mode == 2.0f)
    {
        if (sampleRate <= 48000)
            return 3;
        if (sampleRate >= 88200 && sampleRate <= 96000)
            return 2;
        // Also catches rates between 48000 and 88200, not just those above 96000.
        return 1;
    }
    return 0;
}
} // namespace saturationmath
