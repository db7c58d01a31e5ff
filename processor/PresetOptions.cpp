#include "processor/PluginProcessor.h"
#include "processor/PresetFolderLock.h"
#include "processor/SetGlobalOptionJob.h"

namespace
{
// An option entry: the section's tag (any case) and the identifier, exactly,
// as the first attribute.
bool isOptionEntry (const juce::XmlElement& child, const juce::String& id, const juce::String& section)
{
    return child.getTagName().equalsIgnoreCase (section) && child.getNumAttributes() > 0 &&
           child.getAttributeValue (0) == id;
}

void appendOptionEntry (juce::XmlElement& document, const juce::String& section, const juce::String& id,
                        const juce::String& value)
{
    auto* entry = document.createNewChildElement (section);
    entry->setAttribute ("id", id);
    entry->setAttribute ("value", value);
}

bool jobShouldExit()
{
    auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    return job != nullptr && job->shouldExit();
}
} // namespace

juce::var PluginProcessor::getDefaultPresetOption (juce::String id, juce::String section)
{
    const auto document = readDefaultPresetDocument();
    return optionFromDocument (document.get(), id, section);
}

std::unique_ptr<juce::XmlElement> PluginProcessor::readDefaultPresetDocument() const
{
    const PresetFolderLock lock (presetFolder.getFolder());

    // With no Default, whichever file the listing gave first.
    const auto files = PresetFolder::moveDefaultFirst (presetFolder.findPresetFiles());
    if (files.isEmpty())
        return {};
    auto document = PresetFolder::readDocument (files.getReference (0));
    if (document == nullptr || !PresetFolder::hasStateRoot (*document))
        return {};
    return document;
}

juce::var PluginProcessor::optionFromDocument (const juce::XmlElement* document, const juce::String& id,
                                               const juce::String& section)
{
    if (document != nullptr)
        for (const auto* child : document->getChildIterator())
            if (isOptionEntry (*child, id, section))
                return child->getAttributeValue (1);
    return -1;
}

void PluginProcessor::setDefaultPresetOption (juce::var value, juce::String id, juce::String section)
{
    const PresetFolderLock lock (presetFolder.getFolder());

    // Only the one Default that every reader picks is changed; other files that
    // merely share its name in another case keep their own content.
    const auto files = PresetFolder::moveDefaultFirst (presetFolder.findPresetFiles());
    if (files.isEmpty() || !PresetFolder::isDefaultPreset (files.getReference (0)))
        return;

    const auto& file = files.getReference (0);
    auto preset = PresetFolder::readForEdit (file);
    if (!preset.writable)
        return;

    auto& document = *preset.document;
    const auto text = value.toString();
    bool found = false, changed = false;
    for (auto* child : document.getChildIterator())
    {
        if (isOptionEntry (*child, id, section))
        {
            changed = PresetFolder::setEntryValue (*child, text) || changed;
            found = true;
        }
    }
    if (!found)
    {
        appendOptionEntry (document, section, id, text);
        changed = true;
    }

    if (changed)
        PresetFolder::writeDocument (file, document);
}

void PluginProcessor::writeGlobalOptionToPresets (juce::var newValue, juce::String id, juce::String section,
                                                  juce::var initialValue)
{
    // Polled, and given up when the pool job running on this thread is asked to stop, so a
    // processor being destroyed is never kept waiting on another instance's or another
    // process's long rewrite.
    const PresetFolderLock lock (presetFolder.getFolder(), jobShouldExit);
    if (!lock.isLocked())
        return;

    const auto newText = newValue.toString();
    for (const auto& file : presetFolder.findPresetFiles())
    {
        if (jobShouldExit())
            return;

        auto preset = PresetFolder::readForEdit (file);
        if (!preset.writable)
            continue;

        // Only documents that already hold entries of the section take the option.
        auto& document = *preset.document;
        bool hasSection = false;
        bool idPresent = false;
        for (const auto* child : document.getChildIterator())
        {
            hasSection = hasSection || child->getTagName().equalsIgnoreCase (section);
            idPresent = idPresent || (child->getNumAttributes() > 0 && child->getAttributeValue (0) == id);
        }
        if (!hasSection)
            continue;

        // Any child with the identifier counts, a parameter's included, so a
        // parameter's ID never gets a second child that would take its binding.
        bool changed = !idPresent;
        if (!idPresent)
            appendOptionEntry (document, section, id, initialValue.toString());

        for (auto* child : document.getChildIterator())
            if (isOptionEntry (*child, id, section))
                changed = PresetFolder::setEntryValue (*child, newText) || changed;

        // A file that already holds the value keeps its bytes and its date.
        if (changed)
            PresetFolder::writeDocument (file, document);
    }
}

void PluginProcessor::queueGlobalOptionJob (juce::var newValue, const juce::String& id)
{
    // In the order asked for: the pool's threads would otherwise race to the files.
    globalOptionWrites.push ({ std::move (newValue), id, ids::extraSection, 0 });
    pool.addJob (new SetGlobalOptionJob (this, globalOptionWrites), true);
}

void PluginProcessor::readDefaultPresetOptions()
{
    // One read of the Default for all three. Stored values are the option plus
    // one; -1 comes back when there is no entry.
    const auto defaultPreset = readDefaultPresetDocument();
    const auto option = [&defaultPreset] (const char* id)
    { return optionFromDocument (defaultPreset.get(), id, ids::extraSection); };

    const auto dimmingEntry = option (ids::audioDimming);
    const int dimming = static_cast<int> (dimmingEntry) - 1;
    audioDimming.exchange (
        static_cast<float> (!dimmingEntry.isString() || dimming == -1 ? audioDimmingDefault : dimming));

    const auto hissDim = option (ids::hissDim);
    if (hissDim.isString())
        globalHissDim.exchange (static_cast<float> (static_cast<double> (hissDim) - 1.0));

    // Missing and "0" both mean never set, which is mode 0.
    auto colourBlind = static_cast<double> (option (ids::colourBlind)) - 1.0;
    if (colourBlind <= -1.0)
        colourBlind = 0.0;
    globalColorblindMode.exchange (static_cast<float> (colourBlind));
}
