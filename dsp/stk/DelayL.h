#pragma once

#include "dsp/MSmoother.h"
#include "dsp/MSmootherStep.h"
#include "dsp/stk/Filter.h"

#include <juce_dsp/juce_dsp.h>

namespace stk
{
// A delay line with linear interpolation between neighbouring samples. With
// smoothing on, every tick glides the delay towards the target, so a jump in the
// requested delay sounds as a pitch bend rather than a click.
class DelayL : public Filter
{
public:
    // Throws StkError for a negative delay, a zero maximum or a delay above the maximum.
    explicit DelayL (DSPHost& owner, double delay = 0.0, unsigned long maxDelay = 4095);

    void clear() override;

    unsigned long getMaximumDelay() const noexcept { return static_cast<unsigned long> (inputs.size() - 1); }
    // Grows the line (clearing it) when maxDelay is at least its current length;
    // never shrinks it. Allocates: call while processing is stopped.
    void setMaximumDelay (unsigned long maxDelay);

    // Out-of-range delays are limited (with a warning): above the maximum to the
    // maximum, below zero (or not a number) to zero.
    void setDelay (double newDelay) noexcept;
    double getDelay() const noexcept { return delay; }

    // The requested delay in samples, limited to the line's range (with the same
    // warnings, on the calling thread). With smoothing off it applies at once.
    void setDelayTarget (double newTarget) noexcept;
    double getDelayTarget() const noexcept { return delayTarget; }

    void prepare (const juce::dsp::ProcessSpec& newSpec) noexcept;
    const juce::dsp::ProcessSpec& getSpec() const noexcept { return spec; }

    void setSmoothingEnabled (bool shouldSmooth) noexcept { smoothingEnabled = shouldSmooth; }
    bool isSmoothingEnabled() const noexcept { return smoothingEnabled; }
    void setSmoothing (double amount) noexcept { delaySmoother.setSmoothing (amount); }
    MSmoother& getDelaySmoother() noexcept { return delaySmoother; }

    // The output the next tick will give if nothing is written in between.
    double nextOut() noexcept
    {
        if (doNextOut)
        {
            nextOutput = interpolatedRead();
            doNextOut = false;
        }
        return nextOutput;
    }

    double tick (double input) noexcept
    {
        if (smoothingEnabled)
            setDelay (nextSmoothedValue (delaySmoother, delayTarget));

        const auto length = inputs.size();
        inputs[inPoint++] = input * gain;
        if (inPoint == length)
            inPoint = 0;

        nextOutput = interpolatedRead();
        doNextOut = true;
        lastFrame[0] = nextOutput;

        if (++outPoint == length)
            outPoint = 0;
        return nextOutput;
    }

    StkFrames& tick (StkFrames& frames, unsigned int channel = 0) override;

    // tick on each of n samples, in place. Once no glide is in progress the line
    // runs in a loop with its state in locals: the same steps as tick without the
    // per-sample calls.
    // Measured (target case): ticking the two offset lines instead took 126 more instructions per frame (3.9 %).
    void process (double* samples, int n) noexcept;
    // process on each line with its own samples. Two lines resting in step (the same
    // length, gain, delay and write index, as a pair set alike from the start is) read
    // at the same position, which is then placed once for both.
    static void processPair (DelayL& first, double* firstSamples, DelayL& second, double* secondSamples,
                             int n) noexcept;

private:
    // Ticks while the delay glides; returns where the delay rests in range (n if never).
    int tickUntilResting (double* samples, int n) noexcept;
    bool restsInStepWith (const DelayL& other) const noexcept;
    // The resting loop for lines that share their state but their samples.
    template <std::size_t count>
    static void runResting (DelayL* const (&lines)[count], double* const (&samples)[count], int n) noexcept;

    double interpolatedRead() const noexcept
    {
        const auto next = outPoint + 1 < inputs.size() ? outPoint + 1 : 0;
        return inputs[outPoint] * omAlpha + inputs[next] * alpha;
    }

    double lineLength = 0.0; // inputs.size(), kept as a double for setDelay
    std::size_t inPoint = 0;
    std::size_t outPoint = 0;
    double delay = 0.0;
    double alpha = 0.0;
    double omAlpha = 1.0;
    double nextOutput = 0.0;
    bool doNextOut = true;

    juce::dsp::ProcessSpec spec { 44100.0, 256, 1 };
    MSmoother delaySmoother;
    bool smoothingEnabled = false;
    double delayTarget = 0.0;
};
} // namespace stk
