// The whole editor window as a host shows it, in its states: "window" (as a fresh instance
// opens: the effects page shown, the bar hidden), "window-expanded" (everything shown),
// "window-collapsed" (both pages hidden), "window-bypassed", "window-tape-through" and
// "window-colourblind", each at 784 wide and with "-2x" at 1568 wide.

#include "editor/PluginEditor.h"
#include "processor/Identifiers.h"
#include "processor/ModuleGlobals.h"
#include "processor/PluginProcessor.h"
#include "tools/screenshots/Screenshots.h"

#include <functional>
#include <memory>

namespace
{
struct State
{
    bool effectsShown = true, barShown = false;
    std::function<void (PluginProcessor&)> setUp;
    bool colourBlind = false;
};

// Every timer of the window and its pages, ticked by hand a number of rounds, so polled
// looks (dimmed switches, the bar's veil, the lit keys) reach their state.
void settle (juce::Component& component, int rounds)
{
    for (int round = 0; round < rounds; ++round)
    {
        std::function<void (juce::Component&)> tick = [&] (juce::Component& c)
        {
            if (auto* timers = dynamic_cast<juce::MultiTimer*> (&c))
                for (int id = 0; id < 20; ++id)
                    if (timers->isTimerRunning (id))
                        timers->timerCallback (id);
            for (auto* child : c.getChildren())
                tick (*child);
        };
        tick (component);
    }
}

juce::Image shoot (const State& state, int width)
{
    PluginProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    processor.setStateTreeValue (state.effectsShown ? 2 : 1, ids::expandFx, ids::extraSection);
    processor.setStateTreeValue (state.barShown ? 2 : 1, ids::expandLowerBar, ids::extraSection);
    if (state.setUp)
        state.setUp (processor);
    const auto colourBlindBefore = globalColorblindMode.load();
    globalColorblindMode.store (state.colourBlind ? 1.0f : 0.0f);

    juce::Image image;
    {
        PluginEditor editor (processor);
        // Without a display the window keeps its design size; a host gives it any size within
        // its limits.
        const int designHeight = PluginGUI::designHeightFor (state.effectsShown, state.barShown);
        editor.setSize (width, WindowSizeLimits::heightFor (width, designHeight));
        settle (editor, 12);
        image = screenshots::snapshot (editor);
    }
    globalColorblindMode.store (colourBlindBefore);
    processor.releaseResources();
    return image;
}

void setParameter (PluginProcessor& processor, const char* id, float value)
{
    if (auto* parameter = processor.getParameterTree().getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

struct Registrations
{
    Registrations()
    {
        const std::pair<const char*, State> states[] = {
            { "window", {} },
            { "window-expanded", { true, true, {}, false } },
            { "window-collapsed", { false, false, {}, false } },
            { "window-bypassed",
              { true, true, [] (PluginProcessor& p) { setParameter (p, ids::bypass, 1.0f); }, false } },
            { "window-tape-through",
              { true, true, [] (PluginProcessor& p) { setParameter (p, ids::tapeMode, 1.0f); }, false } },
            { "window-colourblind", { true, true, {}, true } },
        };
        for (const auto& [name, state] : states)
        {
            shots.emplace_back (name, [state = state] { return shoot (state, 784); });
            shots.emplace_back (juce::String (name) + "-2x", [state = state] { return shoot (state, 1568); });
        }
    }
    std::vector<screenshots::Registration> shots;
};

const Registrations registrations;
} // namespace
