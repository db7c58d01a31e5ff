#include "dsp/GainRamp.h"

#include <cmath>

float GainRamp::decibelsToGain (float dB) noexcept
{
    return dB > -100.0f ? static_cast<float> (std::pow (10.0, static_cast<double> (dB) / 20.0)) : 0.0f;
}

void GainRamp::process (juce::AudioBuffer<double>& buffer) noexcept
{
    // The target is read once: the block ramps to it and the next block starts
    // exactly there, so a target set while this block runs never causes a jump.
    const double requested = target.load();
    const double end = static_cast<double> (static_cast<float> (requested) * scale);
    const double start = static_cast<double> (static_cast<float> (current.load()) * scale);

    const int numSamples = buffer.getNumSamples();
    if (!buffer.hasBeenCleared() && numSamples > 0)
    {
        const double step = (end - start) / static_cast<double> (static_cast<float> (numSamples));
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            double* data = buffer.getWritePointer (c);
            if (start == end)
            {
                if (start == 1.0)
                    continue; // x * 1 is x exactly
                for (int i = 0; i < numSamples; ++i)
                    data[i] *= start;
            }
            else
            {
                for (int i = 0; i < numSamples; ++i)
                    data[i] *= start + static_cast<double> (i) * step;
            }
        }
    }

    current.exchange (requested);
}
