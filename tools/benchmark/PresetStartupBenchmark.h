#pragma once

#include <juce_core/juce_core.h>

// Prints the construction and preparation time of new instances over preset
// folders of several sizes. args are the preset counts (none: 200 1000 3000).
int runPresetStartupBenchmark (const juce::StringArray& args);
