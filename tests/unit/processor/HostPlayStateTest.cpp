#include "processor/PluginProcessor.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// A transport that plays, and takes a moment to answer, as a host's play head may.
struct SlowPlayingHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        std::this_thread::sleep_for (std::chrono::microseconds (20));
        PositionInfo info;
        info.setIsPlaying (true);
        return info;
    }
};

// The editor's meters and the effects page poll the host's play state while blocks run.
// While the host plays, no poll may ever see it stopped (the meter glow and the transport
// lamps would flicker).
TEST (HostPlayState, APollDuringBlocksNeverSeesAPlayingHostStopped)
{
    PluginProcessor p;
    testsupport::prepareLikeHost (p, 48000.0, 64);
    SlowPlayingHead head;
    p.setPlayHead (&head);

    juce::AudioBuffer<double> buffer (2, 64);
    juce::MidiBuffer midi;
    buffer.clear();
    p.processBlock (buffer, midi);
    ASSERT_TRUE (p.isHostPlaying());

    std::atomic<bool> running { true };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<double> block (2, 64);
            juce::MidiBuffer events;
            for (int i = 0; i < 3000; ++i)
            {
                block.clear();
                p.processBlock (block, events);
            }
            running = false;
        });

    int stoppedReads = 0, reads = 0;
    while (running.load())
    {
        ++reads;
        if (!p.isHostPlaying())
            ++stoppedReads;
    }
    audio.join();
    p.setPlayHead (nullptr);
    EXPECT_GT (reads, 0);
    EXPECT_EQ (stoppedReads, 0);
}
} // namespace
