#pragma once

#include "processor/PresetFolder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>

namespace testsupport
{
// A fresh documents folder for one test: R573_DOCUMENTS_DIR points at it while
// the object lives, so processors built meanwhile find their presets there.
class ScopedDocumentsFolder
{
    juce::String previous; // declared first: the root is made inside it

public:
    ScopedDocumentsFolder()
        : previous (juce::SystemStats::getEnvironmentVariable ("R573_DOCUMENTS_DIR", {})),
          root ((previous.isNotEmpty() && juce::File::isAbsolutePath (previous)
                     ? juce::File (previous)
                     : juce::File::getSpecialLocation (juce::File::tempDirectory))
                    .getNonexistentChildFile ("presets-test-", "", false))
    {
        root.createDirectory();
        documents = root.getChildFile ("Documents");
        documents.createDirectory();
        point (documents);
    }

    ~ScopedDocumentsFolder()
    {
        if (previous.isNotEmpty())
            setenv ("R573_DOCUMENTS_DIR", previous.toRawUTF8(), 1);
        else
            unsetenv ("R573_DOCUMENTS_DIR");
        root.deleteRecursively (false);
    }

    // Redirects the documents folder somewhere else inside this test's root.
    void point (const juce::File& folder) const
    {
        setenv ("R573_DOCUMENTS_DIR", folder.getFullPathName().toRawUTF8(), 1);
    }

    // A scratch area next to the documents folder, outside the preset folder.
    juce::File outside() const
    {
        auto f = root.getChildFile ("Outside");
        f.createDirectory();
        return f;
    }

    juce::File presets() const { return documents.getChildFile ("Quorvane/R573 KSV Tape/Presets"); }

    juce::File root;
    juce::File documents;
};

inline juce::MemoryBlock blobFromXml (const juce::String& xmlText)
{
    juce::MemoryBlock blob;
    if (auto xml = juce::parseXML (xmlText))
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    return blob;
}

// Writes a preset file holding a state blob of the given document.
inline juce::File writePreset (const juce::File& file, const juce::String& xmlText)
{
    file.getParentDirectory().createDirectory();
    const auto blob = blobFromXml (xmlText);
    file.replaceWithData (blob.getData(), blob.getSize());
    return file;
}

inline std::unique_ptr<juce::XmlElement> readPreset (const juce::File& file)
{
    return PresetFolder::readDocument (file);
}

// The "value" of the first "EXTRA" entry with this id, or "<none>".
inline juce::String entryValue (const juce::XmlElement& doc, const juce::String& id)
{
    for (const auto* child : doc.getChildIterator())
        if (child->getTagName() == "EXTRA" && child->getStringAttribute ("id") == id)
            return child->getStringAttribute ("value");
    return "<none>";
}

inline int countEntries (const juce::XmlElement& doc, const juce::String& id)
{
    int n = 0;
    for (const auto* child : doc.getChildIterator())
        n += child->getStringAttribute ("id") == id ? 1 : 0;
    return n;
}

inline juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}
} // namespace testsupport
