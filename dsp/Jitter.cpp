#include "dsp/Jitter.h"

juce::Random& jitterGenerator() noexcept
{
    // juce::Random() seeds itself randomly; the sequence must be the same on every run.
    thread_local juce::Random generator (1);
    return generator;
}

double jitterValue (double v) noexcept
{
    const int k = jitterGenerator().nextInt (10000);
    return static_cast<double> (k) / 10000.0 / 100.0 * v;
}

int jitterNextInt (int maxValue) noexcept
{
    return maxValue > 0 ? jitterGenerator().nextInt (maxValue) : 0;
}
