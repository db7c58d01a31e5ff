#include "dsp/SaturationSettings.h"
#include "processor/PluginProcessor.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/PresetTestFolder.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace testsupport;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

float tableValue (int index)
{
    return defaultSaturationSettings[static_cast<size_t> (index)];
}

void process (PluginProcessor& p, int blocks, int samples = blockSize, double amplitude = 0.7)
{
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        auto block = makeSine<double> (2, samples, 440.0, rate, amplitude);
        p.processBlock (block, midi);
    }
}
} // namespace

// Every click of the settings button puts the engine's settings back to the table, each
// time, by the start of the next block.
TEST (EngineDefaults, EveryRequestPutsTheTableBackByTheNextBlock)
{
    ScopedDocumentsFolder docs;
    PluginProcessor p;
    prepareLikeHost (p, rate, blockSize);
    auto& engine = p.getSaturationEngine();

    const std::pair<int, float> moved[] = { { 7, -30.0f }, { 16, 1200.0f }, { 51, 60.0f }, { 39, 1.0f } };
    for (int round = 0; round < 2; ++round)
    {
        for (const auto& [index, value] : moved)
            engine.setParameter (index, value);

        p.requestEngineDefaults();
        EXPECT_TRUE (p.isEngineDefaultsRequestPending());
        process (p, 1);
        EXPECT_FALSE (p.isEngineDefaultsRequestPending());
        for (int i = 0; i < SaturationSettings::count; ++i)
        {
            if (SaturationSettings::hasStorage (i) && i != SaturationEngine::calibratedDriveSetting)
            {
                EXPECT_EQ (engine.getSetting (i), tableValue (i)) << "setting " << i << ", round " << round;
            }
        }
    }
}

// The drive that the tape calibration sets for every calibrated block is not reset to its
// table value: with host blocks shorter than the calibration's window the next calibration
// is several blocks away, and the drive would jump down and back up in between.
TEST (EngineDefaults, TheCalibratedDriveKeepsItsValueThroughARequest)
{
    ScopedDocumentsFolder docs;
    PluginProcessor p;
    prepareLikeHost (p, rate, blockSize);
    auto& engine = p.getSaturationEngine();

    process (p, 24); // the tape runs by default: every full block is calibrated
    const float calibrated = engine.getSetting (SaturationEngine::calibratedDriveSetting);
    ASSERT_NE (calibrated, tableValue (SaturationEngine::calibratedDriveSetting));

    process (p, 1, 64); // a part of a window: no calibration in this block
    ASSERT_EQ (engine.getSetting (SaturationEngine::calibratedDriveSetting), calibrated);

    p.requestEngineDefaults();
    process (p, 1, 64);
    EXPECT_EQ (engine.getSetting (SaturationEngine::calibratedDriveSetting), calibrated);
}

// Clicks while the audio thread runs: the blocks stay finite and allocate nothing.
TEST (EngineDefaults, RequestsWhileAudioRunsAllocateNothingAndKeepTheOutputFinite)
{
    ScopedDocumentsFolder docs;
    PluginProcessor p;
    prepareLikeHost (p, rate, blockSize);
    process (p, 8);

    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };
    std::atomic<size_t> allocations { 0 };
    std::atomic<int> blocks { 0 };
    std::thread audio (
        [&]
        {
            auto source = makeSine<double> (2, blockSize, 440.0, rate, 0.7);
            juce::AudioBuffer<double> block (2, blockSize);
            juce::MidiBuffer midi;
            auto& engine = p.getSaturationEngine();
            while (!stop.load())
            {
                // Something moves a setting between blocks (on this thread, as the
                // calibration does), so each request has work to do.
                engine.setParameter (16, blocks.load() % 2 == 0 ? 900.0f : 60.0f);
                block.makeCopyOf (source, true);
                {
                    AllocationCounter counter;
                    p.processBlock (block, midi);
                    allocations += counter.count();
                }
                finite = finite.load() && allFinite (block);
                ++blocks;
            }
        });

    for (int click = 0; click < 200; ++click)
    {
        p.requestEngineDefaults();
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }
    while (blocks.load() < 50)
        std::this_thread::yield();
    stop = true;
    audio.join();

    EXPECT_TRUE (finite.load());
    if (AllocationCounter::isActive())
    {
        EXPECT_EQ (allocations.load(), 0u);
    }
}
