#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// Limits samples to a ceiling: positive samples bend onto it through a soft knee,
// negative samples are cut hard at the mirrored ceiling.
class MClipper
{
public:
    MClipper() { updateLevels(); }

    void prepare (const juce::dsp::ProcessSpec& newSpec) noexcept { spec = newSpec; }
    void setThreshold (double dB) noexcept;
    double getThreshold() const noexcept { return thresholdDb; }
    // Width of the knee in dB, centred on the ceiling. A width of 0 (or less) clips hard.
    void setKnee (double dB) noexcept;
    double getKnee() const noexcept { return kneeDb; }
    void setSoftKnee (bool shouldUseKnee) noexcept { softKnee = shouldUseKnee; }

    void process (juce::AudioBuffer<double>& buffer) noexcept;
    double processSample (double x) const noexcept;

private:
    void updateLevels() noexcept;

    double thresholdDb = 0.0;
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    double kneeDb = 10.0;
    bool softKnee = true;

    // Ceiling, and the knee's lower and upper ends, as linear levels.
    double ceiling = 1.0, kneeLow = 1.0, kneeHigh = 1.0;
};
