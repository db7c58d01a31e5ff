#include "dsp/BlockDelayLine.h"

void BlockDelayLine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    delaySamples = static_cast<int> (static_cast<double> (delaySeconds) * spec.sampleRate);
    resizeRing();
}

void BlockDelayLine::setDelaySeconds (float seconds)
{
    delaySeconds = seconds > 0.0f ? seconds : 0.0f;
    disabled = !(seconds > 0.0f);
    prepare (spec);
}

void BlockDelayLine::setDelaySamples (int samples)
{
    disabled = !(samples > 0);
    // A negative delay would read ahead of the write position.
    delaySamples = juce::jmax (0, samples);
    resizeRing();
}

void BlockDelayLine::resizeRing()
{
    delaySamples = juce::jmax (0, delaySamples);
    ringSize = delaySamples + static_cast<int> (spec.maximumBlockSize);
    ring.setSize (static_cast<int> (spec.numChannels), ringSize, false, true, false);
    ring.clear();
    writePos = 0;
}

void BlockDelayLine::process (juce::AudioBuffer<double>& buffer) noexcept
{
    if (disabled || ringSize <= 0)
        return;

    const int n = buffer.getNumSamples();
    const int channels = juce::jmin (buffer.getNumChannels(), ring.getNumChannels());

    // The ring holds delay + maximum block: a longer block would overwrite the
    // samples it is about to read. The processor splits host blocks so this holds.
    jassert (n <= static_cast<int> (spec.maximumBlockSize));
    if (n > static_cast<int> (spec.maximumBlockSize))
        return;

    const int p = ((writePos % ringSize) + ringSize) % ringSize;
    const int firstWrite = juce::jmin (n, ringSize - p);
    int r = writePos - delaySamples;
    if (r < 0)
        r += ringSize;
    r %= ringSize;
    const int firstRead = juce::jmin (n, ringSize - r);

    for (int c = 0; c < channels; ++c)
    {
        const double* in = buffer.getReadPointer (c);
        double* ringData = ring.getWritePointer (c);
        std::copy (in, in + firstWrite, ringData + p);
        std::copy (in + firstWrite, in + n, ringData);
    }

    for (int c = 0; c < channels; ++c)
    {
        const double* ringData = ring.getReadPointer (c);
        double* out = buffer.getWritePointer (c);
        std::copy (ringData + r, ringData + r + firstRead, out);
        std::copy (ringData, ringData + (n - firstRead), out + firstRead);
    }

    writePos = (writePos + n) % ringSize;
}
