#pragma once

#include <juce_core/juce_core.h>

// The whole editor as a host opens it, in a real window (run it on a display: under
// xvfb-run with a screen tall enough for twice the design size, 3840x2160):
//  - open time: the first open in the process (the artwork decoded) and later opens, from
//    asking the processor for its editor to the window's first paint done;
//  - decoded image memory with one editor open and with four;
//  - CPU time of the message thread per second of wall time with the editor open, at rest
//    and with audio playing (meters moving, reels turning), at 784 and 1568 wide.
// args: [--seconds S] (default 5) [--opens N] (later opens timed, default 20).
int runEditorBenchmark (const juce::StringArray& args);
