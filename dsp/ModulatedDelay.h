#pragma once

#include "dsp/DryWetMix.h"
#include "dsp/FractionalDelay.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <vector>

// A delay of about a millisecond moved by a sine LFO: pitch vibrato (wow and
// flutter) when only the delayed signal is heard, comb-filter flanging when it
// is mixed with the dry one. One fractional delay line per channel for channels
// 0 and 1; further channels pass undelayed.
//
// Settings are stored on whichever thread changes a parameter; update()
// publishes the targets they imply and the audio thread picks them up at the
// start of its next block, where every change glides (LFO frequency and depth
// ramps of 50 ms, the mixer's 50 ms volume ramps, the lines' smoothing).
class ModulatedDelay
{
public:
    ModulatedDelay();

    void prepare (const juce::dsp::ProcessSpec& newSpec);
    // Clears the lines and the mixer and restarts the LFO, with every ramp at its target.
    void reset() noexcept;
    void update() noexcept;

    // Audio thread. Blocks longer than the prepared maximum are processed in parts.
    void process (juce::AudioBuffer<double>& buffer) noexcept;

    // Each setter stores the setting and calls update().
    void setRate (double hz) noexcept;
    void setDepth (double newDepth) noexcept;
    void setMix (double wetProportion) noexcept;
    void setDelayMs (double ms) noexcept;
    void setBypassed (bool shouldBeBypassed) noexcept;

    double getRate() const noexcept { return rate.load(); }
    double getDepth() const noexcept { return depth.load(); }
    double getMix() const noexcept { return mix.load(); }
    double getDelayMs() const noexcept { return delayMs.load(); }
    bool isBypassed() const noexcept { return bypassed.load(); }

    const juce::dsp::ProcessSpec& getSpec() const noexcept { return spec; }
    const FractionalDelay& getLeftLine() const noexcept { return delayLeft; }
    const FractionalDelay& getRightLine() const noexcept { return delayRight; }

protected:
    // The sine LFO: the phase and 50 ms frequency ramp of JUCE's Oscillator, the sine
    // taken of the phase less pi (dsp/DoubleSine.h, within 2.4e-16 of the exact sine),
    // written x depth straight into a buffer. Frequencies are never negative.
    class SineLfo
    {
    public:
        void prepare (const juce::dsp::ProcessSpec& newSpec) noexcept;
        void reset() noexcept;
        void setFrequency (double newFrequency, bool force = false) noexcept;
        double getFrequency() const noexcept { return frequency.getTargetValue(); }
        // out[i] = sine (phase - pi) x amount for the next n samples.
        void render (double* out, int n, double amount) noexcept;

    private:
        juce::SmoothedValue<double> frequency { 440.0 };
        double sampleRate = 48000.0;
        juce::dsp::Phase<double> phase;
    };

    juce::dsp::ProcessSpec spec { 44100.0, 256, 2 };
    SineLfo lfo;
    FractionalDelay delayLeft, delayRight;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> depthSmoothed { 0.0 };
    DryWetMix mixer;
    juce::AudioBuffer<double> lfoBuffer { 1, 0 };
    // The dry block of the part in hand, as the lines delay the buffer in place.
    juce::AudioBuffer<double> dryBuffer { 2, 0 };
    std::vector<double*> partPointers;
    std::vector<const double*> dryPointers;
    // The delay in samples each line glides towards, per sample of a block.
    std::vector<float> lineTargets;

    std::atomic<double> rate { 1.0 };
    std::atomic<double> depth { 0.5 };
    std::atomic<double> mix { 1.0 };
    std::atomic<double> delayMs { 7.0 };
    std::atomic<bool> bypassed { false };

private:
    void applyTargets() noexcept;
    void processPart (juce::AudioBuffer<double>& buffer, int start, int numSamples) noexcept;

    // What update() derived from the settings, for the audio thread.
    std::atomic<double> targetFrequency { 1.0 };
    std::atomic<double> targetDepth { 0.5 };
    std::atomic<double> targetWet { 1.0 };
    std::atomic<float> targetLineMs { 7.0f };

    int mixerChannels = 0;
};
