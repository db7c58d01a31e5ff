/*
 * Both setters derive the pole from the corner frequency and the host's current rate, leaving the
 * filter state untouched.
 */
#include "dsp/OnePoleFilters.h"

#include <cmath>

double OnePoleLP::coefficientFor (double hz, double sampleRate) noexcept
{
    return std::exp (-6.283185307179586 * hz / sampleRate);
}

void OnePoleLP::setCutoff (double hz) noexcept
{
    a = coefficientFor (hz, sampleRate());
}

void OnePoleHP::setCutoff (double hz) noexcept
{
    a = static_cast<float> (OnePoleLP::coefficientFor (hz, sampleRate()));
}
