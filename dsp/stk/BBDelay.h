#pragma once

#include "dsp/MSmoother.h"
#include "dsp/OnePoleFilters.h"
#include "dsp/stk/BBDelayDesign.h"
#include "dsp/stk/DelayL.h"
#include "dsp/stk/FixedIir.h"
#include "dsp/stk/Noise.h"
#include "dsp/stk/SineWave.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>

namespace stk
{
// One channel of an analogue bucket-brigade echo: compressor, anti-aliasing
// filter, soft saturator with optional signal-dependent noise, an LFO-modulated
// gliding delay line, two reconstruction filters, an expander and a DC blocker
// whose output feeds back into the compressor. The filter designs are fixed ones
// made for 44.1 kHz, as the original hardware model was voiced there.
// The tape-delay unit runs both of its channels through StereoBBDelay, whose lanes
// each give exactly what this class gives; this form keeps the noise path.
class BBDelay
{
public:
    explicit BBDelay (DSPHost& host);
    virtual ~BBDelay() = default;

    BBDelay (const BBDelay&) = delete;
    BBDelay& operator= (const BBDelay&) = delete;

    // Grows the delay line for the rate (allocates): call while processing is stopped.
    void prepare (const juce::dsp::ProcessSpec& spec);

    double tick (double input) noexcept;

    // Plain stores that tick glides towards: for the thread that runs the ticks, or
    // while none runs.
    void setDelayTime (double seconds) noexcept;
    double getDelayTime() const noexcept { return delayTime; }
    void setMix (double newMix) noexcept { mix = newMix; }
    // Stores the amount x 0.25, the loop gain the compressor was voiced for.
    void setFeedback (double amount) noexcept { feedback = amount * 0.25; }
    double getFeedback() const noexcept { return feedback; }
    void setDepth (double newDepth) noexcept { depth = juce::jmin (newDepth, 1.0); }
    void setLfoFrequency (float hz) noexcept;
    void setNoiseLevel (float dB) noexcept { noiseLevelDb = dB; }
    void setNoiseEnabled (double enabled) noexcept { noiseEnabled = enabled; }
    // The noise path's generator from a fixed seed (0: from the time), for renders that must repeat.
    void setNoiseSeed (unsigned int seed) { noise.setSeed (seed); }
    void setSaturationMix (double newMix) noexcept { saturationMix = newMix; }

    // The next tick starts at the requested delay time, feedback and saturation mix
    // instead of gliding to them. Preparing requests it too, so the values the owner
    // sets right after preparing apply from the first sample.
    void snapToTargets() noexcept { snapRequested.store (true, std::memory_order_release); }

    // Coarser snapping for owners that never move their targets in small steps.
    void setSnapScale (double scale) noexcept;

    double getCurrentDelaySeconds() const noexcept { return currentDelaySeconds; }
    double getMaxDelaySamples() const noexcept { return maxDelaySamples; }
    const DelayL& getDelayLine() const noexcept { return delayLine; }
    const MSmoother& getDelayTimeSmoother() const noexcept { return delayTimeSmoother; }

    // The fixed designs: a 7th-order anti-aliasing filter, 5th- and 2nd-order
    // reconstruction filters and first-order envelope followers.
    using AntiAliasFilter = FixedIir<8, 8>;
    using FirstReconstructionFilter = FixedIir<6, 6>;
    using SecondReconstructionFilter = FixedIir<3, 3>;
    using EnvelopeFilter = FixedIir<1, 2>;

    const AntiAliasFilter& getAntiAliasFilter() const noexcept { return antiAliasFilter; }
    const FirstReconstructionFilter& getFirstReconstructionFilter() const noexcept { return reconstructionFilter1; }
    const SecondReconstructionFilter& getSecondReconstructionFilter() const noexcept { return reconstructionFilter2; }

    // The in-range branch of the saturator is not continuous with the limited ones at
    // |s| = 1; that discontinuity is part of the modelled circuit's character.
    static float saturate (float s) noexcept;

    static constexpr float minDelaySeconds = bbdelaydesign::minDelaySeconds;
    static constexpr float maxDelaySeconds = bbdelaydesign::maxDelaySeconds;

private:
    void initialise();

    DSPHost& host;
    double sampleRate = 44100.0;
    double delayTime = 0.0;
    double mix = 0.5;
    double feedback = 0.2;
    double maxDelaySamples = 0.0;
    DelayL delayLine;
    double currentDelaySeconds = 0.0;
    AntiAliasFilter antiAliasFilter;
    FirstReconstructionFilter reconstructionFilter1;
    SecondReconstructionFilter reconstructionFilter2;
    EnvelopeFilter compressorEnvelope, expanderEnvelope;
    Noise noise;
    double scaledInput = 0.0, outputMix = 0.0, compressed = 1.0, filtered = 0.0, delayed = 0.0, expanded = 0.0,
           feedbackSignal = 0.0;
    double saturationMix = 1.0;
    SineWave lfo;
    double lfoFrequency = 1.0;
    double depth = 0.0;
    OnePoleHP dcBlocker;
    OnePoleLP delayGlide;
    double noiseEnabled = 0.0;
    float lfoRateHz = 0.0f;
    float noiseLevelDb = 0.0f;
    double lastOutput = 0.0;
    juce::dsp::StateVariableTPTFilter<double> noiseFilter;
    MSmoother depthSmoother, saturationMixSmoother, feedbackSmoother, delayTimeSmoother;
    float smoothingAmount = 0.0001f;

    // Set by snapToTargets, consumed by the next tick on the audio thread. Without it
    // the first echo after preparing would glide down from the 18 s placeholder
    // (reading the line many times too fast) and the loop would start with the
    // construction default feedback.
    std::atomic<bool> snapRequested { false };
};
} // namespace stk
