#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/API5500.h"
#include "dsp/BWLimiter.h"
#include "dsp/BlockDelayLine.h"
#include "dsp/DryWetStage.h"
#include "dsp/GainRamp.h"
#include "dsp/HissGenerator.h"
#include "dsp/ModulationUnit.h"
#include "dsp/Q_204.h"
#include "dsp/Q_216.h"
#include "dsp/SaturationEngine.h"
#include "dsp/SaturatorPair.h"
#include "dsp/StateVariableHighPass.h"
#include "dsp/StereoFilter.h"
#include "dsp/SubProcessor.h"
#include "dsp/ToneBlock.h"
#include "dsp/stk/DSPHost.h"
#include "processor/ChainProbe.h"
#include "processor/GlobalOptionQueue.h"
#include "processor/Identifiers.h"
#include "processor/ModuleGlobals.h"
#include "processor/PeakMeter.h"
#include "processor/PresetFolder.h"
#include "processor/SettingSlots.h"

#include <array>
#include <atomic>
#include <limits>
#include <memory>

class PluginProcessor : public juce::AudioProcessor,
                        public juce::AudioProcessorValueTreeState::Listener,
                        public juce::MultiTimer,
                        public juce::AudioProcessorParameter::Listener
{
public:
    PluginProcessor();
    ~PluginProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    bool supportsDoublePrecisionProcessing() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Called on the thread that changed the parameter: the audio thread for VST3
    // automation, the message thread for the editor and state restores.
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    void timerCallback (int timerID) override;

    // These hide juce::MultiTimer's own so the processor knows, without taking the
    // timer list's lock, whether timer 1 (the preset bar's modified mark) runs:
    // parameterChanged asks on the audio thread.
    void startTimer (int timerID, int intervalInMilliseconds) noexcept;
    void stopTimer (int timerID) noexcept;

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool) override {}

    //==============================================================================
    void captureHostInfo();
    void updateLatency();

    // Puts the saturation engine's settings back to its default table (the settings menu
    // asks for it on every click). The audio thread does it at the start of its next block,
    // so no block runs with half of them changed and nothing is sized or allocated; the
    // drive the tape calibration sets every calibrated block keeps its value. Any thread.
    void requestEngineDefaults() noexcept { engineDefaultsRequested.store (true); }
    bool isEngineDefaultsRequestPending() const noexcept { return engineDefaultsRequested.load(); }

    // Suspends (0) or restores (1) one of the 13 suspendable parameters; the ID
    // is matched without regard to case. Message thread.
    void setParameterState (const juce::String& parameterID, int state);
    bool getParameterState (const juce::String& parameterID) const;

    // Recomputes the tone section from its calibration slots and Bias LO.
    void updateToneSection (float leftOffset, float rightOffset);

    //==============================================================================
    // Tape calibration, on the audio thread for every block processed with the tape
    // switched in: the block's level joins the running mean, which selects or blends
    // the stored calibration vectors of the current formula and speed.
    void updateTapeCalibration (const juce::AudioBuffer<double>& buffer) noexcept;
    // The second half of updateTapeCalibration: applies the vectors for a mean level.
    void applyCalibrationForLevel (float meanLevel) noexcept;
    // Applies one calibration entry (0 to 80) to its slot and target; other indices do nothing.
    void setCalibrationValue (int index, float value) noexcept;

    // Takes Tape SW, Formula SW and IPS SW into the tape model: mode, formula and
    // speed slots, a restarted level history, speed make-up gains, output shelf.
    // Runs on the thread that changed a tape switch, or from timer 15.
    void applyTapeSettings() noexcept;
    // Fades the output down, applies the tape settings at the bottom, fades back up.
    void startDimTransition();

    // One "EXTRA" (or other section) entry of the state tree. Message thread.
    void setStateTreeValue (juce::var value, juce::String id, juce::String section);
    juce::var getStateTreeValue (juce::String id, juce::String section);
    static constexpr const char* missingStateValue = "Invalid Tree!!";

    // Indices of parameterStates, in table order.
    enum ParameterStateEntry
    {
        wowEntry = 0,
        flutterEntry,
        lofiRangeEntry,
        delayHighPassEntry,
        delayLowPassEntry,
        delayFeedbackEntry,
        delayOffsetEntry,
        delayBlendEntry,
        lowShelfGainEntry,
        highShelfGainEntry,
        biasLowEntry,
        biasHighEntry,
        hissEntry
    };

    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }
    const juce::StringArray& getParameterIDs() const noexcept { return parameterIDs; }
    SettingSlots& getSettingValues() noexcept { return settingValues; }
    const juce::dsp::ProcessSpec& getProcessSpec() const noexcept { return processSpec; }
    const juce::String& getWrapperTypeName() const noexcept { return wrapperTypeName; }
    const juce::String& getOperatingSystemName() const noexcept { return operatingSystemName; }
    int getLevelHistoryLength() const noexcept { return levelHistoryLength; }
    // Read while no block runs (tests, after prepare).
    const juce::Array<float>& getLevelHistory() const noexcept { return levelHistory; }
    bool isLevelHistoryResetPending() const noexcept { return levelHistoryResetPending.load(); }
    const std::array<float, 4>& getCalibrationThresholds() const noexcept { return calibrationThresholds; }
    float getDimGain() const noexcept { return dimGain.load(); }
    BlockDelayLine& getBypassDelay() noexcept { return *bypassDelay; }
    ModulationUnit& getModulationUnit1() noexcept { return modulationUnit1; }
    ModulationUnit& getModulationUnit2() noexcept { return modulationUnit2; }
    GainRamp& getInputGain() noexcept { return *inputGain; }
    GainRamp& getOutputGain() noexcept { return *outputGain; }
    GainRamp& getSideGain() noexcept { return *sideGain; }
    GainRamp& getSpeedGainIn() noexcept { return *speedGainIn; }
    GainRamp& getSpeedGainOut() noexcept { return *speedGainOut; }
    stk::DSPHost& getDspHost() noexcept { return dspHost; }
    SaturatorPair& getSaturatorPair() noexcept { return saturatorPair; }
    SaturationEngine& getSaturationEngine() noexcept { return saturationEngine; }
    HissGenerator& getHiss() noexcept { return hiss; }
    Q_204& getTapeDelay1() noexcept { return *tapeDelay1; }
    Q_204& getTapeDelay2() noexcept { return *tapeDelay2; }
    DryWetStage& getDryWetStage() noexcept { return *dryWetStage; }
    int getParameterStateEntry (int index) const noexcept
    {
        return parameterStates[static_cast<size_t> (index)].load();
    }
    bool isRedDotPending() const noexcept { return redDotPending.load(); }
    void setRedDotPending (bool pending) noexcept { redDotPending.store (pending); }
    // Set by the preset bar while a load re-sends every parameter; the editor clears it.
    // Message thread.
    bool isPresetLoadPending() const noexcept { return presetLoadPending; }
    void setPresetLoadPending (bool pending) noexcept { presetLoadPending = pending; }
    // Set after an editor or preset-bar change of a setting that is not a host parameter.
    // Message thread.
    bool isStateChangedFlagSet() const noexcept { return stateChangedFlag; }
    void setStateChangedFlag (bool changed) noexcept { stateChangedFlag = changed; }
    // Index 0 to 4 for bands 1 to 5 of the dynamic equaliser.
    SubProcessor& getBand (int index) noexcept { return bands[static_cast<size_t> (index)]; }
    BWLimiter& getLimiter() noexcept { return *limiter; }
    StereoFilter& getTonePeakFilter() noexcept { return *tonePeakFilter; }
    ToneBlock& getToneBlock (int index) noexcept { return *toneBlocks[index == 1 ? 1u : 0u]; }
    StereoFilter& getToneHighPass() noexcept { return *toneHighPass; }
    StereoFilter& getPresenceFilter() noexcept { return presenceFilter; }
    API5500<double>& getLofiLowShelf() noexcept { return lofiLowShelf; }
    API5500<double>& getLofiHighShelf() noexcept { return lofiHighShelf; }
    API5500<double>& getLofiPeak() noexcept { return lofiPeak; }
    StereoFilter& getLowShelfFilter() noexcept { return lowShelfFilter; }
    StereoFilter& getHighShelfFilter() noexcept { return highShelfFilter; }
    StereoFilter& getOutputShelf() noexcept { return outputShelf; }
    StereoFilter& getBiasLowFilter (int index) noexcept { return biasLowFilters[index == 1 ? 1u : 0u]; }
    StereoFilter& getBiasHighFilter (int index) noexcept { return biasHighFilters[index == 1 ? 1u : 0u]; }
    bool isHostPlaying() const noexcept { return hostIsPlaying.load (std::memory_order_relaxed); }
    float getAudioDimming() const noexcept { return audioDimming.load(); }
    juce::ThreadPool& getPool() noexcept { return pool; }
    const PresetFolder& getPresetFolder() const noexcept { return presetFolder; }
    juce::MemoryBlock& getAbStateA() noexcept { return abStateA; }
    juce::MemoryBlock& getAbStateB() noexcept { return abStateB; }
    int getAbCurrentSlot() const noexcept { return abCurrentSlot; }
    void setAbCurrentSlot (int slot) noexcept { abCurrentSlot = slot; }

    // Options kept in the preset files. The getter answers the stored text, or
    // the integer -1 when the Default holds no such entry.
    juce::var getDefaultPresetOption (juce::String id, juce::String section);
    void setDefaultPresetOption (juce::var value, juce::String id, juce::String section);
    // Runs on a pool thread, from SetGlobalOptionJob only.
    void writeGlobalOptionToPresets (juce::var newValue, juce::String id, juce::String section, juce::var initialValue);
    // Queues a SetGlobalOptionJob that writes an "EXTRA" option into every preset file.
    void queueGlobalOptionJob (juce::var newValue, const juce::String& id);
    // A Hiss Dim change made off the message thread whose option job timer 8 has not yet queued.
    bool isHissDimOptionPending() const noexcept { return hissDimOptionPending.load(); }

    //==============================================================================
    // Meters. Measurements run on the audio thread; the editor reads on the message
    // thread. Index 0 input left, 1 input right, 2 output left, 3 output right.
    void prepareMeters (const juce::dsp::ProcessSpec& spec);
    void updateLevelMeter (const juce::AudioBuffer<double>& buffer, int channel, std::atomic<double>& value,
                           juce::Array<float>& history) noexcept;
    void updatePeakMeter (const juce::AudioBuffer<double>& buffer, int channel, PeakMeter& meter) noexcept;
    // Message thread: each read takes the highest mean level since the previous read.
    double getLevelMeterValue (bool output, int channel) noexcept;
    double getPeakMeterValue (bool output, int channel) const noexcept;
    const PeakMeter& getPeakMeter (int index) const noexcept { return peakMeters[static_cast<size_t> (index)]; }
    float getMeterFloor() const noexcept { return meterFloor; }
    int getLevelMeterHistoryLength() const noexcept { return levelMeterHistoryLength; }
    static int meterHistoryLengthFor (int maximumBlockSize) noexcept;

    //==============================================================================
    // Stereo stages, run by the chain on the audio thread on the block in place.
    // Mid and side are formed on channels 0 and 1: extractMid leaves the mid on
    // both, extractSide the side on both; decodeMidSide rebuilds left and right
    // from channel 0 of each.
    void extractMid (juce::AudioBuffer<double>& buffer) noexcept;
    void extractSide (juce::AudioBuffer<double>& buffer) noexcept;
    void decodeMidSide (const juce::AudioBuffer<double>& mid, const juce::AudioBuffer<double>& side,
                        juce::AudioBuffer<double>& destination) noexcept;
    // Side gain of the width stage from slots 197 and 199 and the limiter's gain reduction.
    void updateSideGainTarget() noexcept;
    void processMidSideStage (juce::AudioBuffer<double>& block) noexcept;
    juce::SmoothedValue<double>& getGainReductionMeter() noexcept { return gainReductionMeter; }

    void prepareLimiterStage (const juce::dsp::ProcessSpec& spec);
    void resetLimiterStage() noexcept;
    // Limits the block and updates the smoothed gain reduction from its levels.
    void processLimiterStage (juce::AudioBuffer<double>& block) noexcept;

    void prepareSaturationLayer (const juce::dsp::ProcessSpec& spec);
    void processSaturationLayer (juce::AudioBuffer<double>& block) noexcept;
    void prepareSideHighPassStage (const juce::dsp::ProcessSpec& spec);
    void processSideHighPassStage (juce::AudioBuffer<double>& block) noexcept;

    juce::dsp::StateVariableTPTFilter<double>& getLayerHighPassSvf() noexcept { return *layerHighPassSvf; }
    StereoFilter& getLayerHighPass() noexcept { return *layerHighPass; }
    Q_216& getLayerSaturator() noexcept { return *layerSaturator; }
    double getLayerCutoff() const noexcept { return layerCutoff; }
    double getLayerDriveBase() const noexcept { return layerDriveBase; }
    // Written by the tape calibration on the audio thread.
    double getLayerLevelDb() const noexcept { return layerLevelDb; }
    void setLayerLevelDb (double dB) noexcept { layerLevelDb = dB; }
    StateVariableHighPass& getSideHighPassFilter() noexcept { return *sideHighPassFilter; }
    Q_216& getSideSaturator (int index) noexcept { return *sideSaturators[index == 1 ? 1u : 0u]; }
    float getSideHighPassAmount() const noexcept { return sideHighPassAmount; }

    static constexpr int numParameterStates = 13;

    // Tests and reference renders fix the hiss, which otherwise differs from instance
    // to instance: its noise restarts from this seed. While no block runs.
    void seedNoise (std::uint32_t seed) noexcept { hiss.seedNoise (seed); }

    // Tests listen to the chain's stages through a probe; set while no block runs.
    void setChainProbe (ChainProbe* newProbe) noexcept { chainProbe = newProbe; }

    //==============================================================================
    // Filter stages. The prepare functions run from prepareToPlay; the process
    // functions run on the audio thread and change the chain's block in place.
    void prepareLoFi (const juce::dsp::ProcessSpec& spec);
    void processLoFi (juce::AudioBuffer<double>& block) noexcept;
    void prepareFilters (const juce::dsp::ProcessSpec& spec);
    void prepareToneSection (const juce::dsp::ProcessSpec& spec);
    void processToneSection (juce::AudioBuffer<double>& block) noexcept;

