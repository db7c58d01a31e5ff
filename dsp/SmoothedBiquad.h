#pragma once

#include "dsp/MSmoother.h"

#include <array>
#include <atomic>

// One channel of a second-order section in transposed direct form II whose
// five coefficients each glide towards their targets through an MSmoother and
// land on them together, so a glide only ever blends the old and new response.
// The targets are written by the thread that changes a setting and read by the
// audio thread; there are always exactly five, overwritten in place, so the
// reader sees each one either old or new and the glide absorbs any mixture.
class SmoothedBiquad
{
public:
    static constexpr int numTargets = 5; // b0, b1, b2, a1, a2, normalised by a0

    SmoothedBiquad() noexcept;

    // Raw coefficients b0, b1, b2, a0, a1, a2; stored divided by a0 (all zero when a0 is 0).
    void assignTargets (double b0, double b1, double b2, double a0, double a1, double a2) noexcept;
    void assignTargets (const std::array<double, 6>& raw) noexcept
    {
        assignTargets (raw[0], raw[1], raw[2], raw[3], raw[4], raw[5]);
    }

    // Rescales the glides to the new rate and restarts them from the pass-through; clears the state.
    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;

    void reset (double value = 0.0) noexcept;

    // Flushes state values that have decayed to the noise floor.
    void snapToZero() noexcept;

    // Filters n samples from src into dst (they may be the same), gliding towards the own targets.
    void process (const double* src, double* dst, int numSamples) noexcept;

    // The same, gliding towards the given five normalised targets instead.
    void process (const double* src, double* dst, int numSamples, const double* targets) noexcept;

    // Filters two channels in place, each gliding towards its own targets. The same result as
    // calling process on each, faster: the two recursions run side by side in one loop.
    static void processPair (SmoothedBiquad& left, SmoothedBiquad& right, double* leftData, double* rightData,
                             int numSamples) noexcept;

    // Runs count stages one after another over two channels in place; stage k is left[k] on the
    // left channel and right[k] on the right. The same result as processPair on each stage in turn;
    // consecutive stages that are settled on both channels run together in one pass.
    static void processPairSeries (SmoothedBiquad* const* left, SmoothedBiquad* const* right, int count,
                                   double* leftData, double* rightData, int numSamples) noexcept;

    double getTarget (int index) const noexcept
    {
        return targets[static_cast<size_t> (index)].load (std::memory_order_relaxed);
    }
    double getCurrentCoefficient (int index) const noexcept
    {
        return smoothers[static_cast<size_t> (index)].getCurrentValue();
    }
    double getState (int index) const noexcept { return state[static_cast<size_t> (index)]; }
    MSmoother& getSmoother (int index) noexcept { return smoothers[static_cast<size_t> (index)]; }

    // State values within this distance of zero are flushed after every block (1e-8 in single precision).
    static constexpr double snapThreshold = static_cast<double> (1.0e-8f);

private:
    using Coefficients = std::array<double, numTargets>;

    Coefficients loadTargets() const noexcept;
    void loadTargets (Coefficients& into) const noexcept;

    // Steps the glide and the filter sample by sample until every coefficient sits on its target,
    // or the block ends; returns how many samples that took (0 when already settled).
    int glide (const double* src, double* dst, int numSamples, const double* targetsIn, double& state1,
               double& state2) noexcept;
    bool isSettled (const double* c) const noexcept;

    // The same for two channels at once, stepping each pair of matching coefficients together;
    // returns where both had settled.
    static int glidePair (SmoothedBiquad& left, SmoothedBiquad& right, double* leftData, double* rightData,
                          int numSamples, const Coefficients& cl, const Coefficients& cr, double& l1, double& l2,
                          double& r1, double& r2) noexcept;

    // processPair over part of a block with the targets already loaded; leaves the state unfinished.
    static void processPairSpan (SmoothedBiquad& left, SmoothedBiquad& right, const Coefficients& cl,
                                 const Coefficients& cr, double* leftData, double* rightData, int numSamples) noexcept;

    // Stages a series runs at once; longer series are taken in parts.
    static constexpr int maxSeries = 8;
    // Samples a series runs stage by stage when a glide has started (enough for a hair's step to snap).
    static constexpr int headLength = 16;

    struct SettledStages;

    // Stores the state after a block: non-finite values cleared, tiny ones flushed.
    void finishBlock (double s1, double s2) noexcept;

    std::array<std::atomic<double>, numTargets> targets;
    std::array<MSmoother, numTargets> smoothers; // b0, b1, b2, a1, a2
    std::array<double, 3> state {};

    JUCE_DECLARE_NON_COPYABLE (SmoothedBiquad)
};
