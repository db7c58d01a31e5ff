#pragma once

#include "dsp/OnePoleFilters.h"
#include "dsp/stk/DSPHost.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <numbers>

// The basic saturator: a per-sample waveshaper for channels 0 and 1 with a drive,
// a dry share of (1 - drive) and one of two curves, a cubic soft clip (mode 0) or a
// DC-blocked nested sine (mode 1). The curves take and give single precision (the
// soft clip's passes run in double precision between), the blend with the dry
// sample runs in double precision.
//
// A unit passes samples through untouched until its first setDrive, and saturates
// from then on. The per-sample path is inline, so owners that loop over samples pay
// no call per sample; process runs a whole channel with the settled drive read once.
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
    // The drive setDrive (amount) stores.
    static float limitedDrive (float amount) noexcept { return amount > 0.0001f ? std::min (1.0f, amount) : 0.0f; }

    // 0 soft clip, 1 nested sine; another value is stored and keeps the curve.
    void setMode (int newMode) noexcept;
    int getMode() const noexcept { return mode; }

    // Writes the module-wide DC-blocker cutoff and applies it to this unit.
    void setDcCutoff (float hz) noexcept;

    // Uses the sample rate only: sets the 50 ms drive ramps (starting from 0) and the
    // DC blockers. Drive, mode, curve, activity and blocker states stay.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // In place, one sample of channel 0 or 1; other channels are left unchanged.
    void processSample (double& sample, int channel) noexcept
    {
        if (!active || (channel != 0 && channel != 1))
            return;
        auto& smoother = channel == 0 ? driveLeft : driveRight;
        if (isIdentityWhileSettled (smoother))
            return;
        saturate (sample, channel, static_cast<float> (smoother.getNextValue()));
    }

    // The same as processSample on samples[0] to samples[numSamples - 1] of one channel, in order.
    void process (double* samples, int numSamples, int channel) noexcept;

    // The same as setDrive (amounts[i]) and then processSample (samples[i], channel) for
    // each i in order: for a drive that follows a control signal sample by sample.
    void processWithDrives (double* samples, const float* amounts, int numSamples, int channel) noexcept;

    double softClip (float u) const noexcept
    {
        const float limited = std::min (1.0f, std::max (-1.0f, u)); // std::max (-1, u) gives -1 for a NaN u
        auto w = static_cast<double> (limited) * softClipInputScale;
        for (int pass = 0; pass < softClipPasses; ++pass)
            w = softClipPass (w);
        return static_cast<double> (static_cast<float> (w * softClipOutputScale) * softClipGain);
    }
    // Each pass is t (1.5 - 0.5 t^2), all three in double precision and rounded to single
    // precision once: a small-signal gain of 3.375, and +-1 stays +-1. The passes run on
    // w = t / sqrt 2 with its sign turned after each, where a pass is w (w^2 - 1.5): the
    // same curve in 4 vector instructions a pass instead of 6 (with 6 the target case takes
    // 0.6 % more instructions). Over every float in [-1, 1] the curve is
    // monotonic, gives +-1 exactly at +-1, and lies within one float step of the plain
    // passes rounded once (checked exhaustively).
    template <typename T> static T softClipPass (T w) noexcept { return w * (w * w - 1.5); }
    static constexpr int softClipPasses = 3;
    static constexpr double softClipInputScale = std::numbers::sqrt2 / 2.0;
    static constexpr double softClipOutputScale = (softClipPasses % 2 == 1 ? -1.0 : 1.0) * std::numbers::sqrt2;

    double nestedSine (float u, int channel) noexcept;

    bool isActive() const noexcept { return active; }
    int getPreparedSampleRate() const noexcept { return sampleRate; }
    const OnePoleLP& getDcBlocker (int channel) const noexcept { return channel == 1 ? dcBlockerRight : dcBlockerLeft; }
    double getCurrentDrive (int channel) const noexcept
    {
        return channel == 1 ? driveRight.getCurrentValue() : driveLeft.getCurrentValue();
    }

    // The curves' fixed output gains, computed once in single precision.
    static const float softClipGain;   // 10^-0.2
    static const float nestedSineGain; // 10^0.2

private:
    using Smoother = juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>;

    // With the drive settled at 0 the soft clip is exactly the identity: the dry share
    // is 1, and the curve of 0 * x is +-0 (and a finite value for an infinite or NaN x,
    // which leaves x as it is), so the sample leaves unchanged bit for bit.
    bool isIdentityWhileSettled (const Smoother& smoother) const noexcept
    {
        return !nestedCurve && !smoother.isSmoothing() && smoother.getTargetValue() == 0.0;
    }

    // One saturated sample of channel 0 or 1 at drive df.
    void saturate (double& x, int channel, float df) noexcept
    {
        const auto u = static_cast<float> (static_cast<double> (df) * x);
        const double y = nestedCurve ? nestedSine (u, channel) : softClip (u);
        x = static_cast<double> (1.0f - df) * x + y;
    }

    void updateDcCoefficients() noexcept;

    // The longest stretch of a glide whose drives process takes at once.
    static constexpr int glideStretch = 128;

    // Runs of channel 0 or 1 whose drive for each sample is known in advance, four
    // samples at a time; Drives gives the drive of a sample (see Q_216.cpp). Saturating
    // one sample after another instead, the target case runs 85 % slower (623 against
    // 336 ns per frame, 39 % more instructions).
    template <typename Drives> void softClipRun (double* x, Drives drives, int numSamples) const noexcept;
    template <typename Drives> void nestedSineRun (double* x, Drives drives, int numSamples, int channel) noexcept;

    float drive = 0.5f;
    // Pass-through until the first setDrive.
    bool active = false;
    // The curve in use: false soft clip, true nested sine.
    bool nestedCurve = false;
    int mode = 0;
    OnePoleLP dcBlockerLeft, dcBlockerRight;
    int sampleRate = 44100;
    // The drive ramp's length; 0 until prepared, while the drive jumps to each new value.
    int rampLength = 0;
    Smoother driveLeft, driveRight;
};
