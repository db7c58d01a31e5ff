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

double KneeCompressor::gainForLevel (double level) const noexcept
{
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

double KneeCompressor::unityGainBound() const noexcept
{
    // Below the knee (over <= -half) the gain is exactly 10^0 = 1, 0 dB. over is
    // levelDb - thresholdDb rounded to double and then to single precision, and
    // rounding never carries a value across the representable -half, so every level
    // whose levelDb lies at or under thresholdDb - half gets gain 1. The bound sits a
    // hair (1e-6 dB, against log10's error of about 1e-14 dB) lower in the linear
    // domain, so the comparison needs no log10.
    const auto half = static_cast<double> (static_cast<float> (kneeDb / 2.0));
    const double edgeDb = thresholdDb - half;
    const double marginDb = 1.0e-6 + 1.0e-9 * std::abs (edgeDb);
    // levelDb never goes under -100, so an edge under that leaves no level below it.
    if (!std::isfinite (edgeDb) || edgeDb - marginDb < -100.0 || edgeDb > 1000.0)
        return -1.0;
    const double level = std::pow (10.0, (edgeDb - marginDb) / 20.0);
    return detector.getLevelType() == LevelDetector::rms ? level * level : level;
}

double KneeCompressor::sumGainsDb (const double* sideChain, int numSamples) noexcept
{
    // A sample whose gain is 1 adds exactly 0 dB, which leaves the sum as it is.
    const double unityBelow = unityGainBound();
    double sum = 0.0;
    float state = detector.getState();
    for (int i = 0; i < numSamples; ++i)
    {
        const double followed = detector.follow (state, sideChain[i]);
        if (!(followed < unityBelow))
            sum += gainToDb (gainForLevel (detector.levelOf (followed)));
    }
    detector.setState (state);
    return sum;
}

std::array<double, 2> KneeCompressor::sumGainsDb (KneeCompressor& first, const double* firstSideChain,
                                                  KneeCompressor& second, const double* secondSideChain,
                                                  int numSamples) noexcept
{
    const double firstUnityBelow = first.unityGainBound();
    const double secondUnityBelow = second.unityGainBound();
    std::array<double, 2> sums { 0.0, 0.0 };
    float firstState = first.detector.getState(), secondState = second.detector.getState();
    for (int i = 0; i < numSamples; ++i)
    {
        const double a = first.detector.follow (firstState, firstSideChain[i]);
        const double b = second.detector.follow (secondState, secondSideChain[i]);
        if (!(a < firstUnityBelow))
            sums[0] += gainToDb (first.gainForLevel (first.detector.levelOf (a)));
        if (!(b < secondUnityBelow))
            sums[1] += gainToDb (second.gainForLevel (second.detector.levelOf (b)));
    }
    first.detector.setState (firstState);
    second.detector.setState (secondState);
    return sums;
}
