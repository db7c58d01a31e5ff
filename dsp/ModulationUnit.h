#pragma once

#include "dsp/ModulatedDelay.h"

// The modulated delay as the tape stage uses it: a 1.1 ms centre delay whose
// depth and LFO rate come from two percentages, mapped onto a narrow range
// (wow and flutter) or, with the flange flag, a wide one (up to a full sweep
// between 0 and 2.2 ms at 20 Hz).
class ModulationUnit : public ModulatedDelay
{
public:
    ModulationUnit() = default;

    void prepare (const juce::dsp::ProcessSpec& newSpec);

    // Maps the percentages onto depth and rate and calls update().
    void updateMapping() noexcept;

    // Selects the wide ranges and re-maps.
    void setFlange (bool shouldUseWideRange) noexcept;
    bool isFlange() const noexcept { return flange.load(); }

    // Stored only: the owner calls updateMapping() once it has written them.
    void setDepthPercent (float percent) noexcept { depthPercent.store (percent); }
    void setRatePercent (float percent) noexcept { ratePercent.store (percent); }
    float getDepthPercent() const noexcept { return depthPercent.load(); }
    float getRatePercent() const noexcept { return ratePercent.load(); }

    static constexpr double centreDelayMs = 1.1;
    static constexpr float lineSmoothingPercent = 17.0f;

private:
    std::atomic<float> depthPercent { 0.0f };
    std::atomic<float> ratePercent { 100.0f };
    float depthMin = 0.0394f;
    float rateMin = 1.88f;
    float depthMaxWide = 1.0f;
    float rateMaxWide = 20.0f;
    std::atomic<bool> flange { false };
};
