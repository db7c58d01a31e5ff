/*
 * Runs the whole processor under an allocation counter and expects a count of zero. The first test
 * walks a table of setups: each gets a fresh processor that is prepared, then configured, and only
 * then counted over a sine in mixed block lengths and both sample types. The second flips Hiss Dim
 * between blocks on a separate thread, then checks that a job is left pending until the timer
 * callback runs. Hiss Dim is a global, so both tests set it to 0 before making a processor.
 */
#include "processor/PluginProcessor.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ChainTestUtils.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <functional>

using testsupport::AllocationCounter;
using testsupport::setParameter;

namespace
{
struct TransportHead : juce::AudioPlayHead
{
    bool playing = false;
    juce::Optional<PositionInfo> getPosition() const override
    {
        // Only the playing flag is filled in; tempo, time and the other optional fields stay
        // unset.
        PositionInfo info;
        info.setIsPlaying (playing);
        return info;
    }
};

// The settings the host-level chain tests run, here on the processor object itself,
// whose allocations the counter sees (the VST3 wrapper allocates on its own).
struct HostCase
{
    const char* name;
    bool mono;
    // Runs after preparation and before counting, so allocations made by the setting changes
    // themselves stay out of the count.
    std::function<void (PluginProcessor&, TransportHead&)> configure;
};

const HostCase hostCases[] = {
    { "tape through with every stage the calibration switched on", false,
      [] (PluginProcessor& p, TransportHead&)
      {
          setParameter (p, ids::input, 6.0f);
          setParameter (p, ids::output, -3.0f);
          setParameter (p, ids::hiss, 100.0f);
          setParameter (p, ids::tapeMode, 1.0f);
      } },
    { "polarity flip on a busy tape", false,
      [] (PluginProcessor& p, TransportHead&)
      {
          setParameter (p, ids::polarity, 1.0f);
          setParameter (p, ids::delaySwitch, 1.0f);
          setParameter (p, ids::hiss, 40.0f);
          setParameter (p, ids::lofiSwitch, 1.0f);
      } },
    { "shelves before the tape", false,
      [] (PluginProcessor& p, TransportHead&)
      {
          setParameter (p, ids::shelfPosition, 1.0f);
          setParameter (p, ids::lowShelfGain, 10.0f);
      } },
    { "shelves after the tape", false,
      [] (PluginProcessor& p, TransportHead&)
      {
          setParameter (p, ids::shelfPosition, 0.0f);
          setParameter (p, ids::highShelfGain, -10.0f);
      } },
    { "Hiss Dim with the host playing", false,
      [] (PluginProcessor& p, TransportHead& head)
      {
          globalHissDim.store (1.0f);
          head.playing = true;
          setParameter (p, ids::hiss, 50.0f);
      } },
    { "Hiss Dim with the host stopped", false,
      [] (PluginProcessor& p, TransportHead& head)
      {
          globalHissDim.store (1.0f);
          head.playing = false;
          setParameter (p, ids::hiss, 50.0f);
      } },
    { "offline rendering during a dimming fade", false,
      [] (PluginProcessor& p, TransportHead&)
      {
          // Dimming was switched off just before this runs, so it has to come back on before the
          // formula change. Calling the timer by hand leaves the fade at a known step when offline
          // mode begins.
          p.parameterChanged (ids::audioDimming, 1.0f);
          setParameter (p, ids::tapeFormula, 1.0f);
          p.timerCallback (15); // one step down the fade
          p.setNonRealtime (true);
      } },
    { "mono bus", true,
      [] (PluginProcessor& p, TransportHead&)
      {
          setParameter (p, ids::stageFocus, 0.0f);
          setParameter (p, ids::delaySwitch, 1.0f);
      } },
};
} // namespace

