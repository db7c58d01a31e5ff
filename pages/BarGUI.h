#pragma once

#include "editor/controls/MSlider.h"
#include "editor/controls/MToggleButton.h"
#include "editor/lookandfeel/ButtonLAF.h"
#include "editor/lookandfeel/SliderLAF.h"
#include "pages/PageGrid.h"
#include "pages/ScaledFrames.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class PluginProcessor;

// The tape-effects bar, the low strip of the editor: LO-FI (the Lo-fi switch and its Range
// knob), MODULATION (the Modulation switch, Flange, Wow, Flutter and the SLOW/FAST mode
// switch) and TAPE DELAY (the delay switch, its high- and low-pass, Feedback, Offset, Blend
// and the 7.5/15/30 IPS selector). Every control acts on a host parameter. The group
// switches show dimmed while the tape is switched through or the plug-in is bypassed, and a
// dark veil fades over the bar while the tape is through.
//
// Design size 784 x 177; positions are given on its 2x grid of 1568 x 354 units, rows in
// single precision. Message thread only: its timers read Tape SW and Bypass from the
// processor's setting slots.
class BarGUI : public juce::AudioProcessorEditor,
               public juce::Button::Listener,
               public juce::Slider::Listener,
               public juce::MultiTimer
{
public:
    static constexpr int designWidth = 784;
    static constexpr int designHeight = 177;

    // Timer 0 applies the group looks; timer 8 fades the veil.
    static constexpr int groupLookTimer = 0;
    static constexpr int veilTimer = 8;
    static constexpr int groupLookIntervalMs = 200;
    static constexpr int veilIntervalMs = 25;
    static constexpr float veilStep = 0.05f;
    static constexpr float veilOpacityThrough = 0.4f;

    explicit BarGUI (PluginProcessor& processor);
    ~BarGUI() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider*) override {}
    void timerCallback (int timerID) override;

    float getVeilOpacity() const noexcept { return veilOpacity; }
    // Where the veil lies: over the three group frames, above the wooden rail.
    juce::Rectangle<float> veilArea() const noexcept;

    // The controls, for the editor (suspension, colour-blind artwork) and for tests.
    MToggleButton& getLofiSwitch() noexcept { return lofiSwitch; }
    MSlider& getLofiRange() noexcept { return lofiRange; }
    MToggleButton& getModulationSwitch() noexcept { return modulationSwitch; }
    MSlider& getModulationMode() noexcept { return modulationMode; }
    juce::ToggleButton& getFastArea() noexcept { return fastArea; }
    juce::ToggleButton& getSlowArea() noexcept { return slowArea; }
    MToggleButton& getFlangeSwitch() noexcept { return flangeSwitch; }
    MSlider& getFlutter() noexcept { return flutter; }
    MSlider& getWow() noexcept { return wow; }
    MToggleButton& getDelaySwitch() noexcept { return delaySwitch; }
    MSlider& getDelayRate() noexcept { return delayRate; }
    MSlider& getDelayFeedback() noexcept { return delayFeedback; }
    MSlider& getDelayOffset() noexcept { return delayOffset; }
    MSlider& getDelayBlend() noexcept { return delayBlend; }
    MSlider& getDelayLowPass() noexcept { return delayLowPass; }
    MSlider& getDelayHighPass() noexcept { return delayHighPass; }

    LAFs::ButtonLAF& getLofiSwitchLook() noexcept { return lofiSwitchLook; }
    LAFs::ButtonLAF& getModulationSwitchLook() noexcept { return modulationSwitchLook; }
    LAFs::ButtonLAF& getFlangeLook() noexcept { return flangeLook; }
    LAFs::ButtonLAF& getDelaySwitchLook() noexcept { return delaySwitchLook; }
    LAFs::SliderLAF& getDelayRateLook() noexcept { return delayRateLook; }

    // How many of the 14 parameter attachments exist (each is made only when the processor
    // has its parameter).
    int attachmentCount() const noexcept;

private:
    // Applies the tape and bypass state to the group switches (timer 0 and construction).
    void applyGroupLooks();
    void fadeVeil();

    float veilOpacity = 0.0f;
    PluginProcessor& pluginProcessor;
    ScaledFrames background;
    LAFs::ButtonLAF modeAreaLook { 0, false, false };

    // LO-FI
    LAFs::ButtonLAF lofiSwitchLook { 3, false, false };
    MToggleButton lofiSwitch;
    LAFs::SliderLAF lofiRangeLook { 23, LAFs::SliderLAF::knob };
    MSlider lofiRange;

    // MODULATION
    LAFs::ButtonLAF modulationSwitchLook { 3, false, false };
    MToggleButton modulationSwitch;
    LAFs::SliderLAF modulationModeLook { 27, LAFs::SliderLAF::knob };
    MSlider modulationMode;
    juce::ToggleButton fastArea, slowArea;
    LAFs::ButtonLAF flangeLook { 51, false, false };
    MToggleButton flangeSwitch;
    LAFs::SliderLAF flutterLook { 24, LAFs::SliderLAF::knob };
    MSlider flutter;
    LAFs::SliderLAF wowLook { 24, LAFs::SliderLAF::knob };
    MSlider wow;

    // TAPE DELAY
    LAFs::ButtonLAF delaySwitchLook { 3, false, false };
    MToggleButton delaySwitch;
    LAFs::SliderLAF delayRateLook { 14, LAFs::SliderLAF::positionSwitch };
    MSlider delayRate;
    LAFs::SliderLAF delayFeedbackLook { 25, LAFs::SliderLAF::knob };
    MSlider delayFeedback;
    LAFs::SliderLAF delayOffsetLook { 25, LAFs::SliderLAF::knob };
    MSlider delayOffset;
    LAFs::SliderLAF delayBlendLook { 26, LAFs::SliderLAF::knob };
    MSlider delayBlend;
    LAFs::SliderLAF delayLowPassLook { 9, LAFs::SliderLAF::knob };
    MSlider delayLowPass;
    LAFs::SliderLAF delayHighPassLook { 9, LAFs::SliderLAF::knob };
    MSlider delayHighPass;

    const PageGrid grid;

    // The parameter attachments, last, so they go before the controls.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> modulationSwitchAttachment;
    std::unique_ptr<juce::SliderParameterAttachment> modulationModeAttachment, wowAttachment, flutterAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> flangeAttachment, lofiSwitchAttachment;
    std::unique_ptr<juce::SliderParameterAttachment> lofiRangeAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> delaySwitchAttachment;
    std::unique_ptr<juce::SliderParameterAttachment> delayFeedbackAttachment, delayOffsetAttachment,
        delayBlendAttachment, delayRateAttachment, delayLowPassAttachment, delayHighPassAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BarGUI)
};
