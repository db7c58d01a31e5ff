/*
 * Turns the guide table into full paths and finds the row of a menu result. Both keep the table's
 * order, so an index from indexOf also picks its path, once -1 is ruled out.
 */
#include "editor/UserGuides.h"

#include "processor/DocumentsFolder.h"

namespace UserGuides
{
std::array<juce::String, count> buildPaths()
{
    const auto folder = getCommonDocumentsFolder();
    std::array<juce::String, count> paths;
    for (size_t i = 0; i < guides.size(); ++i)
        paths[i] = folder
                       .getChildFile (juce::String ("Quorvane/R573 KSV Tape/User Guides/R573 KSV Tape User Guide-") +
                                      guides[i].ending)
                       .getFullPathName();
    return paths;
}

int indexOf (int resultID) noexcept
{
    // Result 13 gives 4; 0, a dismissed menu, gives -1.
    for (size_t i = 0; i < guides.size(); ++i)
        if (guides[i].resultID == resultID)
            return static_cast<int> (i);
    return -1;
}
} // namespace UserGuides
