// The tape-effects bar as the editor shows it, in each group state: "bar" (as a fresh
// instance opens it: every group switched off), "bar-groups-on" (Lo-fi, Modulation with
// Flange and the delay switched on), "bar-tape-through" (the veil and the dimmed switches),
// "bar-bypassed" (dimmed switches, no veil), "bar-colour-blind" (the colour-blind switches
// and speeds), each at 784 wide and with "-2x" at 1568 wide.

#include "pages/BarGUI.h"
#include "processor/PluginProcessor.h"
#include "tools/screenshots/Screenshots.h"

#include <functional>
#include <memory>

namespace
{
struct Bar
{
    explicit Bar (int width, const std::function<void (Bar&)>& setUp, bool colourBlind = false)
    {
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        setUp (*this);
        bar = std::make_unique<BarGUI> (processor);
        if (colourBlind)
        {
            for (auto* look :
                 { &bar->getLofiSwitchLook(), &bar->getModulationSwitchLook(), &bar->getDelaySwitchLook() })
            {
                look->colourBlind = 1;
                look->loadImages (look->getStyle());
            }
            bar->getDelayRateLook().colourBlind = 1;
            bar->getDelayRateLook().loadImages (14);
        }
        bar->setSize (width, width * BarGUI::designHeight / BarGUI::designWidth);
        // The switches' looks draw once to attach, then the page applies its looks and veil.
        screenshots::snapshot (*bar);
        for (int n = 0; n < 10; ++n)
        {
            bar->timerCallback (BarGUI::groupLookTimer);
            bar->timerCallback (BarGUI::veilTimer);
        }
    }

    ~Bar()
    {
        bar.reset();
        processor.releaseResources();
    }

    void set (const char* id, float value)
    {
        if (auto* parameter = processor.getParameterTree().getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    PluginProcessor processor;
    std::unique_ptr<BarGUI> bar;
};

void groupsOn (Bar& b)
{
    b.set (ids::lofiSwitch, 1.0f);
    b.set (ids::lofiRange, 60.0f);
    b.set (ids::modulationSwitch, 1.0f);
    b.set (ids::flange, 1.0f);
    b.set (ids::wow, 35.0f);
    b.set (ids::flutter, 20.0f);
    b.set (ids::delaySwitch, 1.0f);
    b.set (ids::delayRate, 2.0f);
    b.set (ids::delayFeedback, 45.0f);
}

struct Named
{
    const char* name;
    std::function<void (Bar&)> setUp;
    bool colourBlind;
};
const Named states[] = {
    { "bar", [] (Bar&) {}, false },
    { "bar-groups-on", groupsOn, false },
    { "bar-tape-through",
      [] (Bar& b)
      {
          groupsOn (b);
          b.set (ids::tapeMode, 1.0f);
      },
      false },
    { "bar-bypassed",
      [] (Bar& b)
      {
          groupsOn (b);
          b.set (ids::bypass, 1.0f);
      },
      false },
    { "bar-colour-blind", groupsOn, true },
};

struct Registrations
{
    Registrations()
    {
        for (const auto& s : states)
            for (const int width : { 784, 1568 })
                shots.emplace_back (juce::String (s.name) + (width == 784 ? "" : "-2x"),
                                    [s, width]
                                    {
                                        Bar b (width, s.setUp, s.colourBlind);
                                        return screenshots::snapshot (*b.bar);
                                    });
    }
    std::vector<screenshots::Registration> shots;
};
const Registrations registrations;
} // namespace
