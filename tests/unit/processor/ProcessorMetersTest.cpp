#include "processor/PeakMeter.h"
#include "processor/PluginProcessor.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using testsupport::AllocationCounter;
using testsupport::prepareLikeHost;

namespace
{
juce::AudioBuffer<double> constantBlock (int channels, int samples, double leftDb, double rightDb)
{
    juce::AudioBuffer<double> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, std::pow (10.0, (c == 0 ? leftDb : rightDb) / 20.0));
    return b;
}

void processConstant (PluginProcessor& p, int samples, double leftDb, double rightDb)
{
    auto b = constantBlock (p.getTotalNumInputChannels(), samples, leftDb, rightDb);
    juce::MidiBuffer midi;
    p.processBlock (b, midi);
}

// Restores the module-wide raw-input choice after a test changes it.
struct RawInputScope
{
    explicit RawInputScope (float value)
        : previous (globalRawInput.load())
    {
        globalRawInput.store (value);
    }
    ~RawInputScope() { globalRawInput.store (previous); }
    float previous;
};

void setMonoLayout (PluginProcessor& p)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (p.setBusesLayout (layout));
}
} // namespace

TEST (ProcessorMeters, HistoryLengthFollowsTheMaximumBlockSize)
{
    const std::pair<int, int> cases[] = { { 10, 5 },    { 11, 4 },     { 32, 4 },     { 33, 3 },   { 134, 3 },
                                          { 135, 2 },   { 512, 2 },    { 1024, 2 },   { 1025, 1 }, { 2048, 1 },
                                          { 32768, 1 }, { 32769, 16 }, { 100000, 16 } };
    for (auto [block, expected] : cases)
        EXPECT_EQ (PluginProcessor::meterHistoryLengthFor (block), expected) << block;

    for (int block : { 32, 100, 512, 2048 })
    {
        PluginProcessor p;
        EXPECT_EQ (p.getLevelMeterHistoryLength(), 8);
        prepareLikeHost (p, 44100.0, block);
        EXPECT_EQ (p.getLevelMeterHistoryLength(), PluginProcessor::meterHistoryLengthFor (block)) << block;
    }
}

TEST (ProcessorMeters, EveryMeterStartsAtTheFloor)
{
    PluginProcessor p;
    const auto readAll = [&p] (double peak)
    {
        for (bool output : { false, true })
            for (int channel : { 0, 1 })
            {
                EXPECT_EQ (p.getLevelMeterValue (output, channel), -63.0);
                EXPECT_EQ (p.getPeakMeterValue (output, channel), peak);
            }
    };
    EXPECT_EQ (p.getMeterFloor(), -63.0f);
    // The peak meters are constructed at 0 and put on the floor by the preparation.
    readAll (0.0);
    prepareLikeHost (p, 48000.0, 256);
    readAll (-63.0);
}

TEST (ProcessorMeters, ReadReturnsTheHighestMeanSinceThePreviousRead)
{
    // At 2048 samples the history holds one entry, so each mean is the block's level.
    PluginProcessor p;
    prepareLikeHost (p, 44100.0, 2048);
    ASSERT_EQ (p.getLevelMeterHistoryLength(), 1);

    processConstant (p, 2048, -20.0, -24.0);
    processConstant (p, 2048, -10.0, -30.0);
    processConstant (p, 2048, -30.0, -12.0);
    EXPECT_NEAR (p.getLevelMeterValue (false, 0), -10.0, 1e-4);
    EXPECT_NEAR (p.getLevelMeterValue (false, 1), -12.0, 1e-4);

    // No block in between: the same value again.
    EXPECT_NEAR (p.getLevelMeterValue (false, 0), -10.0, 1e-4);
    EXPECT_NEAR (p.getLevelMeterValue (false, 1), -12.0, 1e-4);

    processConstant (p, 2048, -36.0, -40.0);
    EXPECT_NEAR (p.getLevelMeterValue (false, 0), -36.0, 1e-4);
    EXPECT_NEAR (p.getLevelMeterValue (false, 1), -40.0, 1e-4);

    // A measured block below the floor reads as the floor, not as the previous value.
    processConstant (p, 2048, -80.0, -90.0);
    EXPECT_EQ (p.getLevelMeterValue (false, 0), -63.0);
    EXPECT_EQ (p.getLevelMeterValue (false, 1), -63.0);
}

