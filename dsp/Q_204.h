#pragma once

#include "dsp/DryWetMix.h"
#include "dsp/GainRamp.h"
#include "dsp/MClipper.h"
#include "dsp/MSmoother.h"
#include "dsp/Q_216.h"
#include "dsp/stk/DelayL.h"
#include "dsp/stk/StereoBBDelay.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// The tape-delay unit: a short per-channel offset delay, a bucket-brigade delay for
// both channels, Butterworth low- and high-pass filters, a saturator, an output level
// and a clipper, blended with the unprocessed block.
class Q_204
{
public:
    // longestDelaySeconds bounds the delay time and sizes the bucket-brigade line.
    explicit Q_204 (stk::DSPHost& host, double longestDelaySeconds = stk::bbdelaydesign::maxDelaySeconds);

    // Sizes every buffer and delay line (allocates): call while processing is stopped.
    void prepare (const juce::dsp::ProcessSpec& spec);
    void process (juce::AudioBuffer<double>& buffer) noexcept;

    // The settings below may be stored from any thread while blocks run (a host's
    // automation thread, the editor's knob drags, the preparing thread). Each setter
    // stores its value in an atomic slot and marks it pending; the audio thread hands
    // the pending values to the lines, filters and blend at the start of its next
    // block (advanceBlend or process, whichever comes first), in Setting order, so
    // no other thread writes what a running block reads. A value stored between two
    // blocks therefore sounds from the next block on, as one stored on the audio
    // thread right before it. The getters of the settings read the stored values.
    enum class Setting
    {
        delayTime,
        feedback,
        offsets,
        lowPass,
        highPass,
        blend,
        saturationMix,
        lfoFrequency,
        depth,
        snapScale,
        count
    };

    void setDelayTime (float seconds) noexcept;
    // The next block plays the requested delay time, offsets and feedback at once
    // rather than gliding to them. Preparing requests it too.
    void snapToTargets() noexcept { snapRequested.store (true, std::memory_order_release); }
    void setFeedback (float amount) noexcept;
    float getFeedback() const noexcept { return feedbackSetting.load (std::memory_order_relaxed); }
    // Fractions of a second; each becomes max(1, min(rate, offset x rate)) samples.
    void setDelayOffsets (float left, float right) noexcept;
    void setLowPassFrequency (double hz) noexcept;
    void setHighPassFrequency (double hz) noexcept;
    void setBlend (float target) noexcept;
    // For a delay whose blend goes to 0 and never leaves it (the processor's second
    // delay): once the blend and the mixer have settled on the dry block, the
    // processed path is no longer run. A delay whose blend can move keeps its lines
    // running, so raising the blend plays what they took in meanwhile, not audio
    // from before the blend came to rest. Call while processing is stopped.
    void setBlendFixedAtZero() noexcept;
    bool isBlendFixedAtZero() const noexcept { return blendFixedAtZero.load (std::memory_order_relaxed); }
    // Forgets everything heard so far: the offset and bucket-brigade lines play
    // silence until new input has travelled through them, and the filters start from
    // rest. Audio thread, no allocation: the processor calls it when DLY SW switches
    // the delay on, so it never replays audio from the last time it was on.
    void startFromSilence() noexcept;
    // Hands over the pending settings, then moves the blend ramp on by numSamples.
    // Audio thread, at the start of every block, whether or not the block runs the delay.
    void advanceBlend (int numSamples) noexcept;
    void setInputGain (float linear) noexcept { inputGain->setTarget (linear); }
    void setOutputGain (float linear) noexcept { outputGain->setTarget (linear); }
    void setSaturationMix (float mix) noexcept;
    void setLfoFrequency (float hz) noexcept;
    void setDepth (float depth) noexcept;
    // The bucket-brigade noise is off in this unit and nothing here switches it on, so
    // its level is only stored and disabling it changes nothing.
    void setNoiseLevel (float dB) noexcept { noiseLevelDb.store (dB, std::memory_order_relaxed); }
    float getNoiseLevel() const noexcept { return noiseLevelDb.load (std::memory_order_relaxed); }
    void disableNoise() noexcept {}
    void setSnapScale (double scale) noexcept;

    // Hands the settings stored since the last block to the lines, filters and blend
    // now. Only for the thread that runs the blocks, or while none runs; advanceBlend
    // and process call it first.
    void applyPendingSettings() noexcept;
    bool hasPendingSettings() const noexcept { return pendingSettings.load (std::memory_order_relaxed) != 0; }

