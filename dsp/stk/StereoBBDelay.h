#pragma once

#include "dsp/Lanes.h"
#include "dsp/MSmoother.h"
#include "dsp/OnePoleFilters.h"
#include "dsp/stk/BBDelayDesign.h"
#include "dsp/stk/FixedIir.h"
#include "dsp/stk/SineWave.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <vector>

namespace stk
{
// Two channels of the bucket-brigade echo (see BBDelay) with one set of controls.
// The controls (delay-time glide, LFO, smoothers) are computed once per sample and
// the two signal paths run side by side in the lanes of a lanes::Double2. Each lane
// gives bit for bit what a BBDelay with the same settings gives for that channel; this
// form has no noise path, as its owner never switches one on.
// Measured (target case): two BBDelays in its place took 478 more instructions per frame (13 % of the chain).
class StereoBBDelay
{
public:
    // longestDelay (seconds, at most BBDelay's 18) bounds the delay time and sizes the
    // line: an owner whose delay stays short need not hold 18 s of line per channel.
    explicit StereoBBDelay (DSPHost& host, double longestDelay = bbdelaydesign::maxDelaySeconds);

    StereoBBDelay (const StereoBBDelay&) = delete;
    StereoBBDelay& operator= (const StereoBBDelay&) = delete;

    // Sizes the delay line for the rate (allocates; the first prepare allocates it):
    // call while processing is stopped.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // One sample of each channel: lane 0 left, lane 1 right.
    lanes::Double2 tick (lanes::Double2 input) noexcept;
    // tick on each of n samples of both channels, in place.
    void process (double* left, double* right, int n) noexcept;

    // Plain stores that tick glides towards: for the thread that runs the blocks, or
    // while none runs. Q_204 takes its settings from any thread and hands them over
    // here at the start of a block.
    void setDelayTime (double seconds) noexcept { delayTime = seconds; }
    double getDelayTime() const noexcept { return delayTime; }
    void setMix (double newMix) noexcept { mix = newMix; }
    // Stores the amount x 0.25, the loop gain the compressor was voiced for.
    void setFeedback (double amount) noexcept { feedback = amount * 0.25; }
    double getFeedback() const noexcept { return feedback; }
    void setDepth (double newDepth) noexcept { depth = juce::jmin (newDepth, 1.0); }
    void setLfoFrequency (float hz) noexcept;
    void setSaturationMix (double newMix) noexcept { saturationMix = newMix; }

    // As BBDelay::snapToTargets; preparing requests it too.
    void snapToTargets() noexcept { snapRequested.store (true, std::memory_order_release); }

    // Forgets everything heard so far: the line plays silence until new input has
    // travelled through it, and the filters and the loop start from rest. Audio
    // thread, no allocation. Clearing 18 s of line at once would cost the block
    // milliseconds, so only the stretch the next block can read is cleared now and
    // the rest as the read position reaches into it.
    void clear() noexcept;
    void setSnapScale (double scale) noexcept;

    double getCurrentDelaySeconds() const noexcept { return currentDelaySeconds; }
    double getMaxDelaySamples() const noexcept { return maxDelaySamples; }
    // The delay the line reads at, in samples.
    double getLineDelay() const noexcept { return line.delay; }

private:
    // The bucket-brigade line for both channels, one lanes::Double2 per sample. process
    // writes and reads it as DelayL::tick does and places the read position exactly
    // as DelayL does, so both lanes read what a DelayL of the same length would read.
    struct Line
    {
        std::vector<lanes::Double2> samples;
        double length = 0.0;
        std::size_t inPoint = 0, outPoint = 0;
        double delay = 0.0, alpha = 0.0, omAlpha = 1.0;

        // How many samples behind the write index are known to be silent or
        // written since the last clear; the whole line when it equals the size.
        std::size_t cleanLength = 0;

        void clear() noexcept;
        // Makes the `reach` samples behind the write index silent where they are not yet clean.
        void clearBehind (std::size_t reach) noexcept;
        void setMaximumDelay (DSPHost& host, std::size_t maxDelay);
        void setDelay (DSPHost& host, double newDelay) noexcept;
    };

    // How far behind the write index the next block can read, in samples: the delay
    // glides between its present value and its target and the modulation adds at
    // most depth x 0.7 of it, so no sample of the block reads further back.
    std::size_t readReach() const noexcept;

    void initialise();

    DSPHost& host;
    double longestDelaySeconds;
    double sampleRate = 44100.0;
    double delayTime = 0.0;
    double mix = 0.5;
    double feedback = 0.2;
    double maxDelaySamples = 0.0;
    Line line;
    double currentDelaySeconds = 0.0;
    FixedIir<8, 8, lanes::Double2> antiAliasFilter;
    FixedIir<6, 6, lanes::Double2> reconstructionFilter1;
    FixedIir<3, 3, lanes::Double2> reconstructionFilter2;
    FixedIir<1, 2, lanes::Double2> compressorEnvelope, expanderEnvelope;
    // What the next sample needs of the last one.
    lanes::Double2 compressed {}, feedbackSignal {};
    double saturationMix = 1.0;
    SineWave lfo;
    double lfoFrequency = 1.0;
    double depth = 0.0;
    // The DC blocker of each lane: a one-pole low-pass in single precision taken from the input.
    float dcCoefficient = 0.0f;
    lanes::Double2 dcState {};
    OnePoleLP delayGlide;
    MSmoother depthSmoother, saturationMixSmoother, feedbackSmoother, delayTimeSmoother;
    float smoothingAmount = 0.0001f;
    std::atomic<bool> snapRequested { false };
};
} // namespace stk
