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

    if (settingValues.getInt (SettingSlots::tapeModeSlot) == 0)
        updateTapeCalibration (workBuffer);

    // With the tape passed through the limiter keeps running on its last settings,
    // but its threshold returns to 0 dB.
    if (settingValues.getInt (SettingSlots::tapeModeSlot) == 1 && settingValues.get (192) != 0.0f)
        setCalibrationValue (75, 0.0f);

    outputGain->process (workBuffer);

    // The final stage's wet proportion stays 1: the block leaves fully processed.
    dryWetStage->setWet (workBuffer);
    dryWetStage->process (block);

    // The dimming transition acts on tape blocks, never on an offline render.
    if (settingValues.getInt (SettingSlots::tapeModeSlot) == 0 && !isNonRealtime())
        block.applyGain (static_cast<double> (dimGain.load()));

    if (settingValues.get (102) != 0.0f)
        invertPolarity (block);
}