    Q_216& getSaturator() noexcept { return *saturator; }
    const GainRamp& getInputGain() const noexcept { return *inputGain; }
    const GainRamp& getOutputGain() const noexcept { return *outputGain; }
    DryWetMix& getDryWet() noexcept { return dryWet; }
    stk::StereoBBDelay& getBBDelay() noexcept { return bb; }
    const stk::DelayL& getOffsetDelay (int channel) const noexcept
    {
        return channel == 1 ? offsetDelayRight : offsetDelayLeft;
    }
    // The stored blend target and cutoffs; the ramp and the filters reach them from
    // the next block on.
    double getBlendTarget() const noexcept
    {
        return static_cast<double> (blendSetting.load (std::memory_order_relaxed));
    }
    double getLowPassFrequency() const noexcept { return lowPassFrequency.load (std::memory_order_relaxed); }
    double getHighPassFrequency() const noexcept { return highPassFrequency.load (std::memory_order_relaxed); }
    // The blend ramp's present value; the thread that runs the blocks, or while none runs.
    double getBlendValue() const noexcept { return blend.getCurrentValue(); }
    // The cutoffs the filters were last computed at.
    double getAppliedLowPass() const noexcept { return appliedLowPass; }
    double getAppliedHighPass() const noexcept { return appliedHighPass; }

    static constexpr double maximumCutoffRatio = 0.45;
    // The filters' cutoffs glide with this time constant, a step every filterStepSamples
    // samples (the coefficients moving in a straight line between steps), whatever the
    // length of the host's blocks.
    static constexpr double cutoffGlideSeconds = 0.05;
    static constexpr int filterStepSamples = 16;
    // Offsets never exceed one second, so the offset lines hold one second.
    static constexpr double maximumOffsetSeconds = 1.0;

private:
    // Second-order section in JUCE's transposed direct form II with normalised coefficients.
    struct Biquad
    {
        std::array<double, 5> c { 1.0, 0.0, 0.0, 0.0, 0.0 };
        void process (double* samples, int n, double& s1, double& s2) const noexcept;
        // The coefficients `done` samples into a straight-line move from those of `from` to
        // these over `steps` samples.
        std::array<double, 5> coefficientsAt (const Biquad& from, int done, int steps) const noexcept;
    };

    static Biquad design (const std::array<double, 6>& raw) noexcept;
    // One glide step of both cutoffs, with new coefficients where they moved; false once
    // both sit on their targets.
    bool updateFilters() noexcept;
    void filterStereo (double* left, double* right, int n) noexcept;
    void filterChannels (int start, int n, int channels) noexcept;
    void filterChannelsFrom (int start, int n, int channels) noexcept;

    void markPending (Setting setting) noexcept;
    void applySetting (Setting setting) noexcept;
    void applyOffsets (float left, float right) noexcept;

    stk::StereoBBDelay bb;
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    stk::DelayL offsetDelayLeft, offsetDelayRight;
    // The stored settings, any thread.
    struct Offsets
    {
        float left = 0.0f, right = 0.0f; // fractions of a second
    };
    std::atomic<float> delayTimeSetting { 0.0f };
    std::atomic<float> feedbackSetting { 0.0f };
    std::atomic<Offsets> offsets { Offsets {} };
    std::atomic<double> lowPassFrequency { 10000.0 };
    std::atomic<double> highPassFrequency { 10.0 };
    std::atomic<float> blendSetting { 1.0f };
    std::atomic<float> saturationMixSetting { 0.0f };
    std::atomic<float> lfoFrequencySetting { 0.0f };
    std::atomic<float> depthSetting { 0.0f };
    std::atomic<double> snapScaleSetting { 1.0 };
    std::atomic<float> noiseLevelDb { 0.0f };
    // The settings stored since the last block, one bit per Setting.
    std::atomic<std::uint32_t> pendingSettings { 0 };
    static_assert (std::atomic<Offsets>::is_always_lock_free && std::atomic<double>::is_always_lock_free &&
                   std::atomic<std::uint32_t>::is_always_lock_free);
    static_assert (static_cast<int> (Setting::count) <= 32);

    // The cutoffs the filters glide to, as last handed over. Audio thread only.
    double lowPassTarget = 10000.0;
    double highPassTarget = 10.0;
    MSmoother lowPassSmoother, highPassSmoother;
    Biquad lowPass, highPass;
    // The step of the cutoffs' glide in progress: the coefficients it started from, how many
    // of its samples have run and whether it moves them. Audio thread only.
    Biquad lowPassFrom, highPassFrom;
    int stepPosition = 0;
    bool stepMoves = false;
    std::vector<std::array<double, 4>> filterState; // per channel: low-pass s1, s2, high-pass s1, s2
    double appliedLowPass = -1.0, appliedHighPass = -1.0;
    juce::AudioBuffer<double> work;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> blend;
    std::unique_ptr<GainRamp> inputGain, outputGain;
    std::unique_ptr<Q_216> saturator;
    DryWetMix dryWet;
    // Channel pointers for the mix: the dry block, the processed one.
    std::vector<double*> dryPointers;
    std::vector<const double*> wetPointers;
    std::unique_ptr<MClipper> clipper;
    std::atomic<bool> snapRequested { false };
    std::atomic<bool> blendFixedAtZero { false };
    bool processedPathResting = false; // audio thread only
};
