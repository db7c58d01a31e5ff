#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// A block gain that moves in a straight line over one block, from the gain the
// previous block ended on to the requested one. Any thread may set a target; the
// audio thread applies it at the next block.
//
// With a minimum ramp length, a change takes at least that many samples, spread over
// as many blocks as it needs: a gain a host automates in steps would otherwise jump in
// a few samples when its blocks are short. A new target starts a new ramp from where
// the gain is.
class GainRamp
{
public:
    GainRamp() = default;

    void setTarget (float linearGain) noexcept { target.exchange (static_cast<double> (linearGain)); }

    // Target and current both set: the next block applies a plain gain, no glide.
    void setCurrentAndTarget (float linearGain) noexcept
    {
        target.exchange (static_cast<double> (linearGain));
        current.exchange (static_cast<double> (linearGain));
    }

    // 0 (the default) ramps over one block. Set while no block is processed.
    void setMinimumRampLength (int samples) noexcept { minimumRamp = samples > 0 ? samples : 0; }

    double getTarget() const noexcept { return target.load(); }
    double getCurrent() const noexcept { return current.load(); }

    void process (juce::AudioBuffer<double>& buffer) noexcept;

    // dB to linear as the owners convert it: -100 dB and below is silence.
    static float decibelsToGain (float dB) noexcept;

private:
    void processLongRamp (juce::AudioBuffer<double>& buffer, double requested) noexcept;

    float scale = 1.0f;
    std::atomic<double> target { 1.0 };
    std::atomic<double> current { 1.0 };

    // The ramp in flight with a minimum length; audio thread only.
    int minimumRamp = 0;
    double rampFrom = 1.0, rampTo = 1.0, rampEndedOn = 1.0;
    int rampLength = 0, rampDone = 0;
};