TEST (ChainAllocations, HostLevelCasesAllocateNothingFromTheFirstBlockOn)
{
    if (!AllocationCounter::isActive())
        GTEST_SKIP() << "allocator replaced by the sanitizer";

    const testsupport::ScopedGlobal hissDim (globalHissDim, 0.0f);
    for (const auto& c : hostCases)
    {
        SCOPED_TRACE (c.name);
        PluginProcessor p;
        TransportHead head;
        p.setPlayHead (&head);
        const int channels = c.mono ? 1 : 2;
        if (c.mono)
        {
            // The layout has to be in place before prepareLikeHost, so that preparation already
            // sees a single channel.
            juce::AudioProcessor::BusesLayout mono;
            mono.inputBuses.add (juce::AudioChannelSet::mono());
            mono.outputBuses.add (juce::AudioChannelSet::mono());
            ASSERT_TRUE (p.setBusesLayout (mono));
        }
        testsupport::prepareLikeHost (p, 48000.0, 512);
        testsupport::switchOffAudioDimming (p);
        c.configure (p, head);

        // Whole and partial blocks, in both precisions.
        auto input = testsupport::makeSine<double> (channels, 512 * 40, 220.0, 48000.0, 0.5);
        // This block is never refilled: each float call processes the output of the one before it.
        auto floats = testsupport::makeSine<float> (channels, 512, 220.0, 48000.0, 0.5);
        juce::MidiBuffer midi;
        size_t allocations = 0;
        {
            // The inner scope keeps the making of the test signals and the checks below out of the
            // counted stretch.
            AllocationCounter counter;
            for (int start = 0, b = 0; start < input.getNumSamples(); ++b)
            {
                // Lengths cycle through 512, 512 and 300. The 20480 samples take 47 calls, and the
                // last one gets the 108 samples left over.
                const int n = b % 3 == 2 ? 300 : 512;
                // The view refers to the input's own samples, so rendering happens in place and
                // the finite check below reads the output.
                juce::AudioBuffer<double> view (input.getArrayOfWritePointers(), channels, start,
                                                std::min (n, input.getNumSamples() - start));
                p.processBlock (view, midi);
                start += view.getNumSamples();
                if (b % 5 == 0)
                    p.processBlock (floats, midi);
            }
            allocations = counter.count();
        }
        EXPECT_EQ (allocations, 0u);
        EXPECT_TRUE (testsupport::allFinite (input));
        // The processor keeps a plain pointer to the play head, and head is destroyed before p
        // because it was declared after it.
        p.setPlayHead (nullptr);
    }
}

TEST (ChainAllocations, HissDimAutomationOnTheAudioThreadAllocatesNothing)
{
    // VST3 automation changes Hiss Dim on the audio thread while blocks run: that
    // thread only stores the value, and the message thread's timer 8 queues the job
    // that carries it into the preset files.
    const testsupport::ScopedGlobal hissDim (globalHissDim, 0.0f);
    PluginProcessor p;
    testsupport::prepareLikeHost (p, 48000.0, 512);
    testsupport::switchOffAudioDimming (p);
    setParameter (p, ids::hiss, 50.0f);
    auto input = testsupport::makeSine<double> (2, 512 * 30, 220.0, 48000.0, 0.5);

    size_t allocations = 0;
    // The counter is created on the rendering thread itself, after the MIDI buffer, so thread
    // start-up is not counted.
    testsupport::runOnFreshThread (
        [&]
        {
            juce::MidiBuffer midi;
            AllocationCounter counter;
            for (int b = 0; b < 30; ++b)
            {
                // Both changes fall inside the counted stretch, so setting the parameter must not
                // allocate either. Blocks 10 to 19 run with the option on.
                if (b == 10)
                    setParameter (p, ids::hissDim, 1.0f);
                if (b == 20)
                    setParameter (p, ids::hissDim, 0.0f);
                juce::AudioBuffer<double> view (input.getArrayOfWritePointers(), 2, b * 512, 512);
                p.processBlock (view, midi);
            }
            allocations = counter.count();
        });

    // Without a working counter the test still runs for its other checks, unlike the test above,
    // which skips.
    if (AllocationCounter::isActive())
    {
        EXPECT_EQ (allocations, 0u);
    }
    EXPECT_TRUE (testsupport::allFinite (input));
    EXPECT_EQ (globalHissDim.load(), 0.0f);
    // The value is back at 0, where it started, yet the job is still pending: returning to the old
    // setting does not cancel it.
    EXPECT_TRUE (p.isHissDimOptionPending());
    p.timerCallback (8);
    EXPECT_FALSE (p.isHissDimOptionPending());
}
