#pragma once

#include "dsp/CompressorUnit.h"

#include <juce_dsp/juce_dsp.h>

// Two compressor units in series: a fixed gentle 4:1 compressor at -1 dB that
// rounds off peaks, then a brick-wall limiter (1000:1, near-instant attack) at a
// settable threshold and release.
class BWLimiter
{
public:
    BWLimiter() = default;

    void prepare (const juce::dsp::ProcessSpec& spec);

    // Writes the fixed compressor settings and the limiter's threshold and release.
    void update() noexcept;

    // Zeroes both units' envelopes.
    void reset() noexcept;

    void process (juce::AudioBuffer<double>& buffer) noexcept;

    CompressorUnit compressor;
    CompressorUnit limiter;
    double sampleRate = 44100.0;
    double thresholdDb = 0.0;
    double releaseMs = 100.0;
};
