#pragma once

// The whole editor on a prepared processor in a fresh documents folder, for the window's and
// the content's tests. Entries for the state's "EXTRA" section can be set before the editor
// opens, as a project or a preset would hold them.

#include "editor/PluginEditor.h"
#include "processor/Identifiers.h"
#include "processor/PluginProcessor.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/PresetTestFolder.h"

#include <memory>

namespace testsupport
{
class EditorRig
{
public:
    EditorRig() = default;

    // The value a project or preset holds in "EXTRA", before the editor opens.
    void setExtra (const char* id, const juce::var& value)
    {
        processor->setStateTreeValue (value, id, ids::extraSection);
    }

    juce::var extra (const char* id) { return processor->getStateTreeValue (id, ids::extraSection); }

    PluginEditor& open()
    {
        editor = std::make_unique<PluginEditor> (*processor);
        return *editor;
    }

    void close() { editor.reset(); }

    // Runs the transition overlay's timers by hand until it is idle again.
    void runTransition()
    {
        auto& overlay = editor->getContent().getTransition();
        for (int step = 0; step < 100; ++step)
        {
            int timer = -1;
            for (int id : { TransitionComponent::fadeInTimer, TransitionComponent::callbackTimer,
                            TransitionComponent::fadeOutTimer })
                if (overlay.isTimerRunning (id))
                    timer = id;
            if (timer < 0)
                return;
            fireTimer (overlay, timer);
        }
    }

    ScopedDocumentsFolder documents;
    PreparedProcessor processor;
    std::unique_ptr<PluginEditor> editor;
};

// The parameter's plain value as the host sees it.
inline float parameterValue (PluginProcessor& processor, const char* id)
{
    auto* parameter = processor.getParameterTree().getParameter (id);
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : 0.0f;
}

inline void setParameter (PluginProcessor& processor, const char* id, float value)
{
    if (auto* parameter = processor.getParameterTree().getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace testsupport
