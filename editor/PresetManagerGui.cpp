#include "editor/PresetManagerGui.h"

#include "processor/Identifiers.h"
#include "processor/PluginProcessor.h"
#include "processor/PresetFolder.h"
#include "processor/PresetFolderLock.h"
#include "processor/StateBlobFormat.h"

#include <array>
#include <cmath>

namespace
{
// The list's text while nothing is selected.
const juce::String nothingSelectedText = juce::String ("\t  ") + "Default";

// Editor settings that belong to the instance, not to the preset: every load keeps them.
const std::array<const char*, 4> settingsKeptOnLoad { ids::expandFx, ids::expandLowerBar, ids::meterTheme,
                                                      ids::vuScrew };

// Options that the option job writes into every preset file but that the live state does
// not follow (the state only has the value of the preset it loaded last). A save keeps
// the file's value, so a save never turns them back to what they were when the instance
// started.
const std::array<const char*, 2> optionsKeptOnSave { ids::audioDimming, ids::colourBlind };

bool isOptionEntry (const juce::XmlElement& child, const char* id)
{
    // As the option job matches its entries: the section's tag in any case, the
    // identifier exactly as the first attribute.
    return child.getTagName().equalsIgnoreCase (ids::extraSection) && child.getNumAttributes() > 0 &&
           child.getAttributeValue (0) == id;
}

// The state blob with the kept options taken from the document of the file it replaces.
juce::MemoryBlock withKeptOptions (const juce::MemoryBlock& state, const juce::XmlElement* source)
{
    if (source == nullptr || !PresetFolder::hasStateRoot (*source))
        return state;

    auto document = stateblob::read (state.getData(), static_cast<int> (state.getSize()));
    if (document == nullptr)
        return state;

    bool changed = false;
    for (const auto* id : optionsKeptOnSave)
    {
        const juce::XmlElement* kept = nullptr;
        for (const auto* child : source->getChildIterator())
            if (isOptionEntry (*child, id))
            {
                kept = child;
                break;
            }
        if (kept == nullptr || kept->getNumAttributes() < 2)
            continue;

        const auto value = kept->getAttributeValue (1);
        bool found = false;
        for (auto* child : document->getChildIterator())
            if (isOptionEntry (*child, id))
            {
                child->setAttribute ("value", value);
                found = true;
            }
        if (!found)
        {
            auto* entry = document->createNewChildElement (ids::extraSection);
            entry->setAttribute ("id", id);
            entry->setAttribute ("value", value);
        }
        changed = true;
    }

    if (!changed)
        return state;
    juce::MemoryBlock result;
    stateblob::write (*document, result);
    return result;
}

// The bytes of a preset file that holds a state of this system. Anything else counts as
// unreadable: loading it would change nothing but still read as a load.
bool readPresetBytes (const PresetFolder& folder, const juce::File& file, juce::MemoryBlock& bytes)
{
    const PresetFolderLock lock (folder.getFolder());
    if (!PresetFolder::loadPresetBytes (file, bytes))
        return false;
    const auto document = PresetFolder::readXmlFromBlob (bytes.getData(), static_cast<int> (bytes.getSize()));
    return document != nullptr && PresetFolder::hasStateRoot (*document);
}

// A chosen name gets the preset extension, which Linux choosers do not add: "Foo" is saved
// as "Foo.R573Preset" and "Foo.r573preset" as "Foo.R573Preset", while "My.Preset" keeps
// its whole name.
juce::File withPresetExtension (const juce::File& chosen)
{
    if (chosen.getFileName().endsWith (ids::presetExtension))
        return chosen;
    if (chosen.hasFileExtension (ids::presetExtension))
        return chosen.withFileExtension (ids::presetExtension);
    return chosen.getSiblingFile (chosen.getFileName() + ids::presetExtension);
}
} // namespace

