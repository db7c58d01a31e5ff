#include "dsp/SmoothedBiquad.h"

#include <cmath>

SmoothedBiquad::SmoothedBiquad() noexcept
{
    // Pass-through until the owner assigns a response.
    for (size_t i = 0; i < targets.size(); ++i)
        targets[i].store (i == 0 ? 1.0 : 0.0, std::memory_order_relaxed);
    for (size_t i = 0; i < smoothers.size(); ++i)
        smoothers[i].setCurrentValue (i == 0 ? 1.0 : 0.0);
    reset();
}

void SmoothedBiquad::assignTargets (double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    const double normalised[numTargets] = {b0, b1, b2, a1, a2};
    const double scale = a0 != 0.0 ? 1.0 / a0 : 0.0;
    for (size_t i = 0; i < targets.size(); ++i)
        targets[i].store (a0 != 0.0 ? normalised[i] * scale : 0.0, std::memory_order_relaxed);
}

void SmoothedBiquad::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    for (size_t i = 0; i < smoothers.size(); ++i)
    {
        smoothers[i].prepare (spec);
        smoothers[i].setCurrentValue (i == 0 ? 1.0 : 0.0);
    }
    reset();
}

void SmoothedBiquad::reset (double value) noexcept
{
    state.fill (value);
}

void SmoothedBiquad::snapToZero() noexcept
{
    for (auto& s : state)
        if (s > -snapThreshold && s < snapThreshold)
            s = 0.0;
}

void SmoothedBiquad::process (const double* src, double* dst, int numSamples) noexcept
{
    double own[numTargets];
    for (size_t i = 0; i < targets.size(); ++i)
        own[i] = targets[i].load (std::memory_order_relaxed);
    process (src, dst, numSamples, own);
}

void SmoothedBiquad::process (const double* src, double* dst, int numSamples, const double* c) noexcept
{
    double s1 = state[0];
    double s2 = state[1];

    bool settled = true;
    for (size_t i = 0; i < smoothers.size(); ++i)
        settled = settled && smoothers[i].getCurrentValue() == c[i];

    if (settled)
    {
        // Every coefficient already sits on its target: a glide step would change nothing.
        const double b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[3], a2 = c[4];
        for (int i = 0; i < numSamples; ++i)
        {
            const double in = src[i];
            const double out = b0 * in + s1;
            s1 = b1 * in - a1 * out + s2;
            s2 = b2 * in - a2 * out;
            dst[i] = out;
        }
    }
    else
    {
        auto& sb0 = smoothers[0];
        auto& sb1 = smoothers[1];
        auto& sb2 = smoothers[2];
        auto& sa1 = smoothers[3];
        auto& sa2 = smoothers[4];
        for (int i = 0; i < numSamples; ++i)
        {
            const double b0 = sb0.getNextValue (c[0]);
            const double b1 = sb1.getNextValue (c[1]);
            const double b2 = sb2.getNextValue (c[2]);
            const double a1 = sa1.getNextValue (c[3]);
            const double a2 = sa2.getNextValue (c[4]);

            const double in = src[i];
            const double out = b0 * in + s1;
            s1 = b1 * in - a1 * out + s2;
            s2 = b2 * in - a2 * out;
            dst[i] = out;
        }
    }

    // A non-finite input sample would otherwise stay in the recursion for good.
    if (!std::isfinite (s1) || !std::isfinite (s2))
        s1 = s2 = 0.0;

    state[0] = s1;
    state[1] = s2;
    snapToZero();
}
