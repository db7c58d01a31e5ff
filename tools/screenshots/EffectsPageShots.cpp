// The effects page as the editor shows it, in its states: "effects-page" (stopped),
// "effects-page-playing-15ips", "effects-page-playing-30ips", "effects-page-900" (the
// other reel set), "effects-page-tape-through", "effects-page-bypassed", each at 784 wide
// and with "-2x" at 1568 wide; and "effects-page-reels", a sheet of consecutive frames of
// the turning machine at both sizes, so the reels' motion can be looked at frame by frame.

#include "pages/FXGUI.h"
#include "processor/PluginProcessor.h"
#include "tools/screenshots/Screenshots.h"

#include <functional>
#include <memory>

namespace
{
using Anim = TapeFXAnimation;

struct Transport : juce::AudioPlayHead
{
    bool playing = false;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        return info;
    }
};

// A prepared processor with the page at a size, the transport in hand, timers driven here.
struct Deck
{
    explicit Deck (int width)
    {
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        processor.setPlayHead (&transport);
        page = std::make_unique<FXGUI> (processor);
        page->setSize (width, width * FXGUI::designHeight / FXGUI::designWidth);
    }

    ~Deck()
    {
        page.reset();
        processor.setPlayHead (nullptr);
        processor.releaseResources();
    }

    void set (const char* id, float value)
    {
        if (auto* parameter = processor.getParameterTree().getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void play (bool playing)
    {
        transport.playing = playing;
        juce::AudioBuffer<float> empty (2, 0);
        juce::MidiBuffer midi;
        processor.processBlock (empty, midi);
    }

    // Runs the page's clock by hand for a while, every running timer at its own pace.
    void run (int milliseconds)
    {
        auto& a = page->getAnimation();
        const int intervals[] = { Anim::leftReelIntervalMs, Anim::rightReelIntervalMs, Anim::transportIntervalMs,
                                  Anim::fadeIntervalMs };
        for (int t = 0; t < milliseconds; ++t, ++clock)
        {
            for (int id = 0; id < 4; ++id)
                if (clock % intervals[id] == 0 && a.isTimerRunning (id))
                    a.timerCallback (id);
            if (clock % FXGUI::litKeysIntervalMs == 0)
                page->timerCallback (FXGUI::litKeysTimer);
        }
    }

    juce::Image shot() { return screenshots::snapshot (*page); }

    PluginProcessor processor;
    Transport transport;
    std::unique_ptr<FXGUI> page;
    int clock = 1;
};

juce::Image state (int width, const std::function<void (Deck&)>& setUp)
{
    Deck deck (width);
    setUp (deck);
    deck.run (1500);
    return deck.shot();
}

void stopped (Deck&) {}
void playing15 (Deck& d)
{
    d.play (true);
}
void playing30 (Deck& d)
{
    d.set (ids::tapeSpeed, 1.0f);
    d.play (true);
}
void formula900 (Deck& d)
{
    d.set (ids::tapeFormula, 1.0f);
    d.play (true);
}
void tapeThrough (Deck& d)
{
    d.play (true);
    d.set (ids::tapeMode, 1.0f);
}
void bypassed (Deck& d)
{
    d.play (true);
    d.set (ids::bypass, 1.0f);
}

struct Named
{
    const char* name;
    void (*setUp) (Deck&);
};
const Named states[] = {
    { "effects-page", stopped },
    { "effects-page-playing-15ips", playing15 },
    { "effects-page-playing-30ips", playing30 },
    { "effects-page-900", formula900 },
    { "effects-page-tape-through", tapeThrough },
    { "effects-page-bypassed", bypassed },
};

struct Registrations
{
    Registrations()
    {
        for (const auto& s : states)
        {
            shots.emplace_back (s.name, [s] { return state (784, s.setUp); });
            shots.emplace_back (juce::String (s.name) + "-2x", [s] { return state (1568, s.setUp); });
        }
    }
    std::vector<screenshots::Registration> shots;
};
const Registrations registrations;

// Consecutive pictures of the machine turning at 15 ips, one every 25 ms (the left reel's
// tick): each reel of both sets at 784 wide, and the left reels at 1568 wide.
juce::Image reelSheet()
{
    screenshots::Sheet sheet ("Effects page: the reels turning at 15 ips, one picture every 25 ms");
    struct Row
    {
        int width;
        float formula;
        bool left;
        int pictures;
    };
    const Row rows[] = { { 784, 0.0f, true, 4 },  { 784, 0.0f, false, 4 }, { 784, 1.0f, true, 4 },
                         { 784, 1.0f, false, 4 }, { 1568, 0.0f, true, 2 }, { 1568, 1.0f, true, 2 } };
    for (const auto& row : rows)
    {
        Deck deck (row.width);
        deck.set (ids::tapeFormula, row.formula);
        deck.play (true);
        deck.run (1000);
        auto& animation = deck.page->getAnimation();
        const auto crop =
            (row.left ? animation.leftReelArea() : animation.rightReelArea()).getSmallestIntegerContainer();
        std::vector<screenshots::Sheet::Cell> cells;
        for (int n = 0; n < row.pictures; ++n)
        {
            cells.push_back ({ deck.shot().getClippedImage (crop),
                               "frame " + juce::String (row.left ? animation.leftFrame() : animation.rightFrame()) });
            deck.run (Anim::leftReelIntervalMs);
        }
        sheet.addRow (juce::String (row.width) + " wide, " + (row.formula == 0.0f ? "456, " : "900, ") +
                          (row.left ? "left reel" : "right reel"),
                      std::move (cells));
    }
    return sheet.render();
}

// The head block and capstan at 1568 wide, with the tape and with it switched through.
juce::Image machineSheet()
{
    screenshots::Sheet sheet ("Effects page: head block and capstan at 1568 wide");
    std::vector<screenshots::Sheet::Cell> cells;
    for (bool through : { false, true })
    {
        Deck deck (1568);
        deck.play (true);
        if (through)
            deck.set (ids::tapeMode, 1.0f);
        deck.run (1000);
        cells.push_back (
            { deck.shot().getClippedImage ({ 560, 300, 450, 320 }), through ? "tape through" : "tape on, playing" });
    }
    sheet.addRow ("machine", std::move (cells));
    return sheet.render();
}
const screenshots::Registration machine ("effects-page-machine", machineSheet);
const screenshots::Registration reels ("effects-page-reels", reelSheet);
} // namespace
