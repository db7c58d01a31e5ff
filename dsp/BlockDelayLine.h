#pragma once

#include <juce_dsp/juce_dsp.h>

// Delays a whole multichannel block by a fixed whole number of samples, block-wise
// on a ring buffer. A line stays disabled (and leaves blocks untouched) until a
// positive delay is set; every prepare or delay change clears the ring.
class BlockDelayLine
{
public:
    BlockDelayLine() = default;

    void prepare (const juce::dsp::ProcessSpec& newSpec);
    void setDelaySeconds (float seconds);
    void setDelaySamples (int samples);
    float getDelaySamples() const noexcept { return static_cast<float> (delaySamples); }
    bool isDisabled() const noexcept { return disabled; }

    // The block must not be longer than the prepared maximum nor have more channels.
    void process (juce::AudioBuffer<double>& buffer) noexcept;

private:
    void resizeRing();

    juce::dsp::ProcessSpec spec { -1.0, 0, 0 };
    juce::AudioBuffer<double> ring;
    int ringSize = 0;
    int delaySamples = 0;
    float delaySeconds = 0.0f;
    int writePos = 0;
    bool disabled = true;
};
