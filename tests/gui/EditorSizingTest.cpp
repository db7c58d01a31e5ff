/*
 * Opens the built plug-in's editor in a test host and compares its bounds with expected sizes.
 * Stored values reach the plug-in through a file: the documents folder is redirected by an
 * environment variable, a first instance is loaded and dropped so that a Default preset exists,
 * entries are appended to it, and a second instance then opens the editor. The redirection must
 * therefore be in place before any instance loads. The version check goes the other way and reads
 * the state the host saves.
 */
#include "tools/host/EditorWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The built VST3's editor in a real window, opened as a DAW opens it: at its design size for a
// fresh instance, at the width and expand states the state holds, and at a sane size whatever
// width a project or a preset file holds.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// Points the plug-in's documents folder at a fresh sub-folder for one test, so a Default
// preset written there is what a new instance starts from.
struct FreshDocuments
{
    FreshDocuments()
        : previous (juce::SystemStats::getEnvironmentVariable ("R573_DOCUMENTS_DIR", {})),
          folder (juce::File (previous).getNonexistentChildFile ("editor-sizing-", "", false))
    {
        // getNonexistentChildFile only picks an unused name, so the folder still has to be made.
        folder.createDirectory();
        setenv ("R573_DOCUMENTS_DIR", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~FreshDocuments()
    {
        setenv ("R573_DOCUMENTS_DIR", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }
    juce::File defaultPreset() const
    {
        return folder.getChildFile ("Quorvane/R573 KSV Tape/Presets/Default.R573Preset");
    }

    // Must stay declared before folder: members initialise in declaration order, and folder's path
    // is built from this value.
    juce::String previous;
    juce::File folder;
};

// Writes "EXTRA" entries into the Default preset that the first instance wrote.
void addToDefaultPreset (const FreshDocuments& docs, const juce::StringPairArray& entries)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (docs.defaultPreset().loadFileAsData (bytes));
    auto xml = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), static_cast<int> (bytes.getSize()));
    ASSERT_NE (xml, nullptr);
    for (const auto& id : entries.getAllKeys())
    {
        auto* entry = xml->createNewChildElement ("EXTRA");
        entry->setAttribute ("id", id);
        entry->setAttribute ("value", entries[id]);
    }
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    ASSERT_TRUE (docs.defaultPreset().replaceWithData (blob.getData(), blob.getSize()));
}

// The plug-in's own state document inside the hosted VST3's saved state.
std::unique_ptr<juce::XmlElement> pluginState (testhost::HostedPlugin& plugin)
{
    // The state is nested: the outer XML's IComponent element holds, as text, a second binary XML
    // block. A layer that is absent or unreadable gives null.
    const auto saved = plugin.saveState();
    auto outer = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    if (outer == nullptr)
        return {};
    const auto* component = outer->getChildByName ("IComponent");
    if (component == nullptr)
        return {};
    // This reads JUCE's own MemoryBlock text form, which starts with the byte count, not standard
    // Base64.
    juce::MemoryBlock inner;
    if (!inner.fromBase64Encoding (component->getAllSubText()))
        return {};
    return juce::AudioProcessor::getXmlFromBinary (inner.getData(), static_cast<int> (inner.getSize()));
}

// Looks at direct children only and returns the first match. An absent entry and an empty value
// both give an empty string.
juce::String extraEntry (const juce::XmlElement& state, const juce::String& id)
{
    for (const auto* child : state.getChildIterator())
        if (child->getTagName() == "EXTRA" && child->getStringAttribute ("id") == id)
            return child->getStringAttribute ("value");
    return {};
}

// The size at which the plug-in's editor opened in the host's window.
juce::Rectangle<int> openedSize (testhost::EditorWindow& window)
{
    return window.editor()->getLocalBounds();
}

juce::Rectangle<int> primaryUserArea()
{
    // Needs a display, so callers check haveDisplay() first.
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
}
} // namespace

