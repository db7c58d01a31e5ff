#pragma once

#include <atomic>
#include <cstdint>

// A peak meter's value: a linear ramp towards a target, with the behaviour of a
// linear juce::SmoothedValue<double>, shared by the audio and message threads.
//
// The audio thread alone sets values and targets. The message thread moves the
// ramp forward (skip) and reads. Ramp progress is a sample counter that skip adds
// to, so the meter keeps falling while no blocks arrive; the ramp itself is
// published under a sequence count, so a reader never sees half a change and the
// audio thread never waits.
class PeakMeter
{
public:
    PeakMeter() = default;

    // Not concurrent with anything: called while no block runs.
    void reset (int rampLengthInSamples, double value) noexcept;

    // Audio thread.
    void setCurrentAndTargetValue (double value) noexcept;
    // Starts a ramp from the current value; an unchanged target keeps the running ramp.
    void setTargetValue (double newTarget) noexcept;

    // Message thread: advances the ramp; past its end the value becomes the target.
    void skip (int numSamples) noexcept;

    // Any thread.
    double getCurrentValue() const noexcept;
    double getTargetValue() const noexcept;
    bool isSmoothing() const noexcept;
    int getRampLength() const noexcept { return rampLength.load (std::memory_order_relaxed); }

private:
    struct Ramp
    {
        double start = 0.0, target = 0.0, step = 0.0;
        std::int64_t startPosition = 0;
        bool ramping = false;
    };

    Ramp readRamp() const noexcept;
    void writeRamp (const Ramp& ramp) noexcept;
    static double valueAt (const Ramp& ramp, std::int64_t position, int length) noexcept;

    std::atomic<std::uint32_t> sequence { 0 };
    std::atomic<double> start { 0.0 }, target { 0.0 }, step { 0.0 };
    std::atomic<std::int64_t> startPosition { 0 };
    std::atomic<bool> ramping { false };

    std::atomic<std::int64_t> position { 0 };
    std::atomic<int> rampLength { 0 };
};
