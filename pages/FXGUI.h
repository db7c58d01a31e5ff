#pragma once

#include "editor/lookandfeel/ButtonLAF.h"
#include "pages/PageGrid.h"
#include "pages/ScaledFrames.h"
#include "pages/TapeFXAnimation.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

class PluginProcessor;

// The effects page: a tape deck seen from above with the animated tape machine
// (TapeFXAnimation) and a strip of lit push-buttons that mirror the plug-in's state:
// POWER (Bypass off), 30 IPS, SYNC and PRE (tape on or switched through), LOAD, and PLAY,
// RECORD and STOP (the host's transport). Four of them take clicks: POWER switches Bypass,
// 30 IPS flips the tape speed, SYNC switches the tape stage on and PRE switches it through.
//
// The page binds nothing itself: it acts through controls that others own, the editor's
// Bypass switch and the main page's IPS SW and Tape SW sliders, which its owners hand it
// after construction. A link that is not set, or whose control is gone, leaves its click
// area inert. The page's click areas draw nothing: they lie over the keys printed on the
// deck.
//
// Design size 784 x 330; positions are given on its 2x grid of 1568 x 660 units. Message
// thread only.
class FXGUI : public juce::AudioProcessorEditor,
              public juce::Button::Listener,
              public juce::Slider::Listener,
              public juce::MultiTimer
{
public:
    static constexpr int designWidth = TapeFXAnimation::designWidth;
    static constexpr int designHeight = TapeFXAnimation::designHeight;

    // Timer 0 follows the processor's state with the lit keys.
    static constexpr int litKeysTimer = 0;
    static constexpr int litKeysIntervalMs = 250;

    // The lit keys, in the order they are drawn.
    enum LitKey
    {
        powerKey = 0,
        thirtyIpsKey,
        loadKey,
        preKey,
        playKey,
        recordKey,
        stopKey,
        syncKey,
        numLitKeys
    };

    explicit FXGUI (PluginProcessor& processor);
    ~FXGUI() override;

    // Links to the controls the page acts through, set by the editor (Bypass) and by the
    // top-level content (IPS SW, Tape SW) once they are built.
    void setBypassSwitch (juce::Button* bypassSwitch);
    void setTapeSpeedSlider (juce::Slider* ipsSwitch);
    void setTapeModeSlider (juce::Slider* tapeSwitch);

    // POWER follows Bypass (the editor sets it to the opposite of Bypass) and 30 IPS is kept
    // on while IPS SW is 0 (the top-level content sets it), so a click flips each of them.
    juce::ToggleButton& getPowerArea() noexcept { return powerArea; }
    juce::ToggleButton& getThirtyIpsArea() noexcept { return thirtyIpsArea; }
    juce::ToggleButton& getSyncArea() noexcept { return syncArea; }
    juce::ToggleButton& getPreArea() noexcept { return preArea; }
    TapeFXAnimation& getAnimation() noexcept { return animation; }

    // Whether a key is lit in the processor's present state, and where it is drawn.
    bool isLit (LitKey key) const noexcept;
    juce::Rectangle<float> litKeyArea (LitKey key) const noexcept;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void timerCallback (int timerID) override;

    // Nothing else takes the mouse: the click areas are buttons of their own.
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void paintOverChildren (juce::Graphics&) override {}
    void sliderValueChanged (juce::Slider*) override {}

private:
    juce::Component::SafePointer<juce::Button> bypassSwitch;
    LAFs::ButtonLAF powerLook { 0, false, false };
    juce::ToggleButton powerArea;

    juce::Component::SafePointer<juce::Slider> ipsSwitch;
    LAFs::ButtonLAF thirtyIpsLook { 0, false, false };
    juce::ToggleButton thirtyIpsArea;

    juce::Component::SafePointer<juce::Slider> tapeSwitch;
    LAFs::ButtonLAF preLook { 0, false, false };
    LAFs::ButtonLAF syncLook { 0, false, false };
    juce::ToggleButton preArea;
    juce::ToggleButton syncArea;

    ScaledFrames background;
    std::array<juce::Image, numLitKeys> litImages;

    PluginProcessor& pluginProcessor;
    TapeFXAnimation animation;
    const PageGrid grid;

    // The lit state each key had at the last tick, so a tick repaints only keys that changed.
    std::array<bool, numLitKeys> litAtLastTick {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FXGUI)
};
