#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace resources
{
// The editor's typeface (Inter Medium, compiled in), made once per process.
juce::Typeface::Ptr editorTypeface();

// Makes it the default sans-serif typeface of JUCE's default look-and-feel and of the
// look-and-feel the editor resolves to, so every text without a typeface of its own uses it.
void installEditorTypeface (juce::LookAndFeel& editorLookAndFeel);
} // namespace resources
