#pragma once

#include <juce_core/juce_core.h>

// Opens a document with the desktop's default application, as a double click in the file
// manager would. The file is never run as a program, and its path reaches the opener as one
// argument, never as text a shell reads: a path holding blanks, quotes, ";" or "$(...)"
// opens that file and does nothing else.
//
// On Linux the opener is a program found on the PATH (xdg-open, unless a caller names
// another); true when it was found and started. Elsewhere JUCE asks the system, and
// linuxOpener is ignored. The opener runs on by itself; nothing waits for it. Message thread.
bool openWithDefaultApplication (const juce::File& file, const juce::String& linuxOpener = "xdg-open");
