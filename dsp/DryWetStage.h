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
    void setWetProportion (float wet) { applyWetProportion (static_cast<double> (juce::jlimit (0.0f, 1.0f, wet))); }
    void setMixingRule (juce::dsp::DryWetMixingRule rule);

    void process (juce::AudioBuffer<double>& dry) noexcept;

    // True while the mix is exactly the dry block: the wet proportion is 0 (every
    // mixing rule then gives the dry signal a volume of 1 and the wet one 0) and the
    // mixer's volume ramps have run out. Owners may then leave the dry block as it is
    // and skip both setWet and process.
    bool isDryOnly() const noexcept { return wetProportion == 0.0 && rampSamplesLeft == 0; }

    juce::AudioBuffer<double>& getWetBuffer() noexcept { return wetBuffer; }

    // Copies the processed signal into the wet buffer without reallocating.
    void setWet (const juce::AudioBuffer<double>& processed) noexcept;

private:
    void applyWetProportion (double wet) noexcept;
    static int rampLengthFor (double sampleRate) noexcept;

    juce::AudioBuffer<double> wetBuffer { 2, 4096 };
    juce::dsp::DryWetMixer<double> mixer;

    // The mixer's ramps are not visible from outside, so they are followed here: a
    // change of proportion or rule may start a full ramp, preparing settles them.
    double wetProportion = 1.0; // the mixer starts fully wet
    int rampLength = rampLengthFor (44100.0);
    int rampSamplesLeft = 0;
};
