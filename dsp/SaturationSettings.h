#pragma once

#include <array>
#include <atomic>

// The saturation engine's 65 numbered settings: storage, the module-wide default
// table and the conversions the engine derives from them.
class SaturationSettings
{
public:
    static constexpr int count = 65;

    SaturationSettings() noexcept;

    // Indices 29, 41 and 64 are unused and have no storage, nor has anything
    // outside 0 .. 64.
    static bool hasStorage (int index) noexcept
    {
        return index >= 0 && index < count && index != 29 && index != 41 && index != 64;
    }

    // Stores by atomic exchange; false (and nothing stored) for an index without storage.
    bool store (int index, float value) noexcept;

    // A plain load; 0 for an index without storage.
    float get (int index) const noexcept;

    // Settings 9 and 10 (attack and release in seconds) are kept as double.
    double getDouble (int index) const noexcept;

    void loadDefaults() noexcept;

private:
    std::array<std::atomic<float>, count> values;
    std::atomic<double> attackSeconds { 0.0 }, releaseSeconds { 0.0 };
};

// The engine's default settings, index 0 to 64. The settings menu re-applies them.
extern const std::array<float, SaturationSettings::count> defaultSaturationSettings;

// Conversions from settings to the values the engine's parts take.
namespace saturationmath
{
// 10^(dB / 20) in single precision; 0 at -100 dB or below.
float decibelsToGain (float dB) noexcept;

// Setting 60: 0 -> 3 Hz, 1 -> 5, 2 -> 10, 3 -> 15, 4 -> 20, anything else 3 Hz.
float dcBlockerCutoff (float setting) noexcept;

// Setting 36: the compressor detector's time base, 90 x value + 100 within 10 .. 1000.
float detectorTimeScale (float setting) noexcept;

// Settings 52 and 53: the factor on the crest-factor attack and release times.
float automaticTimeScale (float setting) noexcept;

// Settings 1 and 2: the sine-unit drive of a gain stage, value x 0.6 / fullScaleDb,
// 0 below 0.001.
float stageDrive (float setting, float fullScaleDb) noexcept;

// The soft-unit drive that matches a stage's sine-unit drive.
float stageSoftDrive (float sineDrive) noexcept;

// Setting 51: the main units' drives.
float mainSineDrive (float amount) noexcept;
float mainSoftDrive (float amount) noexcept;

// Level compensation after the main saturator in dB (setting 14 picks the unit).
float mainCompensationDb (float unitChoice, float amount) noexcept;

// The parallel high unit's drive: the main drive plus 0.22 x drive value.
float parallelHighDrive (float mainDrive, float driveValue) noexcept;

// The amounts for the gain reduction's soft and sine units (setting 14) at compressor
// gain g, with draw the engine's random float (0 .. 1) that varies them by up to 1 %.
struct ReductionAmounts
{
    float soft, sine;
};
ReductionAmounts reductionAmounts (float g, float draw) noexcept;

// Setting 35: gain of the parallel saturation's difference signal.
float driveCompensationGain (float driveValue) noexcept;

// Index into the oversampler sets (0 = 1x .. 3 = 8x) from settings 39 and 40.
int oversamplingFactorIndex (float enabled, float mode, int sampleRate) noexcept;
} // namespace saturationmath
