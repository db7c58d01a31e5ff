/*
 * Computes the meter's value on demand instead of stepping it per sample: a ramp stores its start
 * value, step and start position, and a read multiplies the step by the samples counted since. The
 * setters replace the whole ramp through writeRamp, while skip only moves the counter, so neither
 * overwrites the other's data. readRamp and writeRamp must stay a matched pair, as their sequence
 * count makes the separate atomics one consistent ramp.
 */
#include "processor/PeakMeter.h"

void PeakMeter::reset (int rampLengthInSamples, double value) noexcept
{
    rampLength.store (rampLengthInSamples, std::memory_order_relaxed);
    position.store (0, std::memory_order_relaxed);
    writeRamp ({ value, value, 0.0, 0, false });
}

void PeakMeter::setCurrentAndTargetValue (double value) noexcept
{
    writeRamp ({ value, value, 0.0, 0, false });
}

// Going from 1 to 0 over 4 samples has step -0.25; after skip (2) the value is 0.5, and a new
// target of 1 then ramps from 0.5 with step 0.125.
void PeakMeter::setTargetValue (double newTarget) noexcept
{
    const auto ramp = readRamp();
    if (newTarget == ramp.target)
        return;

    const int length = getRampLength();
    // Without a positive length the value jumps, which also keeps the division below from dividing
    // by 0.
    if (length <= 0)
    {
        setCurrentAndTargetValue (newTarget);
        return;
    }

    const auto now = position.load (std::memory_order_acquire);
    const double from = valueAt (ramp, now, length);
    writeRamp ({ from, newTarget, (newTarget - from) / static_cast<double> (length), now, true });
}

void PeakMeter::skip (int numSamples) noexcept
{
    if (numSamples > 0)
        position.fetch_add (numSamples, std::memory_order_acq_rel);
}

double PeakMeter::getCurrentValue() const noexcept
{
    // The ramp is read before the counter its startPosition came from, so the elapsed count cannot
    // turn out negative.
    const auto ramp = readRamp();
    return valueAt (ramp, position.load (std::memory_order_acquire), getRampLength());
}

double PeakMeter::getTargetValue() const noexcept
{
    return readRamp().target;
}

bool PeakMeter::isSmoothing() const noexcept
{
    const auto ramp = readRamp();
    return ramp.ramping && position.load (std::memory_order_acquire) - ramp.startPosition < getRampLength();
}

double PeakMeter::valueAt (const Ramp& ramp, std::int64_t now, int length) noexcept
{
    if (!ramp.ramping)
        return ramp.target;

    const auto elapsed = now - ramp.startPosition;
    if (elapsed >= length)
        return ramp.target;
    return ramp.start + ramp.step * static_cast<double> (elapsed);
}

PeakMeter::Ramp PeakMeter::readRamp() const noexcept
{
    for (;;)
    {
        const auto before = sequence.load (std::memory_order_acquire);
        Ramp r;
        r.start = start.load (std::memory_order_relaxed);
        r.target = target.load (std::memory_order_relaxed);
        r.step = step.load (std::memory_order_relaxed);
        r.startPosition = startPosition.load (std::memory_order_relaxed);
        r.ramping = ramping.load (std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_acquire);
        const auto after = sequence.load (std::memory_order_relaxed);

        // Odd: a write is in progress on the audio thread; it finishes within a few stores.
        if (before == after && (before & 1u) == 0)
            return r;
    }
}

void PeakMeter::writeRamp (const Ramp& r) noexcept
{
    const auto s = sequence.load (std::memory_order_relaxed);
    // The odd count marks the write as open, and the fence keeps the field stores from becoming
    // visible ahead of it. Plain stores are enough because there is only one writer.
    sequence.store (s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
    start.store (r.start, std::memory_order_relaxed);
    target.store (r.target, std::memory_order_relaxed);
    step.store (r.step, std::memory_order_relaxed);
    startPosition.store (r.startPosition, std::memory_order_relaxed);
    ramping.store (r.ramping, std::memory_order_relaxed);
    sequence.store (s + 2, std::memory_order_release);
}
