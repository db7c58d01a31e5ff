#pragma once

#include "editor/OpeningArtwork.h"
#include "editor/PluginGUI.h"
#include "editor/PresetManagerGui.h"
#include "editor/UserGuides.h"
#include "editor/VersionWindowGui.h"
#include "editor/WindowSizeLimits.h"
#include "editor/controls/MSlider.h"
#include "editor/lookandfeel/ButtonLAF.h"
#include "editor/lookandfeel/SliderLAF.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class PluginProcessor;

// The plug-in's editor window: the content with the pages (PluginGUI) over the whole window
// and, in its header, the top bar: settings, Bypass, Polarity Flip, the Stage Focus switch,
// Center SW, the preset bar, the A/B switch and copy button, and a small button in the
// bottom-right corner that keeps the window's width in the state.
//
// Sizing: the window is 784 units wide in design, its design height follows the two expand
// toggles (787, 630, 457, 300) and it keeps that aspect ratio at any size, from its design
// size up to nine tenths of the display (WindowSizeLimits). It opens at the width the state
// holds, within those limits. An expand click fades the window to black, resizes it and lays
// the pages out again behind the black, and fades back.
//
// Every layout value is given on the 2x design grid (1568 units by twice the design height).
// The editor re-applies its own settings of the state after a preset load, follows the
// colour-blind option of all instances within one timer tick, and writes the window width
// and expand states into the state's "EXTRA" entries. Message thread only.
class PluginEditor : public juce::AudioProcessorEditor,
                     public juce::Button::Listener,
                     public juce::Slider::Listener,
                     public juce::MultiTimer
{
public:
    // Timer 0 (about window visibility) every 100 ms, timer 8 (preset loads and the
    // colour-blind option) every 50 ms; timer 18 runs for about 3 s after a resize.
    static constexpr int visibilityTimer = 0;
    static constexpr int visibilityIntervalMs = 100;
    static constexpr int followTimer = 8;
    static constexpr int followIntervalMs = 50;
    static constexpr int repaintRampTimer = 18;
    static constexpr int repaintRampStartMs = 100;
    static constexpr int repaintRampLastMs = 125;

    static constexpr int designWidth = WindowSizeLimits::designWidth;

    explicit PluginEditor (PluginProcessor& processor);
    ~PluginEditor() override;

    //==============================================================================
    // Sizing.
    // Sets the expand toggles and the design height from the state and the window's size
    // from the stored width, held within the limits of the present display.
    void restoreWindowSize();
    // restoreWindowSize, resizability, limits and the fixed aspect ratio; lays the window out.
    void applyWindowSize();
    // Writes the current width into the state ("qx_r573_wwidth") and marks the state changed.
    void storeWindowWidth();
    // The transition overlay's callback after an expand click: the new design height, the
    // width into the state and the Default preset, the window at its new size.
    void applyExpandedSize();

    // The limits for a design height on the primary display, or the design size alone when
    // there is none.
    static WindowSizeLimits limitsForDesignHeight (int designHeight);

    // Re-applies the editor's own settings of the state: called after a preset load and an
    // A/B switch.
    void restoreSettings();

    // Shows or hides the content and the top bar together (the about window covers them).
    void setControlsVisible (bool visible);

    //==============================================================================
    // The settings menu. A click on the settings button asks for the saturation engine's
    // defaults again, builds the menu with its ticks as they stand and shows it at the
    // mouse; an open menu closes when the editor goes.
    void showSettingsMenu();
    // The first half of a click, before the menu is shown: the engine's defaults and the
    // menu with its ticks.
    void prepareSettingsMenu();
    void handleSettingsMenuResult (int result);
    // The callback the menu calls with its result; it does nothing once the editor is gone.
    std::function<void (int)> makeSettingsMenuCallback();
    const juce::PopupMenu& getSettingsMenu() const noexcept { return settingsMenu; }

    // The six guides' paths, once, at construction.
    void buildUserGuidePaths();
    const std::array<juce::String, UserGuides::count>& getUserGuidePaths() const noexcept { return userGuidePaths; }
    // Opens an existing guide with the desktop's default application, else warns.
    void openUserGuide (const juce::File& file);
    // The "WARNING" dialog with "File does not exist!"; one at a time, closed with the editor.
    void showMissingFileWarning();
    static void setUpMissingFileWarning (juce::DialogWindow::LaunchOptions& options);
    juce::DialogWindow* getMissingFileWarning() const noexcept { return missingFileWarning.getComponent(); }
    // How a guide is opened; false when no opener could be started (nothing else happens
    // then). Tests hand in their own.
    std::function<bool (const juce::File&)> openDocument;

    // Takes a blurred picture of the window and asks for the about window, which the next
    // timer tick shows over it.
    void showAboutOverlay();
    VersionWindowGui& getVersionWindow() noexcept { return versionWindow; }
    const juce::Image& getAboutSnapshot() const noexcept { return aboutSnapshot; }
    static constexpr juce::uint32 veilColour = 0xff232323;
    static constexpr float veilOpacity = 0.2f;

    // Grid placement of a top-bar button, its artwork fitted to it.
    void placeButton (double x, double y, double w, double h, juce::Button& button, LAFs::ButtonLAF& look);
    void attachButton (juce::Button& button, juce::LookAndFeel& look, bool clickNow);
    void attachSlider (juce::Slider& slider, juce::LookAndFeel& look);

    // A grid value in pixels at the window's present size.
    int gridX (double x) const noexcept;
    int gridY (double y) const noexcept;

    //==============================================================================
    void mouseDown (const juce::MouseEvent& event) override;
    // A press on the window's resize corner, dragged or not, keeps the width as a click on
    // the corner button does: the two share one grip.
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    // The host parameter of the control with this component's name (or of the nearest
    // enclosing control that has one), or -1.
    int getControlParameterIndex (juce::Component& component) override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider*) override {}
    void timerCallback (int timerID) override;

    //==============================================================================
    PluginGUI& getContent() noexcept { return content; }
    PresetManagerGui& getPresetBar() noexcept { return presetBar; }
    juce::ToggleButton& getSettingsButton() noexcept { return settingsButton; }
    juce::ToggleButton& getBypassButton() noexcept { return bypassButton; }
    juce::ToggleButton& getPolarityButton() noexcept { return polarityButton; }
    juce::ToggleButton& getHissDimButton() noexcept { return hissDimButton; }
    MSlider& getStageFocusSlider() noexcept { return stageFocusSlider; }
    juce::ToggleButton& getCenterButton() noexcept { return centerButton; }
    juce::ToggleButton& getAbSwitchButton() noexcept { return abSwitchButton; }
    juce::ToggleButton& getAbCopyButton() noexcept { return abCopyButton; }
    juce::ToggleButton& getCornerButton() noexcept { return cornerButton; }
    LAFs::ButtonLAF& getAbCopyLAF() noexcept { return abCopyLAF; }
    LAFs::SliderLAF& getStageFocusLAF() noexcept { return stageFocusLAF; }

    // The eight look-and-feels that have colour-blind artwork, in the order the editor
    // updates them (nullptr where a page lacks the control).
    static constexpr int numColourBlindLooks = 8;
    juce::LookAndFeel* getColourBlindLook (int index) const noexcept;

    // The about window: shown while requested (a click anywhere but on its link clears the
    // request); the next tick of any timer applies a change.
    int getAboutShownState() const noexcept { return versionWindow.shownState; }