private:
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    void addBoolParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* id,
                           const char* name, float defaultSource, std::function<juce::String (bool, int)> valueText,
                           std::function<bool (const juce::String&, bool current)> textValue);
    void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* id,
                            const char* name, float defaultSource, float minimum, float maximum, float interval,
                            float skew, bool symmetricSkew, std::function<juce::String (float, int)> valueText,
                            std::function<float (const juce::String&)> textValue);

    // The parameter-change dispatch: one row per identifier, matched exactly.
    // The slot (0 for none) is stored first, then the row's action runs with the
    // new value. Rows and actions live in ParameterChanges.cpp.
    struct ParameterChangeRow
    {
        const char* id;
        int slot;
        void (PluginProcessor::*action) (float);
    };
    static const std::array<ParameterChangeRow, 36> parameterChangeRows;

    bool isEntryOn (ParameterStateEntry entry) const noexcept { return getParameterStateEntry (entry) != 0; }

    void applyModulationSwitch (float v);
    void applyDelaySwitch (float v);
    void applyDelayRate (float v);
    void applyDelayFeedback (float v);
    void applyDelayOffset (float v);
    void applyDelayBlend (float v);
    void applyDelayLowPass (float v);
    void applyDelayHighPass (float v);
    void applyInputGain (float v);
    void applyOutputGain (float v);
    void applyHiss (float v);
    void applyHissDim (float v);
    void applyLowShelfGain (float v);
    void applyHighShelfGain (float v);
    void applyTapeSwitchChange (float v);
    void applyLofiRange (float v);
    void applyAudioDimming (float v);
    void applyBiasLowSwitch (float v);
    void applyBiasLow (float v);
    void applyBiasHigh (float v);
    void applyWow (float v);
    void applyFlutter (float v);
    void applyFlange (float v);

    // Whether the latency reported to the host is the tape's delay (Modulation SW on,
    // Flange SW off) rather than 0; every output is aligned to it.
    bool isDelayedByTheTape() const noexcept;
    void alignPassedThrough (juce::AudioBuffer<double>& work, bool tapeRuns) noexcept;
    void runBypassDelay (juce::AudioBuffer<double>& block, bool late) noexcept;

    void processInternal (juce::AudioBuffer<double>& buffer);
    void processChain (juce::AudioBuffer<double>& block);
    void processShelves (juce::AudioBuffer<double>& block) noexcept;
    void probe (ChainStage stage, const juce::AudioBuffer<double>& signal) noexcept
    {
        if (chainProbe != nullptr)
            chainProbe->stageRan (stage, signal);
    }
    void processHiss (juce::AudioBuffer<double>& block) noexcept;
    void beginBlock (int numSamples);
    void applyEngineDefaults() noexcept;
    void prepareBuffers();
    void prepareTapeDelays();
    static int levelWindowLengthFor (int maximumBlockSize, double sampleRate) noexcept;