PresetManagerGui::PresetManagerGui (PluginProcessor& p)
    : juce::AudioProcessorEditor (p),
      processorRef (p),
      presetsFolder (p.getPresetFolder().getFolder())
{
    const std::array<std::pair<juce::ToggleButton*, LAFs::ButtonLAF*>, 4> buttons { { { &saveButton, &saveLAF },
                                                                                      { &saveAsButton, &saveAsLAF },
                                                                                      { &previousButton, &previousLAF },
                                                                                      { &nextButton, &nextLAF } } };
    for (auto [button, lookAndFeel] : buttons)
    {
        lookAndFeel->releaseTimeMs = buttonReleaseMs;
        button->setLookAndFeel (lookAndFeel);
        addAndMakeVisible (*button);
        button->addListener (this);
    }

    // The text colour is set here, once: set while painting, it would rebuild the list's
    // label in the middle of its first paint.
    presetBox.setColour (juce::ComboBox::textColourId, juce::Colours::black);
    presetBox.setColour (juce::ComboBox::backgroundColourId, comboLAF.panelColour);
    comboLAF.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xff000000));
    presetBox.setLookAndFeel (&comboLAF);
    presetBox.addListener (this);
    presetBox.setTextWhenNothingSelected (nothingSelectedText);
    presetBox.setJustificationType (juce::Justification::left);
    addAndMakeVisible (presetBox);

    presetBox.onChange = [this] { armSelectedItemForReload(); };

    refreshPresetList();

    juce::MultiTimer::startTimer (redDotTimer, redDotIntervalMs);
    juce::MultiTimer::startTimer (markDelayTimer, markDelayMs);
}

PresetManagerGui::~PresetManagerGui()
{
    // A chooser still open goes with the bar; its callback then never runs.
    fileChooser.reset();
    presetBox.hidePopup();
    presetBox.setLookAndFeel (nullptr);
    for (auto* button : { &saveButton, &saveAsButton, &previousButton, &nextButton })
        button->setLookAndFeel (nullptr);
}

//==============================================================================
juce::File PresetManagerGui::fileForId (int itemId) const
{
    return juce::isPositiveAndNotGreaterThan (itemId, presetFiles.size()) && itemId > 0
               ? presetFiles.getReference (itemId - 1)
               : juce::File();
}

void PresetManagerGui::rebuildList()
{
    // One listing, the Default first, the rest sorted, every file's index and name entries
    // brought up to date.
    const auto files = processorRef.getPresetFolder().refreshPresets();

    presetBox.clear (juce::dontSendNotification);
    for (int i = 0; i < files.size(); ++i)
    {
        const auto name = PresetFolder::getBaseName (files.getReference (i));
        if (name.isNotEmpty())
            presetBox.addItem (name, i + 1);
    }
    presetFiles = files;
}

void PresetManagerGui::refreshPresetList()
{
    repaint();
    rebuildList();
    // Selecting without a notification: a refresh never loads, whether or not the list
    // has been opened before.
    showCurrentPreset (0);
}

void PresetManagerGui::showCurrentPreset (int preferredId)
{
    const int id = findCurrentPresetId (preferredId);
    if (id > 0)
    {
        presetBox.setSelectedId (id, juce::dontSendNotification);
    }
    else
    {
        // A text that no item has (setText would select an item of that name, and a save
        // would then go to it).
        const auto name = getCurrentPresetName();
        bool itemHasName = false;
        for (int i = 0; i < presetBox.getNumItems(); ++i)
            itemHasName = itemHasName || presetBox.getItemText (i) == name;
        if (name == "false" || itemHasName)
            presetBox.setSelectedId (0, juce::dontSendNotification);
        else
            presetBox.setText (name, juce::dontSendNotification);
    }
    armSelectedItemForReload();
}

int PresetManagerGui::findCurrentPresetId (int preferredId)
{
    const auto exists = [this] (int id) { return presetBox.indexOfItemId (id) >= 0; };
    const auto name = getCurrentPresetName();
    if (name == "Empty")
        return 0; // the state holds no preset at all

    // The preset just acted on stays shown whatever name its document carries, so the
    // next save goes to the same file.
    if (preferredId > 0 && exists (preferredId))
        return preferredId;

    // The state's index may be stale (other instances add presets): the item at the index
    // counts when it has the state's name, else the item with that name nearest the index.
    // Two presets may share a name in different folders: ids, not texts, select.
    const juce::var storedIndex = processorRef.getStateTreeValue (ids::presetIndex, ids::extraSection);
    const int indexId =
        (storedIndex.toString() == PluginProcessor::missingStateValue ? 0 : static_cast<int> (storedIndex)) + 1;

    if (name == "false")
        return exists (indexId) ? indexId : 0;

    int best = 0;
    for (int i = 0; i < presetBox.getNumItems(); ++i)
    {
        const int id = presetBox.getItemId (i);
        if (presetBox.getItemText (i) == name && (best == 0 || std::abs (id - indexId) < std::abs (best - indexId)))
            best = id;
    }
    return best; // 0: a preset no longer in the folder
}

