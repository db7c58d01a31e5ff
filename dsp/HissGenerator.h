#pragma once

#include "dsp/stk/Noise.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

// Adds tape hiss to channels 0 and 1: per channel, white noise is half-wave
// rectified and scaled down, shaped by a fixed chain of shelves and peaks, scaled
// by the colour factor and the level (in percent) and added to the signal.
class HissGenerator
{
public:
    static constexpr int numShapingSteps = 5;

    // The noise is seeded from the time, differently for every instance (stk::timeSeed).
    explicit HissGenerator (stk::DSPHost& host);

    // Restarts the noise from a fixed seed: for tests and reference renders, which
    // must repeat exactly. While no block is processed.
    void seedNoise (std::uint32_t seed) noexcept { generator.seed (seed); }

    // Designs the shaping filters for the rate and clears their state. Allocates.
    void prepare (const juce::dsp::ProcessSpec& newSpec);

    void setLevel (double percent) noexcept { level = percent; }
    double getLevel() const noexcept { return level; }
    void setColourFactor (double factor) noexcept
    {
        if (factor != colourFactor)
            colourFactor = factor;
    }
    double getColourFactor() const noexcept { return colourFactor; }
    // Switches the fifth (2 kHz shelf) step in; its state is kept while it is out.
    void setFormulaFlag (bool shouldUseFifthStep) noexcept { formulaFlag = shouldUseFifthStep; }
    bool getFormulaFlag() const noexcept { return formulaFlag; }

    // Adds the hiss to channel 0 and, when present, channel 1. Audio thread.
    void process (juce::AudioBuffer<double>& buffer) noexcept;

    // Linear gain of a level in percent: -50 dB at 0, +15 dB at 100.
    static double levelToGain (double percent) noexcept;
    // Scale of the noise before shaping, and the limit of the rectified noise.
    static const float noiseScale; // 10^-3.33
    static const float noiseLimit; // 10^-1.5

    // The coefficients of a shaping step (0 to 4) as designed for the prepared rate.
    const juce::dsp::IIR::Coefficients<double>& getStepCoefficients (int step) const noexcept
    {
        return *stepCoefficients[static_cast<size_t> (step)];
    }

    // The frequency a shaping step is designed at for a rate: its nominal
    // frequency, unless that lies at or above half the rate.
    static double designFrequency (int step, double sampleRate) noexcept;

private:
    // A shaping step's normalised biquad: b0, b1, b2, a1, a2.
    using Biquad = std::array<double, 5>;
    // The two transposed direct form II states of one step on one channel.
    using BiquadState = std::array<double, 2>;

    // Draws the rectified, scaled noise of up to chunkLength samples per channel; for a
    // mono block channel 1's share is silence.
    void drawNoise (int channels, int numSamples) noexcept;
    // Shapes the drawn noise, scales it and adds it to channel 0 and, with two channels,
    // channel 1 from sample start on.
    template <size_t steps>
    void shapeAndAdd (double* const* data, int channels, int start, int numSamples, double colour,
                      double gain) noexcept;

    juce::dsp::ProcessSpec spec {};
    // The instance's generator, and the two noise sources (channel 0 and 1) that
    // take turns drawing from it, sample by sample; drawNoise draws for both.
    stk::Random15 generator;
    std::array<stk::Noise, 2> noise;
    std::array<juce::dsp::IIR::Coefficients<double>::Ptr, numShapingSteps> stepCoefficients;
    // The same coefficients as plain values, read by the audio loop.
    std::array<Biquad, numShapingSteps> biquads {};
    // Per channel and step.
    std::array<std::array<BiquadState, numShapingSteps>, 2> states {};
    // The drawn noise of one chunk, channel after channel.
    static constexpr int chunkLength = 256;
    std::array<double, 2 * chunkLength> rectified {};
    // The generator's draws for one chunk, both channels interleaved as drawn.
    std::array<int, 2 * chunkLength> draws {};
    double level = 0.0;
    double colourFactor = 0.0;
    bool formulaFlag = false;
};
