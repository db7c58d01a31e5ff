#include "dsp/DryWetStage.h"

#include "dsp/BlockCopy.h"

DryWetStage::DryWetStage()
{
    wetBuffer.clear();
    mixer.setMixingRule (juce::dsp::DryWetMixingRule::linear);
    mixer.setWetLatency (0.0);
}

int DryWetStage::rampLengthFor (double sampleRate) noexcept
{
    // The mixer's 50 ms volume ramps, counted in samples as the mixer counts them.
    return static_cast<int> (std::floor (0.05 * sampleRate));
}

void DryWetStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Start from an empty buffer: the constructor's storage for 2 x 4096 counts a few
    // bytes less than setSize asks for that size, so with a 4096-sample maximum the
    // first full block after a shorter one would reallocate on the audio thread.
    wetBuffer = juce::AudioBuffer<double>();
    wetBuffer.setSize (static_cast<int> (spec.numChannels), static_cast<int> (spec.maximumBlockSize), false, true,
                       false);
    wetBuffer.clear();
    mixer.prepare (spec);
    // Preparing resets the mixer, which puts both volumes on their targets at once.
    rampLength = rampLengthFor (spec.sampleRate);
    rampSamplesLeft = 0;
}

void DryWetStage::setMix (float dryAmount)
{
    applyWetProportion (static_cast<double> (juce::jlimit (0.0f, 1.0f, 1.0f - dryAmount)));
}

void DryWetStage::applyWetProportion (double wet) noexcept
{
    if (!(wet == wetProportion))
    {
        wetProportion = wet;
        rampSamplesLeft = rampLength;
    }
    mixer.setWetMixProportion (wet);
}

void DryWetStage::setMixingRule (juce::dsp::DryWetMixingRule rule)
{
    mixer.setMixingRule (rule);
    rampSamplesLeft = rampLength;
}

void DryWetStage::setWet (const juce::AudioBuffer<double>& processed) noexcept
{
    copyBlock (processed, wetBuffer);
}

void DryWetStage::process (juce::AudioBuffer<double>& dry) noexcept
{
    mixer.pushDrySamples (juce::dsp::AudioBlock<const double> (dry));
    juce::dsp::AudioBlock<double> wetBlock (wetBuffer);
    mixer.mixWetSamples (wetBlock);
    rampSamplesLeft = juce::jmax (0, rampSamplesLeft - static_cast<int> (wetBlock.getNumSamples()));

    copyBlock (wetBuffer, dry);
}
