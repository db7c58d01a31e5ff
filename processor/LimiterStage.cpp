#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
// Mean over the channels of each channel's RMS over the block, summed in single precision.
float meanChannelRms (const juce::AudioBuffer<double>& block) noexcept
{
    const int channels = block.getNumChannels();
    if (channels <= 0)
        return 0.0f;

    float sum = 0.0f;
    for (int c = 0; c < channels; ++c)
        sum += static_cast<float> (block.getRMSLevel (c, 0, block.getNumSamples()));
    return sum / static_cast<float> (channels);
}

float levelInDecibels (float linear) noexcept
{
    return linear > 0.0f ? juce::jmax (20.0f * std::log10 (linear), -100.0f) : -100.0f;
}
} // namespace

void PluginProcessor::prepareLimiterStage (const juce::dsp::ProcessSpec& spec)
{
    limiter->sampleRate = spec.sampleRate;
    limiter->compressor.prepare (spec);
    limiter->limiter.prepare (spec);
    limiter->update();
    limiter->reset();

    // The reading eases back over about 2 s.
    gainReductionMeter.reset (static_cast<int> (std::floor (2.0 * spec.sampleRate)));
    gainReductionMeter.setCurrentAndTargetValue (0.0);
}

void PluginProcessor::resetLimiterStage() noexcept
{
    limiter->reset();
    limiter->thresholdDb = static_cast<double> (settingValues.get (192));
    limiter->update();
    // The tape calibration replaces this release with its next value.
    limiter->releaseMs = 10.0;
    limiter->update();
}

void PluginProcessor::processLimiterStage (juce::AudioBuffer<double>& block) noexcept
{
    const float in = meanChannelRms (block);
    // Both units run on the whole block; the limiter's make-up gain is not applied here.
    limiter->process (block);
    const float out = meanChannelRms (block);

    const double reduction = static_cast<double> (levelInDecibels (in) - levelInDecibels (out));

    // Rises at once with more reduction, eases back along a 2 s ramp otherwise.
    gainReductionMeter.skip (block.getNumSamples());
    if (reduction > gainReductionMeter.getCurrentValue())
        gainReductionMeter.setCurrentAndTargetValue (reduction);
    else
        gainReductionMeter.setTargetValue (reduction);
}