TEST (EditorSizing, AFreshInstanceOpensAt784By630AndWritesItsVersion)
{
    if (!testhost::haveDisplay())
        GTEST_SKIP() << "needs an X display (tools/test.sh runs this under xvfb-run)";
    // Declared before the plug-in and window, so it is destroyed after them and the folder
    // outlasts both.
    FreshDocuments docs;
    testhost::HostedPlugin plugin (testhost::builtBundle(), sampleRate, blockSize);
    ASSERT_TRUE (plugin.isLoaded()) << plugin.getError();
    plugin.prepare (sampleRate, blockSize);

    {
        // Saved before an editor exists, which shows that the version entry appears only once the
        // editor has been opened.
        auto before = pluginState (plugin);
        ASSERT_NE (before, nullptr);
        EXPECT_TRUE (extraEntry (*before, "qx_r573_version").isEmpty());
    }
    testhost::EditorWindow window (plugin.plugin());
    ASSERT_NE (window.editor(), nullptr);
    testhost::pumpMessages (300);
    EXPECT_EQ (openedSize (window), juce::Rectangle<int> (784, 630));

    auto after = pluginState (plugin);
    ASSERT_NE (after, nullptr);
    EXPECT_EQ (extraEntry (*after, "qx_r573_version"), "1.2.5");
}

TEST (EditorSizing, OpensAtTheStoredWidthAndExpandStates)
{
    if (!testhost::haveDisplay())
        GTEST_SKIP() << "needs an X display (tools/test.sh runs this under xvfb-run)";
    // The limits come from the 0.9 share of the screen an editor may fill: 0.9 * 1307 is just over
    // 1176, and 0.9 * 500 is 450.
    if (primaryUserArea().getWidth() < 1307 || primaryUserArea().getHeight() < 500)
        GTEST_SKIP() << "the display is too small for a 1176-wide window";
    FreshDocuments docs;
    {
        // The scope ends this instance before its preset is edited.
        testhost::HostedPlugin first;
        ASSERT_TRUE (first.isLoaded()) << first.getError();
    }
    juce::StringPairArray entries;
    entries.set ("qx_r573_wwidth", "1176");
    entries.set ("qx_r573_xpndfx_btn", "1");
    entries.set ("qx_r573_xpndlowbar_btn", "1");
    addToDefaultPreset (docs, entries);

    testhost::HostedPlugin plugin (testhost::builtBundle(), sampleRate, blockSize);
    ASSERT_TRUE (plugin.isLoaded()) << plugin.getError();
    plugin.prepare (sampleRate, blockSize);
    testhost::EditorWindow window (plugin.plugin());
    ASSERT_NE (window.editor(), nullptr);
    testhost::pumpMessages (300);
    // 1176 is 1.5 times 784, so 450 is a design height of 300; without the expand entries it would
    // be 945.
    EXPECT_EQ (openedSize (window), juce::Rectangle<int> (1176, 450));
}

TEST (EditorSizing, AnyStoredWidthOpensAtASaneSize)
{
    if (!testhost::haveDisplay())
        GTEST_SKIP() << "needs an X display (tools/test.sh runs this under xvfb-run)";
    const auto area = primaryUserArea();
    // One past the largest int, a negative, plain text, a huge double and a not-a-number word.
    for (const char* width : { "2147483648", "-5", "abc", "1e308", "nan" })
    {
        SCOPED_TRACE (width);
        // A new folder for each width keeps one pass's entries out of the next.
        FreshDocuments docs;
        {
            testhost::HostedPlugin first;
            ASSERT_TRUE (first.isLoaded()) << first.getError();
        }
        juce::StringPairArray entries;
        entries.set ("qx_r573_wwidth", width);
        addToDefaultPreset (docs, entries);

        testhost::HostedPlugin plugin (testhost::builtBundle(), sampleRate, blockSize);
        ASSERT_TRUE (plugin.isLoaded()) << plugin.getError();
        testhost::EditorWindow window (plugin.plugin());
        ASSERT_NE (window.editor(), nullptr);
        testhost::pumpMessages (200);
        const auto opened = openedSize (window);
        EXPECT_GE (opened.getWidth(), 784);
        EXPECT_GE (opened.getHeight(), 630);
        // On a small screen the share can fall below the design size: 800 pixels give 720, so the
        // limit becomes 784 and agrees with the minimum above.
        EXPECT_LE (opened.getWidth(), juce::jmax (784, static_cast<int> (0.9 * area.getWidth())));
        EXPECT_LE (opened.getHeight(), juce::jmax (630, static_cast<int> (0.9 * area.getHeight())));
        // The design proportions hold.
        EXPECT_EQ (opened.getHeight(), static_cast<int> (opened.getWidth() / 784.0 * 630));
    }
}
