#pragma once

#include "dsp/stk/Noise.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>

// Adds tape hiss to channels 0 and 1: per channel, white noise is half-wave
// rectified and scaled down, shaped by a fixed chain of shelves and peaks, scaled
// by the colour factor and the level (in percent) and added to the signal.
class HissGenerator
{
public:
    static constexpr int numShapingSteps = 5;

    // Each noise source seeds the constructing thread's generator from the time.
    explicit HissGenerator (stk::DSPHost& host);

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
        return *filters[static_cast<size_t> (2 * step)]->coefficients;
    }

    // The frequency a shaping step is designed at for a rate: its nominal
    // frequency, unless that lies at or above half the rate.
    static double designFrequency (int step, double sampleRate) noexcept;

private:
    juce::dsp::IIR::Filter<double>& filter (int step, int channel) noexcept
    {
        return *filters[static_cast<size_t> (2 * step + channel)];
    }

    juce::dsp::ProcessSpec spec{};
    std::array<stk::Noise, 2> noise;
    // Two of each shaping step, one per channel: index 2 * step + channel.
    std::array<std::unique_ptr<juce::dsp::IIR::Filter<double>>, 2 * numShapingSteps> filters;
    double level = 0.0;
    double colourFactor = 0.0;
    bool formulaFlag = false;
};
