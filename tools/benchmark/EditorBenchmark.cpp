/*
 * Measures what the plugin's editor costs in a real top-level window and prints three sets of
 * figures: the time and CPU an open takes, the memory held by decoded images, and the message
 * thread's CPU while the editor stays open. The caller must be on the message thread, because
 * windows are created there and pending messages are handled while pump runs the loop; audio comes
 * from a separate thread. The open-time section has to stay first, since its first figure counts
 * on no editor having been opened earlier in the process. Processors outlive the windows and audio
 * threads that refer to them.
 */
#include "tools/benchmark/EditorBenchmark.h"

#include "processor/PluginProcessor.h"
#include "resources/Artwork.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

// Callers subtract two readings of the same clock. Seconds and nanoseconds are joined into one
// number: 2 s and 500,000,000 ns give 2.5.
double cpuSeconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_nsec) * 1.0e-9;
}

// Counts the calling thread alone, so both readings of a pair must be taken on the same thread.
double threadCpuSeconds()
{
    return cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
}

// Every thread of the process: the message thread and the artwork store's decoding threads.
double processCpuSeconds()
{
    return cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
}

double megabytes (double bytes)
{
    return bytes / (1024.0 * 1024.0);
}

struct Transport : juce::AudioPlayHead
{
    // Atomic because the message thread changes it while the audio thread may be asking for the
    // position.
    std::atomic<bool> playing { false };
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing.load());
        return info;
    }
};

// Plays a tone through the processor block after block at real-time pace, as a host's
// audio thread does, so the meters move and the reels turn while the editor is open.
class AudioPlayer
{
public:
    AudioPlayer (PluginProcessor& p, double rate, int block)
        : processor (p),
          thread ([this, rate, block] { run (rate, block); })
    {
    }

    // The loop looks at the flag once per block, so the join can wait for about one period, 10.7
    // ms at 512 samples and 48 kHz. The player must be destroyed before its processor.
    ~AudioPlayer()
    {
        running = false;
        thread.join();
    }

private:
    void run (double rate, int block)
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        // Kept as fractional seconds: 512 / 48000 is 10.67 ms, which whole milliseconds could not
        // hold.
        const auto period = std::chrono::duration<double> (block / rate);
        auto next = Clock::now();
        double phase = 0.0;
        while (running)
        {
            // The buffer is refilled for every block because processBlock works in place and may
            // leave its output there.
            for (int i = 0; i < block; ++i)
            {
                const auto s = static_cast<float> (0.3 * std::sin (phase));
                phase += 2.0 * juce::MathConstants<double>::pi * 440.0 / rate;
                buffer.setSample (0, i, s);
                buffer.setSample (1, i, s);
            }
            // Drops whole turns so the phase stays small and precise however long the run. A block
            // of 512 samples at 48 kHz advances 4.69 turns; from zero, 0.69 of a turn is carried
            // over and the sine continues without a jump.
            phase = std::fmod (phase, 2.0 * juce::MathConstants<double>::pi);
            processor.processBlock (buffer, midi);
            // Each deadline follows from the previous one, not from the current time, so
            // processing time does not stretch the pace. After a late block the sleep returns at
            // once until the thread has caught up.
            next += std::chrono::duration_cast<Clock::duration> (period);
            std::this_thread::sleep_until (next);
        }
    }

    PluginProcessor& processor;
    std::atomic<bool> running { true };
    // Declared last: members are initialised in this order, so the flag and the processor
    // reference are ready before the thread starts using them.
    std::thread thread;
};

// The editor in a top-level window, as a host shows it.
struct Window
{
    explicit Window (PluginProcessor& p)
        : processor (p)
    {
        // Hands back the processor's active editor if it has one, so a processor can have just one
        // Window at a time.
        editor = processor.createEditorIfNeeded();
        editor->setVisible (true);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setTopLeftPosition (40, 40);
    }

