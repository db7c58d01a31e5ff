/*
 * Each block updates both followers sample by sample and averages the times their ratio gives,
 * with follower state carried into the next block; prepare must come first, as both pole factors
 * start at 0.
 */
#include "dsp/CrestFactorDetector.h"

#include <algorithm>
#include <cmath>

void CrestFactorDetector::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    pole = std::exp (-1.0 / (sampleRate * 0.2));
    oneMinusPole = 1.0 - pole;
}

void CrestFactorDetector::process (const double* samples, int count) noexcept
{
    // The averages divide by the count, and the seeding reads the first sample.
    if (samples == nullptr || count <= 0)
        return;

    // The followers start from the raw first sample while they are exactly 0.
    if (peak == 0.0)
        peak = samples[0];
    if (meanSquare == 0.0)
        meanSquare = samples[0];

    double p = peak, m = meanSquare;
    double crest = crestSquared, a = attack, r = release;
    double sumAttack = 0.0, sumRelease = 0.0;

    for (int i = 0; i < count; ++i)
    {
        const double q = samples[i] * samples[i];
        // A larger square is taken at once; a smaller one lets the peak decay along the pole.
        p = std::max (p * pole + q * oneMinusPole, q);
        m = m * pole + q * oneMinusPole;
        const double ratio = p / m;
        crest = ratio > 0.0 ? ratio : 0.0;

        if (crest > 0.0)
        {
            a = 2.0 * maxAttack / crest;
            // With the default maxima, a crest of 2 gives 0.001 s attack and 1 - 0.001 = 0.999 s
            // release.
            r = 2.0 * maxRelease / crest - a;
            sumAttack += a;
            sumRelease += r;
        }
    }

    crestSquared = crest;
    attack = a;
    release = r;
    peak = p;
    meanSquare = m;
    // Samples whose crest is 0 add no time but still count in the divisor.
    averageAttack = sumAttack / static_cast<double> (count);
    averageRelease = sumRelease / static_cast<double> (count);
}
