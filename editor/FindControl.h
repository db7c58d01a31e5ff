#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Controls are named after the identifier they stand for (a parameter ID or an "EXTRA"
// entry); the editor reaches the pages' controls by that name. Returns the first component
// below root (root itself not included) with the name, depth first in child order, or
// nullptr. Message thread.
inline juce::Component* findControl (juce::Component& root, const juce::String& name)
{
    for (auto* child : root.getChildren())
    {
        if (child->getName() == name)
            return child;
        if (auto* found = findControl (*child, name))
            return found;
    }
    return nullptr;
}
