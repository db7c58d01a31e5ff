#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <initializer_list>
#include <vector>

// One equaliser section on a trapezoidal (TPT) state-variable filter. From the
// low-, band- and high-pass outputs it forms a low-pass, high-pass, low shelf,
// high shelf, band-pass or peak response; shelves and peak add the filtered part
// to the dry signal. The section gain moves along a linear ramp of 11025 steps.
//
// Configuration (type, frequency, Q, gain) comes from the owner's preparation and
// parameter handling; the coefficients are atomics so a change made while audio
// runs is picked up at the next block, where the frequency coefficient glides to
// its new value (a 50 ms time constant) rather than jumping. The gain ramp itself
// is advanced by the audio thread, so setGain belongs to preparation or to the
// audio thread.
template <typename SampleType> class API5500
{
public:
    enum Type
    {
        lowPass = 0,
        highPass = 1,
        lowShelf = 2,
        highShelf = 3,
        bandPass = 4,
        peak = 5
    };

    explicit API5500 (const juce::String& sectionName);

    // Sizes the per-channel state and zeroes it; the gain ramp carries on.
    void prepare (const juce::dsp::ProcessSpec& spec);

    void updateCoefficients() noexcept;

    // New target of the gain ramp (and the plain gain used while the ramp is not followed).
    void setGain (double newGain) noexcept;

    void setType (int newType) noexcept { type.store (newType); }
    void setFrequency (double hz) noexcept { frequency.store (hz); }
    void setQ (double newQ) noexcept { Q.store (newQ); }
    void setDryGain (double newDryGain) noexcept { dryGain.store (newDryGain); }
    void setEnabled (bool shouldBeEnabled) noexcept { enabled.store (shouldBeEnabled); }
    void setUseSmoothedGain (bool shouldFollowRamp) noexcept { useSmoothedGain.store (shouldFollowRamp); }

    // Advances the gain ramp by one sample frame.
    void advanceGain() noexcept { gain.skip (stepsPerFrame); }

    // Filters one sample of one channel with the gain as it stands; channels beyond
    // the prepared count are returned unchanged.
    SampleType processSample (int channel, SampleType x) noexcept;

    // Filters the prepared channels in place, advancing the gain ramp once per sample
    // frame so every channel sees the same gain.
    void processBlock (juce::AudioBuffer<SampleType>& buffer) noexcept;

    // processBlock of each section in turn; onePassSections enabled sections on two
    // channels at a still gain run in one pass over the samples, with the same result.
    // Without the one pass the target case runs 6 % slower (352 against 331 ns per frame,
    // 6 % more instructions).
    static void processSeries (std::initializer_list<API5500*> sections,
                               juce::AudioBuffer<SampleType>& buffer) noexcept;
    static constexpr size_t onePassSections = 3;

    int getType() const noexcept { return type.load(); }
    double getFrequency() const noexcept { return frequency.load(); }
    double getQ() const noexcept { return Q.load(); }
    double getG() const noexcept { return g.load(); }
    double getH() const noexcept { return h.load(); }
    double getR() const noexcept { return R.load(); }
    double getSampleRate() const noexcept { return sampleRate; }
    bool isEnabled() const noexcept { return enabled.load(); }
    bool isUsingSmoothedGain() const noexcept { return useSmoothedGain.load(); }
    double getCurrentGain() const noexcept { return gain.getCurrentValue(); }
    double getTargetGain() const noexcept { return gain.getTargetValue(); }
    const juce::String& getName() const noexcept { return name; }

    static constexpr int rampSteps = 11025; // 250 ms at 44.1 kHz
    static constexpr double frequencyGlideSeconds = 0.05;
    // Frequencies are kept inside (0, 0.476 x rate) and Q above this, so tan() and 1/Q stay finite.
    static constexpr double maximumFrequencyRatio = 0.476;
    static constexpr double minimumFrequency = 0.1;
    static constexpr double minimumQ = 1.0e-3;

private:
    struct Coefficients
    {
        double g, h, R;
    };

    SampleType tick (size_t channel, SampleType x, const Coefficients& k, double G, double dry,
                     int sectionType) noexcept;
    template <size_t count>
    static void runSeries (API5500* const* sections, SampleType* left, SampleType* right, int n) noexcept;
    // States within 1e-8 of 0 become 0, after each block.
    void snapTinyStates (int channels) noexcept;
    // A block whose frequency coefficient still glides towards k.g, one channel at a time.
    void processGliding (juce::AudioBuffer<SampleType>& buffer, int channels, Coefficients k, bool followRamp,
                         double fixedGain, double dry, int sectionType) noexcept;
    bool isGliding (const Coefficients& k) noexcept;

    std::atomic<double> g { 0.0 }, h { 0.0 }, R { juce::MathConstants<double>::sqrt2 };
    std::vector<SampleType> s1, s2;
    double sampleRate = 44100.0;
    std::atomic<int> type { peak };
    std::atomic<double> frequency { 1000.0 };
    std::atomic<double> Q { 0.5 };
    std::atomic<double> dryGain { 1.0 };
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> gain;
    std::atomic<double> plainGain { 1.0 };
    std::atomic<bool> enabled { true };
    std::atomic<bool> useSmoothedGain { false };
    int stepsPerFrame = 1;
    // The frequency coefficient the audio thread runs with, gliding to g; a preparation
    // lets the first block take g as it is. Audio thread only after prepare.
    double glidingG = 0.0;
    bool glidingGSet = false;
    double glideCoefficient = 1.0;
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE (API5500)
};
