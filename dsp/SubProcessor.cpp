/*
 * Drives one bell from a compressor's measurement of a filtered side chain. For each block the
 * side chain is copied and filtered, the compressors' gains in dB are summed over it and averaged,
 * the display takes the bell's old gain, and the bell receives its new one before it filters the
 * buffer. Most settings are pushed straight into the bell, filters or compressors by setParameter,
 * while solo, the gain and the mode are read back from the stored settings in every block. The
 * side-chain copy links the steps: detector and solo output both read it, so prepare must size it
 * before the first block.
 */
#include "dsp/SubProcessor.h"

#include "dsp/BlockCopy.h"

#include <algorithm>
#include <cmath>

namespace
{
// In the order of the Setting enum: active, 20 Hz, Q 1, then zeros up to the side-chain low-pass
// at 20000 Hz.
constexpr float defaultSettings[SubProcessor::numSettings] = { 1.0f, 20.0f, 1.0f, 0.0f,     0.0f, 0.0f, 0.0f,
                                                               0.0f, 0.0f,  0.0f, 20000.0f, 0.0f, 0.0f };

float positiveFrequency (float hz) noexcept
{
    return hz > 0.0f ? hz : 5.0f;
}
} // namespace

// Fills the stored settings without forwarding them; the filters and compressors receive values
// through setParameter.
SubProcessor::SubProcessor() noexcept
{
    for (size_t i = 0; i < settings.size(); ++i)
        settings[i].store (defaultSettings[i]);
}

float SubProcessor::getParameter (int index) const noexcept
{
    // An index outside the settings reads as 0, matching setParameter, which ignores such an
    // index.
    return index >= 0 && index < numSettings ? settings[static_cast<size_t> (index)].load() : 0.0f;
}

void SubProcessor::setParameter (int index, float value) noexcept
{
    if (index < 0 || index >= numSettings)
        return;

    // Stored before the switch because solo has no case of its own: applyBell picks it up from
    // here on the next block.
    settings[static_cast<size_t> (index)].exchange (value);

    switch (index)
    {
    // Bypass reaches the bell alone. The detector, the averages and the display keep running while
    // the band is inactive.
    case active: bell.setBypassed (value == 0.0f); break;
    case frequency: bell.setFrequency (positiveFrequency (value)); break;
    case q: bell.setQ (value); break;
    // Decibels to an amplitude factor: 6 dB gives 10^0.3, about 1.995, and -100 dB or less gives
    // 0. This gain lasts until the next analysis, when updateBellGains recomputes it with the
    // compressor's average added or subtracted.
    case gainDb: bell.setGain (value > -100.0f ? std::pow (10.0f, value / 20.0f) : 0.0f); break;
    case dynamicMode: updateCompressors(); break;
    // For this and the other detector settings, both channels get the same value first and then
    // recompute, so the two compressors differ just in the signal they follow.
    case thresholdDb:
        for (auto& c : compressor)
            c.thresholdDb = static_cast<double> (value);
        updateCompressors();
        break;
    case attackMs:
        for (auto& c : compressor)
            c.attackMs = static_cast<double> (value);
        updateCompressors();
        break;
    case releaseMs:
        for (auto& c : compressor)
            c.releaseMs = static_cast<double> (value);
        updateCompressors();
        break;
    case ratio:
        for (auto& c : compressor)
            c.ratio = static_cast<double> (value);
        updateCompressors();
        break;
    case kneeDb:
        for (auto& c : compressor)
            c.kneeDb = static_cast<double> (value);
        updateCompressors();
        break;
    // A value of 0, the stored default of the high-pass, arrives at the filter as 5 Hz.
    case sideChainLowPassHz: sideChainLowPass.setFrequency (positiveFrequency (value)); break;
    case sideChainHighPassHz: sideChainHighPass.setFrequency (positiveFrequency (value)); break;
    default: break;
    }
}

