/*
 * Each block, update() applies a pending reset, then elapse() spends the block's samples on the
 * hold or the release ramp, and only then is the new value compared. A new extreme restarts the
 * hold; otherwise a released value gets its ramp target. The outcome is published for other
 * threads.
 */
#include "dsp/PeakHolder.h"

#include <cmath>

int PeakHolder::rampLength() const noexcept
{
    return static_cast<int> (std::floor (static_cast<double> (releaseMs / 1000.0f) * spec.sampleRate));
}

void PeakHolder::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    value.reset (rampLength());
    publish();
}

void PeakHolder::setHoldTime (float ms) noexcept
{
    holdMs = ms;
}

void PeakHolder::setReleaseTime (float ms) noexcept
{
    releaseMs = ms;
    value.reset (rampLength());
    value.setCurrentAndTargetValue (static_cast<double> (floorValue));
    publish();
}

void PeakHolder::reset() noexcept
{
    resetPending.store (true);
    published.store (static_cast<double> (floorValue), std::memory_order_relaxed);
}

void PeakHolder::elapse (int numSamples) noexcept
{
    if (released)
    {
        value.skip (numSamples);
        return;
    }

    if (holding)
    {
        // Samples beyond the end of the hold are dropped: the ramp gets its target later in this
        // update and first moves in the next.
        holdRemaining -= numSamples;
        if (holdRemaining <= 0)
        {
            holding = false;
            released = true;
        }
    }
}

void PeakHolder::update (double x, int numSamples) noexcept
{
    if (resetPending.exchange (false))
        value.setCurrentAndTargetValue (static_cast<double> (floorValue));

    elapse (juce::jmax (0, numSamples));

    const double current = value.getCurrentValue();
    // Zero is never an extreme. With the current value at -3, an x of -2 is passed over, while -4
    // and 1 are taken.
    if ((x > 0.0 && x > current) || (x < 0.0 && x < current))
    {
        // A new extreme is taken at once and held.
        value.setCurrentAndTargetValue (x);
        released = false;
        holding = true;
        // The hold counts whole milliseconds.
        holdRemaining = static_cast<std::int64_t> (std::floor (std::trunc (holdMs) * spec.sampleRate / 1000.0));
    }
    else if (released)
    {
        // A ramp to an unchanged target carries on rather than restarting.
        value.setTargetValue (x == 0.0 ? 0.0 : static_cast<double> (floorValue));
    }

    publish();
}
