#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>

// Delays a whole multichannel block by a fixed whole number of samples, block-wise
// on a ring buffer. A line stays disabled (and leaves blocks untouched) until a
// positive delay is set; every prepare or change of the delay clears the ring.
//
// An owner whose delay changes while audio runs (the saturation engine follows its
// settings, which the settings menu sends from the message thread) states the
// longest delay it will ask for before preparing: the ring is then sized once, and
// setDelaySamples within that room only posts the new delay, which the next block
// takes up on the audio thread.
class BlockDelayLine
{
public:
    BlockDelayLine() = default;

    // Sizes the ring (allocates): call while no block is processed.
    void prepare (const juce::dsp::ProcessSpec& newSpec);
    // The room every later prepare makes, in samples of delay; taken up by the next prepare.
    void setMaximumDelaySamples (int samples) noexcept { maximumDelaySamples = juce::jmax (0, samples); }
    int getMaximumDelaySamples() const noexcept { return maximumDelaySamples; }
    // Prepares again with the stored spec (allocates).
    void setDelaySeconds (float seconds);
    // Within the prepared room: from any thread, without allocating or touching the
    // ring. Beyond it the ring grows, which allocates: only while no block is processed.
    void setDelaySamples (int samples);
    // The delay last asked for; the next block plays it.
    float getDelaySamples() const noexcept
    {
        return static_cast<float> (juce::jmax (0, requestedDelay.load (std::memory_order_relaxed)));
    }
    bool isDisabled() const noexcept { return requestedDelay.load (std::memory_order_relaxed) < 0; }

    // The block must not be longer than the prepared maximum nor have more channels.
    void process (juce::AudioBuffer<double>& buffer) noexcept;

private:
    // -1 for a disabled line (whose delay is 0), else the delay in samples.
    static int encode (bool isDisabled, int samples) noexcept { return isDisabled ? -1 : juce::jmax (0, samples); }
    // Puts the requested delay into effect: the ring restarts, cleared. The thread that owns the ring.
    void applyRequestedDelay() noexcept;
    int roomForDelay() const noexcept { return ring.getNumSamples() - static_cast<int> (spec.maximumBlockSize); }

    juce::dsp::ProcessSpec spec { -1.0, 0, 0 };
    juce::AudioBuffer<double> ring;
    int ringSize = 0; // the part of the ring in use: the delay plus the maximum block
    int delaySamples = 0;
    float delaySeconds = 0.0f;
    int writePos = 0;
    bool disabled = true;
    int maximumDelaySamples = 0;
    std::atomic<int> requestedDelay { -1 };
    int appliedRequest = -1;
};
