#include "processor/PluginProcessor.h"

#include "dsp/BlockCopy.h"
#include "dsp/SaturatorAtRest.h"

#include <cmath>

namespace
{
// The state-variable filters hold state for the prepared channels only.
juce::dsp::AudioBlock<double> preparedChannels (juce::AudioBuffer<double>& buffer, int preparedCount) noexcept
{
    const int channels = juce::jmin (buffer.getNumChannels(), juce::jmax (0, preparedCount));
    return juce::dsp::AudioBlock<double> (buffer).getSubsetChannelBlock (0, static_cast<size_t> (channels));
}

void sizeScratch (juce::AudioBuffer<double>& buffer, const juce::dsp::ProcessSpec& spec)
{
    buffer.setSize (juce::jmax (2, static_cast<int> (spec.numChannels)), static_cast<int> (spec.maximumBlockSize),
                    false, true, false);
}
} // namespace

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

    // Mid and side are the same on both channels, so they are kept in place, the
    // mid on the left and the side on the right; only the side goes through the
    // gain ramp. The same arithmetic as extractMid, extractSide and decodeMidSide,
    // without the copies.
    const int n = block.getNumSamples();
    double* left = block.getWritePointer (0);
    double* right = block.getWritePointer (1);
    for (int i = 0; i < n; ++i)
    {
        const double l = left[i], r = right[i];
        left[i] = static_cast<double> (static_cast<float> ((l + r) * 0.5));
        right[i] = (l - r) * 0.5;
    }

    juce::AudioBuffer<double> side (block.getArrayOfWritePointers() + 1, 1, n);
    sideGain->process (side);

    for (int i = 0; i < n; ++i)
    {
        const double mid = left[i];
        left[i] = mid + right[i];
        right[i] = mid - right[i];
    }
}

//==============================================================================
void PluginProcessor::prepareSaturationLayer (const juce::dsp::ProcessSpec& spec)
{
    sizeScratch (layerBuffer, spec);

    layerHighPassSvf->reset();
    layerHighPassSvf->prepare (spec);
    layerHighPassSvf->setType (juce::dsp::StateVariableTPTFilterType::highpass);
    layerHighPassSvf->setCutoffFrequency (layerCutoff);

    layerHighPass->prepare (spec);
    layerHighPass->setQ (0.707f);
    layerHighPass->setGain (1.0f);
    layerHighPass->setFrequency (static_cast<float> (layerCutoff));

    layerSaturator->prepare (spec);
    layerSaturator->setDrive (static_cast<float> (layerDriveBase));
    layerSaturator->setMode (1);
}

void PluginProcessor::processSaturationLayer (juce::AudioBuffer<double>& block) noexcept
{
    if (getTotalNumInputChannels() < 2)
        return;

    const int channels = block.getNumChannels();
    const int n = block.getNumSamples();
    auto& w = layerBuffer;
    copyBlock (block, w);

    // The saturator's state is per channel, so a channel at a time is the same as
    // a sample frame at a time.
    double* const* data = w.getArrayOfWritePointers();
    for (int c = 0; c < channels; ++c)
        layerSaturator->process (data[c], n, c);

    const float mode = settingValues.get (186);
    if (mode == 1.0f || mode == 2.0f || mode == 3.0f || mode == 4.0f)
    {
        layerHighPass->process (w);
    }
    else if (mode == 5.0f)
    {
        auto filtered = preparedChannels (w, static_cast<int> (processSpec.numChannels));
        layerHighPassSvf->process (juce::dsp::ProcessContextReplacing<double> (filtered));
    }

    // The layer at its level is added in one pass; at silence nothing is added.
    const double level = layerLevelDb > -100.0 ? std::pow (10.0, layerLevelDb * 0.05) : 0.0;
    if (level == 0.0)
        return;
    for (int c = 0; c < channels; ++c)
    {
        const double* layer = w.getReadPointer (c);
        double* out = block.getWritePointer (c);
        for (int i = 0; i < n; ++i)
            out[i] += layer[i] * level;
    }
}

//==============================================================================
void PluginProcessor::prepareSideHighPassStage (const juce::dsp::ProcessSpec& spec)
{
    sideHighPassFilter->prepare (spec.sampleRate);

    for (auto& saturator : sideSaturators)
        saturator->prepare (spec);
    // Both DC blockers at 3 Hz; this also becomes the module-wide cutoff.
    for (auto& saturator : sideSaturators)
        saturator->setDcCutoff (3.0f);
    // Active at drive 0 on the soft clip.
    for (auto& saturator : sideSaturators)
        saturator->setDrive (0.0f);

    sideHighPassFilter->setCutoffFrequency (static_cast<double> (38.0f + sideHighPassAmount * 52.0f / 100.0f));
    sideHighPassFilter->setResonance (static_cast<double> (0.55f));
}

void PluginProcessor::processSideHighPassStage (juce::AudioBuffer<double>& x) noexcept
{
    if (getTotalNumInputChannels() < 2 || x.getNumChannels() < 2)
        return;

    const double down = std::pow (10.0, -1.2);
    const double up = std::pow (10.0, 1.2);
    const auto differenceGain = static_cast<double> (std::pow (10.0f, 0.3f));
    const auto driveGain = static_cast<double> (2.0f + std::pow (10.0f, -0.95f));
    const auto returnGain = static_cast<double> (std::pow (10.0f, 0.95f) - 2.0f);

    // Per sample, in one pass: the block at a lower working level has its side
    // high-passed; minus the input, what is left is the removed low side plus
    // rounding, and only the mid of that goes on, saturated, as a correction.
    //
    // The side and the mid of the difference are the same on both channels, so
    // the filter and the saturators run on channel 0 only: their channel-1 states
    // would follow exactly the same values.
    double* left = x.getWritePointer (0);
    double* right = x.getWritePointer (1);
    // Unprepared, the side passes unfiltered.
    const bool filtered = processSpec.numChannels > 0;
    auto& filter = *sideHighPassFilter;
    auto& firstSaturator = *sideSaturators[1];
    auto& secondSaturator = *sideSaturators[0];
    const bool saturate = !isSoftClipAtRest (firstSaturator, 0) || !isSoftClipAtRest (secondSaturator, 0);
    for (int i = 0, n = x.getNumSamples(); i < n; ++i)
    {
        const double l = left[i] * down;
        const double r = right[i] * down;
        const auto mid = static_cast<double> (static_cast<float> ((l + r) * 0.5));
        const double side = filtered ? filter.processSample ((l - r) * 0.5) : (l - r) * 0.5;

        // Minus the input at the working level is -l: negating is exact, and adding a negated
        // product is subtracting it, so this is the sum of the two levels bit for bit.
        const double differenceLeft = ((mid + side) * up - l * up) * differenceGain;
        const double differenceRight = ((mid - side) * up - r * up) * differenceGain;

        double correction =
            static_cast<double> (static_cast<float> ((differenceLeft + differenceRight) * 0.5)) * driveGain;
        if (saturate)
        {
            firstSaturator.processSample (correction, 0);
            secondSaturator.processSample (correction, 0);
        }
        correction = (correction * returnGain) * -1.0;

        left[i] += correction;
        right[i] += correction;
    }
    // Its decayed history is flushed once per block.
    filter.snapToZero();
}
