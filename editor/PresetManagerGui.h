#pragma once

#include "editor/lookandfeel/ButtonLAF.h"
#include "editor/lookandfeel/ComboBoxLAF.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class PluginProcessor;

// The preset bar of the editor's top bar: the preset list, save at the left, previous and
// next on either side of the list, save-as at the right, and a red dot in the top-left
// corner while the state has changed since the preset was loaded or saved.
//
// Every load and save acts on the file the list shows: the list's items are the files of
// the last refresh, item id = position + 1, and a click takes presetFiles[id - 1], never a
// fresh listing whose order other instances or the user may have changed meanwhile.
// Selecting the list's current preset when the bar opens loads nothing; a selection
// change loads only once the user has opened the list or stepped through it
// (ComboBoxLAF::loadArmed).
//
// Works through the processor only: the preset-folder passes, the state calls and the
// state tree's "EXTRA" entries. Message thread only; the file chooser, the alerts and the
// list's item actions call back through a SafePointer, so closing the editor while one
// is open is safe.
class PresetManagerGui : public juce::AudioProcessorEditor,
                         public juce::Button::Listener,
                         public juce::ComboBox::Listener,
                         public juce::PopupMenu,
                         public juce::MultiTimer
{
public:
    explicit PresetManagerGui (PluginProcessor& processor);
    ~PresetManagerGui() override;

    // The bar's size on the editor's 2x design grid; the editor centres it in its top bar.
    struct DesignSize
    {
        float halfWidth = 225.0f, halfHeight = 19.0f, width = 450.0f, height = 38.0f;
    };
    const DesignSize designSize;

    // Timer 0 redraws the red dot when the mark changed; timer 1 runs once, a second after
    // the bar opened or a preset was loaded, and then lets the processor's timer 1 mark
    // parameter changes (the values a load re-sends are not changes of the user's).
    static constexpr int redDotTimer = 0;
    static constexpr int redDotIntervalMs = 500;
    static constexpr int markDelayTimer = 1;
    static constexpr int markDelayMs = 1000;
    static constexpr int processorMarkTimer = 1;
    static constexpr int processorMarkIntervalMs = 1000;
    static constexpr int buttonReleaseMs = 100;

    //==============================================================================
    // Rebuilds the list from the preset folder and selects the current preset. Loads nothing.
    void refreshPresetList();
    // The preset name the state tree holds: "Empty" when the tree has no "EXTRA" entry at
    // all, "false" when it has entries but no name.
    juce::String getCurrentPresetName();
    // Writes the name into the tree's name entry; a tree without one is left as it is.
    void setPresetNameEntry (juce::String name);
    // Clears the changed-since-load mark and any change not yet marked.
    void clearRedDot();
    // Opens the save-as chooser.
    void savePresetAs();
    // Places a button on the bar's 450-unit grid, full height, and fits its artwork to it.
    void layoutButton (float x, float width, juce::ToggleButton& button, LAFs::ButtonLAF& lookAndFeel);

    //==============================================================================
    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    // The selection handler: loads the selected preset once the list is armed.
    void comboBoxChanged (juce::ComboBox* box) override;
    void timerCallback (int timerID) override;

    // Set to 1 after a load or a successful save over the current preset; the editor's
    // timer re-applies its own settings and clears it.
    int presetLoaded = 0;

    //==============================================================================
    // The desktop dialogs the bar opens. Empty functions mean JUCE's own asynchronous file
    // chooser and alert window; tests put their own in to answer without a real dialog.
    // onChosen takes the chosen file, or juce::File() for a cancel; it may be called after
    // the bar is gone and then does nothing.
    struct Dialogs
    {
        std::function<void (const juce::File& startFolder, const juce::String& filePattern,
                            std::function<void (const juce::File&)> onChosen)>
            chooseFileToSave;
        std::function<void (const juce::String& title, const juce::String& message)> showWarning;
    };
    Dialogs dialogs;

    juce::ComboBox& getPresetBox() noexcept { return presetBox; }
    ComboBoxLAF& getComboLAF() noexcept { return comboLAF; }
    juce::ToggleButton& getSaveButton() noexcept { return saveButton; }
    juce::ToggleButton& getSaveAsButton() noexcept { return saveAsButton; }
    juce::ToggleButton& getPreviousButton() noexcept { return previousButton; }
    juce::ToggleButton& getNextButton() noexcept { return nextButton; }
    LAFs::ButtonLAF& getSaveLAF() noexcept { return saveLAF; }
    LAFs::ButtonLAF& getSaveAsLAF() noexcept { return saveAsLAF; }
    LAFs::ButtonLAF& getPreviousLAF() noexcept { return previousLAF; }
    LAFs::ButtonLAF& getNextLAF() noexcept { return nextLAF; }
    const juce::Array<juce::File>& getPresetFiles() const noexcept { return presetFiles; }
    const juce::File& getPresetsFolder() const noexcept { return presetsFolder; }

    // Where the red dot is drawn (diameter width / 50 at the top-left corner).
    juce::Rectangle<float> getRedDotArea() const;

private:
    // The file behind an item id of the list, or juce::File() for none.
    juce::File fileForId (int itemId) const;
    // The list as of the last refresh, without selecting anything.
    void rebuildList();
    // Shows the state's preset in the list: the item of the given id (the preset just acted
    // on), else the item at the state's index when it has the state's name, else the item
    // with that name nearest that index, else the name alone with nothing selected.
    void showCurrentPreset (int preferredId);
    int findCurrentPresetId (int preferredId);
    void loadPreset (const juce::MemoryBlock& bytes);
    void saveOverSelectedPreset();
    void saveToChosenFile (const juce::File& chosen);
    void warnSaveFailed();
    // Gives the list's selected item an action that runs the selection handler again, so
    // choosing the preset that is already selected loads it again.
    void armSelectedItemForReload();
    bool isRedDotSet();
    // A value on the bar's 450-unit grid in pixels: trunc (x * 0.5 * width / 225).
    int toBarPixels (float gridValue) const;

    juce::ComboBox presetBox;
    LAFs::ButtonLAF saveLAF { 25, false, true };
    LAFs::ButtonLAF saveAsLAF { 26, true, true };
    LAFs::ButtonLAF previousLAF { 27, true, true };
    LAFs::ButtonLAF nextLAF { 28, true, true };
    PluginProcessor& processorRef;
    juce::ToggleButton saveButton, saveAsButton, previousButton, nextButton;
    ComboBoxLAF comboLAF;
    juce::File presetsFolder;
    juce::Array<juce::File> presetFiles;
    std::unique_ptr<juce::FileChooser> fileChooser;

    // What the red dot showed when it was last painted.
    bool redDotShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManagerGui)
};
