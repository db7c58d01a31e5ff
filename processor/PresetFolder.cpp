#include "processor/PresetFolder.h"

#include "processor/DocumentsFolder.h"
#include "processor/Identifiers.h"
#include "processor/ModuleGlobals.h"
#include "processor/PluginProcessor.h"
#include "processor/PresetFileAccess.h"
#include "processor/PresetFolderLock.h"
#include "processor/StateBlobFormat.h"

#include <algorithm>
#include <tuple>
#include <vector>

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
    const PresetFolderLock lock (folder);

    // One walk of the folder. Hidden files are the temporaries of writes that
    // never finished; a young one may belong to another process writing right
    // now, so it is left alone until it is old enough to be a leftover.
    const auto now = juce::Time::getCurrentTime();
    juce::Array<juce::File> files;
    for (const auto& file : listFiles())
    {
        if (!isHidden (file))
            files.add (file);
        else if ((now - file.getLastModificationTime()).inMilliseconds() >= hiddenFileMinimumAgeMs)
            file.deleteFile();
    }
    return files;
}

juce::Array<juce::File> PresetFolder::listPresets() const
{
    const PresetFolderLock lock (folder);
    return sortPresetFiles (moveDefaultFirst (findPresetFiles()));
}

juce::Array<juce::File> PresetFolder::refreshPresets() const
{
    const PresetFolderLock lock (folder);
    return updatePresetEntries (listPresets());
}

juce::Array<juce::File> PresetFolder::ensureDefaultPreset (juce::Array<juce::File> files,
                                                           PluginProcessor& processor) const
{
    const PresetFolderLock lock (folder);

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

    // Entry 0 is the Default and stays in front. Each key is worked out once.
    // Keys that compare equal (names that differ only in case, one name in two
    // subfolders) are ordered by path, so every instance lists them alike
    // whatever order the directory gives.
    struct Entry
    {
        juce::String key, path;
        juce::File file;
    };
    std::vector<Entry> entries;
    entries.reserve (static_cast<size_t> (n - 1));
    for (int i = 1; i < n; ++i)
    {
        const auto& file = files.getReference (i);
        entries.push_back ({ getSortKey (file), file.getFullPathName(), file });
    }

    std::sort (entries.begin(), entries.end(),
               [] (const Entry& a, const Entry& b)
               {
                   const int order = a.key.compareIgnoreCase (b.key);
                   return order != 0 ? order < 0 : a.path < b.path;
               });

    for (int i = 1; i < n; ++i)
        files.set (i, entries[static_cast<size_t> (i - 1)].file);
    return files;
}

namespace
{
enum EntryPass
{
    indexPass = 1, // the position entry, rewritten where present
    namePass = 2   // the name entry, rewritten or added
};

// Brings one preset's index and name entries up to date: one read, and one write
// only when something changed.
void updateEntries (const juce::File& file, int position, int passes)
{
    auto preset = PresetFolder::readForEdit (file);
    if (!preset.writable)
        return;

    auto& document = *preset.document;
    const auto index = juce::String (position);
    const auto name = PresetFolder::getBaseName (file);
    bool named = false, changed = false;
    for (auto* child : document.getChildIterator())
    {
        if ((passes & indexPass) != 0 && isEntry (*child, ids::presetIndex))
            changed = PresetFolder::setEntryValue (*child, index) || changed;

        if ((passes & namePass) != 0 && isEntry (*child, ids::presetName))
        {
            changed = PresetFolder::setEntryValue (*child, name) || changed;
            named = true;
        }
    }

    if ((passes & namePass) != 0 && !named)
    {
        auto* entry = document.createNewChildElement (ids::extraSection);
        entry->setAttribute ("id", ids::presetName);
        entry->setAttribute ("value", name);
        changed = true;
    }

    if (changed)
        PresetFolder::writeDocument (file, document);
}

juce::Array<juce::File> updateAll (juce::Array<juce::File> files, int passes)
{
    // The list names no folder: the chains that run these passes hold their folder's lock
    // around them.
    const juce::ScopedLock lock (presetFileLock);
    for (int i = 0; i < files.size(); ++i)
        updateEntries (files.getReference (i), i, passes);
    return files;
}
} // namespace

juce::Array<juce::File> PresetFolder::renumberPresetIndices (juce::Array<juce::File> files)
{
    return updateAll (std::move (files), indexPass);
}

juce::Array<juce::File> PresetFolder::syncPresetNames (juce::Array<juce::File> files)
{
    return updateAll (std::move (files), namePass);
}

juce::Array<juce::File> PresetFolder::updatePresetEntries (juce::Array<juce::File> files)
{
    return updateAll (std::move (files), indexPass | namePass);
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
