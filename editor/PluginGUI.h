#pragma once

#include "editor/ModifierKeysNow.h"
#include "editor/TransitionComponent.h"
#include "editor/controls/MSlider.h"
#include "editor/lookandfeel/ButtonLAF.h"
#include "editor/lookandfeel/SliderLAF.h"
#include "pages/BarGUI.h"
#include "pages/FXGUI.h"
#include "pages/MainGUI.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

class PluginProcessor;

// The editor's content: the one child of the window that holds the pages, the effects page
// with the tape machine at the top, the main page below it and the tape-effects bar at the
// bottom, with the header strip above them and, while the bar is hidden, the footer strip
// below. It owns the two expand toggles (the editor handles their clicks and resizes the
// window), the Hiss knob with its LED, and the transition overlay that hides a resize.
//
// Parameter suspension: holding Ctrl and Alt while pressing one of the 13 suspendable knobs
// applies that knob's parameter at its neutral value and greys the knob out until both keys
// are let go; the parameter's own value stays in its slot and is applied again then. The
// keyboard is read as it is at that moment, so keys released over another window count too.
//
// Every position is given in design units of the window's design height (the pages shown),
// 784 units across. Message thread only.
class PluginGUI : public juce::AudioProcessorEditor,
                  public juce::Button::Listener,
                  public juce::Slider::Listener,
                  public juce::MultiTimer
{
public:
    // Timer 8 runs suspension.
    static constexpr int suspensionTimer = 8;
    static constexpr int suspensionIntervalMs = 20;

    static constexpr int designWidth = 784;
    // Design rows of the parts, top to bottom.
    static constexpr int headerRows = 25;
    static constexpr int effectsPageRows = 330;
    static constexpr int mainPageRows = 255;
    static constexpr int tapeBarRows = 177;
    static constexpr int footerRows = 20;

    // Used when the state holds no expand entry: the effects page shown, the bar hidden.
    static constexpr int effectsPageShownByDefault = 1;
    static constexpr int tapeBarShownByDefault = 0;

    // The suspendable controls, in the order suspension visits them; each control is named
    // after its parameter.
    static constexpr int numSuspendable = 13;
    static const std::array<const char*, numSuspendable> suspendableIds;

    explicit PluginGUI (PluginProcessor& processor);
    ~PluginGUI() override;

    // Where everything goes at a window size W x H for a design height and the two expand
    // states; every value truncated toward zero.
    struct Layout
    {
        juce::Rectangle<int> effectsPage, mainPage, tapeBar;
        juce::Rectangle<int> effectsToggle, tapeBarToggle;
        juce::Rectangle<int> hissKnob;
        juce::Rectangle<float> hissLed;
        juce::Rectangle<float> header, footer; // footer: empty while the bar is shown
        // The drawn size of the Hiss knob's artwork.
        float hissDrawWidth = 0.0f, hissDrawHeight = 0.0f;
    };
    static Layout layoutFor (int width, int height, int designHeight, bool effectsPageShown, bool tapeBarShown);

    // The design height for the two expand states: 787 with everything shown, 330 less
    // without the effects page, 157 less without the bar (its 177 rows give way to the
    // 20 rows of the footer).
    static int designHeightFor (bool effectsPageShown, bool tapeBarShown) noexcept;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    // The editor handles the expand toggles.
    void buttonClicked (juce::Button*) override {}
    void sliderValueChanged (juce::Slider* slider) override;
    void timerCallback (int timerID) override;

    // The two halves of suspension for a pair of controls (the timer passes one control
    // twice), with the keys as they are now.
    void suspendControls (juce::Component& a, juce::Component& b, juce::ModifierKeys keys);
    void resumeControls (juce::Component& a, juce::Component& b, juce::ModifierKeys keys);

    // What suspension reads of the keyboard and the mouse; tests hand in their own.
    std::function<juce::ModifierKeys()> readModifierKeys = readModifierKeysNow;
    std::function<bool (const juce::Component&)> isPressed = [] (const juce::Component& c)
    { return c.isMouseButtonDown (false); };

    //==============================================================================
    juce::ToggleButton& getEffectsPageToggle() noexcept { return effectsPageToggle; }
    juce::ToggleButton& getTapeBarToggle() noexcept { return tapeBarToggle; }
    LAFs::ButtonLAF& getEffectsPageToggleLAF() noexcept { return effectsPageToggleLAF; }
    LAFs::ButtonLAF& getTapeBarToggleLAF() noexcept { return tapeBarToggleLAF; }
    TransitionComponent& getTransition() noexcept { return transition; }
    FXGUI& getEffectsPage() noexcept { return effectsPage; }
    MainGUI& getMainPage() noexcept { return mainPage; }
    BarGUI& getTapeBar() noexcept { return tapeBar; }
    MSlider& getHissKnob() noexcept { return hissKnob; }
    LAFs::SliderLAF& getHissLAF() noexcept { return hissLAF; }
    juce::Rectangle<float> getHissLedArea() const noexcept { return hissLedArea; }
    // The suspendable controls in visiting order (nullptr where a page lacks one).
    juce::Component* getSuspendableControl (int index) const noexcept;

    int getDesignHeight() const noexcept;

private:
    void attachButton (juce::Button& button, juce::LookAndFeel& look);
    void attachSlider (juce::Slider& slider, juce::LookAndFeel& look);
    void findSuspendableControls();
    void updateSuspension();

    PluginProcessor& processorRef;

    LAFs::ButtonLAF effectsPageToggleLAF { 46, false, false };
    juce::ToggleButton effectsPageToggle;
    LAFs::ButtonLAF tapeBarToggleLAF { 47, false, false };
    juce::ToggleButton tapeBarToggle;

    TransitionComponent transition;

    FXGUI effectsPage;
    MainGUI mainPage;
    BarGUI tapeBar;

    juce::Image ledImage;
    // Where the LED goes at the present size (painted only while Hiss is above 0).
    juce::Rectangle<float> hissLedArea;

    LAFs::SliderLAF hissLAF { 9, LAFs::SliderLAF::knob };
    MSlider hissKnob;

    juce::Image headerStrip, footerStrip;

    std::array<juce::Component::SafePointer<juce::Component>, numSuspendable> suspendable;

    std::unique_ptr<juce::SliderParameterAttachment> hissAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginGUI)
};
