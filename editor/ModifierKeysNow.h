#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The modifier keys and mouse buttons as they are at this moment, also when they changed
// while no window of the plug-in had the keyboard focus (a key released over another
// application). JUCE's last-known keys (juce::ModifierKeys::currentModifiers) follow only
// the events of the plug-in's own windows, and on X11 its realtime query refreshes the mouse
// buttons alone; there the keys are asked of the X server as well. Each call asks the window
// system, so callers ask only while the answer matters. Message thread.
juce::ModifierKeys readModifierKeysNow();
