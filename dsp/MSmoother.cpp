#include "dsp/MSmoother.h"

MSmoother::MSmoother() noexcept
{
    // Owners prepare before stepping; until then the glide runs at the 44.1 kHz rate.
    updateCoefficient();
}

void MSmoother::prepare (const juce::dsp::ProcessSpec& newSpec) noexcept
{
    // A rate of zero would make the step infinite; keep the previous rate instead.
    if (newSpec.sampleRate > 0.0)
        spec = newSpec;
    else
        spec = { spec.sampleRate, newSpec.maximumBlockSize, newSpec.numChannels };
    updateCoefficient();
}

void MSmoother::setSmoothing (double amount) noexcept
{
    if (amount > 0.0)
        smoothing = amount;
    updateCoefficient();
}

void MSmoother::updateCoefficient() noexcept
{
    const auto perSampleAt44k = static_cast<float> (juce::jlimit (minimum, maximum, smoothing)) * 44100.0f;
    coefficient = static_cast<double> (perSampleAt44k) / spec.sampleRate;
}
