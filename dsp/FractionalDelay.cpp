/*
 * Delays a signal by a time that may change while it runs, using a circular buffer read between
 * two neighbouring samples. The setters only move the target; the delay in use follows it inside
 * tick or run. prepare comes first, because the setters limit to the length it allocates and
 * samples pass through unchanged while there is no buffer. run repeats tick's arithmetic on local
 * copies, so a change to one belongs in the other too.
 */
#include "dsp/FractionalDelay.h"

#include <cmath>

void FractionalDelay::prepare (const juce::dsp::ProcessSpec& newSpec, double maxSeconds)
{
    spec = newSpec;
    sampleRate = spec.sampleRate;

    const double samples = std::floor (sampleRate * juce::jmax (0.0, maxSeconds));
    // The extra entry makes the longest delay readable: 1 s at 44100 Hz gives 44101 entries and a
    // largest delay of 44100 samples. A maximum of 0 s still leaves one entry.
    buffer.assign (static_cast<size_t> (samples) + 1, 0.0f);

    const auto lastIndex = static_cast<float> (buffer.size() - 1);
    maximumDelaySamples = lastIndex;
    maximumDelayMs = sampleRate > 0.0 ? lastIndex * 1000.0f / static_cast<float> (sampleRate) : 0.0f;

    // A target set before preparing may exceed the new buffer.
    targetDelay = juce::jmin (targetDelay, maximumDelaySamples);
    // Both delays are kept in samples, so after a change of sample rate they stand for a different
    // time until setDelayMs is called again.
    currentDelay = juce::jmin (currentDelay, maximumDelaySamples);

    clear();
}

void FractionalDelay::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
    readIndex = 0;
}

void FractionalDelay::setDelayMs (float ms) noexcept
{
    // Written as a negated test so that NaN falls to 0.
    delayMs = !(ms > 0.0f) ? 0.0f : juce::jmin (ms, maximumDelayMs);
    setDelaySamples (delayMs * static_cast<float> (sampleRate) / 1000.0f);
}

void FractionalDelay::setDelaySamples (float samples) noexcept
{
    targetDelay = !(samples > 0.0f) ? 0.0f : juce::jmin (samples, maximumDelaySamples);
}

void FractionalDelay::setSmoothing (float percent) noexcept
{
    // Outside 0..100 % the factor would leave (0, 0.001] and the glide could run away from its target.
    percent = !(percent > 0.0f) ? 0.0f : juce::jmin (percent, 100.0f);
    // 50 % gives 0.00101 - (0.000495 + 0.00001) = 0.000505, halfway between the two ends.
    smoothing = 0.00101f - (percent * 0.00099f / 100.0f + 0.00001f);
}

void FractionalDelay::tick (double& sample) noexcept
{
    const auto size = static_cast<std::int64_t> (buffer.size());
    if (size == 0)
        return;

    // Written before the read below, so a delay of 0 returns the incoming sample.
    buffer[writeIndex] = static_cast<float> (sample);
    if (++writeIndex >= size)
        writeIndex = 0;

    // With a factor of 0.001 and 100 samples to go, this step is 0.1 samples. Steps shrink with
    // the distance, so the last 0.00001 is closed in one go.
    currentDelay = currentDelay + (targetDelay - currentDelay) * smoothing;
    if (std::abs (targetDelay - currentDelay) < 0.00001f)
        currentDelay = targetDelay;

    const auto whole = juce::jlimit<std::int64_t> (0, size - 1, static_cast<std::int64_t> (currentDelay));
    const float fraction = currentDelay - static_cast<float> (whole);

    // Signed: the read position is measured back from readIndex and wraps below 0.
    auto i = static_cast<std::int64_t> (readIndex) - whole;
    if (i < 0)
        i += size;
    // j is one sample older than i. With readIndex 1, 8 entries and a delay of 2.25, i wraps from
    // -1 to 7 and j is 6, so the output is three quarters of entry 7 and one quarter of entry 6.
    // At the maximum delay j lands on the newest sample, but the fraction is 0 there.
    auto j = i - 1;
    if (j < 0)
        j += size;

    const float a = buffer[static_cast<size_t> (i)];
    const float b = buffer[static_cast<size_t> (j)];
    sample = static_cast<double> (a + (b - a) * fraction);

    if (++readIndex >= size)
        readIndex = 0;
}

