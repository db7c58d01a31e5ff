#pragma once

#include <juce_core/juce_core.h>

// Prints the CPU time the main page costs the message thread per second of wall time, with
// both meters' needles moving (a stereo sine whose level swings, fed to the processor at
// the pace of a host's audio thread), in both meter themes, and with silence, at the page's
// design size and at twice it. Repaints are painted as a Linux window paints them (see
// VBlankPainter). args: [--seconds S] (default 5).
int runMainPageBenchmark (const juce::StringArray& args);
