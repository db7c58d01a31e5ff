#include "dsp/Q_216.h"

#include "processor/ModuleGlobals.h"

#include <cmath>

namespace
{
// The three nested steps in single precision, before the DC blocker.
float nestedSineRaw (float u) noexcept
{
    float s = std::sin (u);
    float y = s * s * s * s * s * s * s * s + s - 0.1f;
    s = std::sin (y);
    y = s * s * s * s + s - 0.1f;
    s = std::sin (y);
    return s * s + s - 0.1f;
}

// The curve's value for silence: the blockers start there, so silence comes out silent.
double nestedSineOfZero() noexcept
{
    static const float value = nestedSineRaw (0.0f);
    return static_cast<double> (value);
}
} // namespace

const float Q_216::softClipGain = std::pow (10.0f, -0.2f);
const float Q_216::nestedSineGain = std::pow (10.0f, 0.2f);

Q_216::Q_216 (stk::DSPHost& host)
    : dcBlockerLeft (host, 1.0, nestedSineOfZero()),
      dcBlockerRight (host, 1.0, nestedSineOfZero())
{
    driveLeft.setCurrentAndTargetValue (0.0);
    driveRight.setCurrentAndTargetValue (0.0);
}

void Q_216::setDrive (float amount)
{
    drive = amount > 0.0001f ? std::min (1.0f, amount) : 0.0f;
    active = true;
    driveLeft.setTargetValue (static_cast<double> (drive));
    driveRight.setTargetValue (static_cast<double> (drive));
}

void Q_216::setMode (int newMode) noexcept
{
    if (newMode == mode)
        return;

    mode = newMode;
    if (mode == 1)
        nestedCurve = true;
    else if (mode == 0)
        nestedCurve = false;
}

void Q_216::setDcCutoff (float hz) noexcept
{
    globalDcBlockerCutoff = hz;
    updateDcCoefficients();
}

void Q_216::updateDcCoefficients() noexcept
{
    const auto cutoff = static_cast<double> (globalDcBlockerCutoff);
    dcBlockerLeft.setCutoff (cutoff);
    dcBlockerRight.setCutoff (cutoff);
}

void Q_216::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<int> (spec.sampleRate);
    updateDcCoefficients();

    const auto rampLength = static_cast<int> (std::floor (sampleRate * 0.05));
    for (auto* smoother : { &driveLeft, &driveRight })
    {
        smoother->reset (rampLength);
        smoother->setCurrentAndTargetValue (0.0);
    }
}

void Q_216::process (double* samples, int numSamples, int channel) noexcept
{
    if (!active || (channel != 0 && channel != 1))
        return;

    auto& smoother = channel == 0 ? driveLeft : driveRight;
    int i = 0;
    for (; i < numSamples && smoother.isSmoothing(); ++i)
        saturate (samples[i], channel, static_cast<float> (smoother.getNextValue()));

    // Settled: every further step of the smoother returns its target.
    if (i == numSamples || isIdentityWhileSettled (smoother))
        return;
    const auto df = static_cast<float> (smoother.getTargetValue());
    if (nestedCurve)
    {
        for (; i < numSamples; ++i)
            saturate (samples[i], channel, df);
        return;
    }

    const auto dry = static_cast<double> (1.0f - df);
    for (; i < numSamples; ++i)
    {
        const double x = samples[i];
        samples[i] = dry * x + softClip (static_cast<float> (static_cast<double> (df) * x));
    }
}

double Q_216::nestedSine (float u, int channel) noexcept
{
    // A zero drive gives u = +-0 for every finite sample; both give the curve's value
    // for silence, so the three sines are skipped.
    const float y = u == 0.0f ? static_cast<float> (nestedSineOfZero()) : nestedSineRaw (u);
    float v = y;
    if (channel == 0 || channel == 1)
    {
        auto& blocker = channel == 0 ? dcBlockerLeft : dcBlockerRight;
        const double z = blocker.tick (static_cast<double> (y));
        v = static_cast<float> (static_cast<double> (y) - z);
    }
    return static_cast<double> (v * nestedSineGain);
}
