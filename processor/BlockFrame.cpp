#include "dsp/BlockCopy.h"
#include "processor/AudioBufferCopies.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
// Runs fn on consecutive views of the buffer no longer than maxBlock samples.
// Hosts may send blocks longer than announced; every fixed buffer of the chain
// is sized for the announced maximum.
template <typename Sample, typename Fn> void forEachChunk (juce::AudioBuffer<Sample>& buffer, int maxBlock, Fn&& fn)
{
    const int n = buffer.getNumSamples();
    if (n <= maxBlock)
    {
        fn (buffer);
        return;
    }

    for (int start = 0; start < n; start += maxBlock)
    {
        juce::AudioBuffer<Sample> chunk (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                         juce::jmin (maxBlock, n - start));
        fn (chunk);
    }
}
} // namespace

void PluginProcessor::prepareBuffers()
{
    const int channels = juce::jmax (2, getTotalNumInputChannels(), getTotalNumOutputChannels(),
                                     static_cast<int> (processSpec.numChannels));
    const int maxBlock = static_cast<int> (processSpec.maximumBlockSize);
    for (auto* b : { &dryBuffer, &workBuffer, &sideChainBuffer, &floatPathBuffer, &alignBuffer })
    {
        b->setSize (channels, maxBlock, false, true, false);
        b->clear();
    }
}

void PluginProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // A block size of 0 would divide by zero in the history and meter lengths.
    const int maxBlock = juce::jmax (1, maximumExpectedSamplesPerBlock);
    const auto* inputBus = getBus (true, 0);
    processSpec = { sampleRate, static_cast<juce::uint32> (maxBlock),
                    static_cast<juce::uint32> (inputBus != nullptr ? inputBus->getNumberOfChannels() : 0) };
    prepareBuffers();

    levelHistoryLength = static_cast<int> (16.0 * std::pow (1024.0 / static_cast<double> (maxBlock), 0.8));
    levelHistory.clearQuick();
    levelHistory.insertMultiple (0, 0.0f, levelHistoryLength);
    levelHistoryResetPending.store (false);
    levelWindowLength = levelWindowLengthFor (maxBlock, sampleRate);
    levelWindowCount = 0;
    levelWindowSumOfSquares = { { 0.0, 0.0 } };
    levelWindowMono = false;
    calibrationAwaitsFirstBlock = true;

    prepareMeters (processSpec);
    startTimer (17, 50);

    dryWetStage->prepare (processSpec);

    for (auto& band : bands)
        band.prepare (processSpec);
    // Loads the engine's default settings for the new rate.
    saturationEngine.reset();
    saturationEngine.prepare (processSpec);

    modulationUnit1.prepare (processSpec);
    // The wide range is chosen before preparing, so the unit starts on its own mapping.
    modulationUnit2.setFlange (true);
    modulationUnit2.prepare (processSpec);

    bypassDelay->prepare (processSpec);
    bypassDelay->setDelaySeconds (bypassDelayMs / 1000.0f);
    passThroughDelay.prepare (processSpec);
    passThroughDelay.setDelaySeconds (bypassDelayMs / 1000.0f);

    dspHost.setSampleRate (sampleRate);
    prepareTapeDelays();
    tapeDelay1Running = false;

    // The gain ramps start exactly at the parameters' gains, so the first block is not faded in.
    const auto rawValue = [this] (const char* id)
    {
        const auto* value = parameters.getRawParameterValue (id);
        return value != nullptr ? value->load() : 0.0f;
    };
    const auto rampGain = [] (float dB) { return juce::jlimit (0.0f, 100.0f, GainRamp::decibelsToGain (dB)); };
    inputGain->setCurrentAndTarget (rampGain (rawValue (ids::input)));
    outputGain->setCurrentAndTarget (rampGain (rawValue (ids::output)));
    // Input and Output move by the host's automation: each change takes at least 50 ms,
    // as the dry/wet stage's volume ramps do, however short the host's blocks.
    for (auto* gain : { inputGain.get(), outputGain.get() })
        gain->setMinimumRampLength (static_cast<int> (automationRampSeconds * sampleRate));
    sideGain->setCurrentAndTarget (rampGain (rawValue (ids::output)));

    prepareSaturationLayer (processSpec);
    prepareSideHighPassStage (processSpec);

    prepareToneSection (processSpec);

    // Limiter stage: back to the stored threshold with a 10 ms release (the tape
    // calibration replaces the release with its next value), then prepared for the rate.
    resetLimiterStage();
    prepareLimiterStage (processSpec);

    // Soft clip, drive 0 and the saturators' 15 Hz DC-blocker cutoff.
    saturatorPair.prepare (processSpec);
    hiss.prepare (processSpec);

    presenceFilter.prepare (processSpec);
    presenceFilter.setFrequency (647.8f);
    presenceFilter.setGain (std::pow (10.0f, -0.0605f));
    presenceFilter.setQ (0.85f);

    prepareFilters (processSpec);
    prepareLoFi (processSpec);

    readDefaultPresetOptions();

    speedGainIn->setCurrentAndTarget (static_cast<float> (std::pow (10.0, -0.45)));
    speedGainOut->setCurrentAndTarget (static_cast<float> (std::pow (10.0, 0.45)));

    // Re-send every parameter so each DSP object takes the current host values.
    for (const auto& id : parameterIDs)
        if (const auto* value = parameters.getRawParameterValue (id))
            parameterChanged (id, value->load());

    // No block runs yet: the tape delays hand what was just sent to their lines now,
    // as their first block would.
    for (auto* delay : { tapeDelay1.get(), tapeDelay2.get() })
        delay->applyPendingSettings();
}

