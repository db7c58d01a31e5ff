#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// A block gain that moves in a straight line over one block, from the gain the
// previous block ended on to the requested one. Any thread may set a target; the
// audio thread applies it at the next block.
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

    double getTarget() const noexcept { return target.load(); }
    double getCurrent() const noexcept { return current.load(); }

    void process (juce::AudioBuffer<double>& buffer) noexcept;

    // dB to linear as the owners convert it: -100 dB and below is silence.
    static float decibelsToGain (float dB) noexcept;

private:
    float scale = 1.0f;
    std::atomic<double> target { 1.0 };
    std::atomic<double> current { 1.0 };
};
