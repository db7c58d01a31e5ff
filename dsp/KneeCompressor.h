#pragma once

#include "dsp/LevelDetector.h"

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
    double getGain (double sideChainSample) noexcept;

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
    LevelDetector detector;
};