// Checks nothing itself: the callers make sure that the buffers are not empty and that two lines
// are in step.
template <std::size_t count>
void FractionalDelay::run (FractionalDelay* const (&lines)[count], double* const (&samples)[count],
                           const float* targets, int n) noexcept
{
    // The lines share everything but their samples (see processPair), so the glide and
    // the read position are computed once for all of them from the first one's state.
    const FractionalDelay& shared = *lines[0];
    const auto size = static_cast<std::int64_t> (shared.buffer.size());

    // The read index always equals the write index before tick moves it on (both start
    // at 0 and step and wrap together), so one index serves both here.
    float* line[count];
    for (std::size_t c = 0; c < count; ++c)
        line[c] = lines[c]->buffer.data();
    auto index = static_cast<std::int64_t> (shared.writeIndex);
    const float maximum = shared.maximumDelaySamples;
    const float factor = shared.smoothing;
    float target = shared.targetDelay;
    float current = shared.currentDelay;
    for (int k = 0; k < n; ++k)
    {
        const float requested = targets[k];
        target = !(requested > 0.0f) ? 0.0f : juce::jmin (requested, maximum);

        for (std::size_t c = 0; c < count; ++c)
            line[c][index] = static_cast<float> (samples[c][k]);

        current = current + (target - current) * factor;
        if (std::abs (target - current) < 0.00001f)
            current = target;

        const auto whole = juce::jlimit<std::int64_t> (0, size - 1, static_cast<std::int64_t> (current));
        const float fraction = current - static_cast<float> (whole);

        auto i = index - whole;
        if (i < 0)
            i += size;
        auto j = i - 1;
        if (j < 0)
            j += size;

        for (std::size_t c = 0; c < count; ++c)
        {
            const float a = line[c][i];
            const float b = line[c][j];
            samples[c][k] = static_cast<double> (a + (b - a) * fraction);
        }

        if (++index >= size)
            index = 0;
    }

    // Giving all lines the same end state keeps a pair in step for the next block and lets tick
    // carry on from here.
    for (auto* l : lines)
    {
        l->targetDelay = target;
        l->currentDelay = current;
        l->writeIndex = l->readIndex = static_cast<std::uint32_t> (index);
    }
}

void FractionalDelay::process (double* samples, const float* targets, int n) noexcept
{
    if (buffer.empty())
    {
        // tick would leave the samples alone here, so only the last target has a lasting effect.
        if (n > 0)
            setDelaySamples (targets[n - 1]);
        return;
    }
    FractionalDelay* const lines[] = { this };
    double* const data[] = { samples };
    run (lines, data, targets, n);
}

void FractionalDelay::processPair (FractionalDelay& first, double* firstSamples, FractionalDelay& second,
                                   double* secondSamples, const float* targets, int n) noexcept
{
    // One object passed twice is ruled out because run would store both inputs in the same entry.
    // The comparisons are exact, since the second line is read with the first one's index and
    // delay; the buffer contents may differ.
    const bool inStep = &first != &second && !first.buffer.empty() && first.buffer.size() == second.buffer.size() &&
                        first.writeIndex == second.writeIndex && first.readIndex == second.readIndex &&
                        first.currentDelay == second.currentDelay && first.targetDelay == second.targetDelay &&
                        first.smoothing == second.smoothing && first.maximumDelaySamples == second.maximumDelaySamples;
    if (!inStep)
    {
        first.process (firstSamples, targets, n);
        second.process (secondSamples, targets, n);
        return;
    }
    FractionalDelay* const lines[] = { &first, &second };
    double* const data[] = { firstSamples, secondSamples };
    run (lines, data, targets, n);
}
