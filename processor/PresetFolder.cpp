#include "processor/PresetFolder.h"

#include "processor/DocumentsFolder.h"
#include "processor/Identifiers.h"
#include "processor/ModuleGlobals.h"
#include "processor/PluginProcessor.h"
#include "processor/PresetFileAccess.h"
#include "processor/StateBlobFormat.h"

#include <tuple>

namespace
{
const juce::String defaultPresetFileName = juce::String ("Default") + ids::presetExtension;

juce::File presetFolderBelow (const juce::File& documents)
{
    // An unnamed documents folder gives no preset folder rather than a relative path.
    if (documents == juce::File())
        return {};
    return documents.getChildFile (juce::String (ids::companyName) + "/" + ids::productName + "/Presets");
}

bool isHidden (const juce::File& file)
{
    return file.getFileName().startsWithChar ('.');
}

bool isEntry (const juce::XmlElement& child, const char* id)
{
    return child.getTagName().equalsIgnoreCase (ids::extraSection) &&
           child.getStringAttribute ("id").equalsIgnoreCase (id);
}

// The documents this system writes hold entries directly below the root and
// nothing below those.
bool hasOnlyFlatEntries (const juce::XmlElement& document)
{
    for (const auto* child : document.getChildIterator())
        if (child->isTextElement() || child->getFirstChildElement() != nullptr)
            return false;
    return true;
}
} // namespace

PresetFolder::PresetFolder()
    : folder (presetFolderBelow (getCommonDocumentsFolder()))
{
}

PresetFolder::PresetFolder (juce::File presetFolder)
    : folder (std::move (presetFolder))
{
}

juce::File PresetFolder::getDefaultPresetPath() const
{
    return folder == juce::File() ? juce::File() : folder.getChildFile (defaultPresetFileName);
}

juce::Array<juce::File> PresetFolder::listFiles() const
{
    if (!folder.isDirectory())
        return {};
    // Links are not followed, so a link to another folder never brings files
    // outside this one under the passes' deletes and rewrites.
    return folder.findChildFiles (juce::File::findFiles, true, juce::String ("*") + ids::presetExtension,
                                  juce::File::FollowSymlinks::no);
}

juce::Array<juce::File> PresetFolder::findPresetFiles() const
{
    const juce::ScopedLock lock (presetFileLock);

    // Hidden files are the temporaries of writes that never finished. A young
    // one may belong to another process writing right now, so it is left alone
    // until it is old enough to be a leftover.
    const auto now = juce::Time::getCurrentTime();
    for (const auto& file : listFiles())
        if (isHidden (file) && (now - file.getLastModificationTime()).inMilliseconds() >= hiddenFileMinimumAgeMs)
            file.deleteFile();

    auto files = listFiles();
    files.removeIf ([] (const juce::File& f) { return isHidden (f); });
    return files;
}

juce::Array<juce::File> PresetFolder::ensureDefaultPreset (juce::Array<juce::File> files,
                                                           PluginProcessor& processor) const
{
    const juce::ScopedLock lock (presetFileLock);

    for (const auto& file : files)
        if (isDefaultPreset (file))
            return files;

    const auto file = getDefaultPresetPath();

    // Written in one go through a temporary file: a failed write leaves no
    // empty Default behind that later runs would take as the real one.
    if (file != juce::File() && file.getParentDirectory().createDirectory().wasOk())
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        writeBlob (file, state);
    }

    files.add (file);
    return files;
}

juce::Array<juce::File> PresetFolder::moveDefaultFirst (juce::Array<juce::File> files)
{
    // Case variants of the Default's name can exist side by side. Every caller
    // must pick the same one whatever order the directory lists them in: the
    // shallowest wins, then the exact spelling, then the smaller path.
    const auto rank = [] (const juce::File& f)
    {
        const auto path = f.getFullPathName();
        int depth = 0;
        for (auto c : path)
            depth += c == juce::File::getSeparatorChar() ? 1 : 0;
        return std::make_tuple (depth, f.getFileName() == defaultPresetFileName ? 0 : 1, path);
    };

    int chosen = -1;
    for (int i = 0; i < files.size(); ++i)
        if (isDefaultPreset (files.getReference (i)) &&
            (chosen < 0 || rank (files.getReference (i)) < rank (files.getReference (chosen))))
            chosen = i;

    if (chosen > 0)
        files.swap (0, chosen);
    return files;
}

juce::Array<juce::File> PresetFolder::sortPresetFiles (juce::Array<juce::File> files)
{
    const int n = files.size();
    if (n < 3)
        return files;

    // Entry 0 is the Default and stays in front.
    for (int pass = 0; pass < n - 2; ++pass)
        for (int j = 2; j < n; ++j)
            if (getSortKey (files.getReference (j - 1)).compareIgnoreCase (getSortKey (files.getReference (j))) >= 0)
                files.swap (j - 1, j);
    return files;
}

