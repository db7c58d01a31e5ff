#pragma once

#include "dsp/BWLimiter.h"
#include "dsp/BlockDelayLine.h"
#include "dsp/CompressorUnit.h"
#include "dsp/FirResampler.h"
#include "dsp/Q_216.h"
#include "dsp/SaturationSettings.h"
#include "dsp/StereoFilter.h"
#include "dsp/stk/DSPHost.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The multiband colouring stage inside the tape stage. The processing signal is
// compressed against a separately high-passed and equalised key signal, driven
// through twelve saturators (fixed stages, drives that follow the gain reduction,
// and a parallel stage that follows the live drive value), coloured by shelf, band
// and peak banks, optionally split into mid and side, limited and blended with the
// dry signal. Everything is governed by 65 numbered settings with no host
// parameters: prepare loads them from the default table.
class SaturationEngine
{
public:
    // The twelve saturators by role.
    enum Unit
    {
        reductionSoft,
        reductionSine,
        stageBSoft,
        stageBSine,
        stageASoft,
        stageASine,
        mainSine,
        mainSoft,
        parallelLowSoft,
        parallelHighSoft,
        parallelLowSine,
        parallelHighSine,
        numUnits
    };

    // The four filters of each colour bank.
    enum BankFilter
    {
        shelf,
        bandPass,
        firstPeak,
        secondPeak,
        numBankFilters
    };

    static constexpr int numBanks = 4;
    // The drive setting that the tape calibration sets for every calibrated block.
    static constexpr int calibratedDriveSetting = 35;
    static constexpr int numOversamplingFactors = 4;

    // Milliseconds since an arbitrary start, wrapping at 2^32 like the system counter.
    using Clock = std::function<juce::uint32()>;

    SaturationEngine();
    ~SaturationEngine();

    // The processor calls reset and then prepare while processing is stopped.
    void reset();
    void prepare (const juce::dsp::ProcessSpec& newSpec);

    // How a change of the drive value (setting 35) reaches the parallel saturation:
    // at once, or along a straight line over settingGlideSeconds.
    enum class Change
    {
        jump,
        glide
    };
    static constexpr double settingGlideSeconds = 0.05;

    // Stores a setting; any thread may call it while blocks run. getSetting reads
    // the value at once; what the engine derives from it (coefficients, drives,
    // delays) is derived on the audio thread at the start of the next block, in
    // index order, so no other thread writes what a running block reads. Setting
    // 35 comes from the audio thread every block; the settings menu's defaults may
    // come from any thread. Indices without storage are ignored.
    //
    // A glide is asked for when a setting the user moves changes the drive value;
    // once one runs, every change of the drive value re-aims it until it ends.
    void setParameter (int index, float value, Change change = Change::jump) noexcept;

    // Derives what the settings stored since the last block give, now. Only for the
    // thread that runs the blocks, or while none runs; process calls it first.
    void applyPendingSettings() noexcept;
    bool hasPendingSettings() const noexcept { return pendingSettings.load (std::memory_order_relaxed) != 0; }

    // One block, in place, on the first N channels (N from the prepared spec).
    void process (juce::AudioBuffer<double>& buffer) noexcept;

    //==============================================================================
    float getSetting (int index) const noexcept { return settings.get (index); }
    int getFactorIndex() const noexcept { return factorIndex.load (std::memory_order_relaxed); }
    int getSampleRate() const noexcept { return sampleRate; }
    const juce::dsp::ProcessSpec& getSpec() const noexcept { return spec; }
    // The delay of the dry signal that lines it up with the oversampled or resampled stages.
    int getDryDelaySamples() const noexcept;

    const Q_216& getSaturator (Unit unit) const noexcept { return *saturators[static_cast<size_t> (unit)]; }
    const CompressorUnit& getCompressor() const noexcept { return *compressor; }
    const BWLimiter& getLimiterA() const noexcept { return *limiterA; }
    const BWLimiter& getLimiterB() const noexcept { return *limiterB; }
    const StereoFilter& getDetectorHighPass() const noexcept { return detectorHighPass; }
    const StereoFilter& getBankFilter (int bank, BankFilter filter) const noexcept;
    float getDriveCompensation() const noexcept { return driveCompensation; }
    // Samples left of the drive value's glide; 0 when none runs.
    int getDriveGlideRemaining() const noexcept { return driveGlide.remaining; }
    const BlockDelayLine& getLatencyDelay (int index) const noexcept
    {
        return index == 1 ? latencyDelayB : latencyDelayA;
    }

    // Test hooks: a fixed seed for the jitter of the reduction-driven drives, and the
    // clock the drift reads.
    void setRandomSeed (juce::int64 seed) noexcept { random.setSeed (seed); }
    void setClock (Clock newClock);

private:
    struct ColourBank
    {
        ColourBank (int shelfType, float shelfQ);

        StereoFilter shelf, bandPass, firstPeak, secondPeak;
        const float shelfQ;
    };

    using Oversampler = juce::dsp::Oversampling<double>;
    using OversamplerSet = std::array<std::unique_ptr<Oversampler>, numOversamplingFactors>;

