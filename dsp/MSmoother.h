#pragma once

#include <juce_dsp/juce_dsp.h>

// One-pole value smoother. Each step covers a fixed fraction of the remaining
// distance to the target and lands exactly on it once the distance is tiny.
// The fraction is stated as it would be at 44.1 kHz and rescaled to the
// prepared rate, so a glide lasts the same time at every sample rate.
// Not shared between threads: each instance is stepped by one thread.
class MSmoother
{
public:
    MSmoother() noexcept;

    void prepare (const juce::dsp::ProcessSpec& newSpec) noexcept;

    // Fraction of the remaining distance per sample at 44.1 kHz. Zero or less keeps the old amount.
    void setSmoothing (double amount) noexcept;

    // Scales the snap distance; owners with coarse targets raise it to settle sooner.
    void setSnapScale (double scale) noexcept { snapScale = scale; }

    void setCurrentValue (double value) noexcept { current = value; }
    // For owners that step several smoothers at once with the same rule as getNextValue.
    void setTargetValue (double value) noexcept { target = value; }

    double getNextValue (double newTarget) noexcept
    {
        target = newTarget;
        current += (target - current) * coefficient;
        if (std::abs (target - current) < minimum * snapScale)
            current = target;
        return current;
    }

    double getCurrentValue() const noexcept { return current; }
    double getTargetValue() const noexcept { return target; }
    double getSmoothing() const noexcept { return smoothing; }
    double getCoefficient() const noexcept { return coefficient; }
    double getSnapScale() const noexcept { return snapScale; }

    // Lower limit of the smoothing amount and the snap distance (1e-6 in single precision).
    static constexpr double minimum = static_cast<double> (1.0e-6f);
    static constexpr double maximum = 10.0;

private:
    void updateCoefficient() noexcept;

    juce::dsp::ProcessSpec spec { 44100.0, 256, 1 };
    double target = 0.0;
    double current = 0.0;
    double smoothing = 0.001;
    double coefficient = 0.0;
    double snapScale = 1.0;
};
