#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class PluginProcessor;

// The folder that holds the preset files of every instance, and the list passes
// that the processor's start-up chain, the preset bar and the option functions
// run over it. Each preset file is a state blob. Callers hold the folder's
// PresetFolderLock across a chain, which keeps other threads and other processes
// out; every pass that knows the folder also takes it (the lock is re-entrant).
class PresetFolder
{
public:
    // The shared folder below the documents folder.
    PresetFolder();
    // Any other folder (tests use fresh temporary ones).
    explicit PresetFolder (juce::File presetFolder);

    const juce::File& getFolder() const noexcept { return folder; }

    // Where the Default preset goes when it has to be created.
    juce::File getDefaultPresetPath() const;

    // Every preset file below the folder, subfolders included, in directory
    // order. Hidden leftovers of interrupted writes are deleted on the way.
    juce::Array<juce::File> findPresetFiles() const;

    // Creates the Default preset from the processor's current state when the
    // list holds none, and appends it.
    juce::Array<juce::File> ensureDefaultPreset (juce::Array<juce::File> files, PluginProcessor& processor) const;

    static juce::Array<juce::File> moveDefaultFirst (juce::Array<juce::File> files);
    // Entries 1 to n-1 in ascending order of sort key, ignoring case.
    static juce::Array<juce::File> sortPresetFiles (juce::Array<juce::File> files);
    // Rewrites the index entry of every file that has one with its position.
    static juce::Array<juce::File> renumberPresetIndices (juce::Array<juce::File> files);
    // Rewrites or adds the name entry of every file: its base name.
    static juce::Array<juce::File> syncPresetNames (juce::Array<juce::File> files);
    // Both of the above in one pass: each file is read once and written only
    // when one of its entries changes. The start-up chain and refreshes use it.
    static juce::Array<juce::File> updatePresetEntries (juce::Array<juce::File> files);

    // The list a preset bar shows: one listing, the Default first, the rest sorted.
    // Keep it and act on its files; listing again is only needed to see changes.
    juce::Array<juce::File> listPresets() const;
    // listPresets with every file's index and name entries brought up to date.
    juce::Array<juce::File> refreshPresets() const;

    // The document of a state blob, or nothing when the bytes are not one: the
    // state reader's own tests, which also refuse text that is not UTF-8 and
    // nesting deep enough to exhaust the parser's stack.
    static std::unique_ptr<juce::XmlElement> readXmlFromBlob (const void* data, int sizeInBytes);

    //==============================================================================
    static bool isDefaultPreset (const juce::File& file);
    // The file name without the preset extension.
    static juce::String getBaseName (const juce::File& file);
    // The file name before its last dot.
    static juce::String getSortKey (const juce::File& file);

    // Every read of a preset file goes through these. A preset is small (a few
    // kilobytes); a file larger than this is not one and is never read.
    static constexpr juce::int64 maximumPresetFileSize = 1024 * 1024;

    // The bytes of a regular, non-empty file of at most maximumPresetFileSize.
    static bool loadPresetBytes (const juce::File& file, juce::MemoryBlock& bytes);
    // The document of a preset file, or nothing when it cannot be read or is not a state blob.
    static std::unique_ptr<juce::XmlElement> readDocument (const juce::File& file);

    // A preset file read in order to change it. document is null when the file
    // cannot be read or is not a state blob; writable says whether the file may
    // be written back at all: a plain file (not a link) the user may write,
    // holding exactly one state blob laid out as this system writes it, whose
    // document has the root "R573" and only childless entries below it. Any
    // other file is the user's or another program's and keeps its bytes.
    struct EditablePreset
    {
        std::unique_ptr<juce::XmlElement> document;
        bool writable = false;
    };
    static EditablePreset readForEdit (const juce::File& file);

    // Stores the document as a state blob through a hidden temporary file and a rename.
    static bool writeDocument (const juce::File& file, const juce::XmlElement& document);
    // Refuses a link, an existing file the user may not write, and an empty
    // blob; keeps the permissions of the file it replaces, and leaves a file
    // that holds these bytes already alone (true).
    static bool writeBlob (const juce::File& file, const juce::MemoryBlock& blob);
    static bool hasStateRoot (const juce::XmlElement& document);
    // Sets an entry's "value" attribute; true when that changed the document.
    static bool setEntryValue (juce::XmlElement& entry, const juce::String& value);

    // Hidden files younger than this may be another process's write in progress.
    static constexpr juce::int64 hiddenFileMinimumAgeMs = 60000;

private:
    juce::Array<juce::File> listFiles() const;

    juce::File folder;
};
