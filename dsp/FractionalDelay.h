#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <vector>

// A single-channel delay line with a fractional delay time that glides towards
// its target by a fixed fraction per sample and is read with linear
// interpolation, so a delay that moves every sample never clicks. Samples are
// stored in single precision.
class FractionalDelay
{
public:
    FractionalDelay() = default;

    // Sizes the line for delays up to maxSeconds and clears it.
    void prepare (const juce::dsp::ProcessSpec& newSpec, double maxSeconds);
    void clear() noexcept;

    // Limited to [0, getMaximumDelayMs()].
    void setDelayMs (float ms) noexcept;
    // Limited to [0, buffer size - 1] samples, so a read never leaves the buffer.
    void setDelaySamples (float samples) noexcept;
    // 0 % glides fastest (0.001 of the remaining distance per sample), 100 % slowest (0.00001);
    // percentages outside 0..100 are limited to it.
    void setSmoothing (float percent) noexcept;

    // Writes the sample and replaces it with the delayed one.
    void tick (double& sample) noexcept;
    // setDelaySamples (targets[i]) and tick (samples[i]) for each of n samples, with the
    // line's state in locals for the run.
    void process (double* samples, const float* targets, int n) noexcept;
    // process on each line with its own samples and the same targets. Two lines in
    // step (the same size, settings, indices and glide, as a pair prepared and driven
    // alike is) glide alike, so the glide and the read position are computed once.
    static void processPair (FractionalDelay& first, double* firstSamples, FractionalDelay& second,
                             double* secondSamples, const float* targets, int n) noexcept;

    float getMaximumDelayMs() const noexcept { return maximumDelayMs; }
    float getDelayMs() const noexcept { return delayMs; }
    float getTargetDelay() const noexcept { return targetDelay; }
    float getCurrentDelay() const noexcept { return currentDelay; }
    float getSmoothing() const noexcept { return smoothing; }
    int getBufferSize() const noexcept { return static_cast<int> (buffer.size()); }

private:
    // The loop of process for lines that share their state but their samples.
    template <std::size_t count>
    static void run (FractionalDelay* const (&lines)[count], double* const (&samples)[count], const float* targets,
                     int n) noexcept;

    std::vector<float> buffer;
    std::uint32_t writeIndex = 0;
    std::uint32_t readIndex = 0;
    double sampleRate = 44100.0;
    float delayMs = 0.0f;
    float targetDelay = 0.0f;
    float currentDelay = 0.0f;
    float smoothing = 0.001f;
    juce::dsp::ProcessSpec spec { 44100.0, 0, 1 };

    float maximumDelayMs = 0.0f;
    float maximumDelaySamples = 0.0f;
};
