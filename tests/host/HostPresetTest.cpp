/*
 * Checks the Default preset on disk from both sides: one test lets an instance write it and
 * inspects the result, the other edits the file and sees a new instance start from it.
 * FreshDocuments redirects the documents folder through an environment variable, so it must be
 * constructed before the HostedPlugin that is to use it. Declared first in a test, it is also
 * destroyed last, after the instances that may still use the folder.
 */
#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

#include <cstdlib>

using testhost::HostedPlugin;

namespace
{
// Points the plug-in's documents folder at a fresh sub-folder for one test.
struct FreshDocuments
{
    // The base folder is the one the variable named before, so these folders nest inside the test
    // run's own. getNonexistentChildFile only picks an unused name; the folder itself has to be
    // created before the plug-in is pointed at it.
    FreshDocuments()
        : previous (juce::SystemStats::getEnvironmentVariable ("R573_DOCUMENTS_DIR", {})),
          folder (juce::File (previous).getNonexistentChildFile ("host-presets-", "", false))
    {
        folder.createDirectory();
        setenv ("R573_DOCUMENTS_DIR", folder.getFullPathName().toRawUTF8(), 1);
    }
    // Puts the variable back before deleting, so an instance made later does not find the removed
    // folder.
    ~FreshDocuments()
    {
        setenv ("R573_DOCUMENTS_DIR", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }
    juce::File presets() const { return folder.getChildFile ("Quorvane/R573 KSV Tape/Presets"); }

    // Declared before folder because members are initialised in declaration order and folder is
    // built from it.
    juce::String previous;
    juce::File folder;
};
} // namespace

TEST (HostPresets, FirstInstanceWritesTheDefaultPreset)
{
    FreshDocuments docs;
    {
        // The inner scope destroys the instance first, so the folder is examined after its
        // shutdown as well.
        HostedPlugin host;
        ASSERT_TRUE (host.isLoaded()) << host.getError();
        host.prepare (48000.0, 256);
    }

    const auto file = docs.presets().getChildFile ("Default.R573Preset");
    ASSERT_TRUE (file.existsAsFile());
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    auto xml = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), static_cast<int> (bytes.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "R573");

    // Nothing but the Default and the lock file beside the preset folder, and no temporaries,
    // even after the hiss-dim job of preparing.
    juce::StringArray paths;
    for (const auto& f : docs.folder.findChildFiles (juce::File::findFiles, true, "*"))
        paths.add (f.getRelativePathFrom (docs.folder));
    // The directory scan promises no order. The case-sensitive sort puts ".Presets.lock" ahead of
    // "Presets", as '.' precedes 'P'.
    paths.sort (false);
    EXPECT_EQ (paths.joinIntoString (","),
               "Quorvane/R573 KSV Tape/.Presets.lock,Quorvane/R573 KSV Tape/Presets/Default.R573Preset");
}

TEST (HostPresets, NewInstanceStartsFromTheDefaultPreset)
{
    FreshDocuments docs;
    {
        HostedPlugin first;
        ASSERT_TRUE (first.isLoaded()) << first.getError();
    }

    // Switch Polarity Flip on in the stored Default, as a saved Default would have it.
    const auto file = docs.presets().getChildFile ("Default.R573Preset");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    auto xml = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), static_cast<int> (bytes.getSize()));
    ASSERT_NE (xml, nullptr);
    // Counting the edits proves that the ID occurs exactly once; otherwise the file could go back
    // unchanged and the final check would fail for a misleading reason.
    int edited = 0;
    for (auto* child : xml->getChildIterator())
    {
        if (child->getStringAttribute ("id") == "qx_r573_pol_btn")
        {
            child->setAttribute ("value", "1");
            ++edited;
        }
    }
    ASSERT_EQ (edited, 1);
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    ASSERT_TRUE (file.replaceWithData (blob.getData(), blob.getSize()));

    // Created only after the file was replaced, so the polarity value it starts with can come from
    // the edited preset.
    HostedPlugin second;
    ASSERT_TRUE (second.isLoaded()) << second.getError();
    auto* polarity = second.parameter ("qx_r573_pol_btn");
    ASSERT_NE (polarity, nullptr);
    EXPECT_EQ (polarity->getValue(), 1.0f);
}