    ~Window()
    {
        // The order matters: the native window goes first, then the processor forgets its active
        // editor, then the editor is deleted. Without the middle step the next
        // createEditorIfNeeded would return the deleted editor.
        editor->removeFromDesktop();
        processor.editorBeingDeleted (editor);
        delete editor;
    }

    PluginProcessor& processor;
    juce::AudioProcessorEditor* editor = nullptr;
};

// Timers, repaints and asynchronous callbacks on the message thread get their turn here, so
// waiting must go through this and not through a sleep.
void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Opens an editor and returns the time to its first paint, in milliseconds.
double timeOpen (PluginProcessor& processor, std::unique_ptr<Window>& window)
{
    const auto start = Clock::now();
    // The pointer must be empty on entry: the new Window is built before an old one is released,
    // and both would then hold the same editor.
    window = std::make_unique<Window> (processor);
    // The first paint: the whole window painted into an image, as the window's first
    // expose does.
    juce::Image frame (juce::Image::ARGB, window->editor->getWidth(), window->editor->getHeight(), true);
    {
        // Painting directly makes the first paint end inside this call; a real expose would wait
        // for the message loop to run.
        juce::Graphics g (frame);
        window->editor->paintEntireComponent (g, true);
    }
    return millisecondsSince (start);
}

bool allReelsDecoded()
{
    using resources::ImageId;
    for (auto id :
         { ImageId::reelLeftBlue, ImageId::reelLeftCopper, ImageId::reelRightSpoked, ImageId::reelRightSlotted })
        if (!resources::isDecoded (id))
            return false;
    return true;
}

void prepare (PluginProcessor& p)
{
    // prepareToPlay does not store the rate and block size in the base class, so they are set
    // first, as a host wrapper does.
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
}
} // namespace