    Q_216& unit (Unit u) noexcept { return *saturators[static_cast<size_t> (u)]; }
    StereoFilter& bankFilter (ColourBank& bank, int filter) noexcept;

    void buildOversamplers (int channels);
    void prepareWorkingBuffers (int numSamples) noexcept;
    void updateLatency() noexcept;
    void updateBank (int bank) noexcept;
    void setDetectorSvfCutoff (float hz) noexcept;
    void applySetting (int index, float value, bool glide) noexcept;
    void applyMainDrives (float amount) noexcept;
    void applyParallelDrives (float driveValue) noexcept;
    // The drive value's targets (parallel high drives, compensation) from the main
    // drives and the value: set at once, or glided to from where they are.
    void applyDriveValue (float driveValue, bool glide) noexcept;
    void fillDriveGlide (int numSamples) noexcept;

    void processBlock (juce::AudioBuffer<double>& buffer) noexcept;
    void processBody() noexcept;
    void processStage (int gainSetting, int unitSetting, Unit sineUnit, Unit softUnit, OversamplerSet& oversamplers,
                       FirResampler& resampler, juce::AudioBuffer<double>& raised) noexcept;
    void processDynamics (int numSamples) noexcept;
    void processMainSaturation (int numSamples) noexcept;
    void processDrift() noexcept;
    void processParallelSaturation (juce::AudioBuffer<double>& target) noexcept;
    void splitMidSide (int numSamples) noexcept;
    void rebuildFromMidSide (float mode, int numSamples) noexcept;
    void blendDry (int numSamples) noexcept;

    int numChannels() const noexcept { return static_cast<int> (spec.numChannels); }

    //==============================================================================
    stk::DSPHost host;

    juce::AudioBuffer<double> working;    // W: enters and leaves the block
    juce::AudioBuffer<double> key;        // K: the detector signal
    juce::AudioBuffer<double> processing; // D: the signal being coloured
    juce::AudioBuffer<double> inputCopy;  // X: for the difference output, copied only for it
    juce::AudioBuffer<double> bandA, bandB, bandC, bandD;
    juce::AudioBuffer<double> mid, side;
    juce::AudioBuffer<double> crestSignal;                       // the key's channel mean for the crest-factor analysis
    juce::AudioBuffer<double> parallelHigh, parallelLow;         // the parallel saturation's two chains
    std::vector<float> reductionGains, softAmounts, sineAmounts; // per sample of one channel

    std::array<std::unique_ptr<Q_216>, numUnits> saturators;

    std::unique_ptr<BWLimiter> limiterA, limiterB;
    std::unique_ptr<CompressorUnit> compressor;

    juce::dsp::StateVariableTPTFilter<double> detectorHighPassSvf;
    StereoFilter detectorHighPass { StereoFilter::highPass };

    std::array<ColourBank, numBanks> banks;
    std::array<bool, numBanks> bandInUse {}; // whether the bank's band was added in the last block

    float driveCompensation = 1.0f;

    // Settings stored since the last block, one bit per index (64 has no storage),
    // and whether the last change of the drive value asked for a glide.
    std::atomic<std::uint64_t> pendingSettings { 0 };
    std::atomic<bool> driveGlideRequested { false };
    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);

    // The glide of the drive value's targets, audio thread only: the parallel high
    // soft and sine drives and the compensation gain, in that order.
    struct DriveGlide
    {
        static constexpr int numValues = 3;
        std::array<double, numValues> current {}, step {};
        std::array<float, numValues> target {};
        int remaining = 0;
    };
    DriveGlide driveGlide;
    int glideLength = 2205;
    bool processedSincePrepare = false;
    std::vector<float> glideSoftDrives, glideSineDrives, glideCompensations; // per sample of one block

    juce::Random random { 1 }; // a fixed seed: the drift is the same in every session

    // Drift state. The times are kept as wrapping millisecond counts: differences
    // stay right across the counter's wrap and after any uptime.
    float slowDrift = -1.0f;
    juce::uint32 lastSlowDriftMs = 0;
    float fastDrift = -1.0f;
    juce::uint32 lastFastDriftMs = 0;
    Clock clock;

    // Settings 39 and 40 choose it on the settings' thread while blocks run; every
    // oversampler is prepared, so any index the audio thread reads is ready.
    std::atomic<int> factorIndex { 0 };
    OversamplerSet oversamplersA, oversamplersB; // A serves stage B, B serves stage A
    // Each oversampler's latency in whole samples, taken when it is built, so the
    // settings' thread reads no oversampler the audio thread runs.
    std::array<int, numOversamplingFactors> oversamplerLatencyA {}, oversamplerLatencyB {};
    int oversamplerChannels = 0;
    BlockDelayLine latencyDelayA, latencyDelayB;
    std::unique_ptr<FirResampler> resamplerA, resamplerB;
    juce::AudioBuffer<double> raisedA, raisedB;
    int sampleRate = 44100;

    SaturationSettings settings;

    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };

    JUCE_DECLARE_NON_COPYABLE (SaturationEngine)
};
