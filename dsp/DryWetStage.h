#pragma once

#include <juce_dsp/juce_dsp.h>

// Mixes a processed block with the unprocessed one through JUCE's dry/wet mixer
// (50 ms volume ramps). The owner copies the processed signal into wetBuffer and
// then calls process with the dry block, which receives the mix.
class DryWetStage
{
public:
    DryWetStage();

    void prepare (const juce::dsp::ProcessSpec& spec);

    // dryAmount 0 passes only the processed signal, 1 only the dry one.
    void setMix (float dryAmount);
    // The mixer's wet proportion directly, limited to 0 ... 1.
    void setWetProportion (float wet) { mixer.setWetMixProportion (static_cast<double> (juce::jlimit (0.0f, 1.0f, wet))); }
    void setMixingRule (juce::dsp::DryWetMixingRule rule) { mixer.setMixingRule (rule); }

    void process (juce::AudioBuffer<double>& dry) noexcept;

    juce::AudioBuffer<double>& getWetBuffer() noexcept { return wetBuffer; }

    // Copies the processed signal into the wet buffer without reallocating.
    void setWet (const juce::AudioBuffer<double>& processed) noexcept;

private:
    juce::AudioBuffer<double> wetBuffer { 2, 4096 };
    juce::dsp::DryWetMixer<double> mixer;
};
