#pragma once

#include <functional>

namespace juce
{
class Component;
}

namespace testsupport
{
// True when the tests run on an X display (tools/test.sh gives the gui-labelled tests one)
// on which JUCE can open windows.
bool hasDisplay();

// Runs the message loop until the condition holds or the time is up (windows open, paint
// and close through the X server, which takes its time on a loaded machine).
bool dispatchUntil (const std::function<bool()>& condition, int timeoutMs = 3000);

// A desktop window other than the given one that is showing (an open popup), or nullptr.
juce::Component* otherShowingWindow (const juce::Component& apartFrom);
} // namespace testsupport
