// Moving a parameter while audio plays must glide, never click: coefficients, delay
// times, gains and mixes change smoothly. A 100 Hz sine runs through the processor
// while a host automates one parameter from one setting to another, in steps held
// for 50 ms and for 2 ms; the largest second difference of the output (what a click
// is made of) must stay within twice that of steady renders at either setting.

#include "processor/PluginProcessor.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ChainTestUtils.h"
#include "tests/support/PresetTestFolder.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 96; // 2 ms: a host delivers automation once per block
constexpr double pi = juce::MathConstants<double>::pi;
constexpr double settleSeconds = 1.0;
constexpr double moveSeconds = 0.5;
// After the move: long enough for anything the move starts to come out of the delays.
constexpr double afterSeconds = 0.8;

struct Setting
{
    const char* id;
    float value;
};

struct AutomationCase
{
    const char* name;
    const char* id;
    float from, to;
    std::vector<Setting> context; // switches set before the render
    double amplitude = 0.25;      // of the sine, at its peak
};

// The parameter at each block: from, then steps towards to, each held for stepSeconds,
// then to. A step size of 0 holds one setting throughout.
using Schedule = std::function<float (double time)>;

Schedule steps (const AutomationCase& c, double stepSeconds)
{
    return [c, stepSeconds] (double t)
    {
        if (t < settleSeconds)
            return c.from;
        const double moved = std::floor ((t - settleSeconds) / stepSeconds) * stepSeconds / moveSeconds;
        return moved >= 1.0 ? c.to : c.from + static_cast<float> (moved) * (c.to - c.from);
    };
}

Schedule steady (float value)
{
    return [value] (double) { return value; };
}

// The largest second difference of either channel from the start of the move to the
// end of the render.
double renderLargestSecondDifference (const AutomationCase& c, const Schedule& schedule)
{
    testsupport::ScopedDocumentsFolder documents;
    PluginProcessor p;
    std::int64_t rendered = 0;
    testsupport::prepareLikeHost (p, rate, blockSize);
    testsupport::switchOffAudioDimming (p);
    p.seedNoise (1);
    p.getSaturationEngine().setClock (
        [&rendered] { return static_cast<juce::uint32> (static_cast<double> (rendered) * 1000.0 / rate); });
    for (const auto& s : c.context)
        testsupport::setParameter (p, s.id, s.value);

    const auto total = static_cast<std::int64_t> ((settleSeconds + moveSeconds + afterSeconds) * rate);
    const auto measureFrom = static_cast<std::int64_t> (settleSeconds * rate);
    juce::AudioBuffer<double> block (2, blockSize);
    juce::MidiBuffer midi;
    std::array<double, 2> previous {}, beforePrevious {};
    double largest = 0.0;
    for (; rendered < total; rendered += blockSize)
    {
        testsupport::setParameter (p, c.id, schedule (static_cast<double> (rendered) / rate));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (ch, i,
                                 c.amplitude * std::sin (2.0 * pi * 100.0 * static_cast<double> (rendered + i) / rate));
        p.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const double y = block.getSample (ch, i);
                const auto c2 = static_cast<size_t> (ch);
                if (rendered + i >= measureFrom + 2)
                    largest = std::max (largest, std::abs (y - 2.0 * previous[c2] + beforePrevious[c2]));
                beforePrevious[c2] = previous[c2];
                previous[c2] = y;
            }
    }
    return largest;
}

const Setting delayOn { ids::delaySwitch, 1.0f };

const AutomationCase automationCases[] = {
    { "StageFocus", ids::stageFocus, 0.0f, 2.0f, {} },
    { "DelayIps", ids::delayRate, 0.0f, 2.0f, { delayOn } },
    { "DelayIpsWetWithFeedback",
      ids::delayRate,
      2.0f,
      0.0f,
      { delayOn, { ids::delayBlend, 100.0f }, { ids::delayFeedback, 60.0f } } },
    { "DelayLowPassWet", ids::delayLowPass, 1500.0f, 21000.0f, { delayOn, { ids::delayBlend, 100.0f } } },
    { "DelayHighPassWet", ids::delayHighPass, 2000.0f, 1.0f, { delayOn, { ids::delayBlend, 100.0f } } },
    { "DelayFeedback", ids::delayFeedback, 10.0f, 70.0f, { delayOn } },
    { "DelayOffset", ids::delayOffset, 0.0f, 6.0f, { delayOn } },
    { "DelayBlendFromZero", ids::delayBlend, 0.0f, 100.0f, { delayOn } },
    { "DelayBlend", ids::delayBlend, 20.0f, 80.0f, { delayOn } },
    { "DelayLowPass", ids::delayLowPass, 21000.0f, 1500.0f, { delayOn } },
    { "DelayHighPass", ids::delayHighPass, 1.0f, 1200.0f, { delayOn } },
    { "Input", ids::input, -12.0f, 12.0f, {} },
    { "InputNearFullDrive", ids::input, 12.0f, 18.0f, {} },
    { "Output", ids::output, -18.0f, 12.0f, {} },
    { "Hiss", ids::hiss, 10.0f, 80.0f, {} },
    { "LowShelfGain", ids::lowShelfGain, -10.0f, 10.0f, {} },
    { "HighShelfGain", ids::highShelfGain, -10.0f, 10.0f, {} },
    { "LofiRange", ids::lofiRange, -10.0f, 10.0f, { { ids::lofiSwitch, 1.0f } } },
    { "BiasLowRange", ids::biasLow, -10.0f, 10.0f, {} },
    { "BiasHighRange", ids::biasHigh, -10.0f, 10.0f, {} },
    { "WowSlow", ids::wow, 0.0f, 100.0f, {} },
    { "FlutterSlow", ids::flutter, 0.0f, 100.0f, {} },
    { "WowFast", ids::wow, 0.0f, 100.0f, { { ids::modulationMode, 0.0f } } },
    { "FlutterFast", ids::flutter, 0.0f, 100.0f, { { ids::modulationMode, 0.0f } } },
};

class AutomationSmoothness : public ::testing::TestWithParam<AutomationCase>
{
};
} // namespace

TEST_P (AutomationSmoothness, MovingTheParameterIsAsSmoothAsEitherSetting)
{
    const auto& c = GetParam();
    const double still =
        std::max (renderLargestSecondDifference (c, steady (c.from)), renderLargestSecondDifference (c, steady (c.to)));
    // The sanitizer build runs many times slower: the fine steps only.
    const bool sanitized = !testsupport::AllocationCounter::isActive();
    for (double stepSeconds : { 0.05, 0.002 })
    {
        if (sanitized && stepSeconds != 0.002)
            continue;
        const double moving = renderLargestSecondDifference (c, steps (c, stepSeconds));
        EXPECT_LE (moving, 2.0 * still) << c.name << " in steps of " << stepSeconds * 1000.0 << " ms: x"
                                        << moving / still << " the steady renders' " << still;
    }
}

INSTANTIATE_TEST_SUITE_P (Parameters, AutomationSmoothness, ::testing::ValuesIn (automationCases),
                          [] (const ::testing::TestParamInfo<AutomationCase>& caseInfo)
                          { return caseInfo.param.name; });
