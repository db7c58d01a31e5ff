#pragma once

#include "dsp/OnePoleFilters.h"
#include "dsp/stk/DSPHost.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// The basic saturator: a per-sample waveshaper for channels 0 and 1 with a drive,
// a dry share of (1 - drive) and one of two curves, a cubic soft clip (mode 0) or a
// DC-blocked nested sine (mode 1). The curves run in single precision, the blend
// with the dry sample in double precision.
//
// A unit passes samples through untouched until its first setDrive, and saturates
// from then on. The per-sample operation and the curve are function pointers picked
// when the drive or mode changes, so processSample never branches on the mode.
class Q_216
{
public:
    explicit Q_216 (stk::DSPHost& host);
    virtual ~Q_216() = default;

    Q_216 (const Q_216&) = delete;
    Q_216& operator= (const Q_216&) = delete;

    // Amounts of 0.0001 or less (and NaN) give 0, amounts above 1 give 1. The drive
    // glides there over the prepared ramp (50 ms), or jumps when never prepared.
    void setDrive (float amount);
    float getDrive() const noexcept { return drive; }

    // 0 soft clip, 1 nested sine; another value is stored and keeps the curve.
    void setMode (int newMode) noexcept;
    int getMode() const noexcept { return mode; }

    // Writes the module-wide DC-blocker cutoff and applies it to this unit.
    void setDcCutoff (float hz) noexcept;

    // Uses the sample rate only: sets the 50 ms drive ramps (starting from 0) and the
    // DC blockers. Drive, mode, curve, activity and blocker states stay.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // In place, one sample of channel 0 or 1; other channels are left unchanged.
    void processSample (double& sample, int channel) noexcept { operation (*this, sample, channel); }

    double softClip (float u) const noexcept;
    double nestedSine (float u, int channel) noexcept;

    bool isActive() const noexcept { return operation != &passThrough; }
    int getPreparedSampleRate() const noexcept { return sampleRate; }
    const OnePoleLP& getDcBlocker (int channel) const noexcept
    {
        return channel == 1 ? dcBlockerRight : dcBlockerLeft;
    }
    double getCurrentDrive (int channel) const noexcept
    {
        return channel == 1 ? driveRight.getCurrentValue() : driveLeft.getCurrentValue();
    }

    // The curves' fixed output gains, computed once in single precision.
    static const float softClipGain;   // 10^-0.2
    static const float nestedSineGain; // 10^0.2

private:
    using Operation = void (*) (Q_216&, double&, int) noexcept;
    using Shaper = double (*) (Q_216&, float, int) noexcept;

    static void passThrough (Q_216&, double&, int) noexcept {}
    static void saturate (Q_216& unit, double& x, int channel) noexcept;
    static double softClipShaper (Q_216& unit, float u, int) noexcept { return unit.softClip (u); }
    static double nestedSineShaper (Q_216& unit, float u, int channel) noexcept
    {
        return unit.nestedSine (u, channel);
    }

    void updateDcCoefficients() noexcept;

    float drive = 0.5f;
    Operation operation = &passThrough;
    Shaper shaper = &softClipShaper;
    int mode = 0;
    OnePoleLP dcBlockerLeft, dcBlockerRight;
    int sampleRate = 44100;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> driveLeft, driveRight;
};