TEST (ProcessorMeters, FirstMeansIncludeTheZeroFilledHistory)
{
    // M = 2: the first -30 dB block averages with one 0 dB entry.
    PluginProcessor p;
    prepareLikeHost (p, 48000.0, 512);
    ASSERT_EQ (p.getLevelMeterHistoryLength(), 2);

    processConstant (p, 512, -30.0, -30.0);
    EXPECT_NEAR (p.getLevelMeterValue (false, 0), -15.0, 1e-4);
    processConstant (p, 512, -30.0, -30.0);
    EXPECT_NEAR (p.getLevelMeterValue (false, 0), -30.0, 1e-4);

    // A new preparation refills the history with zeros.
    prepareLikeHost (p, 48000.0, 512);
    processConstant (p, 512, -30.0, -30.0);
    EXPECT_NEAR (p.getLevelMeterValue (false, 1), -15.0, 1e-4);
}

TEST (ProcessorMeters, LevelMeasurementDirectly)
{
    PluginProcessor p;
    std::atomic<double> value { std::numeric_limits<double>::quiet_NaN() };
    juce::Array<float> history;

    // Nothing to write into before a preparation: the measurement is skipped.
    auto block = constantBlock (2, 64, -6.0, -6.0);
    p.updateLevelMeter (block, 0, value, history);
    EXPECT_TRUE (history.isEmpty());
    EXPECT_TRUE (std::isnan (value.load()));

    prepareLikeHost (p, 44100.0, 32); // M = 4
    history.insertMultiple (0, 0.0f, 4);
    for (int n = 1; n <= 5; ++n)
    {
        value.store (std::numeric_limits<double>::quiet_NaN()); // as after a read
        p.updateLevelMeter (block, 1, value, history);
        EXPECT_NEAR (value.load(), -6.0 * juce::jmin (n, 4) / 4.0, 1e-5) << n;
        EXPECT_NEAR (history.getLast(), -6.0f, 1e-5f);
    }

    // Between reads the value only rises: the first, highest mean stays.
    history.fill (0.0f);
    value.store (std::numeric_limits<double>::quiet_NaN());
    for (int n = 1; n <= 4; ++n)
        p.updateLevelMeter (block, 0, value, history);
    EXPECT_NEAR (value.load(), -1.5, 1e-5);

    // Silence and cleared blocks read -100 dB.
    juce::AudioBuffer<double> silent (2, 64);
    silent.clear();
    p.updateLevelMeter (silent, 0, value, history);
    EXPECT_EQ (history.getLast(), -100.0f);
}

TEST (ProcessorMeters, PeakRisesAtOnceAndFallsToTheFloorInFiveTicks)
{
    const struct
    {
        double rate;
        int ticksToFloor;
    } cases[] = { { 44100.0, 5 }, { 48000.0, 5 }, { 96000.0, 5 }, { 11025.0, 6 } };

    for (const auto& c : cases)
    {
        PluginProcessor p;
        prepareLikeHost (p, c.rate, 256);

        processConstant (p, 256, -40.0, -45.0);
        EXPECT_NEAR (p.getPeakMeterValue (false, 0), -40.0, 1e-5);
        EXPECT_NEAR (p.getPeakMeterValue (false, 1), -45.0, 1e-5);
        processConstant (p, 256, -20.0, -25.0);
        EXPECT_NEAR (p.getPeakMeterValue (false, 0), -20.0, 1e-5) << c.rate;
        EXPECT_NEAR (p.getPeakMeterValue (false, 1), -25.0, 1e-5) << c.rate;

        // Holding without a tick; a quieter block starts the fall.
        p.timerCallback (17);
        EXPECT_NEAR (p.getPeakMeterValue (false, 0), -20.0, 1e-5);
        processConstant (p, 256, -30.0, -30.0);
        EXPECT_NEAR (p.getPeakMeterValue (false, 0), -20.0, 1e-5);

        const double rampLength = std::floor (0.5 * c.rate);
        const double step = static_cast<int> (static_cast<float> (c.rate * 0.1));
        for (int tick = 1; tick < c.ticksToFloor; ++tick)
        {
            p.timerCallback (17);
            const double expected = -20.0 + (-63.0 + 20.0) * step * tick / rampLength;
            EXPECT_NEAR (p.getPeakMeterValue (false, 0), expected, 1e-6) << c.rate << " tick " << tick;
            EXPECT_GT (p.getPeakMeterValue (false, 1), -63.0);
        }
        p.timerCallback (17);
        EXPECT_EQ (p.getPeakMeterValue (false, 0), -63.0) << c.rate;
        EXPECT_EQ (p.getPeakMeterValue (false, 1), -63.0) << c.rate;
    }
}

