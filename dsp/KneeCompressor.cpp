#include "dsp/KneeCompressor.h"

#include <algorithm>
#include <cmath>

void KneeCompressor::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    detector.prepare (sampleRate);
    update();
}

void KneeCompressor::update() noexcept
{
    detector.setAttackTime (attackMs);
    detector.setReleaseTime (releaseMs);
}

double KneeCompressor::getGain (double sideChainSample) noexcept
{
    const double level = detector.processSample (sideChainSample);
    const double levelDb = level > 0.0 ? std::max (20.0 * std::log10 (level), -100.0) : -100.0;

    // 1/0 - 1 would be an infinite slope: until a real ratio arrives the band stays static.
    const double r = ratio >= 1.0 ? ratio : 1.0;
    const float over = static_cast<float> (levelDb - thresholdDb);
    const float slope = static_cast<float> (1.0 / r - 1.0);
    const float half = static_cast<float> (kneeDb / 2.0);

    float g = 0.0f;
    if (over <= -half)
        g = 0.0f;
    else if (over <= half)
        g = (over + half) * (over + half) * (slope * 0.5f) / static_cast<float> (kneeDb);
    else
        g = over * slope;

    return g > -100.0f ? static_cast<double> (std::pow (10.0f, g / 20.0f)) : 0.0;
}