juce::String PresetManagerGui::getCurrentPresetName()
{
    if (!processorRef.getParameterTree().state.getChildWithName (ids::extraSection).isValid())
        return "Empty";
    const auto value = processorRef.getStateTreeValue (ids::presetName, ids::extraSection).toString();
    return value == PluginProcessor::missingStateValue ? juce::String ("false") : value;
}

void PresetManagerGui::setPresetNameEntry (juce::String name)
{
    const auto current = processorRef.getStateTreeValue (ids::presetName, ids::extraSection);
    if (current.toString() != PluginProcessor::missingStateValue)
        processorRef.setStateTreeValue (name, ids::presetName, ids::extraSection);
}

void PresetManagerGui::clearRedDot()
{
    processorRef.setStateTreeValue (juce::var (0), ids::redDotState, ids::extraSection);
    processorRef.setRedDotPending (false);
}

bool PresetManagerGui::isRedDotSet()
{
    return static_cast<bool> (processorRef.getStateTreeValue (ids::redDotState, ids::extraSection));
}

//==============================================================================
void PresetManagerGui::armSelectedItemForReload()
{
    const int selected = presetBox.getSelectedId();
    for (juce::PopupMenu::MenuItemIterator it (*presetBox.getRootMenu(), true); it.next();)
    {
        auto& item = it.getItem();
        if (selected != 0 && item.itemID == selected)
            item.action = [safeThis = juce::Component::SafePointer<PresetManagerGui> (this)]
            {
                if (auto* bar = safeThis.getComponent())
                    bar->comboBoxChanged (&bar->presetBox);
            };
        else
            item.action = nullptr;
    }
}

void PresetManagerGui::comboBoxChanged (juce::ComboBox*)
{
    const int id = presetBox.getSelectedId();
    const auto file = fileForId (id);

    if (file != juce::File())
    {
        juce::MemoryBlock bytes;
        if (!file.existsAsFile())
        {
            // Gone since the list was made (renamed or deleted elsewhere): show the folder
            // as it is now and leave the state alone.
            refreshPresetList();
        }
        else if (readPresetBytes (processorRef.getPresetFolder(), file, bytes))
        {
            if (comboLAF.loadArmed == 1)
                loadPreset (bytes);
            processorRef.setStateTreeValue (id - 1, ids::presetIndex, ids::extraSection);
            showCurrentPreset (id);
        }
    }

    armSelectedItemForReload();
    repaint();
}

void PresetManagerGui::loadPreset (const juce::MemoryBlock& bytes)
{
    std::array<double, settingsKeptOnLoad.size()> kept {};
    for (size_t i = 0; i < kept.size(); ++i)
        kept[i] = static_cast<double> (processorRef.getStateTreeValue (settingsKeptOnLoad[i], ids::extraSection));

    // Until a second has passed, the values re-sent below do not count as changes.
    processorRef.stopTimer (processorMarkTimer);
    juce::MultiTimer::stopTimer (markDelayTimer);

    processorRef.setPresetLoadPending (true);
    processorRef.setStateInformation (bytes.getData(), static_cast<int> (bytes.getSize()));

    for (size_t i = 0; i < kept.size(); ++i)
        processorRef.setStateTreeValue (juce::var (static_cast<double> (static_cast<float> (kept[i]))),
                                        settingsKeptOnLoad[i], ids::extraSection);

    clearRedDot();
    presetLoaded = 1;

    // Every DSP setting follows the loaded values, also those equal to the old ones.
    auto& tree = processorRef.getParameterTree();
    for (const auto& parameterID : processorRef.getParameterIDs())
        if (const auto* value = tree.getRawParameterValue (parameterID))
            processorRef.parameterChanged (parameterID, value->load());

    juce::MultiTimer::startTimer (markDelayTimer, markDelayMs);
}

