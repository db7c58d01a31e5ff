#pragma once

#include "dsp/Q_216.h"

#include <memory>

// Two saturators in series driven by one amount from 0 to 2: the first unit takes
// the amount up to 1, the second the part above 1.
class SaturatorPair
{
public:
    explicit SaturatorPair (stk::DSPHost& host, float dcCutoffHz = 15.0f);

    void setDrive (float amount);
    // Every sample of every channel through the first unit, then the second.
    void process (juce::AudioBuffer<double>& buffer) noexcept;
    // Prepares both units on soft clip with drive 0 and sets the module-wide
    // DC-blocker cutoff to this pair's cutoff (15 Hz).
    void prepare (const juce::dsp::ProcessSpec& spec);

    Q_216& getFirst() noexcept { return *first; }
    Q_216& getSecond() noexcept { return *second; }
    float getDcCutoff() const noexcept { return dcCutoff; }

private:
    float dcCutoff;
    // Destroyed second first, then first.
    std::unique_ptr<Q_216> first, second;
};
