#pragma once

// Mouse events built by hand for headless control tests: a press, a drag and a release at
// given positions with given buttons and keys, on a component or on one of its children.
// Made from the desktop's main mouse source, as JUCE makes them.

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };

inline juce::ModifierKeys withKeys (juce::ModifierKeys buttons, int keyFlags)
{
    return buttons.withFlags (keyFlags);
}

// An event on `on` (its coordinates), the press having been at downAt.
inline juce::MouseEvent mouseEventAt (juce::Component& on, juce::Point<float> at, juce::ModifierKeys mods,
                                      juce::Point<float> downAt, bool dragged, juce::Component* originator = nullptr)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, at, mods, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &on,
                             originator != nullptr ? originator : &on, now, downAt, now, 1, dragged);
}

inline juce::MouseEvent pressAt (juce::Component& on, juce::Point<float> at, juce::ModifierKeys mods)
{
    return mouseEventAt (on, at, mods, at, false);
}

// The same press as a listener of a parent hears it: the event still belongs to `on` (a
// child), in the child's coordinates.
inline juce::MouseEvent pressOnChild (juce::Component& child, juce::Point<float> atInChild, juce::ModifierKeys mods)
{
    return mouseEventAt (child, atInChild, mods, atInChild, false, &child);
}
} // namespace testsupport
