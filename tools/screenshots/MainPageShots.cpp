// The main page as the editor shows it: "main-page" (at rest, no signal), "main-page-playing"
// (a -12 dBFS sine playing, the needles up; at rest is after three seconds of silence, the
// readouts fallen to the floor), "main-page-classic" and
// "main-page-classic-playing" (the VU faces), "main-page-bypassed", "main-page-classic-bypassed"
// and "main-page-tape-through", each at 784 wide and with "-2x" at 1568 wide.

#include "pages/MainGUI.h"
#include "processor/PluginProcessor.h"
#include "tools/screenshots/Screenshots.h"

#include <cmath>
#include <functional>
#include <memory>

namespace
{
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

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480; // 10 ms

struct Strip
{
    explicit Strip (int width)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        processor.setPlayHead (&transport);
        page = std::make_unique<MainGUI> (processor);
        page->setSize (width, width * MainGUI::designHeight / MainGUI::designWidth);
        page->setVisible (true);
    }

    ~Strip()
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

    // Plays for a while (a sine at the level, or silence) with the page's and the meters'
    // clocks run by hand: 10 ms blocks, the meters polled every 30 ms and painted after each
    // poll (every paint is one step of the needles' ballistics), the processor's meter
    // timer every 50 ms and the page's timer every 250 ms.
    void run (int milliseconds, double levelDb)
    {
        transport.playing = levelDb > -100.0;
        const double amplitude = levelDb > -100.0 ? std::pow (10.0, levelDb / 20.0) : 0.0;
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        for (int t = 0; t < milliseconds; t += 10, clock += 10)
        {
            for (int i = 0; i < blockSize; ++i, ++phase)
            {
                const auto s =
                    static_cast<float> (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 *
                                                              static_cast<double> (phase) / sampleRate));
                block.setSample (0, i, s);
                block.setSample (1, i, s);
            }
            processor.processBlock (block, midi);
            if (clock % 50 == 0)
                processor.timerCallback (17);
            if (clock % 30 == 0)
            {
                for (auto* meter : { &page->getLeftMeter(), &page->getRightMeter() })
                    meter->timerCallback (IOMeter::pollTimer);
                screenshots::snapshot (*page);
            }
            if (clock % 250 == 0)
                page->timerCallback (MainGUI::stateTimer);
            if (clock % 1000 == 0)
                for (auto* meter : { &page->getLeftMeter(), &page->getRightMeter() })
                    for (int id : { IOMeter::inputHoldTimer, IOMeter::outputHoldTimer })
                        meter->timerCallback (id);
        }
    }

    juce::Image shot() { return screenshots::snapshot (*page); }

    PluginProcessor processor;
    Transport transport;
    std::unique_ptr<MainGUI> page;
    int clock = 10;
    long phase = 0;
};

juce::Image state (int width, const std::function<void (Strip&)>& setUp)
{
    Strip strip (width);
    setUp (strip);
    strip.page->timerCallback (MainGUI::stateTimer);
    return strip.shot();
}

void classic (Strip& s)
{
    s.page->getMeterThemeSwitch().setToggleState (true, juce::sendNotificationSync);
}

const struct Named
{
    const char* name;
    std::function<void (Strip&)> setUp;
} states[] = {
    { "main-page", [] (Strip& s) { s.run (3000, -200.0); } },
    { "main-page-playing", [] (Strip& s) { s.run (1500, -12.0); } },
    { "main-page-classic",
      [] (Strip& s)
      {
          classic (s);
          s.run (3000, -200.0);
      } },
    { "main-page-classic-playing",
      [] (Strip& s)
      {
          classic (s);
          s.run (1500, -12.0);
      } },
    { "main-page-bypassed",
      [] (Strip& s)
      {
          s.set (ids::bypass, 1.0f);
          s.run (1500, -12.0);
      } },
    { "main-page-classic-bypassed",
      [] (Strip& s)
      {
          classic (s);
          s.set (ids::bypass, 1.0f);
          s.run (1500, -12.0);
      } },
    { "main-page-tape-through",
      [] (Strip& s)
      {
          s.set (ids::tapeMode, 1.0f);
          s.run (1500, -12.0);
      } },
};

struct Registrations
{
    Registrations()
    {
        for (const auto& s : states)
        {
            shots.emplace_back (s.name, [&s] { return state (784, s.setUp); });
            shots.emplace_back (juce::String (s.name) + "-2x", [&s] { return state (1568, s.setUp); });
        }
    }
    std::vector<screenshots::Registration> shots;
};
const Registrations registrations;
} // namespace
