#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cstdint>

// A peak value that holds each new extreme for a while and then falls linearly
// to a floor: the activity display of an equaliser band.
//
// The audio thread calls update() once per block and counts the hold and the
// release in samples, so the display runs at the same speed whatever the block
// size and never needs a timer (starting one takes locks and allocates). Other
// threads read the value through getValue() and may call reset() at any time.
class PeakHolder
{
public:
    PeakHolder() = default;

    // Sets the release length in samples of the new rate and stops any ramp.
    void prepare (const juce::dsp::ProcessSpec& spec);

    void setHoldTime (float ms) noexcept;

    // Recomputes the release length and puts the value back on the floor.
    void setReleaseTime (float ms) noexcept;

    // Any thread: the value goes back to the floor, the audio thread applies the
    // rest at its next update.
    void reset() noexcept;

    // Audio thread, once per block: x is this block's value, numSamples the
    // length of the block it stands for.
    void update (double x, int numSamples) noexcept;

    double getValue() const noexcept { return published.load (std::memory_order_relaxed); }
    bool isReleased() const noexcept { return released; }

private:
    int rampLength() const noexcept;
    void elapse (int numSamples) noexcept;
    void publish() noexcept { published.store (value.getCurrentValue(), std::memory_order_relaxed); }

    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> value { 0.0 };
    juce::dsp::ProcessSpec spec { 44100.0, 256, 1 };
    bool released = false;
    bool holding = false;
    std::int64_t holdRemaining = 0;
    float floorValue = 0.0f;
    float releaseMs = 1000.0f;
    float holdMs = 1000.0f;
    std::atomic<bool> resetPending { false };
    std::atomic<double> published { 0.0 };
};
