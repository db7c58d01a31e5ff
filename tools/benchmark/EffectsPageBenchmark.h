#pragma once

#include <juce_core/juce_core.h>

// Prints the CPU time the effects page costs the message thread per second of wall time,
// with the reels turning and at rest, at the page's design size and at twice it. The page
// paints what it asks to repaint as a Linux window does: the asked-for regions are
// collected and painted together at every vertical blank (60 Hz) with the software
// renderer (the final copy to the X server is left out). args: [--seconds S] (default 5).
int runEffectsPageBenchmark (const juce::StringArray& args);