TEST (ProcessorMeters, PeakFallIsInterruptedByALouderBlock)
{
    PluginProcessor p;
    prepareLikeHost (p, 44100.0, 512);
    processConstant (p, 512, -10.0, -10.0);
    processConstant (p, 512, -50.0, -50.0);
    p.timerCallback (17);
    p.timerCallback (17);
    const double falling = p.getPeakMeterValue (false, 0);
    EXPECT_NEAR (falling, -10.0 - 53.0 * 0.4, 1e-6);

    // Below the falling value: the fall goes on undisturbed.
    processConstant (p, 512, -40.0, -40.0);
    EXPECT_EQ (p.getPeakMeterValue (false, 0), falling);
    // Above it: taken at once.
    processConstant (p, 512, -25.0, -25.0);
    EXPECT_NEAR (p.getPeakMeterValue (false, 0), -25.0, 1e-5);
}

TEST (ProcessorMeters, OtherChannelsReadTheFloorOrTheRightSide)
{
    PluginProcessor p;
    prepareLikeHost (p, 44100.0, 1024);
    // Tape passed through: the chain leaves the levels as they are.
    p.parameterChanged (ids::audioDimming, 0.0f);
    p.parameterChanged (ids::tapeMode, 1.0f);
    processConstant (p, 1024, -12.0, -18.0);
    for (bool output : { false, true })
    {
        EXPECT_EQ (p.getPeakMeterValue (output, 2), -63.0);
        EXPECT_EQ (p.getPeakMeterValue (output, -1), -63.0);
        EXPECT_NEAR (p.getPeakMeterValue (output, 1), -18.0, 1e-5);
    }
    // Any level channel other than 0 reads the right meter.
    EXPECT_NEAR (p.getLevelMeterValue (false, 5), -9.0, 1e-4); // M = 2: (0 - 18) / 2
}

TEST (ProcessorMeters, InputLevelFollowsTheRawInputChoice)
{
    for (float raw : { 0.0f, 1.0f })
    {
        RawInputScope scope (raw);
        PluginProcessor p;
        prepareLikeHost (p, 44100.0, 2048);
        p.getInputGain().setCurrentAndTarget (0.5f); // -6.02 dB

        processConstant (p, 2048, -20.0, -20.0);
        const double gainDb = 20.0 * std::log10 (0.5);
        EXPECT_NEAR (p.getLevelMeterValue (false, 0), raw == 0.0f ? -20.0 : -20.0 + gainDb, 1e-4) << raw;
        // The input peaks always follow the input gain.
        EXPECT_NEAR (p.getPeakMeterValue (false, 0), -20.0 + gainDb, 1e-4) << raw;
    }
}

TEST (ProcessorMeters, OutputMetersShowTheChainOutputEvenWhenBypassed)
{
    PluginProcessor p;
    prepareLikeHost (p, 48000.0, 2048);
    p.getSettingValues().setInt (228, 1); // tape passed through: the chain is near unity

    // 750 Hz fills 2048 samples with whole periods, so the RMS is amplitude / sqrt 2. The
    // passed-through block leaves as late as the reported latency: the first block fills
    // that delay, the second is measured.
    juce::MidiBuffer midi;
    for (int i = 0; i < 2; ++i)
    {
        p.getLevelMeterValue (true, 0);
        p.getLevelMeterValue (true, 1);
        auto sine = testsupport::makeSine<double> (2, 2048, 750.0, 48000.0, 0.25);
        p.processBlock (sine, midi);
    }
    EXPECT_NEAR (p.getLevelMeterValue (true, 0), 20.0 * std::log10 (0.25 / std::sqrt (2.0)), 0.05);
    EXPECT_NEAR (p.getLevelMeterValue (true, 1), 20.0 * std::log10 (0.25 / std::sqrt (2.0)), 0.05);
    EXPECT_NEAR (p.getPeakMeterValue (true, 0), 20.0 * std::log10 (0.25), 0.05);
    EXPECT_NEAR (p.getLevelMeterValue (false, 0), 20.0 * std::log10 (0.25 / std::sqrt (2.0)), 1e-4);

    // Bypass: the chain runs on silence; the output meters show that, not the delayed input
    // (once the first bypassed block has carried out what the latency held).
    p.getSettingValues().set (101, 1.0f);
    for (int i = 0; i < 3; ++i)
    {
        if (i == 1)
        {
            p.getLevelMeterValue (true, 0);
            p.getLevelMeterValue (true, 1);
            p.getLevelMeterValue (false, 0);
        }
        auto block = testsupport::makeSine<double> (2, 2048, 750.0, 48000.0, 0.25);
        p.processBlock (block, midi);
    }
    EXPECT_EQ (p.getLevelMeterValue (true, 0), -63.0);
    EXPECT_EQ (p.getLevelMeterValue (true, 1), -63.0);
    for (int i = 0; i < 5; ++i)
        p.timerCallback (17);
    EXPECT_EQ (p.getPeakMeterValue (true, 0), -63.0);
    // The input meters measured the cleared block too.
    EXPECT_EQ (p.getLevelMeterValue (false, 0), -63.0);
}

