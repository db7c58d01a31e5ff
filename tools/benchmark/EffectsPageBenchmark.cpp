/*
 * Measures the message thread's CPU load from the effects page at two sizes and in three reel
 * states, after a baseline without the page. No audio thread runs: each state sets the tape speed
 * and the transport flag, passes an empty block to the processor, lets the message loop settle and
 * then measures. A VBlankPainter attached to the page does the painting and supplies the frame and
 * pixel figures, so it must stay attached while measure runs.
 */
#include "tools/benchmark/EffectsPageBenchmark.h"
#include "tools/benchmark/VBlankPainter.h"

#include "pages/FXGUI.h"
#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <memory>

namespace
{
using pagebench::Figures;
using pagebench::measure;
using pagebench::VBlankPainter;

struct Transport : juce::AudioPlayHead
{
    // A plain bool is enough here, because it is written and processBlock is called on the same
    // thread.
    bool playing = false;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        return info;
    }
};

void setParameter (PluginProcessor& p, const char* id, float value)
{
    // The value is given in the parameter's own range and converted to the 0 to 1 scale the
    // notifying setter expects. An id the tree does not know is skipped silently.
    if (auto* parameter = p.getParameterTree().getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void takeTransport (PluginProcessor& p)
{
    // Two channels with zero samples: processBlock runs, and can query the play head, without any
    // audio being rendered.
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    p.processBlock (empty, midi);
}

} // namespace

int runEffectsPageBenchmark (const juce::StringArray& args)
{
    double seconds = 5.0;
    const int at = args.indexOf ("--seconds");
    // A missing flag or value keeps 5 s; anything below 0.5, including text that reads as 0,
    // becomes 0.5.
    if (at >= 0 && at + 1 < args.size())
        seconds = juce::jmax (0.5, args[at + 1].getDoubleValue());

    std::printf ("effects page, message thread CPU per second of wall time (%.1f s each, 60 Hz window repaints)\n",
                 seconds);
    std::printf ("%-10s %-22s %9s %12s %10s %10s\n", "size", "state", "CPU %", "process CPU %", "frames/s", "Mpixel/s");

    {
        // What the message loop and a prepared processor's own timers cost without the page.
        PluginProcessor processor;
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        juce::Component nothing;
        auto* painter = new VBlankPainter (nothing);
        // The component takes ownership, so the painter is valid for as long as the component
        // lives and must not be deleted here.
        nothing.setCachedComponentImage (painter);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
        const auto f = measure (*painter, seconds);
        std::printf ("%-10s %-22s %9.2f %12.2f %10.1f %10.2f\n", "-", "no page (baseline)", f.cpuPercent,
                     f.processCpuPercent, f.framesPerSecond, f.megapixelsPerSecond);
        processor.releaseResources();
    }

    for (const int width : { 784, 1568 })
    {
        const int height = width * FXGUI::designHeight / FXGUI::designWidth;
        PluginProcessor processor;
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        Transport transport;
        processor.setPlayHead (&transport);
        {
            FXGUI page (processor);
            page.setSize (width, height);
            // Must come before the repaint request below, since an invisible component ignores
            // repaints.
            page.setVisible (true);
            auto* painter = new VBlankPainter (page);
            page.setCachedComponentImage (painter); // the page owns it
            page.repaint();

            struct State
            {
                const char* name;
                bool playing;
                // Holds the parameter's value, not the speed itself: 0 goes with the 15 ips state
                // and 1 with the 30 ips state.
                float ips;
            };
            for (const auto& state :
                 { State { "reels turning, 15 ips", true, 0.0f }, State { "reels turning, 30 ips", true, 1.0f },
                   State { "reels at rest", false, 0.0f } })
            {
                setParameter (processor, ids::tapeSpeed, state.ips);
                transport.playing = state.playing;
                // Comes after the speed and the flag are set, so the block is processed with both
                // already in place.
                takeTransport (processor);
                // Let the reels reach their speed (or come to rest) and every frame be shown
                // once (scaled for this size) before measuring.
                juce::MessageManager::getInstance()->runDispatchLoopUntil (2500);
                const auto f = measure (*painter, seconds);
                std::printf ("%4dx%-5d %-22s %9.2f %12.2f %10.1f %10.2f\n", width, height, state.name, f.cpuPercent,
                             f.processCpuPercent, f.framesPerSecond, f.megapixelsPerSecond);
                std::fflush (stdout);
            }
            // Read while the page still exists and after all three states have run at this size.
            std::printf ("%4dx%-5d frames scaled for this size: %.1f MB\n", width, height,
                         static_cast<double> (page.getAnimation().scaledCopyBytes()) / (1024.0 * 1024.0));
        }
        // The page is gone by now; the pointer is cleared before the transport it refers to is
        // destroyed.
        processor.setPlayHead (nullptr);
        processor.releaseResources();
    }
    return 0;
}
