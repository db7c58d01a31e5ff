#include "dsp/DryWetStage.h"

DryWetStage::DryWetStage()
{
    wetBuffer.clear();
    mixer.setMixingRule (juce::dsp::DryWetMixingRule::linear);
    mixer.setWetLatency (0.0);
}

void DryWetStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    wetBuffer.setSize (static_cast<int> (spec.numChannels), static_cast<int> (spec.maximumBlockSize), false, true,
                       false);
    wetBuffer.clear();
    mixer.prepare (spec);
}

void DryWetStage::setMix (float dryAmount)
{
    mixer.setWetMixProportion (static_cast<double> (juce::jlimit (0.0f, 1.0f, 1.0f - dryAmount)));
}

void DryWetStage::setWet (const juce::AudioBuffer<double>& processed) noexcept
{
    wetBuffer.makeCopyOf (processed, true);
}

void DryWetStage::process (juce::AudioBuffer<double>& dry) noexcept
{
    mixer.pushDrySamples (juce::dsp::AudioBlock<const double> (dry));
    juce::dsp::AudioBlock<double> wetBlock (wetBuffer);
    mixer.mixWetSamples (wetBlock);

    if (&dry != &wetBuffer)
        dry.makeCopyOf (wetBuffer, true);
}