void SubProcessor::updateCompressors() noexcept
{
    for (auto& c : compressor)
        c.update();
}

void SubProcessor::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;

    // Room for the largest block the host announced, so process never allocates.
    sideChain.setSize (juce::jmax (2, static_cast<int> (spec.numChannels)),
                       juce::jmax (1, static_cast<int> (spec.maximumBlockSize)), false, true, false);

    bell.prepare (spec);
    sideChainLowPass.prepare (spec);
    sideChainHighPass.prepare (spec);
    // A Q of 0.707 keeps each second-order filter flat up to its corner, so the detector hears no
    // resonant bump there.
    sideChainLowPass.setQ (0.707f);
    sideChainHighPass.setQ (0.707f);

    gainDisplay.setReleaseTime (600.0f);
    gainDisplay.setHoldTime (10.0f);
    gainDisplay.prepare (spec);

    for (auto& c : compressor)
        c.prepare (spec.sampleRate);
}

void SubProcessor::process (juce::AudioBuffer<double>& buffer,
                            const juce::AudioBuffer<double>& sideChainSource) noexcept
{
    // Analysis has to come first: with buffer also serving as side-chain source, the bell would
    // otherwise overwrite the signal before the detector's copy is taken.
    analyse (buffer, sideChainSource);
    applyBell (buffer);
}

void SubProcessor::analyse (const juce::AudioBuffer<double>& buffer,
                            const juce::AudioBuffer<double>& sideChainSource) noexcept
{
    takeSideChain (sideChainSource);
    finishAnalysis (buffer, sumGainsDb (buffer.getNumChannels()));
}

void SubProcessor::analyseBands (SubProcessor* bands, int count, const juce::AudioBuffer<double>& buffer,
                                 const juce::AudioBuffer<double>& sideChainSource) noexcept
{
    jassert (count <= maximumBands);
    // The paired path needs a left and a right signal for each band and has fixed arrays, so other
    // layouts or too many bands go one by one. The assertion does nothing in release builds; this
    // test is what keeps the arrays from overrunning.
    if (buffer.getNumChannels() != 2 || sideChainSource.getNumChannels() != 2 || count > maximumBands)
    {
        for (int b = 0; b < count; ++b)
            bands[b].analyse (buffer, sideChainSource);
        return;
    }

    // Band b, channel c sits at index 2 * b + c, so the right channel of band 1 is at 3. The sums
    // come back in the same layout.
    KneeCompressor* compressors[2 * maximumBands];
    const double* sideChains[2 * maximumBands];
    double sums[2 * maximumBands];
    for (int b = 0; b < count; ++b)
    {
        auto& band = bands[b];
        band.takeSideChain (sideChainSource);
        for (int c = 0; c < 2; ++c)
        {
            compressors[2 * b + c] = &band.compressor[static_cast<size_t> (c)];
            sideChains[2 * b + c] = band.sideChain.getReadPointer (c);
        }
    }

    // The count is in pairs, that is bands: 3 bands mean 6 compressors and 6 sums.
    KneeCompressor::sumGainsDbOfPairs (compressors, sideChains, sums, count, sideChainSource.getNumSamples());

    for (int b = 0; b < count; ++b)
        bands[b].finishAnalysis (buffer, { sums[2 * b], sums[2 * b + 1] });
}

void SubProcessor::takeSideChain (const juce::AudioBuffer<double>& sideChainSource) noexcept
{
    // A block larger than announced would make the copy allocate; hosts are split upstream.
    jassert (sideChainSource.getNumChannels() <= sideChain.getNumChannels() &&
             sideChainSource.getNumSamples() <= sideChain.getNumSamples());
    copyBlock (sideChainSource, sideChain);

    // Filtered in place, so solo outputs exactly what the detector hears.
    StereoFilter::processSeries ({ &sideChainLowPass, &sideChainHighPass }, sideChain);
}

