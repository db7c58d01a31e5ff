#pragma once

#include <juce_core/juce_core.h>

// The folder that holds the maker's shared files (presets, user guides).
// R573_DOCUMENTS_DIR overrides it (tests point it at a temporary folder); else
// JUCE's common documents folder when it is writable (on Linux that is /opt,
// which users normally cannot write), else the user's documents folder.
juce::File getCommonDocumentsFolder();
