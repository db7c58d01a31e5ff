#pragma once

#include "processor/ChainProbe.h"
#include "processor/PluginProcessor.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace testsupport
{
// Sets a host parameter by its plug-in ID and plain value, as the editor or the
// host would: the processor hears it through its parameter listener at once.
inline void setParameter (PluginProcessor& p, const char* id, float value)
{
    auto* parameter = p.getParameterTree().getParameter (id);
    jassert (parameter != nullptr);
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Tape switches then apply at once instead of through the timed dimming fade.
// The fade that the preparation's re-send asked for is called off too.
inline void switchOffAudioDimming (PluginProcessor& p)
{
    p.parameterChanged (ids::audioDimming, 0.0f);
    p.stopTimer (15);
    p.stopTimer (16);
}

// Restores a module-wide value when the test ends, whatever other tests expect.
class ScopedGlobal
{
public:
    ScopedGlobal (std::atomic<float>& v, float newValue)
        : value (v),
          saved (v.load())
    {
        value.store (newValue);
    }
    ~ScopedGlobal() { value.store (saved); }

private:
    std::atomic<float>& value;
    float saved;
};

// Records the stages of the chain in the order they run, without allocating.
// Optionally keeps a copy of the signal that one chosen stage left behind.
class StageRecorder : public ChainProbe
{
public:
    void stageRan (ChainStage stage, const juce::AudioBuffer<double>& signal) noexcept override
    {
        if (count < stages.size())
            stages[count++] = stage;
        for (auto& capture : captures)
            if (capture.stage == stage && capture.buffer.getNumSamples() >= signal.getNumSamples() &&
                capture.buffer.getNumChannels() >= signal.getNumChannels())
            {
                capture.numChannels = signal.getNumChannels();
                capture.numSamples = signal.getNumSamples();
                for (int c = 0; c < signal.getNumChannels(); ++c)
                    capture.buffer.copyFrom (c, 0, signal, c, 0, signal.getNumSamples());
                capture.seen = true;
            }
    }

    void clear() noexcept
    {
        count = 0;
        for (auto& capture : captures)
            capture.seen = false;
    }

    std::vector<ChainStage> recorded() const { return { stages.begin(), stages.begin() + static_cast<long> (count) }; }

    // Capture slots are set up before processing; each holds up to channels x samples.
    void captureAfter (std::initializer_list<ChainStage> list, int channels, int samples)
    {
        for (auto stage : list)
        {
            captures.push_back ({ stage, juce::AudioBuffer<double> (channels, samples) });
            captures.back().buffer.clear();
        }
    }

    // The signal after a captured stage, or nullptr when it did not run.
    const juce::AudioBuffer<double>* signalAfter (ChainStage stage) const
    {
        for (const auto& capture : captures)
            if (capture.stage == stage && capture.seen)
                return &capture.buffer;
        return nullptr;
    }

private:
    struct Capture
    {
        ChainStage stage;
        juce::AudioBuffer<double> buffer;
        bool seen = false;
        int numChannels = 0, numSamples = 0;
    };

    std::array<ChainStage, 256> stages {};
    size_t count = 0;
    std::vector<Capture> captures;
};

inline const char* stageName (ChainStage s)
{
    switch (s)
    {
    case ChainStage::inputGain: return "inputGain";
    case ChainStage::inputPeakMeters: return "inputPeakMeters";
    case ChainStage::preShelves: return "preShelves";
    case ChainStage::rawInputMeters: return "rawInputMeters";
    case ChainStage::speedGainIn: return "speedGainIn";
    case ChainStage::sideChainCopy: return "sideChainCopy";
    case ChainStage::lofi: return "lofi";
    case ChainStage::formulaMakeUpIn: return "formulaMakeUpIn";
    case ChainStage::bands: return "bands";
    case ChainStage::calibration: return "calibration";
    case ChainStage::biasHigh: return "biasHigh";
    case ChainStage::saturationEngine: return "saturationEngine";
    case ChainStage::modulation: return "modulation";
    case ChainStage::tapeDelay1: return "tapeDelay1";
    case ChainStage::tapeDelay2: return "tapeDelay2";
    case ChainStage::saturationLayer: return "saturationLayer";
    case ChainStage::sideHighPass: return "sideHighPass";
    case ChainStage::biasLow: return "biasLow";
    case ChainStage::toneSection: return "toneSection";
    case ChainStage::saturatorPair: return "saturatorPair";
    case ChainStage::presence: return "presence";
    case ChainStage::midSide: return "midSide";
    case ChainStage::limiterReset: return "limiterReset";
    case ChainStage::limiter: return "limiter";
    case ChainStage::outputShelf: return "outputShelf";
    case ChainStage::postShelves: return "postShelves";
    case ChainStage::midSideAfterShelves: return "midSideAfterShelves";
    case ChainStage::hiss: return "hiss";
    case ChainStage::speedGainOut: return "speedGainOut";
    case ChainStage::formulaMakeUpOut: return "formulaMakeUpOut";
    case ChainStage::outputGain: return "outputGain";
    case ChainStage::dryWet: return "dryWet";
    case ChainStage::dimming: return "dimming";
    case ChainStage::polarity: return "polarity";
    }
    return "?";
}

inline std::string describe (const std::vector<ChainStage>& stages)
{
    std::string s;
    for (auto stage : stages)
        s += std::string (s.empty() ? "" : ", ") + stageName (stage);
    return s;
}

// 20 log10 of a magnitude, floored at -300 dB.
inline double toDecibels (double magnitude)
{
    return magnitude > 1.0e-15 ? 20.0 * std::log10 (magnitude) : -300.0;
}
} // namespace testsupport
