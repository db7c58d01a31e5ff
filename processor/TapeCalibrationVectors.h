#pragma once

#include <array>

// The stored tape calibrations: for each tape formula (0 = "456", 1 = "900") and
// tape speed (0 = 15 ips, 1 = 30 ips) four vectors, ordered from the hottest (0,
// for loud material) to the coldest (3, for quiet material).
//
// Each vector holds 81 entries: five equaliser bands of 13 fields each (active,
// frequency Hz, Q, gain dB, dynamic mode, threshold dB, release, attack, knee,
// ratio, side-chain low-pass Hz, side-chain high-pass Hz, solo), then 16 settings
// of the rest of the tape model (wow, flutter, stage switches, saturation amounts,
// limiter, tone section, stereo width).
//
// The table is constant data of the module, shared by every processor instance and
// read by their audio threads without synchronisation: it is never written.
namespace tapecal
{
inline constexpr int numFormulas = 2;
inline constexpr int numSpeeds = 2;
inline constexpr int numVectorsPerSet = 4;
inline constexpr int numEntries = 81;
inline constexpr int numBands = 5;
inline constexpr int fieldsPerBand = 13;
inline constexpr int numBandEntries = numBands * fieldsPerBand; // entries 0 to 64

// A band's fields in the order its 13 entries are stored.
enum BandField
{
    fieldActive = 0,
    fieldFrequency,
    fieldQ,
    fieldGain,
    fieldDynamicMode,
    fieldThreshold,
    fieldRelease,
    fieldAttack,
    fieldKnee,
    fieldRatio,
    fieldSideChainLowPass,
    fieldSideChainHighPass,
    fieldSolo
};

// The gain in dB that the tables give a band meant to stay flat. It is this tiny
// value rather than 0 everywhere, so flat bands compare equal across vectors.
inline constexpr float flatGainDb = 1.78814e-07f;

using Vector = std::array<float, numEntries>;

constexpr bool isValidSet (int formula, int speed) noexcept
{
    return formula >= 0 && formula < numFormulas && speed >= 0 && speed < numSpeeds;
}

// Vector `band` (0 to 3) of the set for (formula, speed). Out-of-range arguments
// are a programming error; they are clamped so the table is never overrun.
const Vector& getVector (int formula, int speed, int band) noexcept;
} // namespace tapecal

// All 16 vectors, set by set: index (formula * 2 + speed) * 4 + band.
extern const std::array<tapecal::Vector, tapecal::numFormulas * tapecal::numSpeeds * tapecal::numVectorsPerSet>
    tapeCalibrationVectors;
