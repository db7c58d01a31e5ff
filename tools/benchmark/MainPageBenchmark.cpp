/*
 * Measures the message thread's CPU load from the main page at two sizes, with needles moving in
 * both meter themes and in silence, after a baseline that has audio but no page. A feed thread
 * sends blocks to the processor in real time while the message thread switches the theme, sound
 * and transport, lets the page settle and measures through a VBlankPainter. The flags shared by
 * the two threads are atomic. The feed is joined before the play head is cleared and the processor
 * released.
 */
#include "tools/benchmark/MainPageBenchmark.h"
#include "tools/benchmark/VBlankPainter.h"

#include "pages/MainGUI.h"
#include "processor/PluginProcessor.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace
{
using pagebench::Figures;
using pagebench::measure;
using pagebench::VBlankPainter;

constexpr double sampleRate = 48000.0;
// The feed's pace is written separately as 10 ms, which equals 480 / 48000; a change to the rate
// or block size has to be made there too.
constexpr int blockSize = 480; // 10 ms

struct Transport : juce::AudioPlayHead
{
    std::atomic<bool> playing { false };
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing.load());
        return info;
    }
};

// Stands in for a host's audio thread: 10 ms blocks at their real pace, a 1 kHz sine whose
// level swings between -38 and -6 dBFS (left and right out of step), or silence.
class AudioFeed
{
public:
    explicit AudioFeed (PluginProcessor& p)
        : processor (p),
          thread ([this] { run(); })
    {
    }

    // The loop checks the flag between blocks, so this waits up to about one block period.
    ~AudioFeed()
    {
        stop = true;
        thread.join();
    }

    // Read for every sample, so a change from the message thread can take effect in the middle of
    // a block.
    std::atomic<bool> sounding { true };

private:
    void run()
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        // Runs on across blocks and through silence, so the tone and its swing continue without a
        // break at block edges.
        long sample = 0;
        auto next = std::chrono::steady_clock::now();
        while (!stop)
        {
            for (int i = 0; i < blockSize; ++i, ++sample)
            {
                const double t = static_cast<double> (sample) / sampleRate;
                const double tone = std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * t);
                for (int channel = 0; channel < 2; ++channel)
                {
                    // The left channel swings at 0.6 Hz and the right at 0.85 Hz, so the two
                    // levels drift against each other and the meters do not move together.
                    const double swing = std::sin (2.0 * juce::MathConstants<double>::pi * (0.6 + 0.25 * channel) * t);
                    // The swing runs from -1 to 1, so the level is -22 dB plus or minus 16. At the
                    // top, -6 dB gives a gain of about 0.5; at the bottom, -38 dB gives about
                    // 0.013.
                    const double gain = sounding ? std::pow (10.0, (-22.0 + 16.0 * swing) / 20.0) : 0.0;
                    block.setSample (channel, i, static_cast<float> (gain * tone));
                }
            }
            processor.processBlock (block, midi);
            // Counted from the previous deadline, so processing time does not slow the feed; a
            // late block is followed by shorter sleeps until it has caught up.
            next += std::chrono::milliseconds (10);
            std::this_thread::sleep_until (next);
        }
    }

    PluginProcessor& processor;
    std::atomic<bool> stop { false };
    // Declared last so that the flags and the processor reference are initialised before the
    // thread starts.
    std::thread thread;
};

void print (const char* size, const char* state, const Figures& f)
{
    std::printf ("%-10s %-26s %9.2f %12.2f %10.1f %10.2f\n", size, state, f.cpuPercent, f.processCpuPercent,
                 f.framesPerSecond, f.megapixelsPerSecond);
    // Shows each row as soon as it is measured, even when the output goes to a pipe.
    std::fflush (stdout);
}
} // namespace

int runMainPageBenchmark (const juce::StringArray& args)
{
    double seconds = 5.0;
    const int at = args.indexOf ("--seconds");
    if (at >= 0 && at + 1 < args.size())
        seconds = juce::jmax (0.5, args[at + 1].getDoubleValue());

    std::printf ("main page, message thread CPU per second of wall time (%.1f s each, 60 Hz window repaints;\n"
                 "process CPU includes the stand-in audio thread)\n",
                 seconds);
    std::printf ("%-10s %-26s %9s %12s %10s %10s\n", "size", "state", "CPU %", "process CPU %", "frames/s", "Mpixel/s");

    {
        // The message loop and the processor's own timers with audio running, without the page.
        PluginProcessor processor;
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        {
            // The inner scope joins the feed before releaseResources, so no block is processed
            // during or after the release.
            AudioFeed feed (processor);
            juce::Component nothing;
            auto* painter = new VBlankPainter (nothing);
            nothing.setCachedComponentImage (painter);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
            print ("-", "no page (baseline)", measure (*painter, seconds));
        }
        processor.releaseResources();
    }

    for (const int width : { 784, 1568 })
    {
        const int height = width * MainGUI::designHeight / MainGUI::designWidth;
        const auto size = juce::String (width) + "x" + juce::String (height);
        PluginProcessor processor;
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        Transport transport;
        transport.playing = true;
        // Set before the feed exists, so the audio thread does not see the pointer change while it
        // processes.
        processor.setPlayHead (&transport);
        {
            AudioFeed feed (processor);
            // Created after the feed and so destroyed before it: audio is still running while the
            // page closes.
            MainGUI page (processor);
            page.setSize (width, height);
            page.setVisible (true);
            auto* painter = new VBlankPainter (page);
            page.setCachedComponentImage (painter); // the page owns it
            page.repaint();

            struct State
            {
                const char* name;
                bool classic, sounding;
            };
            for (const auto& state :
                 { State { "needles moving, Modern", false, true }, State { "needles moving, Classic", true, true },
                   State { "silence, Modern", false, false } })
            {
                // The synchronous notification runs the switch's listeners inside this call, so
                // they have finished before the settling time starts.
                page.getMeterThemeSwitch().setToggleState (state.classic, juce::sendNotificationSync);
                feed.sounding = state.sounding;
                // Follows the sound, so the silent state also has the transport stopped.
                transport.playing = state.sounding;
                // Let the needles and readouts settle into the state (every overlay scaled
                // once for this size) before measuring.
                juce::MessageManager::getInstance()->runDispatchLoopUntil (2500);
                print (size.toRawUTF8(), state.name, measure (*painter, seconds));
            }
        }
        processor.setPlayHead (nullptr);
        processor.releaseResources();
    }
    return 0;
}
