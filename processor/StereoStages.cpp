#include "processor/PluginProcessor.h"

#include <cmath>

void PluginProcessor::extractMid (juce::AudioBuffer<double>& buffer) noexcept
{
    if (buffer.getNumChannels() < 2)
        return;

    double* left = buffer.getWritePointer (0);
    double* right = buffer.getWritePointer (1);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // The mid is kept at single precision; the width stage's sound includes that rounding.
        const auto mid = static_cast<double> (static_cast<float> ((left[i] + right[i]) * 0.5));
        left[i] = mid;
        right[i] = mid;
    }
}

void PluginProcessor::extractSide (juce::AudioBuffer<double>& buffer) noexcept
{
    if (buffer.getNumChannels() < 2)
        return;

    double* left = buffer.getWritePointer (0);
    double* right = buffer.getWritePointer (1);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double side = (left[i] - right[i]) * 0.5;
        left[i] = side;
        right[i] = side;
    }
}

void PluginProcessor::decodeMidSide (const juce::AudioBuffer<double>& mid, const juce::AudioBuffer<double>& side,
                                     juce::AudioBuffer<double>& destination) noexcept
{
    destination.clear();
    if (destination.getNumChannels() < 2 || mid.getNumChannels() < 1 || side.getNumChannels() < 1)
        return;

    const int n = juce::jmin (destination.getNumSamples(), mid.getNumSamples(), side.getNumSamples());
    const double* m = mid.getReadPointer (0);
    const double* s = side.getReadPointer (0);
    double* left = destination.getWritePointer (0);
    double* right = destination.getWritePointer (1);
    for (int i = 0; i < n; ++i)
    {
        left[i] = m[i] + s[i];
        right[i] = m[i] - s[i];
    }
}

void PluginProcessor::updateSideGainTarget() noexcept
{
    const float sideDb = settingValues.get (197);
    float g = sideDb;
    if (settingValues.get (199) != 0.0f)
    {
        // The limiter's reduction (up to 2 dB) widens or narrows the side further.
        const auto reduction = static_cast<float> (gainReductionMeter.getCurrentValue());
        g = sideDb + (sideDb / 1.618f) * juce::jmin (2.0f, juce::jmax (0.0f, reduction)) * 0.5f;
    }
    sideGain->setTarget (g > -100.0f ? std::pow (10.0f, g * 0.05f) : 0.0f);
}

void PluginProcessor::processMidSideStage (juce::AudioBuffer<double>& block) noexcept
{
    if (block.getNumChannels() < 2)
        return;

    // The scratch buffers hold the prepared maximum block, so these copies never allocate.
    midBuffer.makeCopyOf (block, true);
    extractMid (midBuffer);
    sideBuffer.makeCopyOf (block, true);
    extractSide (sideBuffer);
    sideGain->process (sideBuffer);
    decodeMidSide (midBuffer, sideBuffer, block);
}
