#pragma once

#include "dsp/KneeCompressor.h"
#include "dsp/PeakHolder.h"
#include "dsp/StereoFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

// One band of the dynamic equaliser: a bell whose gain a soft-knee compressor
// pushes up or down block by block. The compressor listens to a band-limited copy
// of the band's input (the side chain); solo outputs that side chain instead. The
// band keeps a peak-held copy of its gain in dB for the meters' activity glow.
class SubProcessor
{
public:
    enum Setting
    {
        active = 0,
        frequency,
        q,
        gainDb,
        dynamicMode,
        thresholdDb,
        attackMs,
        releaseMs,
        ratio,
        kneeDb,
        sideChainLowPassHz,
        sideChainHighPassHz,
        solo,
        numSettings
    };

    SubProcessor() noexcept;

    // Audio thread (through the tape calibration). Indices outside 0..12 do nothing.
    void setParameter (int index, float value) noexcept;
    float getParameter (int index) const noexcept;

    // Sizes the side-chain copy, prepares the filters, the display and both
    // compressors (whose envelopes restart from 0).
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Audio thread. The detector listens to a copy of sideChainSource (taken here, in
    // storage sized by prepare); the processor hands every band the same signal from
    // before the lo-fi section and the bands.
    void process (juce::AudioBuffer<double>& buffer, const juce::AudioBuffer<double>& sideChainSource) noexcept;
    // The detector listens to the band's own input.
    void process (juce::AudioBuffer<double>& buffer) noexcept { process (buffer, buffer); }
    // process in two steps, for owners that run several bands' bells in one series: the detector
    // and the bell's gain for the block (the display reads buffer as the band's input), then the
    // bell (or the solo copy). Equal to process when nothing touches buffer in between.
    void analyse (const juce::AudioBuffer<double>& buffer, const juce::AudioBuffer<double>& sideChainSource) noexcept;
    void applyBell (juce::AudioBuffer<double>& buffer) noexcept;
    // Audio thread: analyse (buffer, sideChainSource) of count bands in turn, with the
    // bands' detectors run side by side over the block, which gives the same result.
    static void analyseBands (SubProcessor* bands, int count, const juce::AudioBuffer<double>& buffer,
                              const juce::AudioBuffer<double>& sideChainSource) noexcept;
    // The most bands analyseBands runs side by side; more take the band-by-band path.
    static constexpr int maximumBands = 8;
    bool isSoloed() const noexcept { return settings[solo].load() != 0.0f; }
    StereoFilter& getBell() noexcept { return bell; }

    // The band's gain in dB, held for the display; any thread may read it.
    PeakHolder& getGainDisplay() noexcept { return gainDisplay; }
    const PeakHolder& getGainDisplay() const noexcept { return gainDisplay; }
    double getGainDisplayValue() const noexcept { return gainDisplay.getValue(); }

    const StereoFilter& getBell() const noexcept { return bell; }
    const StereoFilter& getSideChainLowPass() const noexcept { return sideChainLowPass; }
    const StereoFilter& getSideChainHighPass() const noexcept { return sideChainHighPass; }
    const KneeCompressor& getCompressor (int channel) const noexcept { return compressor[channel == 1 ? 1 : 0]; }
    double getAverageGainDb (int channel) const noexcept { return averageGainDb[channel == 1 ? 1 : 0]; }

private:
    // The three steps of analyse: the filtered side-chain copy, the compressors' sums of
    // gains in dB over it, and the rest (averages, display, bell gains).
    void takeSideChain (const juce::AudioBuffer<double>& sideChainSource) noexcept;
    std::array<double, 2> sumGainsDb (int numChannels) noexcept;
    void finishAnalysis (const juce::AudioBuffer<double>& buffer, const std::array<double, 2>& sum) noexcept;

    void updateCompressors() noexcept;
    void updateDisplay (const juce::AudioBuffer<double>& buffer) noexcept;
    void updateBellGains() noexcept;

    std::array<std::atomic<float>, numSettings> settings;
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    StereoFilter bell { StereoFilter::peak };
    StereoFilter sideChainLowPass { StereoFilter::lowPass };
    StereoFilter sideChainHighPass { StereoFilter::highPass };
    PeakHolder gainDisplay;
    std::array<KneeCompressor, 2> compressor;
    std::array<double, 2> averageGainDb { 0.0, 0.0 };
    juce::AudioBuffer<double> sideChain;

    JUCE_DECLARE_NON_COPYABLE (SubProcessor)
};