TEST (ProcessorMeters, MonoShowsTheOneChannelOnBothSides)
{
    PluginProcessor p;
    setMonoLayout (p);
    prepareLikeHost (p, 44100.0, 2048);
    ASSERT_EQ (p.getTotalNumInputChannels(), 1);
    p.getSettingValues().setInt (228, 1);

    // The first block fills the passed-through block's latency; the second is measured.
    processConstant (p, 2048, -14.0, 0.0);
    for (int channel : { 0, 1 })
    {
        p.getLevelMeterValue (false, channel);
        p.getLevelMeterValue (true, channel);
    }
    processConstant (p, 2048, -14.0, 0.0);
    EXPECT_NEAR (p.getLevelMeterValue (false, 0), -14.0, 1e-4);
    EXPECT_NEAR (p.getLevelMeterValue (false, 1), -14.0, 1e-4);
    EXPECT_NEAR (p.getLevelMeterValue (true, 1), -14.0, 0.05);
    EXPECT_NEAR (p.getPeakMeterValue (false, 1), -14.0, 1e-4);
    EXPECT_NEAR (p.getPeakMeterValue (true, 1), p.getPeakMeterValue (true, 0), 1e-12);

    // The right meters themselves see the floor and glide down to it.
    EXPECT_EQ (p.getPeakMeter (1).getCurrentValue(), -63.0);
    EXPECT_EQ (p.getPeakMeter (3).getCurrentValue(), -63.0);
}

TEST (ProcessorMeters, MeteringAndReadsDoNotAllocate)
{
    if (!AllocationCounter::isActive())
        GTEST_SKIP() << "allocator replaced by the sanitizer";

    PluginProcessor p;
    prepareLikeHost (p, 44100.0, 256);
    auto block = constantBlock (2, 256, -10.0, -20.0);
    juce::MidiBuffer midi;

    AllocationCounter counter;
    for (int i = 0; i < 4; ++i)
    {
        p.processBlock (block, midi);
        p.timerCallback (17);
        for (bool output : { false, true })
            for (int channel : { 0, 1 })
            {
                p.getLevelMeterValue (output, channel);
                p.getPeakMeterValue (output, channel);
            }
    }
    EXPECT_EQ (counter.count(), 0u);
}

TEST (PeakMeter, BehavesLikeALinearSmoothedValue)
{
    std::mt19937 random (7);
    std::uniform_int_distribution<int> action (0, 2), skipLength (1, 5000);
    std::uniform_real_distribution<double> level (-100.0, 6.0);

    for (int length : { 0, 1, 4410, 22050 })
    {
        PeakMeter meter;
        juce::SmoothedValue<double> reference;
        meter.reset (length, -63.0);
        reference.reset (length);
        reference.setCurrentAndTargetValue (-63.0);

        for (int i = 0; i < 2000; ++i)
        {
            switch (action (random))
            {
            case 0:
            {
                const double v = level (random);
                meter.setCurrentAndTargetValue (v);
                reference.setCurrentAndTargetValue (v);
                break;
            }
            case 1:
            {
                // Mostly the floor, as the meters use it, sometimes another target.
                const double t = (i % 3 == 0) ? level (random) : -63.0;
                meter.setTargetValue (t);
                reference.setTargetValue (t);
                break;
            }
            default:
            {
                const int n = skipLength (random);
                meter.skip (n);
                reference.skip (n);
                break;
            }
            }
            ASSERT_NEAR (meter.getCurrentValue(), reference.getCurrentValue(), 1e-9) << length << " step " << i;
            ASSERT_EQ (meter.getTargetValue(), reference.getTargetValue());
            ASSERT_EQ (meter.isSmoothing(), reference.isSmoothing()) << length << " step " << i;
        }
    }
}

TEST (PeakMeter, ReadersOnAnotherThreadSeeOnlyValuesTheMeterCanHold)
{
    // The audio side alternates rises to -10 dB and falls to the floor while the
    // message side skips and reads: every read lies between the floor and the peak.
    PeakMeter meter;
    meter.reset (22050, -63.0);
    std::atomic<bool> done { false };
    std::atomic<int> outside { 0 };

    std::thread reader (
        [&]
        {
            while (!done.load())
            {
                meter.skip (4410);
                const double v = meter.getCurrentValue();
                if (!(v >= -63.0 && v <= -10.0))
                    outside.fetch_add (1);
            }
        });

    for (int i = 0; i < 200000; ++i)
    {
        if (i % 7 == 0)
            meter.setCurrentAndTargetValue (-10.0);
        else
            meter.setTargetValue (-63.0);
    }
    done.store (true);
    reader.join();
    EXPECT_EQ (outside.load(), 0);
}
