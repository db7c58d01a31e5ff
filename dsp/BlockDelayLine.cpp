#include "dsp/BlockDelayLine.h"

void BlockDelayLine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const bool off = isDisabled();
    const int delay = juce::jmax (0, static_cast<int> (static_cast<double> (delaySeconds) * spec.sampleRate));
    requestedDelay.store (encode (off, delay), std::memory_order_relaxed);

    const int room = juce::jmax (delay, maximumDelaySamples);
    ring.setSize (static_cast<int> (spec.numChannels), room + static_cast<int> (spec.maximumBlockSize), false, true,
                  false);
    applyRequestedDelay();
}

void BlockDelayLine::setDelaySeconds (float seconds)
{
    delaySeconds = seconds > 0.0f ? seconds : 0.0f;
    requestedDelay.store (encode (!(seconds > 0.0f), 0), std::memory_order_relaxed);
    prepare (spec);
}

void BlockDelayLine::setDelaySamples (int samples)
{
    // A negative delay would read ahead of the write position.
    const int request = encode (!(samples > 0), samples);
    const int delay = juce::jmax (0, request);
    if (delay > roomForDelay())
    {
        ring.setSize (static_cast<int> (spec.numChannels), delay + static_cast<int> (spec.maximumBlockSize), false,
                      true, false);
        requestedDelay.store (request, std::memory_order_relaxed);
        applyRequestedDelay();
        return;
    }
    requestedDelay.store (request, std::memory_order_release);
}

void BlockDelayLine::applyRequestedDelay() noexcept
{
    const int request = requestedDelay.load (std::memory_order_acquire);
    appliedRequest = request;
    disabled = request < 0;
    // The room was made for every request that reaches here; the limit keeps a ring
    // that could not be sized safe.
    delaySamples = juce::jlimit (0, juce::jmax (0, roomForDelay()), request);
    ringSize = ring.getNumSamples() > 0 ? delaySamples + static_cast<int> (spec.maximumBlockSize) : 0;
    ring.clear();
    writePos = 0;
}

void BlockDelayLine::process (juce::AudioBuffer<double>& buffer) noexcept
{
    // A delay posted since the last block: audio in flight is dropped, as on every change.
    if (requestedDelay.load (std::memory_order_relaxed) != appliedRequest)
        applyRequestedDelay();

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
