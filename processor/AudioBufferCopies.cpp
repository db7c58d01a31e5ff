/*
 * Converts audio blocks between float and double precision and flips their sign in place. The
 * forms that return a buffer allocate one of the source's size, then leave the sample loop to the
 * forms that fill a caller's buffer.
 */
#include "processor/AudioBufferCopies.h"

juce::AudioBuffer<double> copyToDoubleBuffer (const juce::AudioBuffer<float>& source)
{
    juce::AudioBuffer<double> result (source.getNumChannels(), source.getNumSamples());
    result.clear();
    copyIntoDoubleBuffer (source, result);
    return result;
}

juce::AudioBuffer<float> copyToFloatBuffer (const juce::AudioBuffer<double>& source)
{
    juce::AudioBuffer<float> result (source.getNumChannels(), source.getNumSamples());
    result.clear();
    copyIntoFloatBuffer (source, result);
    return result;
}

void copyIntoDoubleBuffer (const juce::AudioBuffer<float>& source, juce::AudioBuffer<double>& destination) noexcept
{
    const int channels = source.getNumChannels();
    const int samples = source.getNumSamples();
    // The source alone sets the loop bounds and this check vanishes in release builds, so the
    // caller must size the destination first.
    jassert (destination.getNumChannels() >= channels && destination.getNumSamples() >= samples);
    for (int c = 0; c < channels; ++c)
    {
        const float* in = source.getReadPointer (c);
        double* out = destination.getWritePointer (c);
        for (int i = 0; i < samples; ++i)
            out[i] = static_cast<double> (in[i]);
    }
}

void copyIntoFloatBuffer (const juce::AudioBuffer<double>& source, juce::AudioBuffer<float>& destination) noexcept
{
    // Only the overlap is copied: 2 channels into 1 moves channel 0 alone. Destination samples
    // outside it keep their old values.
    const int channels = juce::jmin (source.getNumChannels(), destination.getNumChannels());
    const int samples = juce::jmin (source.getNumSamples(), destination.getNumSamples());
    for (int c = 0; c < channels; ++c)
    {
        const double* in = source.getReadPointer (c);
        float* out = destination.getWritePointer (c);
        // Narrowing rounds but does not clip, so 1.5 stays 1.5.
        for (int i = 0; i < samples; ++i)
            out[i] = static_cast<float> (in[i]);
    }
}

void invertPolarity (juce::AudioBuffer<double>& buffer) noexcept
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        double* data = buffer.getWritePointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            data[i] *= -1.0;
    }
}
