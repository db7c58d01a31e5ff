#pragma once

#include "dsp/SmoothedBiquad.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <initializer_list>

// Two-channel multimode second-order filter. Each channel has its own frequency,
// Q and gain plus a relative offset for each. A setter computes both channels'
// target coefficients at once on the calling thread; the audio thread glides the
// coefficients towards them sample by sample, so a setting change never clicks.
class StereoFilter
{
public:
    enum Type
    {
        lowPass = 1,
        highPass = 3,
        peak = 4,
        bandPass = 5,
        lowShelf = 7,
        highShelf = 8
    };

    // The type is fixed for the filter's life; an unknown type stays the identity.
    explicit StereoFilter (int type) noexcept;

    // Stores the rate, restarts both coefficient glides from the identity, computes
    // the targets for the current settings and clears the filter state.
    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;

    // Filters channels 0 and 1 in place; further channels pass unchanged.
    void process (juce::AudioBuffer<double>& buffer) noexcept;

    // Runs the filters one after another over the buffer: the same result as calling process on
    // each in turn, faster where several in a row have settled (they share one pass over the samples).
    static void processSeries (StereoFilter* const* filters, int count, juce::AudioBuffer<double>& buffer) noexcept;
    static void processSeries (std::initializer_list<StereoFilter*> filters, juce::AudioBuffer<double>& buffer) noexcept
    {
        processSeries (filters.begin(), static_cast<int> (filters.size()), buffer);
    }

    void updateCoefficients() noexcept;

    // A left frequency of 0 or less becomes 5 Hz; a right one of 0 or less copies the left.
    void setFrequency (float left, float right) noexcept;
    void setFrequency (float both) noexcept { setFrequency (both, both); }
    void setQ (float left, float right) noexcept;
    void setQ (float both) noexcept { setQ (both, both); }
    // Linear amplitude factors.
    void setGain (float left, float right) noexcept;
    void setGain (float both) noexcept { setGain (both, both); }

    // Relative offsets: the effective value is value x (1 + offset).
    void setFrequencyOffsets (float left, float right) noexcept;
    void setQOffsets (float left, float right) noexcept;
    void setGainOffsets (float left, float right) noexcept;
    // The three offsets set to the same values, with one coefficient update for all three.
    void setAllOffsets (float left, float right) noexcept;

    void setBypassed (bool shouldBeBypassed) noexcept { bypassed.store (shouldBeBypassed); }
    bool isBypassed() const noexcept { return bypassed.load(); }

    // Channel 1 gives the right value, any other channel the left one; offsets not applied.
    float getFrequency (int channel) const noexcept { return pick (frequency, channel); }
    float getQ (int channel) const noexcept { return pick (q, channel); }
    float getGain (int channel) const noexcept { return pick (gain, channel); }
    float getFrequencyOffset (int channel) const noexcept { return pick (frequencyOffset, channel); }
    float getQOffset (int channel) const noexcept { return pick (qOffset, channel); }
    float getGainOffset (int channel) const noexcept { return pick (gainOffset, channel); }

    int getType() const noexcept { return type; }
    double getSampleRate() const noexcept { return spec.sampleRate; }
    SmoothedBiquad& getBiquad (int channel) noexcept { return biquad[channel == 1 ? 1 : 0]; }
    const SmoothedBiquad& getBiquad (int channel) const noexcept { return biquad[channel == 1 ? 1 : 0]; }

    // Frequencies at or above this share of the sample rate are computed at it.
    static constexpr double maximumFrequencyRatio = 0.476;
    // Effective values are kept above these before the coefficients are computed, so no
    // setting (a gain of 0, Q of 0, an offset of -1) can give infinite or NaN coefficients.
    static constexpr float minimumGain = 1.0e-5f; // -100 dB
    static constexpr float minimumQ = 1.0e-3f;
    static constexpr float minimumFrequency = 0.1f;

private:
    using PerChannel = std::array<std::atomic<float>, 2>;

    static float pick (const PerChannel& values, int channel) noexcept
    {
        return values[channel == 1 ? 1 : 0].load (std::memory_order_relaxed);
    }
    static void store (PerChannel& values, float left, float right) noexcept
    {
        values[0].store (left, std::memory_order_relaxed);
        values[1].store (right, std::memory_order_relaxed);
    }
    // Owners refresh some settings every block; equal values would compute the same targets again.
    // (Plus and minus zero count as equal: every setting treats them alike.)
    static bool storeIfChanged (PerChannel& values, float left, float right) noexcept
    {
        if (values[0].load (std::memory_order_relaxed) == left && values[1].load (std::memory_order_relaxed) == right)
            return false;
        store (values, left, right);
        return true;
    }

    std::atomic<bool> bypassed { false };
    juce::dsp::ProcessSpec spec { 44100.0, 512, 1 };
    PerChannel frequency, q, gain;
    PerChannel frequencyOffset, qOffset, gainOffset;
    const int type;
    std::array<SmoothedBiquad, 2> biquad;

    JUCE_DECLARE_NON_COPYABLE (StereoFilter)
};
