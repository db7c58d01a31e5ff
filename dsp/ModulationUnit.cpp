/*
 * Maps two percentages linearly onto the rate and depth of a modulated delay, with separate upper
 * limits for flange; prepare sets it fully wet.
 */
#include "dsp/ModulationUnit.h"

void ModulationUnit::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    ModulatedDelay::prepare (newSpec);

    // 17 %: slow enough that a delay moved every sample by the LFO never clicks.
    delayLeft.setSmoothing (lineSmoothingPercent);
    delayRight.setSmoothing (lineSmoothingPercent);

    setDelayMs (centreDelayMs);
    setMix (1.0);

    updateMapping();
}

void ModulationUnit::updateMapping() noexcept
{
    const float p = ratePercent.load() / 100.0f;
    const float q = depthPercent.load() / 100.0f;

    if (flange.load())
    {
        rate.store (static_cast<double> (rateMin + (rateMaxWide - rateMin) * p));
        depth.store (static_cast<double> (depthMin + (depthMaxWide - depthMin) * q));
    }
    else
    {
        // At 100 % this gives 5 Hz and, below, depth 0.1: the delay swings by a tenth of its
        // centre.
        rate.store (static_cast<double> (rateMin + (5.0f - rateMin) * p));
        const auto low = static_cast<double> (depthMin);
        depth.store (low + (0.1 - low) * static_cast<double> (q));
    }

    // Publishes both stores together; while bypassed the targets stay 0 and the new settings wait.
    update();
}

void ModulationUnit::setFlange (bool shouldUseWideRange) noexcept
{
    flange.store (shouldUseWideRange);
    updateMapping();
}
