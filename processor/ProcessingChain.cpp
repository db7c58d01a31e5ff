#include "processor/AudioBufferCopies.h"
#include "processor/PluginProcessor.h"

void PluginProcessor::processChain (juce::AudioBuffer<double>& block)
{
    workBuffer.makeCopyOf (block, true);

    inputGain->process (workBuffer);

    // The input peaks always follow the input gain.
    updatePeakMeter (workBuffer, 0, peakMeters[0]);
    updatePeakMeter (workBuffer, 1, peakMeters[1]);

    if (globalRawInput.load() != 0.0f)
        updateInputLevelMeters (workBuffer);

    outputGain->process (workBuffer);

    // The final stage's wet proportion stays 1: the block leaves fully processed.
    dryWetStage->setWet (workBuffer);
    dryWetStage->process (block);

    if (settingValues.get (102) != 0.0f)
        invertPolarity (block);
}
