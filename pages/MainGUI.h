#pragma once

#include "editor/controls/MSlider.h"
#include "editor/controls/MToggleButton.h"
#include "editor/controls/SliderLinker.h"
#include "editor/lookandfeel/ButtonLAF.h"
#include "editor/lookandfeel/SliderLAF.h"
#include "pages/PageGrid.h"
#include "pages/ScaledFrames.h"
#include "pages/meters/IOMeter.h"

#include <juce_audio_processors/juce_audio_processors.h>

class PluginProcessor;

// The main page: the two VU meters with their adjustment screw between them, the input
// and output gain knobs with their link switch, the low and high shelf knobs with their
// switches and the pre/post lever, the low and high bias knobs with their switches, and
// the three tape switches (Tape SW, Formula SW, IPS SW).
//
// Every knob and switch is bound to its host parameter by an attachment. Three settings
// are the page's own and live in the state's "EXTRA" section: the link switch, the meter
// theme ("Modern" dBFS faces or "Classic " VU faces; a click on a meter face flips it) and
// the VU screw, which sets the needles' ballistics. Theme and screw are also options of
// every preset file. A change of one of these settings sets the processor's
// stateChangedFlag, and timer 0 answers it by flipping the hidden InfoDump parameter,
// so the host sees that the project changed.
//
// The page builds the eight meter sources through which the meters read the processor.
// Design size 784 x 255; positions are given on its 2x grid of 1568 x 510 units.
// Message thread only.
class MainGUI : public juce::AudioProcessorEditor,
                public juce::Button::Listener,
                public juce::Slider::Listener,
                public juce::MultiTimer
{
public:
    static constexpr int designWidth = 784;
    static constexpr int designHeight = 255;

    // Timer 0 turns stateChangedFlag into an InfoDump change and follows Bypass and the
    // tape switch with the switches' looks.
    static constexpr int stateTimer = 0;
    static constexpr int stateIntervalMs = 250;

    // The VU screw: -5 to 5 in steps of a tenth (the single-precision tenth the stored
    // values were made with).
    static constexpr double screwMinimum = -5.0;
    static constexpr double screwMaximum = 5.0;
    static constexpr float screwStep = 0.1f;

    // One of the eight meter sources: the processor's input or output level or peak of a
    // channel (0 left, 1 right), in dB. A level read takes what the blocks since the
    // previous read measured (the same value again when no block ran); a peak read is the
    // processor's smoothed peak, the left one for the right channel of a mono input.
    enum class Reading
    {
        level,
        peak
    };
    static IOMeter::Source makeMeterSource (PluginProcessor& source, bool output, Reading reading, int channel);

    explicit MainGUI (PluginProcessor& processor);
    ~MainGUI() override;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    // The screw is stored when a change of it ends (sliderDragEnded), whatever made it.
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseMove (const juce::MouseEvent&) override {}
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    void paintOverChildren (juce::Graphics&) override {}

    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void timerCallback (int timerID) override;

    // The overlays of a theme (0 "Modern", 1 "Classic "): the unlit meter faces drawn while
    // bypassed and the lit faces drawn otherwise ("Modern" has its lit faces printed on the
    // background). The theme switch's click applies them; the editor's settings restore
    // applies them again after it has set the switch.
    void showMeterTheme (int theme);

    //==============================================================================
    // The controls others act through or restore: the editor's settings restore sets the
    // theme and link switches (with notification) and the screw; the effects page works
    // the Tape SW and IPS SW switches.
    juce::ToggleButton& getMeterThemeSwitch() noexcept { return meterThemeSwitch; }
    juce::ToggleButton& getLinkSwitch() noexcept { return linkSwitch; }
    MSlider& getVuScrew() noexcept { return vuScrew; }
    MSlider& getTapeModeSlider() noexcept { return tapeSwitch; }
    MSlider& getTapeSpeedSlider() noexcept { return ipsSwitch; }
    MSlider& getFormulaSlider() noexcept { return formulaSwitch; }

    IOMeter& getLeftMeter() noexcept { return leftMeter; }
    IOMeter& getRightMeter() noexcept { return rightMeter; }
    juce::ToggleButton& getInfoDumpSwitch() noexcept { return infoDumpSwitch; }
    juce::ToggleButton& getPreArea() noexcept { return preArea; }
    juce::ToggleButton& getPostArea() noexcept { return postArea; }
    MSlider& getInputKnob() noexcept { return inputKnob; }
    MSlider& getOutputKnob() noexcept { return outputKnob; }
    MSlider& getShelfPositionSwitch() noexcept { return shelfPositionSwitch; }
    const SliderLinker& getLinker() const noexcept { return linker; }

    // The looks the timer and the readouts change.
    LAFs::ButtonLAF& getLinkLook() noexcept { return linkLook; }
    LAFs::ButtonLAF& getLowShelfSwitchLook() noexcept { return lowShelfSwitchLook; }
    LAFs::ButtonLAF& getHighShelfSwitchLook() noexcept { return highShelfSwitchLook; }
    LAFs::ButtonLAF& getLowBiasSwitchLook() noexcept { return lowBiasSwitchLook; }
    LAFs::ButtonLAF& getHighBiasSwitchLook() noexcept { return highBiasSwitchLook; }
    LAFs::SliderLAF& getTapeSwitchLook() noexcept { return tapeSwitchLook; }
    LAFs::SliderLAF& getFormulaSwitchLook() noexcept { return formulaSwitchLook; }
    LAFs::SliderLAF& getIpsSwitchLook() noexcept { return ipsSwitchLook; }

    // The images the last theme change chose.
    const juce::Image& getUnlitOverlay() const noexcept { return unlitOverlayImage; }
    const juce::Image& getLitOverlay() const noexcept { return litOverlayImage; }

private:
    void restoreLink();
    void attachControls();
    void refreshReadouts();
    void restoreMeterTheme();
    void restoreScrew();
    void storeScrew();
    void followProcessorState();
    bool isMeterFace (const juce::Component* component) const noexcept;

    // Images first, so they outlive everything drawn from them.
    juce::Image backgroundImage, unlitOverlayImage, litOverlayImage;
    ScaledFrames background, unlitOverlay, litOverlay;

    PluginProcessor& pluginProcessor;
    const PageGrid grid;

    // Shared by the PRE and POST click areas, which draw nothing: the lever's legends are
    // printed on the page.
    LAFs::ButtonLAF clickAreaLook { 0, false, false };

    // Never shown; clicked by timer 0 so the host sees a change of the page's own settings.
    juce::ToggleButton infoDumpSwitch;

    IOMeter leftMeter, rightMeter;

    LAFs::SliderLAF inputLook { 3, LAFs::SliderLAF::knob };
    MSlider inputKnob;
    LAFs::SliderLAF outputLook { 2, LAFs::SliderLAF::knob };
    MSlider outputKnob;

    LAFs::ButtonLAF linkLook { 33, false, false };
    juce::ToggleButton linkSwitch;

    LAFs::ButtonLAF lowShelfSwitchLook { 2, false, false };
    MToggleButton lowShelfSwitch;
    LAFs::SliderLAF lowShelfGainLook { 10, LAFs::SliderLAF::knob };
    MSlider lowShelfGainKnob;

    LAFs::ButtonLAF highShelfSwitchLook { 2, false, false };
    MToggleButton highShelfSwitch;
    LAFs::SliderLAF highShelfGainLook { 11, LAFs::SliderLAF::knob };
    MSlider highShelfGainKnob;

    LAFs::ButtonLAF lowBiasSwitchLook { 2, false, false };
    MToggleButton lowBiasSwitch;
    LAFs::SliderLAF lowBiasLook { 10, LAFs::SliderLAF::knob };
    MSlider lowBiasKnob;

    LAFs::ButtonLAF highBiasSwitchLook { 2, false, false };
    MToggleButton highBiasSwitch;
    LAFs::SliderLAF highBiasLook { 11, LAFs::SliderLAF::knob };
    MSlider highBiasKnob;

    LAFs::SliderLAF tapeSwitchLook { 18, LAFs::SliderLAF::positionSwitch };
    MSlider tapeSwitch;
    LAFs::SliderLAF formulaSwitchLook { 20, LAFs::SliderLAF::positionSwitch };
    MSlider formulaSwitch;
    LAFs::SliderLAF ipsSwitchLook { 19, LAFs::SliderLAF::positionSwitch };
    MSlider ipsSwitch;

    LAFs::SliderLAF shelfPositionLook { 21, LAFs::SliderLAF::knob };
    MSlider shelfPositionSwitch;
    MToggleButton preArea, postArea;

    SliderLinker linker;

    // Never shown: its toggle state is the meter theme (off "Modern", on "Classic ").
    MToggleButton meterThemeSwitch;

    LAFs::SliderLAF vuScrewLook { 29, LAFs::SliderLAF::knob };
    MSlider vuScrew;

    // Bypass as timer 0 last saw it, so a change repaints the page (its unlit overlay)
    // and restates the switches' looks once.
    int bypassSeen = -1;
    // Open user gestures on the screw and its value when the first of them began.
    int screwGestures = 0;
    double screwAtGestureStart = 0.0;

    // Last, so they go before the controls they bind.
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    ButtonAttachment infoDumpAttachment;
    SliderAttachment inputAttachment, outputAttachment, shelfPositionAttachment;
    ButtonAttachment lowShelfSwitchAttachment;
    SliderAttachment lowShelfGainAttachment;
    ButtonAttachment highShelfSwitchAttachment;
    SliderAttachment highShelfGainAttachment;
    SliderAttachment ipsAttachment, tapeAttachment, formulaAttachment;
    ButtonAttachment lowBiasSwitchAttachment;
    SliderAttachment lowBiasAttachment;
    ButtonAttachment highBiasSwitchAttachment;
    SliderAttachment highBiasAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainGUI)
};