juce::Array<juce::File> PresetFolder::renumberPresetIndices (juce::Array<juce::File> files)
{
    const juce::ScopedLock lock (presetFileLock);

    for (int i = 0; i < files.size(); ++i)
    {
        const auto& file = files.getReference (i);
        auto preset = readForEdit (file);
        if (!preset.writable)
            continue;

        // Only files that already carry an index get a new one.
        bool changed = false;
        for (auto* child : preset.document->getChildIterator())
            if (isEntry (*child, ids::presetIndex))
                changed = setEntryValue (*child, juce::String (i)) || changed;

        if (changed)
            writeDocument (file, *preset.document);
    }
    return files;
}

juce::Array<juce::File> PresetFolder::syncPresetNames (juce::Array<juce::File> files)
{
    const juce::ScopedLock lock (presetFileLock);

    for (const auto& file : files)
    {
        auto preset = readForEdit (file);
        if (!preset.writable)
            continue;

        auto& document = *preset.document;
        const auto name = getBaseName (file);
        bool found = false, changed = false;
        for (auto* child : document.getChildIterator())
        {
            if (isEntry (*child, ids::presetName))
            {
                changed = setEntryValue (*child, name) || changed;
                found = true;
            }
        }

        if (!found)
        {
            auto* entry = document.createNewChildElement (ids::extraSection);
            entry->setAttribute ("id", ids::presetName);
            entry->setAttribute ("value", name);
            changed = true;
        }

        if (changed)
            writeDocument (file, document);
    }
    return files;
}

std::unique_ptr<juce::XmlElement> PresetFolder::readXmlFromBlob (const void* data, int sizeInBytes)
{
    // The same guarded reader as the host's state calls: preset files are outside
    // input just as project chunks are.
    return stateblob::read (data, sizeInBytes);
}

//==============================================================================
bool PresetFolder::isDefaultPreset (const juce::File& file)
{
    return file.getFileName().equalsIgnoreCase (defaultPresetFileName);
}

juce::String PresetFolder::getBaseName (const juce::File& file)
{
    return file.getFileName().dropLastCharacters (ids::presetExtensionLength);
}

juce::String PresetFolder::getSortKey (const juce::File& file)
{
    const auto name = file.getFileName();
    const int dot = name.lastIndexOfChar ('.');
    return dot > 0 ? name.substring (0, dot) : name;
}

bool PresetFolder::loadPresetBytes (const juce::File& file, juce::MemoryBlock& bytes)
{
    bytes.reset();
    if (!presetfiles::isRegularFile (file))
        return false;
    const auto size = file.getSize();
    if (size <= 0 || size > maximumPresetFileSize)
        return false;
    // The size is checked again on what was read: the file may have grown meanwhile.
    return file.loadFileAsData (bytes) && !bytes.isEmpty() &&
           bytes.getSize() <= static_cast<size_t> (maximumPresetFileSize);
}

std::unique_ptr<juce::XmlElement> PresetFolder::readDocument (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (!loadPresetBytes (file, bytes))
        return {};
    return readXmlFromBlob (bytes.getData(), static_cast<int> (bytes.getSize()));
}

PresetFolder::EditablePreset PresetFolder::readForEdit (const juce::File& file)
{
    EditablePreset preset;
    juce::MemoryBlock bytes;
    if (!loadPresetBytes (file, bytes))
        return preset;

    preset.document = readXmlFromBlob (bytes.getData(), static_cast<int> (bytes.getSize()));
    preset.writable = preset.document != nullptr && hasStateRoot (*preset.document) &&
                      hasOnlyFlatEntries (*preset.document) &&
                      stateblob::hasExactLayout (bytes.getData(), bytes.getSize()) && presetfiles::mayReplace (file);
    return preset;
}

bool PresetFolder::writeDocument (const juce::File& file, const juce::XmlElement& document)
{
    juce::MemoryBlock blob;
    stateblob::write (document, blob);
    return writeBlob (file, blob);
}

bool PresetFolder::writeBlob (const juce::File& file, const juce::MemoryBlock& blob)
{
    // A folder that cannot take the temporary file makes the write fail quietly;
    // an empty block would delete the file instead of writing it. A link is
    // never replaced by a copy, and a file the user made read-only stays so.
    const auto parent = file.getParentDirectory();
    if (blob.isEmpty() || !parent.isDirectory() || !parent.hasWriteAccess() || presetfiles::isLink (file))
        return false;
    if (file.exists())
    {
        // The same bytes again: the file keeps its date, and backups and sync
        // tools see nothing to do.
        juce::MemoryBlock current;
        if (presetfiles::isRegularFile (file) && file.getSize() == static_cast<juce::int64> (blob.getSize()) &&
            file.loadFileAsData (current) && current == blob)
            return true;
        if (!presetfiles::mayReplace (file))
            return false;
    }
    return presetfiles::replaceContent (file, blob.getData(), blob.getSize());
}

bool PresetFolder::setEntryValue (juce::XmlElement& entry, const juce::String& value)
{
    if (entry.hasAttribute ("value") && entry.getStringAttribute ("value") == value)
        return false;
    entry.setAttribute ("value", value);
    return true;
}

bool PresetFolder::hasStateRoot (const juce::XmlElement& document)
{
    return document.getTagName().equalsIgnoreCase (ids::productCode);
}
