#pragma once

#include "dsp/CrestFactorDetector.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

// Per-channel peak follower of a compressor: one pole with separate attack and
// release coefficients on a settable time base, plus an automatic section that
// can take both times from the crest factor of the detector signal.
class EnvelopeBallistics
{
public:
    EnvelopeBallistics() = default;

    // Sizes and zeroes one envelope per channel of the process spec.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Zeroes every channel's envelope.
    void reset() noexcept;

    void updateCoefficients() noexcept;
    void setAttackTime (double ms) noexcept;
    void setReleaseTime (double ms) noexcept;

    double processSample (int channel, double x) noexcept
    {
        const double in = std::abs (x);
        jassert (channel >= 0 && channel < getNumChannels());
        // A channel that was not prepared has no envelope: pass its level through unfollowed.
        if (channel < 0 || channel >= getNumChannels())
            return in;

        return follow (state[static_cast<size_t> (channel)], x);
    }

    // processSample on a copy of a channel's envelope that the caller keeps over a loop
    // (where it can stay in a register) and hands back with setEnvelope.
    double follow (double& envelope, double x) const noexcept
    {
        const double in = std::abs (x);
        const double k = in > envelope ? attackCoeff : releaseCoeff;
        envelope = (envelope - in) * k + in;
        return envelope;
    }
    void setEnvelope (int channel, double envelope) noexcept
    {
        if (channel >= 0 && channel < getNumChannels())
            state[static_cast<size_t> (channel)] = envelope;
    }

    // Once per block, before the per-sample loop: takes the automatic attack and
    // release times from this block's crest factor when they are switched on.
    void applyCrestFactor (const double* samples, int count) noexcept;

    double getAttackTime() const noexcept { return attackMs; }
    double getReleaseTime() const noexcept { return releaseMs; }
    double getAttackCoefficient() const noexcept { return attackCoeff; }
    double getReleaseCoefficient() const noexcept { return releaseCoeff; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return static_cast<int> (state.size()); }
    double getEnvelope (int channel) const noexcept
    {
        return channel >= 0 && channel < getNumChannels() ? state[static_cast<size_t> (channel)] : 0.0;
    }
    const CrestFactorDetector& getCrestFactorDetector() const noexcept { return crest; }

    // Settings the owner writes directly. A new time scale takes effect at the
    // next updateCoefficients.
    bool autoAttack = false;
    bool autoRelease = false;
    float attackScale = 0.9f;
    float releaseScale = 0.9f;
    float timeScale = 100.0f;

private:
    CrestFactorDetector crest { 0.001, 1.0 };
    std::vector<double> state;
    double sampleRate = 44100.0;
    double expFactor = -0.142;
    double attackMs = 1.0;
    double releaseMs = 100.0;
    double attackCoeff = std::exp (-0.142);
    double releaseCoeff = std::exp (-0.00142);
};