//==============================================================================
void PresetManagerGui::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
    {
        saveOverSelectedPreset();
    }
    else if (button == &saveAsButton)
    {
        repaint();
        savePresetAs();
    }
    else if (button == &previousButton || button == &nextButton)
    {
        const int id = presetBox.getSelectedId();
        const int step = button == &previousButton ? -1 : 1;
        if (step < 0 ? id > 1 : id < presetBox.getNumItems())
        {
            comboLAF.loadArmed = 1;
            presetBox.setSelectedId (id + step, juce::dontSendNotification);
            comboBoxChanged (&presetBox);
        }
    }
}

void PresetManagerGui::saveOverSelectedPreset()
{
    const int id = presetBox.getSelectedId();
    const auto file = fileForId (id);
    if (file == juce::File())
        return; // nothing selected: nothing to save over, and the mark stays

    if (!file.existsAsFile())
    {
        // Gone since the list was made: writing would bring back a preset the user removed.
        refreshPresetList();
        return;
    }

    const bool wasMarked = isRedDotSet();
    setPresetNameEntry (presetBox.getItemText (presetBox.indexOfItemId (id)));
    clearRedDot();
    repaint();

    bool written = false;
    {
        const PresetFolderLock lock (processorRef.getPresetFolder().getFolder());
        // Only a preset of this system is saved over in one click: a link, a file made
        // read-only, or one this system did not write (another program's, a newer
        // version's) keeps its bytes.
        const auto existing = PresetFolder::readForEdit (file);
        if (existing.writable)
        {
            juce::MemoryBlock state;
            processorRef.getStateInformation (state);
            written = PresetFolder::writeBlob (file, withKeptOptions (state, existing.document.get()));
        }
    }

    if (written)
    {
        presetLoaded = 1;
        return;
    }

    // Not saved: the mark stays, so the state still reads as unsaved.
    if (wasMarked)
        processorRef.setStateTreeValue (juce::var (1), ids::redDotState, ids::extraSection);
    warnSaveFailed();
}

void PresetManagerGui::savePresetAs()
{
    const auto pattern = juce::String ("*") + ids::presetExtension;
    auto onChosen = [safeThis = juce::Component::SafePointer<PresetManagerGui> (this)] (const juce::File& chosen)
    {
        if (auto* bar = safeThis.getComponent())
            bar->saveToChosenFile (chosen);
    };

    if (dialogs.chooseFileToSave)
    {
        dialogs.chooseFileToSave (presetsFolder, pattern, std::move (onChosen));
        return;
    }

    fileChooser = std::make_unique<juce::FileChooser> (juce::translate ("Save Current Preset"), presetsFolder, pattern);
    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                                  juce::FileBrowserComponent::warnAboutOverwriting,
                              [onChosen] (const juce::FileChooser& chooser) { onChosen (chooser.getResult()); });
}