std::array<double, 2> SubProcessor::sumGainsDb (int numChannels) noexcept
{
    // Per-sample gain of each channel's compressor, summed over the block.
    const int numSamples = sideChain.getNumSamples();
    // With a mono buffer the second compressor does not run and its sum stays 0, which lets the
    // right average fade towards 0 block by block.
    std::array<double, 2> sum { 0.0, 0.0 };
    for (int c = 0; c < std::min (numChannels, 2); ++c)
        sum[static_cast<size_t> (c)] =
            compressor[static_cast<size_t> (c)].sumGainsDb (sideChain.getReadPointer (c), numSamples);
    return sum;
}

// Turns the sums into averages. For 511 samples at -6 dB and a previous average of 0, the result
// is -3066 / 512, about -5.99 dB. The extra term also keeps the divisor at 1 for an empty block.
void SubProcessor::finishAnalysis (const juce::AudioBuffer<double>& buffer, const std::array<double, 2>& sum) noexcept
{
    const int numSamples = buffer.getNumSamples();
    jassert (sideChain.getNumSamples() == numSamples);

    // The average over the block has the previous average as one extra term.
    for (size_t c = 0; c < 2; ++c)
        averageGainDb[c] = (sum[c] + averageGainDb[c]) / static_cast<double> (numSamples + 1);

    // Must precede updateBellGains, which replaces the gains the display is about to read.
    updateDisplay (buffer);
    updateBellGains();
}

void SubProcessor::applyBell (juce::AudioBuffer<double>& buffer) noexcept
{
    bell.process (buffer);

    // The bell has already run, so its filter state keeps following the input during solo even
    // though its output is overwritten here.
    if (settings[solo].load() != 0.0f)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.copyFrom (c, 0, sideChain, c, 0, buffer.getNumSamples());
    }
}

void SubProcessor::updateDisplay (const juce::AudioBuffer<double>& buffer) noexcept
{
    // The gains the bell ran with in the previous block.
    const double left = KneeCompressor::gainToDb (static_cast<double> (bell.getGain (0)));
    const double right = KneeCompressor::gainToDb (static_cast<double> (bell.getGain (1)));
    const int numSamples = buffer.getNumSamples();

    // The channel count given to prepare decides here; with a count other than 1 or 2 the display
    // is not updated.
    if (spec.numChannels == 1)
    {
        gainDisplay.update (left, numSamples);
    }
    else if (spec.numChannels == 2)
    {
        // The magnitude is above 0 exactly when a sample is not 0; the scan mostly stops at
        // the first sample.
        bool rightCarriesSignal = false;
        if (buffer.getNumChannels() >= 2)
        {
            const double* rightSamples = buffer.getReadPointer (1);
            for (int i = 0; i < numSamples && !rightCarriesSignal; ++i)
                rightCarriesSignal = rightSamples[i] != 0.0;
        }
        // A silent right channel is left out of the mean: with -4 dB left and -2 dB right the
        // display gets -3 dB, or -4 dB when the right input is all zeros.
        gainDisplay.update (rightCarriesSignal ? (left + right) / 2.0 : left, numSamples);
    }
}

void SubProcessor::updateBellGains() noexcept
{
    const double g = static_cast<double> (settings[gainDb].load());
    // Exactly 1 adds the average and any other value subtracts it. With a gain of 3 dB and an
    // average of -4 dB, that is -1 dB against 7 dB.
    const bool cuts = settings[dynamicMode].load() == 1.0f;

    std::array<double, 2> linear {};
    for (size_t c = 0; c < 2; ++c)
    {
        const double dB = cuts ? g + averageGainDb[c] : g - averageGainDb[c];
        linear[c] = dB > -100.0 ? std::pow (10.0, dB / 20.0) : 0.0;
    }

    // The right factor is 0 when its gain is -100 dB or less; the right channel then takes the
    // left one's gain.
    const double right = linear[1] > 0.0 ? linear[1] : linear[0];
    bell.setGain (static_cast<float> (linear[0]), static_cast<float> (right));
}
