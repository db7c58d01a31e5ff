#include "processor/PluginProcessor.h"

#include <cmath>
#include <limits>

namespace
{
// A level meter value with no block measured since the editor's last read.
constexpr double noFreshLevel = std::numeric_limits<double>::quiet_NaN();

// Block level in dB as the meters show it: silence and cleared blocks read -100.
double levelInDecibels (double linear) noexcept
{
    return linear > 0.0 ? juce::jmax (20.0 * std::log10 (linear), -100.0) : -100.0;
}
} // namespace

int PluginProcessor::meterHistoryLengthFor (int maximumBlockSize) noexcept
{
    const double ratio = 1024.0 / static_cast<double> (juce::jmax (1, maximumBlockSize));
    const int length = static_cast<int> (2.0 * std::pow (ratio, 0.2));
    return length < 1 ? 16 : length;
}

void PluginProcessor::prepareMeters (const juce::dsp::ProcessSpec& spec)
{
    levelMeterHistoryLength = meterHistoryLengthFor (static_cast<int> (spec.maximumBlockSize));

    // The histories start at 0 dB, so the first means after a preparation read high.
    for (auto& history : levelMeterHistories)
    {
        history.clearQuick();
        history.insertMultiple (0, 0.0f, levelMeterHistoryLength);
    }

    const int rampLength = static_cast<int> (std::floor (0.5 * spec.sampleRate));
    for (auto& meter : peakMeters)
        meter.reset (rampLength, static_cast<double> (meterFloor));
}

void PluginProcessor::updateLevelMeter (const juce::AudioBuffer<double>& buffer, int channel,
                                        std::atomic<double>& value, juce::Array<float>& history) noexcept
{
    // Before the first preparation there is no history to write into.
    const int length = history.size();
    if (length == 0 || levelMeterHistoryLength <= 0)
        return;

    // A mono processor shows its one channel on both sides.
    const int c = getTotalNumInputChannels() >= 2 ? channel : 0;
    const double rms = c < buffer.getNumChannels() ? buffer.getRMSLevel (c, 0, buffer.getNumSamples()) : 0.0;
    const auto level = static_cast<float> (levelInDecibels (rms));

    float* entries = history.getRawDataPointer();
    for (int i = 1; i < length; ++i)
        entries[i - 1] = entries[i];
    entries[length - 1] = level;

    float sum = 0.0f;
    for (int i = 0; i < juce::jmin (length, levelMeterHistoryLength); ++i)
        sum += entries[i];
    const double mean = static_cast<double> (sum / static_cast<float> (levelMeterHistoryLength));

    // After a read the value starts again from the floor; one exchange keeps the
    // level and its freshness together against the editor's read-and-reset.
    double current = value.load (std::memory_order_relaxed);
    for (;;)
    {
        const double base = std::isnan (current) ? static_cast<double> (meterFloor) : current;
        const double raised = mean > base ? mean : base;
        if (value.compare_exchange_weak (current, raised, std::memory_order_release, std::memory_order_relaxed))
            break;
    }
}

void PluginProcessor::updatePeakMeter (const juce::AudioBuffer<double>& buffer, int channel, PeakMeter& meter) noexcept
{
    float level = meterFloor;
    if (channel < getMainBusNumInputChannels() && channel < buffer.getNumChannels())
        level = static_cast<float> (levelInDecibels (buffer.getMagnitude (channel, 0, buffer.getNumSamples())));

    if (channel != 0 && channel != 1)
        return;

    // Instant rise, and a linear fall that timer 17 moves on.
    if (static_cast<double> (level) > meter.getCurrentValue())
        meter.setCurrentAndTargetValue (static_cast<double> (level));
    else
        meter.setTargetValue (static_cast<double> (meterFloor));
}

void PluginProcessor::updateInputLevelMeters (const juce::AudioBuffer<double>& buffer) noexcept
{
    updateLevelMeter (buffer, 0, levelMeterValues[0], levelMeterHistories[0]);
    updateLevelMeter (buffer, 1, levelMeterValues[1], levelMeterHistories[1]);
}

double PluginProcessor::getLevelMeterValue (bool output, int channel) noexcept
{
    const auto k = static_cast<size_t> ((output ? 2 : 0) + (channel == 0 ? 0 : 1));

    // Takes the highest mean since the previous read; with no block in between the
    // previous result is shown again.
    const double fresh = levelMeterValues[k].exchange (noFreshLevel, std::memory_order_acquire);
    if (std::isnan (fresh))
        return levelMeterHeld[k].load (std::memory_order_relaxed);

    levelMeterHeld[k].store (fresh, std::memory_order_relaxed);
    return fresh;
}

double PluginProcessor::getPeakMeterValue (bool output, int channel) const noexcept
{
    const int first = output ? 2 : 0;
    if (channel == 0)
        return peakMeters[static_cast<size_t> (first)].getCurrentValue();
    if (channel == 1)
        return peakMeters[static_cast<size_t> (getMainBusNumInputChannels() > 1 ? first + 1 : first)].getCurrentValue();
    return static_cast<double> (meterFloor);
}

void PluginProcessor::advancePeakMeters() noexcept
{
    // 0.1 s of ramp every 50 ms tick: a peak reaches the floor in 250 ms.
    const int step = static_cast<int> (static_cast<float> (processSpec.sampleRate * 0.1));
    for (auto& meter : peakMeters)
        meter.skip (step);
}
