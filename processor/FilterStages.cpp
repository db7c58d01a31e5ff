#include "processor/PluginProcessor.h"

#include <cmath>

void PluginProcessor::prepareLoFi (const juce::dsp::ProcessSpec& spec)
{
    const struct
    {
        API5500<double>& section;
        int type;
        double frequency, gain;
    } sections[] = {
        { lofiLowShelf, API5500<double>::lowShelf, 95.0, -0.5 },
        { lofiHighShelf, API5500<double>::highShelf, 5000.0, -0.5 },
        { lofiPeak, API5500<double>::peak, 800.0, 0.63 },
    };

    for (const auto& s : sections)
    {
        s.section.setType (s.type);
        s.section.prepare (spec);
        s.section.setEnabled (true);
        s.section.setUseSmoothedGain (true);
    }
    for (const auto& s : sections)
    {
        s.section.setFrequency (s.frequency);
        s.section.updateCoefficients();
    }
    // The first preparation ramps each section in from a gain of 0 over 250 ms.
    for (const auto& s : sections)
        s.section.setGain (s.gain);

    lofiPeak.setQ (0.5);
    lofiPeak.updateCoefficients();
}

void PluginProcessor::processLoFi (juce::AudioBuffer<double>& block) noexcept
{
    API5500<double>::processSeries ({ &lofiLowShelf, &lofiHighShelf, &lofiPeak }, block);
    block.applyGain (static_cast<double> (std::pow (10.0f, -0.15f)));
}

void PluginProcessor::prepareFilters (const juce::dsp::ProcessSpec& spec)
{
    const struct
    {
        StereoFilter& filter;
        float q, frequency;
    } filters[] = {
        { lowShelfFilter, 0.15f, 65.406f },     { highShelfFilter, 0.6f, 2637.02f },
        { outputShelf, 0.6f, 2637.02f },        { biasLowFilters[0], 0.5f, 150.0f },
        { biasLowFilters[1], 0.4f, 80.0f },     { biasHighFilters[0], 0.4f, 8000.0f },
        { biasHighFilters[1], 0.4f, 12000.0f },
    };

    // Gains stay as they are: the parameter changes and the tape settings own them.
    for (const auto& f : filters)
    {
        f.filter.prepare (spec);
        f.filter.setQ (f.q);
        f.filter.setFrequency (f.frequency);
    }
}

void PluginProcessor::prepareToneSection (const juce::dsp::ProcessSpec& spec)
{
    tonePeakFilter->prepare (spec);
    toneHighPass->prepare (spec);
    tonePeakFilter->setQ (0.55f);
    toneHighPass->setQ (0.707f);
    for (auto& block : toneBlocks)
        block->prepare (spec);
    updateToneSection (0.0f, -1.0f);
}

void PluginProcessor::processToneSection (juce::AudioBuffer<double>& block) noexcept
{
    // Peak, first tone block, second tone block (only with the peak in use), high-pass: run as one
    // series, so settled filters share a pass over the samples.
    StereoFilter* filters[2 + 2 * ToneBlock::maxFilters];
    int count = 0;
    filters[count++] = tonePeakFilter.get();
    count += toneBlocks[0]->getFiltersToRun (filters + count);
    if (!tonePeakFilter->isBypassed() && settingValues.get (190) != 0.0f)
        count += toneBlocks[1]->getFiltersToRun (filters + count);
    filters[count++] = toneHighPass.get();
    StereoFilter::processSeries (filters, count, block);
}