void PresetManagerGui::saveToChosenFile (const juce::File& chosen)
{
    if (chosen == juce::File())
        return; // cancelled

    const auto target = withPresetExtension (chosen);

    // A name beginning with a dot is taken for the leftover of an interrupted write and
    // deleted by the next listing; such a file is never written.
    if (target.getFileName().startsWithChar ('.'))
    {
        warnSaveFailed();
        return;
    }

    const auto previousName = processorRef.getStateTreeValue (ids::presetName, ids::extraSection);
    const bool wasMarked = isRedDotSet();
    setPresetNameEntry (PresetFolder::getBaseName (target));
    clearRedDot();

    bool written = false;
    {
        const PresetFolderLock lock (processorRef.getPresetFolder().getFolder());
        juce::MemoryBlock state;
        processorRef.getStateInformation (state);

        // A file replaced keeps its own options; a new one takes the Default preset's.
        auto source = PresetFolder::readDocument (target);
        if (source == nullptr)
        {
            const auto listed = PresetFolder::moveDefaultFirst (processorRef.getPresetFolder().findPresetFiles());
            if (!listed.isEmpty() && PresetFolder::isDefaultPreset (listed.getReference (0)))
                source = PresetFolder::readDocument (listed.getReference (0));
        }
        written = PresetFolder::writeBlob (target, withKeptOptions (state, source.get()));
    }

    if (!written)
    {
        // Nothing was saved: the state keeps its name and its mark.
        if (previousName.toString() != PluginProcessor::missingStateValue)
            processorRef.setStateTreeValue (previousName, ids::presetName, ids::extraSection);
        if (wasMarked)
            processorRef.setStateTreeValue (juce::var (1), ids::redDotState, ids::extraSection);
        warnSaveFailed();
        return;
    }

    refreshPresetList();

    // The saved file by its full path: a file saved outside the folder is never mistaken
    // for a preset of the same name inside it.
    const int index = presetFiles.indexOf (target);
    if (index < 0)
        return;

    juce::MemoryBlock bytes;
    if (!readPresetBytes (processorRef.getPresetFolder(), presetFiles.getReference (index), bytes))
        return;

    processorRef.setStateInformation (bytes.getData(), static_cast<int> (bytes.getSize()));
    processorRef.setStateTreeValue (index, ids::presetIndex, ids::extraSection);
    processorRef.setStateChangedFlag (true);
    presetBox.setSelectedId (index + 1, juce::sendNotificationAsync);
    clearRedDot();
}

void PresetManagerGui::warnSaveFailed()
{
    const auto title = juce::translate ("Error whilst saving");
    const auto message = juce::translate ("Couldn't write to the specified file!");
    if (dialogs.showWarning)
    {
        dialogs.showWarning (title, message);
        return;
    }
    // The alert calls nothing back, so it may outlive the bar.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}

//==============================================================================
juce::Rectangle<float> PresetManagerGui::getRedDotArea() const
{
    const float diameter = static_cast<float> (getWidth()) / 50.0f;
    return { 0.0f, 0.0f, diameter, diameter };
}

void PresetManagerGui::paintOverChildren (juce::Graphics& g)
{
    redDotShown = isRedDotSet();
    if (redDotShown)
    {
        g.setColour (juce::Colour (0xffff0000));
        g.fillEllipse (getRedDotArea());
    }
}

int PresetManagerGui::toBarPixels (float gridValue) const
{
    return static_cast<int> (static_cast<double> (gridValue) * 0.5 * getWidth() / designSize.halfWidth);
}

void PresetManagerGui::layoutButton (float x, float width, juce::ToggleButton& button, LAFs::ButtonLAF& lookAndFeel)
{
    button.setBounds (toBarPixels (x), 0, toBarPixels (width), getHeight());
    const auto bw = static_cast<float> (button.getWidth());
    const auto bh = static_cast<float> (button.getHeight());
    lookAndFeel.setImageGeometry (bw, bh, bw, bh, bw * 0.5f, bh * 0.5f);
}

void PresetManagerGui::resized()
{
    layoutButton (0.0f, 70.0f, saveButton, saveLAF);
    layoutButton (76.0f, 22.0f, previousButton, previousLAF);

    const int boxWidth = getWidth() * 125 / 225;
    presetBox.setBounds (getWidth() / 2 - boxWidth / 2, 0, boxWidth, getHeight());

    layoutButton (designSize.width - 97.0f, 22.0f, nextButton, nextLAF);
    layoutButton (designSize.width - 70.0f, 70.0f, saveAsButton, saveAsLAF);
}

void PresetManagerGui::timerCallback (int timerID)
{
    if (timerID == redDotTimer)
    {
        // Only a mark that changed since it was painted is drawn again.
        if (isRedDotSet() == redDotShown)
            return;
        const int w = juce::jmin (getWidth(), static_cast<int> (static_cast<float> (saveAsButton.getWidth()) * 0.25f));
        const int h = juce::jmin (getHeight(), saveAsButton.getHeight() / 3);
        if (w > 0 && h > 0)
            repaint (0, 0, w, h);
    }
    else if (timerID == markDelayTimer)
    {
        juce::MultiTimer::stopTimer (markDelayTimer);
        processorRef.startTimer (processorMarkTimer, processorMarkIntervalMs);
    }
}