int runEditorBenchmark (const juce::StringArray& args)
{
    double seconds = 5.0;
    int opens = 20;
    if (const int at = args.indexOf ("--seconds"); at >= 0 && at + 1 < args.size())
        seconds = juce::jmax (0.5, args[at + 1].getDoubleValue());
    // Text that is not a number reads as 0 and is raised to 1, so the list of later opens has at
    // least one entry for the median and the slowest. A flag without a value keeps the default.
    if (const int at = args.indexOf ("--opens"); at >= 0 && at + 1 < args.size())
        opens = juce::jmax (1, args[at + 1].getIntValue());

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        std::printf ("the editor benchmark needs a display: run it under xvfb-run -a -s \"-screen 0 3840x2160x24\"\n");
        return 1;
    }

    // Open time.
    {
        PluginProcessor processor;
        prepare (processor);
        // Declared after the processor, so on any exit from the block the window is destroyed
        // first.
        std::unique_ptr<Window> window;
        // On a loaded machine the wall time depends on how many cores the decoding threads
        // get; the CPU time they and the message thread spend says what the open costs.
        const double cpuStart = processCpuSeconds();
        const double first = timeOpen (processor, window);
        const double firstCpu = processCpuSeconds() - cpuStart;
        // Read before the message loop runs again, while the count still belongs to the first
        // paint.
        const int decodedAtFirstPaint = resources::decodedImageCount();
        // The reel set the formula does not show follows once the window stands.
        for (int waited = 0; waited < 5000 && !allReelsDecoded(); waited += 20)
            pump (20);
        // The wait above ends after 250 rounds of 20 ms even if a reel is still missing; the
        // second count and the size are whatever is decoded by then.
        std::printf ("editor open, first in the process: %.0f ms, %.0f ms of CPU over all threads (%d images decoded "
                     "by its first paint; %d, %.1f MB of pixels, once the other reels are decoded too)\n",
                     first, 1000.0 * firstCpu, decodedAtFirstPaint, resources::decodedImageCount(),
                     megabytes (static_cast<double> (resources::decodedImageBytes())));
        window.reset();
        pump (100);

        std::vector<double> later;
        for (int i = 0; i < opens; ++i)
        {
            later.push_back (timeOpen (processor, window));
            // This pause and the one after closing let pending messages be handled outside the
            // timed part.
            pump (50);
            window.reset();
            pump (20);
        }
        std::sort (later.begin(), later.end());
        // With the default 20 opens this takes index 10, the upper of the two middle values.
        std::printf ("editor open, later opens (%d): median %.1f ms, slowest %.1f ms\n", opens, later[later.size() / 2],
                     later.back());
        std::fflush (stdout);
        processor.releaseResources();
    }

    // Decoded image memory, one editor and four.
    {
        std::vector<std::unique_ptr<PluginProcessor>> processors;
        std::vector<std::unique_ptr<Window>> windows;
        for (int i = 0; i < 4; ++i)
        {
            processors.push_back (std::make_unique<PluginProcessor>());
            prepare (*processors.back());
            windows.push_back (std::make_unique<Window> (*processors.back()));
            // The reel set not shown decodes in the background: let it finish first.
            pump (i == 0 ? 2000 : 100);
            // Earlier editors stay open through the loop, so these two rounds report one and four.
            if (i == 0 || i == 3)
                std::printf ("decoded image memory with %d editor%s open: %.1f MB (%d images)\n", i + 1,
                             i == 0 ? "" : "s", megabytes (static_cast<double> (resources::decodedImageBytes())),
                             resources::decodedImageCount());
        }
        // Windows go before the processors they refer to, which are released just after.
        windows.clear();
        pump (100);
        for (auto& p : processors)
            p->releaseResources();
    }

    // CPU of the open editor.
    std::printf ("\nopen editor, message thread CPU per second of wall time (%.1f s each)\n", seconds);
    std::printf ("%-10s %-34s %9s\n", "size", "state", "CPU %");
    for (const int width : { 784, 1568 })
    {
        PluginProcessor processor;
        prepare (processor);
        Transport transport;
        processor.setPlayHead (&transport);
        {
            Window window (processor);
            const auto designSize = window.editor->getBounds();
            // Multiplying before dividing keeps the proportions in whole numbers; dividing first
            // would truncate the ratio.
            window.editor->setSize (width, designSize.getHeight() * width / designSize.getWidth());
            pump (500);
            // Read back after the loop has run, so the printed size is the one the editor really
            // has.
            const auto size = window.editor->getBounds();

            struct State
            {
                const char* name;
                bool audio;
                bool playing;
            };
            for (const auto& state : { State { "at rest, no audio", false, false },
                                       State { "audio playing, transport stopped", true, false },
                                       State { "audio playing, reels turning", true, true } })
            {
                transport.playing = state.playing;
                std::unique_ptr<AudioPlayer> audio;
                if (state.audio)
                    audio = std::make_unique<AudioPlayer> (processor, 48000.0, 512);
                // Let the reels reach their speed and every frame be shown once at this size.
                pump (2500);
                const auto wallStart = Clock::now();
                const double cpuStart = threadCpuSeconds();
                pump (static_cast<int> (seconds * 1000.0));
                // The elapsed time is measured because the loop may run longer than asked. CPU
                // time of 0.25 s over 5 s of wall time prints as 5.00.
                const double wall = millisecondsSince (wallStart) / 1000.0;
                const double cpu = threadCpuSeconds() - cpuStart;
                // Stopped after both readings, so joining the audio thread is not part of the
                // measurement.
                audio.reset();
                std::printf ("%4dx%-5d %-34s %9.2f\n", size.getWidth(), size.getHeight(), state.name,
                             100.0 * cpu / wall);
                std::fflush (stdout);
            }
        }
        // The processor keeps a plain pointer to the transport, which is destroyed before it, so
        // the pointer is cleared here.
        processor.setPlayHead (nullptr);
        processor.releaseResources();
    }
    return 0;
}
