#pragma once

#include "dsp/LevelDetector.h"

#include <algorithm>
#include <array>
#include <cmath>

// Soft-knee gain computer on an RMS level: the gain of one band of the dynamic
// equaliser, from its side-chain signal.
class KneeCompressor
{
public:
    KneeCompressor() = default;

    // Stores the rate, clears the detector and recomputes its coefficients.
    void prepare (double newSampleRate) noexcept;

    // Puts attackMs and releaseMs into the detector's coefficients.
    void update() noexcept;

    // One detector step on the side-chain sample and the linear gain for it.
    double getGain (double sideChainSample) noexcept { return gainForLevel (detector.processSample (sideChainSample)); }

    // Runs getGain on every sample in order and returns the sum of the gains in dB
    // (gainToDb of each), added in sample order.
    double sumGainsDb (const double* sideChain, int numSamples) noexcept;
    // sumGainsDb of several pairs of compressors in one loop: pair p is compressors[2p]
    // on sideChains[2p] and compressors[2p + 1] on sideChains[2p + 1], and sums[2p],
    // sums[2p + 1] receive its sums. Each compressor's sum is the one sumGainsDb gives;
    // with many detectors' chains of dependent steps side by side the loop runs at the
    // rate of its arithmetic rather than of one chain. With sumGainsDb one compressor at a
    // time the target case runs 14 % slower (378 against 331 ns per frame, 3 % more instructions).
    static void sumGainsDbOfPairs (KneeCompressor* const* compressors, const double* const* sideChains, double* sums,
                                   int numPairs, int numSamples) noexcept;

    // 20 log10 (g), at least -100 dB; -100 dB for a gain of 0 or less.
    static double gainToDb (double g) noexcept { return g > 0.0 ? std::max (20.0 * std::log10 (g), -100.0) : -100.0; }

    LevelDetector& getDetector() noexcept { return detector; }
    const LevelDetector& getDetector() const noexcept { return detector; }

    double sampleRate = 44100.0;
    double thresholdDb = 0.0;
    // A ratio below 1 (the band settings start at 0) computes as 1: no gain change.
    double ratio = 1.0;
    double attackMs = 1.0;
    double releaseMs = 100.0;
    double kneeDb = 0.0;

private:
    // The linear gain for a detected level.
    double gainForLevel (double level) const noexcept;
    // A followed value (before the square root) below which the gain is surely 1: the
    // sums skip such samples' log10 and pow. With gainToDb (getGain) on every sample the
    // target case takes 60 % more instructions.
    double unityGainBound() const noexcept;

    template <size_t numPairs, bool allRms>
    static void sumGainsDbOfPairs (KneeCompressor* const* compressors, const double* const* sideChains, double* sums,
                                   int numSamples) noexcept;

    LevelDetector detector;
};
