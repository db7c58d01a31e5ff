/*
 * Turns attack and release times into the one-pole coefficients the follower picks between; a
 * changed time scale reaches them at the next updateCoefficients.
 */
#include "dsp/LevelDetector.h"

#include <cmath>

double LevelDetector::coefficientFor (double expFactor, double ms) noexcept
{
    return ms < 0.001 ? 0.0 : std::exp (expFactor / ms);
}

void LevelDetector::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    updateCoefficients();
    state = 0.0f;
}

void LevelDetector::updateCoefficients() noexcept
{
    // With timeScale 1000 at 44100 Hz this is about -0.142, so 1 ms gives exp (-0.142), roughly
    // 0.87.
    expFactor = static_cast<double> (timeScale) * -6.283185307179586 / sampleRate;
    attackCoeff = coefficientFor (expFactor, attackMs);
    releaseCoeff = coefficientFor (expFactor, releaseMs);
}

void LevelDetector::setAttackTime (double ms) noexcept
{
    attackMs = ms;
    attackCoeff = coefficientFor (expFactor, attackMs);
}

void LevelDetector::setReleaseTime (double ms) noexcept
{
    releaseMs = ms;
    releaseCoeff = coefficientFor (expFactor, releaseMs);
}
