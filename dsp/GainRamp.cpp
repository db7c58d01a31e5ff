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
    if (minimumRamp > 0)
    {
        processLongRamp (buffer, requested);
        return;
    }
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

void GainRamp::processLongRamp (juce::AudioBuffer<double>& buffer, double requested) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const double now = current.load();

    // A new target, or a gain set from outside (setCurrentAndTarget), starts a ramp from
    // the gain as it stands; a block longer than the minimum ramps over the whole block.
    if (requested != rampTo || now != rampEndedOn)
    {
        rampFrom = now;
        rampTo = requested;
        rampDone = 0;
        rampLength = juce::jmax (minimumRamp, numSamples);
    }

    const auto gainAt = [this] (int k)
    {
        return k >= rampLength
                   ? rampTo
                   : rampFrom + (rampTo - rampFrom) * static_cast<double> (k) / static_cast<double> (rampLength);
    };

    if (!buffer.hasBeenCleared() && numSamples > 0)
    {
        const bool still = rampFrom == rampTo || rampDone >= rampLength;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            double* data = buffer.getWritePointer (c);
            if (still)
            {
                if (rampTo != 1.0)
                    for (int i = 0; i < numSamples; ++i)
                        data[i] *= rampTo;
            }
            else
            {
                for (int i = 0; i < numSamples; ++i)
                    data[i] *= gainAt (rampDone + i);
            }
        }
    }

    rampDone = juce::jmin (rampLength, rampDone + numSamples);
    rampEndedOn = gainAt (rampDone);
    current.exchange (rampEndedOn);
}
