#pragma once

#include "dsp/StereoFilter.h"

#include <atomic>
#include <memory>

// A small tone-shaping equaliser of three bells. The gain step picks a boost or a
// cut from two stored gain curves and moves the Q along stored Q curves; a cut is
// accompanied by a slight, narrower boost at the same frequency, and a fixed,
// almost flat bell sits at 11.2 Hz.
//
// The owner writes the settings and then calls update on its setting thread; the
// audio thread only processes, and the filters glide to each new response.
class ToneBlock
{
public:
    ToneBlock();

    void prepare (const juce::dsp::ProcessSpec& spec);

    // Recomputes all three filters. The offsets scale the left and right quantities
    // by (1 + offset); -1 on the right makes the right channel copy the left.
    void update (float leftOffset, float rightOffset) noexcept;

    // Subsonic bell, then the main bell, then the companion only while cutting.
    void process (juce::AudioBuffer<double>& buffer) noexcept;

    // The filters process runs, in order, written from out; returns how many (at most maxFilters).
    // Owners with filters before or after this block run them all as one series.
    static constexpr int maxFilters = 3;
    int getFiltersToRun (StereoFilter** out) noexcept;

    void setBaseFrequency (float hz) noexcept { baseFrequency.store (hz); }
    void setFrequencyOffset (float hz) noexcept { frequencyOffset.store (hz); }
    // Sign: boost (> 0) or cut; magnitude: step 0 to 12 along the gain curve.
    void setGainStep (float step) noexcept { gainStep.store (step); }
    // Row of the Q curves, 0 to 2.
    void setQRow (float row) noexcept { qRow.store (row); }
    void setQOffset (float offset) noexcept { qOffset.store (offset); }
    void setGainOffsetDb (float dB) noexcept { gainOffsetDb.store (dB); }

    float getBaseFrequency() const noexcept { return baseFrequency.load(); }
    float getFrequencyOffset() const noexcept { return frequencyOffset.load(); }
    float getGainStep() const noexcept { return gainStep.load(); }
    float getQRow() const noexcept { return qRow.load(); }
    float getQOffset() const noexcept { return qOffset.load(); }
    float getGainOffsetDb() const noexcept { return gainOffsetDb.load(); }
    bool isBoosting() const noexcept { return isBoost.load(); }

    StereoFilter& getMain() noexcept { return *main; }
    StereoFilter& getCompanion() noexcept { return *companion; }
    StereoFilter& getSubsonic() noexcept { return *subsonic; }

    static constexpr int numGainSteps = 13;
    static const float boostGainsDb[numGainSteps];
    static const float cutGainsDb[numGainSteps];
    static const float boostQCurve[6]; // rows 0..2, start and end of each
    static const float cutQCurve[6];

private:
    std::unique_ptr<StereoFilter> main, companion, subsonic;

    std::atomic<bool> isBoost { true };
    std::atomic<float> baseFrequency { 10.0f };
    std::atomic<float> frequencyOffset { 0.0f };
    std::atomic<float> gainStep { -2.0f };
    std::atomic<float> qRow { 1.0f };
    std::atomic<float> qOffset { 0.17f };
    std::atomic<float> gainOffsetDb { 0.0f };

    JUCE_DECLARE_NON_COPYABLE (ToneBlock)
};
