#pragma once

#include "dsp/FirDecimator.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

// Raises a block of one or two channels by an integer ratio (2 in use) by holding
// each input sample, lets the owner run a non-linear stage on the raised block, and
// brings it back through a windowed-sinc decimator per channel. Up and down the
// delay is 20 samples at the base rate. The raised signal passes through single
// precision.
class FirResampler
{
public:
    FirResampler() = default;

    // Sizes the work buffers for the process spec's channels and maximum block, resets the
    // hold states and designs the decimators (the second only for a stereo spec).
    void prepare (const juce::dsp::ProcessSpec& newSpec);

    // Takes effect for the decimators at the next prepare. Values that are not
    // positive are ignored.
    void setRatio (float newRatio) noexcept;
    int getRatio() const noexcept { return static_cast<int> (ratio); }

    // raised receives channels x (input length x ratio) samples; the hold phase
    // carries over to the next block. raised should have been sized by the owner
    // (channels x maximum block x ratio) so that no allocation happens here.
    void raise (const juce::AudioBuffer<double>& input, juce::AudioBuffer<double>& raised) noexcept;

    // Fills output's length from ratio x as many raised samples, for a raised buffer
    // of one or two channels; with more channels it does nothing.
    void lower (juce::AudioBuffer<double>& output, const juce::AudioBuffer<double>& raised) noexcept;

    void resetHoldStates (int count) noexcept;

    const FirDecimator& getDecimator (int channel) const noexcept { return decimators[channel == 1 ? 1 : 0]; }
    const juce::dsp::ProcessSpec& getSpec() const noexcept { return spec; }
    // Raised samples per channel for a block of the prepared maximum length.
    int getMaximumRaisedLength() const noexcept { return raisedBuffer.getNumSamples(); }

    // Delay of a raise and lower pair, in samples at the base rate.
    static constexpr int latencySamples = 20;

private:
    struct HoldState
    {
        float held = 0.0f;
        double phase = 1.0;
    };

    float ratio = 2.0f;
    float inverseRatio = 0.5f;
    float cutoffFraction = 0.43f;
    int order = 80;
    std::vector<HoldState> holdStates;
    juce::AudioBuffer<float> raisedBuffer;
    std::array<FirDecimator, 2> decimators;
    juce::dsp::ProcessSpec spec { 44100.0, 512, 1 };

    // Single-precision copy of the input block, sized in prepare.
    juce::AudioBuffer<float> inputCopy;
};