private:
    void findColourBlindLooks();
    void followColourBlindMode();
    void applyAboutVisibility();
    void startExpandTransition (juce::Button& toggle);
    void stepRepaintRamp();
    bool hasStereoInput() const;
    void keepWidthFromCorner();

    // JUCE's resize corner lies over the corner button's right end: the button's artwork is
    // the grip, so the corner draws nothing of its own.
    struct HiddenCornerLook : juce::LookAndFeel_V4
    {
        void drawCornerResizer (juce::Graphics&, int, int, bool, bool) override {}
    };

    PluginProcessor& processorRef;
    // Before every look and page, which take their pictures as they are built.
    OpeningArtwork openingArtwork { processorRef };
    HiddenCornerLook hiddenCornerLook;

    LAFs::ButtonLAF settingsLAF { 21, false, true };
    juce::ToggleButton settingsButton;

    PluginGUI content;

    juce::PopupMenu settingsMenu;
    bool settingsMenuOpen = false;
    juce::Image aboutSnapshot;
    VersionWindowGui versionWindow;
    std::array<juce::String, UserGuides::count> userGuidePaths;
    juce::Component::SafePointer<juce::DialogWindow> missingFileWarning;

    LAFs::ButtonLAF bypassLAF { 5, false, false };
    juce::ToggleButton bypassButton;
    LAFs::ButtonLAF polarityLAF { 6, false, false };
    juce::ToggleButton polarityButton;
    // Never given a size, so never seen: the settings menu flips it.
    LAFs::ButtonLAF hissDimLAF { 0, false, false };
    juce::ToggleButton hissDimButton;
    LAFs::SliderLAF stageFocusLAF { 28, LAFs::SliderLAF::steppingSwitch };
    MSlider stageFocusSlider;
    LAFs::ButtonLAF centerLAF { 52, false, false };
    juce::ToggleButton centerButton;

    PresetManagerGui presetBar;

    LAFs::ButtonLAF abSwitchLAF { 19, false, false };
    juce::ToggleButton abSwitchButton;
    LAFs::ButtonLAF abCopyLAF { 20, false, true };
    juce::ToggleButton abCopyButton;
    LAFs::ButtonLAF cornerLAF { 29, false, true };
    juce::ToggleButton cornerButton;

    // The colour-blind artwork's look-and-feels, found once among the pages' controls.
    std::array<juce::LookAndFeel*, numColourBlindLooks> colourBlindLooks {};
    std::array<juce::Component::SafePointer<juce::Component>, numColourBlindLooks> colourBlindControls;

    // The window's size when the repaint ramp last looked.
    juce::Rectangle<int> rampBounds;

    // Created after every control, so destroyed first.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> polarityAttachment, bypassAttachment,
        hissDimAttachment;
    std::unique_ptr<juce::SliderParameterAttachment> stageFocusAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> centerAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
