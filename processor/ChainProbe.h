#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The stages of the processing chain, in the order a block meets them. A probe
// installed on the processor hears each stage that runs; tests use it to check
// the order. Without a probe the chain pays one predictable branch per stage.
enum class ChainStage
{
    inputGain,
    inputPeakMeters,
    preShelves,
    rawInputMeters,
    speedGainIn,
    sideChainCopy,
    lofi,
    formulaMakeUpIn,
    bands,
    calibration,
    biasHigh,
    saturationEngine,
    modulation,
    tapeDelay1,
    tapeDelay2,
    saturationLayer,
    sideHighPass,
    biasLow,
    toneSection,
    saturatorPair,
    presence,
    midSide,
    limiterReset,
    limiter,
    outputShelf,
    postShelves,
    midSideAfterShelves,
    hiss,
    speedGainOut,
    formulaMakeUpOut,
    outputGain,
    dryWet,
    dimming,
    polarity,
};

class ChainProbe
{
public:
    virtual ~ChainProbe() = default;
    // Called on the audio thread right after a stage, with the signal as that stage
    // left it (the work buffer; the block from the dry/wet stage on). Must not
    // allocate or block.
    virtual void stageRan (ChainStage stage, const juce::AudioBuffer<double>& signal) noexcept = 0;
};
