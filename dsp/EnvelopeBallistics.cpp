/*
 * Turns attack and release times into the coefficients that the per-sample follower reads. Both
 * derive from expFactor, so a new sample rate or time scale needs updateCoefficients, while a new
 * time recomputes just its own coefficient. An automatic flag makes applyCrestFactor overwrite the
 * time set by hand.
 */
#include "dsp/EnvelopeBallistics.h"

#include "dsp/LevelDetector.h"

void EnvelopeBallistics::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    crest.prepare (sampleRate);
    updateCoefficients();
    // Discards the old envelopes and may allocate, so keep prepare off the audio thread.
    state.assign (spec.numChannels, 0.0);
}

void EnvelopeBallistics::reset() noexcept
{
    std::fill (state.begin(), state.end(), 0.0);
}

void EnvelopeBallistics::updateCoefficients() noexcept
{
    expFactor = static_cast<double> (timeScale) * -6.283185307179586 / sampleRate;
    attackCoeff = LevelDetector::coefficientFor (expFactor, attackMs);
    releaseCoeff = LevelDetector::coefficientFor (expFactor, releaseMs);
}

void EnvelopeBallistics::setAttackTime (double ms) noexcept
{
    attackMs = ms;
    attackCoeff = LevelDetector::coefficientFor (expFactor, attackMs);
}

void EnvelopeBallistics::setReleaseTime (double ms) noexcept
{
    releaseMs = ms;
    releaseCoeff = LevelDetector::coefficientFor (expFactor, releaseMs);
}

void EnvelopeBallistics::applyCrestFactor (const double* samples, int count) noexcept
{
    // With both flags off the crest followers stand still and later resume from their old values.
    if (!autoAttack && !autoRelease)
        return;

    crest.process (samples, count);
    const double a = crest.getAverageAttack();
    const double r = crest.getAverageRelease();

    if (autoAttack)
    {
        // Seconds become milliseconds: 0.001 s at scale 0.9 gives 2 x 0.9 x 1 = 1.8 ms.
        attackMs = 2.0 * (static_cast<double> (attackScale) * (a * 1000.0));
        attackCoeff = LevelDetector::coefficientFor (expFactor, attackMs);
    }

    if (autoRelease)
    {
        releaseMs = static_cast<double> (releaseScale) * (r * 1000.0);
        releaseCoeff = LevelDetector::coefficientFor (expFactor, releaseMs);
    }
}
