#include "resources/EditorTypeface.h"

#include "R573Artwork.h"

namespace resources
{
juce::Typeface::Ptr editorTypeface()
{
    // Typeface::Ptr is reference counted and the font data is copied by the typeface,
    // so one instance serves every editor of every plug-in instance in this module.
    static const juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor (
        R573Artwork::editor_typeface_font, static_cast<size_t> (R573Artwork::editor_typeface_fontSize));
    return typeface;
}

void installEditorTypeface (juce::LookAndFeel& editorLookAndFeel)
{
    const auto typeface = editorTypeface();
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (typeface);
    editorLookAndFeel.setDefaultSansSerifTypeface (typeface);
}
} // namespace resources