int PluginProcessor::levelWindowLengthFor (int maximumBlockSize, double sampleRate) noexcept
{
    // The calibration feeds back on itself (its level is taken after the bands it sets), so
    // its history must span the same time at every rate: a window of so many samples would
    // last an eighth as long at 384 kHz, and the loop would then hunt at a low frequency.
    // Up to 48 kHz the window is the block, as the calibration was tuned.
    constexpr double tunedRate = 48000.0;
    if (!(sampleRate > tunedRate))
        return maximumBlockSize;
    return static_cast<int> (std::lround (static_cast<double> (maximumBlockSize) * sampleRate / tunedRate));
}

void PluginProcessor::prepareTapeDelays()
{
    for (auto* delay : { tapeDelay1.get(), tapeDelay2.get() })
    {
        delay->prepare (processSpec);
        delay->setSaturationMix (0.0f);
        delay->setLfoFrequency (0.0f);
        delay->setDepth (0.0f);
        delay->setNoiseLevel (-50.0f);
        delay->disableNoise();
        delay->getSaturator().setDrive (0.0f);
    }

    // The host-controlled delay takes its time, feedback, offsets, filters and blend
    // from the parameter re-send below.
    tapeDelay1->setInputGain (static_cast<float> (std::pow (10.0, 0.6)));
    tapeDelay1->setOutputGain (static_cast<float> (std::pow (10.0, -0.3)));
    tapeDelay1->getDryWet().setRule (DryWetMix::Rule::constantPower);

    // The second delay runs on every tape block with fixed settings and blends itself
    // out within its first 60 ms.
    tapeDelay2->setDelayOffsets (0.0f, 0.0f);
    tapeDelay2->setFeedback (0.0f);
    tapeDelay2->setLowPassFrequency (21000.0);
    tapeDelay2->setHighPassFrequency (1.0);
    tapeDelay2->setInputGain (static_cast<float> (std::pow (10.0, 0.15)));
    tapeDelay2->setOutputGain (1.0f);
    tapeDelay2->setSnapScale (30.0);
    tapeDelay2->setBlendFixedAtZero();
}

void PluginProcessor::runTapeDelay1 (juce::AudioBuffer<double>& block, bool switchedOn) noexcept
{
    if (switchedOn && !tapeDelay1Running)
    {
        tapeDelay1->snapToTargets();
        tapeDelay1->startFromSilence();
    }
    tapeDelay1Running = switchedOn;
    if (switchedOn)
        tapeDelay1->process (block);
}

void PluginProcessor::beginBlock (int numSamples)
{
    tapeDelay1->advanceBlend (numSamples);
    tapeDelay2->advanceBlend (numSamples);

    if (engineDefaultsRequested.exchange (false))
        applyEngineDefaults();

    // One store per block: a reader on another thread never sees a passing false.
    bool playing = false;
    if (auto* host = getPlayHead())
        if (const auto position = host->getPosition())
            playing = position->getIsPlaying();
    hostIsPlaying.store (playing, std::memory_order_relaxed);
}

void PluginProcessor::applyEngineDefaults() noexcept
{
    // Only settings that moved away from the table are set again: the others would derive
    // what they already hold. The calibrated drive (setting 35) stays: its table value
    // would change the sound until the next calibrated block sets it back.
    for (int i = 0; i < SaturationSettings::count; ++i)
    {
        if (i == SaturationEngine::calibratedDriveSetting)
            continue;
        const float value = defaultSaturationSettings[static_cast<size_t> (i)];
        if (!(saturationEngine.getSetting (i) == value))
            saturationEngine.setParameter (i, value);
    }
}

void PluginProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    beginBlock (buffer.getNumSamples());
    juce::ScopedNoDenormals noDenormals;

    if (buffer.getNumSamples() > 0)
        forEachChunk (buffer, static_cast<int> (processSpec.maximumBlockSize),
                      [this] (juce::AudioBuffer<double>& chunk) { processInternal (chunk); });
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    beginBlock (buffer.getNumSamples());
    juce::ScopedNoDenormals noDenormals;

    if (buffer.getNumSamples() > 0)
        forEachChunk (buffer, static_cast<int> (processSpec.maximumBlockSize),
                      [this] (juce::AudioBuffer<float>& chunk)
                      {
                          floatPathBuffer.setSize (chunk.getNumChannels(), chunk.getNumSamples(), false, false, true);
                          copyIntoDoubleBuffer (chunk, floatPathBuffer);
                          processInternal (floatPathBuffer);
                          chunk.clear();
                          copyIntoFloatBuffer (floatPathBuffer, chunk);
                      });
}

void PluginProcessor::processInternal (juce::AudioBuffer<double>& buffer)
{
    copyBlock (buffer, dryBuffer);

    // A value that is not a number counts as on.
    const bool bypassed = !(settingValues.get (101) == 0.0f);
    if (bypassed)
        buffer.clear();

    // Raw-input metering measures the block before the input gain.
    if (globalRawInput.load() == 0.0f)
        updateInputLevelMeters (buffer);

    processChain (buffer);

    // The output meters show the chain's output, before a bypassed block is
    // replaced by its dry copy.
    updateLevelMeter (buffer, 0, levelMeterValues[2], levelMeterHistories[2]);
    updateLevelMeter (buffer, 1, levelMeterValues[3], levelMeterHistories[3]);
    updatePeakMeter (buffer, 0, peakMeters[2]);
    updatePeakMeter (buffer, 1, peakMeters[3]);

    // Bypassed, the dry signal leaves at the reported latency. The line hears every block,
    // bypassed or not, so switching Bypass on plays the input of its own moment, never what
    // the line held from the last time it was used.
    const bool late = isDelayedByTheTape();
    if (bypassed && !late)
        copyBlock (dryBuffer, buffer);
    bypassDelay->process (dryBuffer);
    if (bypassed && late)
        copyBlock (dryBuffer, buffer);
}

bool PluginProcessor::isDelayedByTheTape() const noexcept
{
    return settingValues.get (172) != 0.0f && settingValues.get (227) == 0.0f;
}

void PluginProcessor::runBypassDelay (juce::AudioBuffer<double>& block, bool late) noexcept
{
    // A block the host bypasses feeds the line too, delayed or not.
    if (late)
    {
        bypassDelay->process (block);
        return;
    }
    copyBlock (block, dryBuffer);
    bypassDelay->process (dryBuffer);
}

void PluginProcessor::alignPassedThrough (juce::AudioBuffer<double>& work, bool tapeRuns) noexcept
{
    // The tape's modulation delays the signal by 1.1 ms, and while it runs un-flanged that is
    // the latency reported to the host; a block that passes the tape by leaves as late, through
    // a line of the same length. The line hears the signal before the tape on every block, so
    // switching the tape in or out plays the signal of its own moment.
    if (!tapeRuns && isDelayedByTheTape())
    {
        passThroughDelay.process (work);
        return;
    }
    copyBlock (work, alignBuffer);
    passThroughDelay.process (alignBuffer);
}

void PluginProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    if (buffer.getNumSamples() <= 0)
        return;

    const bool late = isDelayedByTheTape();
    forEachChunk (buffer, static_cast<int> (processSpec.maximumBlockSize),
                  [this, late] (juce::AudioBuffer<double>& chunk) { runBypassDelay (chunk, late); });
}

void PluginProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (buffer.getNumSamples() <= 0)
        return;

    const bool late = isDelayedByTheTape();
    forEachChunk (buffer, static_cast<int> (processSpec.maximumBlockSize),
                  [this, late] (juce::AudioBuffer<float>& chunk)
                  {
                      floatPathBuffer.setSize (chunk.getNumChannels(), chunk.getNumSamples(), false, false, true);
                      copyIntoDoubleBuffer (chunk, floatPathBuffer);
                      runBypassDelay (floatPathBuffer, late);
                      chunk.clear();
                      copyIntoFloatBuffer (floatPathBuffer, chunk);
                  });
}

void PluginProcessor::updateLatency()
{
    int latency = 0;
    if (settingValues.get (227) == 0.0f)
    {
        const float seconds = settingValues.get (172) * bypassDelayMs / 1000.0f;
        latency = static_cast<int> (static_cast<double> (seconds) * getSampleRate());
    }

    if (latency != getLatencySamples())
        setLatencySamples (latency);
}
