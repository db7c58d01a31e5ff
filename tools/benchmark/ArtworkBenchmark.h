#pragma once

#include <juce_core/juce_core.h>

// Prints the time to decode the editor's whole image set and its decoded size in memory:
// one image after another (and so with each of the two PNG band readers), then on several
// threads through the process-wide store (the editor's first use). args: [--threads N] (default: the number of cores, at most 8).
int runArtworkBenchmark (const juce::StringArray& args);