public:
    // Runs tapeDelay1 on the block while DLY SW is on. A delay that was off has no
    // glide in flight: switching it on plays the set delay time at once, where a
    // glide from an old time would sweep the echo (a chirp), and it starts from
    // silent lines, where the old ones would replay the audio of its last use.
    void runTapeDelay1 (juce::AudioBuffer<double>& block, bool switchedOn) noexcept;

private:
    void updateInputLevelMeters (const juce::AudioBuffer<double>& buffer) noexcept;
    void advancePeakMeters() noexcept;
    void stepDimmingDown();
    void stepDimmingUp();
    void loadInitialPreset();
    void readDefaultPresetOptions();
    // The Default preset's document (with no Default, the first listed file's),
    // or nothing when it cannot be read or has another root.
    std::unique_ptr<juce::XmlElement> readDefaultPresetDocument() const;
    // The stored text of an option entry of that document, or the integer -1.
    static juce::var optionFromDocument (const juce::XmlElement* document, const juce::String& id,
                                         const juce::String& section);
    // The level in dB of the window gathered so far, as it enters the history.
    float gatheredWindowLevel() const noexcept;
    void queuePostedHissDimOption();

    //==============================================================================
    juce::StringArray parameterIDs;
    SettingSlots settingValues;
    juce::String wrapperTypeName;
    juce::String operatingSystemName;
    PresetFolder presetFolder;
    std::atomic<bool> redDotPending { false };
    juce::MemoryBlock abStateB, abStateA;
    int abCurrentSlot = 0;
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState parameters;
    bool stateChangedFlag = false;
    juce::AudioBuffer<double> dryBuffer;
    juce::dsp::ProcessSpec processSpec { 44100.0, 512, 2 };
    juce::AudioBuffer<double> workBuffer;
    // The bands' shared side chain, sized in prepareToPlay.
    juce::AudioBuffer<double> sideChainBuffer;
    ChainProbe* chainProbe = nullptr;

    // Level meters: the audio thread raises levelMeterValues, a read takes the value
    // and leaves NaN, meaning no block measured since (the held value is shown).
    std::array<std::atomic<double>, 4> levelMeterValues { { { std::numeric_limits<double>::quiet_NaN() },
                                                            { std::numeric_limits<double>::quiet_NaN() },
                                                            { std::numeric_limits<double>::quiet_NaN() },
                                                            { std::numeric_limits<double>::quiet_NaN() } } };
    std::array<std::atomic<double>, 4> levelMeterHeld { { { -63.0 }, { -63.0 }, { -63.0 }, { -63.0 } } };
    float meterFloor = -63.0f;
    std::array<juce::Array<float>, 4> levelMeterHistories; // audio thread only after prepare
    int levelMeterHistoryLength = 8;
    std::array<PeakMeter, 4> peakMeters;

    std::unique_ptr<DryWetStage> dryWetStage;

    static constexpr int numBands = 5;
    std::array<SubProcessor, numBands> bands;
    SaturationEngine saturationEngine;

    // The slow unit follows the tape calibration; the second one, in the wide
    // range, follows Wow and Flutter.
    ModulationUnit modulationUnit1, modulationUnit2;

    float bypassDelayMs = 1.1f;
    std::unique_ptr<BlockDelayLine> bypassDelay;
    // Stands in for the tape's delay while the tape is passed through; it hears every
    // block (alignBuffer is its scratch copy while the tape runs). Audio thread only.
    BlockDelayLine passThroughDelay;
    juce::AudioBuffer<double> alignBuffer;

    // Sample rate and warning switches of the STK-style objects below; declared
    // before them so it outlives them.
    stk::DSPHost dspHost;
    std::unique_ptr<Q_204> tapeDelay1 = std::make_unique<Q_204> (dspHost);
    // The fixed second delay never gets a delay time, so it reads at its longest, and its
    // wet path runs only while the blend fades out after a start (tens of milliseconds):
    // a line longer than that run reads nothing but silence, and 18 s of it per channel
    // would be memory that is never read.
    static constexpr double fixedDelayLongestSeconds = 0.5;
    std::unique_ptr<Q_204> tapeDelay2 = std::make_unique<Q_204> (dspHost, fixedDelayLongestSeconds);
    bool tapeDelay1Running = false; // audio thread only

    std::unique_ptr<GainRamp> inputGain, outputGain, sideGain;
    static constexpr double automationRampSeconds = 0.05;

    // Saturation layer: a saturated, high-passed copy added far below the signal.
    std::unique_ptr<juce::dsp::StateVariableTPTFilter<double>> layerHighPassSvf =
        std::make_unique<juce::dsp::StateVariableTPTFilter<double>>();
    std::unique_ptr<StereoFilter> layerHighPass = std::make_unique<StereoFilter> (StereoFilter::highPass);
    double layerCutoff = 60.0;
    std::unique_ptr<Q_216> layerSaturator = std::make_unique<Q_216> (dspHost);
    double layerDriveBase = 0.04;
    double layerLevelDb = 3.1622776601683795e-4; // 10^-3.5 until the tape calibration sets it
    // Side high-pass stage.
    std::unique_ptr<StateVariableHighPass> sideHighPassFilter = std::make_unique<StateVariableHighPass>();
    std::array<std::unique_ptr<Q_216>, 2> sideSaturators { std::make_unique<Q_216> (dspHost),
                                                           std::make_unique<Q_216> (dspHost) };
    float sideHighPassAmount = 1.0f;
    // The layer's scratch copy, sized at prepare.
    juce::AudioBuffer<double> layerBuffer;

    // Tone section: a peak, two tone blocks and a high-pass.
    std::unique_ptr<StereoFilter> tonePeakFilter;
    std::array<std::unique_ptr<ToneBlock>, 2> toneBlocks;
    std::unique_ptr<StereoFilter> toneHighPass;

    SaturatorPair saturatorPair { dspHost };
    HissGenerator hiss { dspHost };

    StereoFilter presenceFilter { StereoFilter::peak };

    std::unique_ptr<BWLimiter> limiter;

    // Smoothed gain reduction of the limiter stage in dB; audio thread only.
    juce::SmoothedValue<double> gainReductionMeter;

    // Lo-fi equaliser sections.
    API5500<double> lofiLowShelf { "lowShelf" };
    API5500<double> lofiHighShelf { "highShelf" };
    API5500<double> lofiPeak { "peak" };

    // Fixed shelves: LS / HS controls, the tape output shelf, Bias LO and Bias HI.
    StereoFilter lowShelfFilter { StereoFilter::lowShelf };
    StereoFilter highShelfFilter { StereoFilter::highShelf };
    StereoFilter outputShelf { StereoFilter::highShelf };
    std::array<StereoFilter, 2> biasLowFilters { StereoFilter (StereoFilter::lowShelf),
                                                 StereoFilter (StereoFilter::lowShelf) };
    std::array<StereoFilter, 2> biasHighFilters { StereoFilter (StereoFilter::highShelf),
                                                  StereoFilter (StereoFilter::highShelf) };

    // Levels in dB of the last levelHistoryLength windows of tape audio, oldest first.
    // Sized by prepareToPlay; afterwards only the audio thread touches it. Other
    // threads ask for a restart through levelHistoryResetPending, which the next
    // calibrated block carries out before it adds its own samples.
    juce::Array<float> levelHistory;
    int levelHistoryLength = 8;

    // Each history entry is the level of one window of the prepared block length
    // (above 48 kHz, of as long as that block lasts at 48 kHz), however the host cuts
    // its blocks: a level taken from a host block of a few samples would follow the
    // waveform's phase, and the calibrated settings would jump from block to block.
    // The window being gathered: sums of squares per channel, samples so far, and
    // whether any of it came in mono.
    int levelWindowLength = 512;
    int levelWindowCount = 0;
    std::array<double, 2> levelWindowSumOfSquares { { 0.0, 0.0 } };
    bool levelWindowMono = false;
    // Set by every reset of the history: the first calibrated block after it applies
    // a calibration even when it does not fill a window.
    bool calibrationAwaitsFirstBlock = true;
    std::array<float, 4> calibrationThresholds { { -12.0f, -18.0f, -24.0f, -30.0f } };
    // Audio thread: the Bias HI lift (dB) in the engine's drive value at the last
    // calibrated block; a change of it glides the drive value.
    float calibratedBiasHighLift = 0.0f;
    std::atomic<bool> levelHistoryResetPending { false };

    std::atomic<float> audioDimming { 1.0f };
    int audioDimmingDefault = 1;
    float dimFloorDb = -6.0f;
    // Written by the dimming timers on the message thread, read by the audio thread.
    std::atomic<float> dimGain { 1.0f };
    // A tape switch changed off the message thread while dimming is on: timer 8
    // starts the transition, since starting timers takes locks.
    std::atomic<bool> dimTransitionRequested { false };
    // Set by requestEngineDefaults, taken by the audio thread at the start of a block.
    std::atomic<bool> engineDefaultsRequested { false };
    // Hiss Dim changed and its option job not yet queued; message thread queues it.
    std::atomic<bool> hissDimOptionPending { false };
    // Written once per block by the audio thread; the editor's meters and pages poll it.
    std::atomic<bool> hostIsPlaying { false };
    std::unique_ptr<GainRamp> speedGainIn, speedGainOut;

    // Written on the message thread, read by parameter changes on any thread.
    std::array<std::atomic<int>, numParameterStates> parameterStates {};
    bool presetLoadPending = false;

    // Mirrors whether timer 1 runs, for parameterChanged on the audio thread.
    std::atomic<bool> presetMarkTimerRunning { false };

    // Keeps the host's state calls apart from entry edits when a host makes them
    // on another thread than the message thread.
    juce::CriticalSection stateTreeLock;

    // Double copy of float host blocks, sized in prepareToPlay so the float path
    // never allocates on the audio thread.
    juce::AudioBuffer<double> floatPathBuffer;

    // The option writes queueGlobalOptionJob asks for, done in order by the pool's jobs.
    GlobalOptionQueue globalOptionWrites;

    // Declared last so it is destroyed first: its jobs use the members above.
    juce::ThreadPool pool { 3 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
