#include "processor/PluginProcessor.h"
#include "processor/PresetFolderLock.h"

// Runs at the end of construction, on the constructing thread.
void PluginProcessor::loadInitialPreset()
{
    const PresetFolderLock lock (presetFolder.getFolder());

    auto files = presetFolder.findPresetFiles();
    files = presetFolder.ensureDefaultPreset (files, *this);
    files = PresetFolder::moveDefaultFirst (files);
    files = PresetFolder::sortPresetFiles (files);
    // Index and name entries in one read per file.
    files = PresetFolder::updatePresetEntries (files);

    if (files.isEmpty())
        return;

    // When the Default cannot be read the processor keeps its constructed state
    // and the A/B slots stay empty.
    juce::MemoryBlock bytes;
    if (!PresetFolder::loadPresetBytes (files.getReference (0), bytes))
        return;

    setStateInformation (bytes.getData(), static_cast<int> (bytes.getSize()));
    getStateInformation (abStateA);
    getStateInformation (abStateB);
    abCurrentSlot = 0;
}
