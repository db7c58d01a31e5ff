#pragma once

#include "dsp/LevelDetector.h"
#include "editor/controls/MToggleButton.h"
#include "editor/lookandfeel/ButtonLAF.h"
#include "pages/ScaledFrames.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class PluginProcessor;

// One of the main page's two VU meters: the input and the output needle of one channel,
// two readouts that hold the highest recent input and output level, the raw-input key
// (where the processor takes its input level from) and, by theme, the equaliser activity
// glow ("Modern", dBFS face) or the overload lamp ("Classic ", VU face).
//
// The face, its scale and the unlit lamps are printed on the main page's images; the
// meter draws only what moves. Timer 0 polls the four meter sources every 30 ms. Each
// needle runs through a level detector, one detector step per poll, which gives the
// needles their ballistics; the VU screw on the page scales the detector times.
//
// A poll repaints only the parts whose picture changes: a needle that moves to another
// frame, a readout whose text or colour changes, the glow (at most every fourth poll) or
// the lamp. While a needle
// settles within its frame, the poll takes the detector step itself, so the ballistics
// run at one step per poll whether or not a paint follows.
//
// Message thread only. The sources read values the audio thread writes through atomics.
class IOMeter : public juce::Component,
                public juce::MultiTimer,
                public juce::Slider::Listener,
                public juce::Button::Listener
{
public:
    using Source = std::function<float()>;

    static constexpr int pollTimer = 0;
    static constexpr int inputHoldTimer = 1;
    static constexpr int outputHoldTimer = 2;
    static constexpr int overloadLampTimer = 5;
    // Reads the raw-input option once a preset job has let the preset files go.
    static constexpr int rawInputReadTimer = 6;

    static constexpr int pollIntervalMs = 30;
    static constexpr int inputHoldMs = 1000;
    static constexpr int outputHoldMs = 800;
    static constexpr int overloadLampMs = 150;
    static constexpr int rawInputReadRetryMs = 50;

    static constexpr int modernTheme = 0;
    static constexpr int classicTheme = 1;

    // The readouts' ramp: 5 ms at 44.1 kHz counted in steps; a rise skips past its end
    // (the readout jumps), a fall after the hold takes 20 steps per poll.
    static constexpr int holdRampSteps = 220;
    static constexpr int holdRiseSkip = 300;
    static constexpr int holdFallSkip = 20;

    // Levels at and above this are drawn in dark red.
    static constexpr float readoutWarningDb = -3.0f;
    static constexpr float overloadInputPeakDb = -10.0f;
    // The glow is full at this much total gain change of the five bands (dB).
    static constexpr float fullActivityDb = 10.0f;
    static constexpr float activityFloorDb = -55.0f;

    static constexpr int needleFrameCount = 140;

    // The glow is ambient light over the whole face: a change of it repaints the face at
    // most every fourth poll (about eight times a second), while the needles move at every
    // poll. It goes out, or comes on, at once.
    static constexpr int glowRepaintPolls = 4;

    // The needle scales: the dBFS face spans -60 to 0 dB; the VU face runs straight up to
    // -38 dB (-20 VU) and along a cubic from there to its end at -15 dB (+3 VU).
    static constexpr float scaleFloorDb = -60.0f;
    static constexpr float modernTopDb = 0.0f;
    static constexpr float classicKneeDb = -38.0f;
    static constexpr float classicTopDb = -15.0f;

    // Mode 0 is the left meter, 1 the right one.
    IOMeter (PluginProcessor& processor, Source inputLevelSource, Source inputPeakSource, Source outputLevelSource,
             Source outputPeakSource, int mode);
    ~IOMeter() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback (int timerID) override;
    void sliderValueChanged (juce::Slider*) override {}
    void buttonClicked (juce::Button* button) override;

    // The VU screw, -5 to 5: above 0 the detector times grow by 60 % of their base per
    // unit, below 0 they shrink by 10 % per unit.
    void setScrewPosition (float screw);

    // One needle: one step of its detector fed with the level (dB), and the frame the
    // theme's scale gives the detector's output.
    static int needleFrame (float levelDb, LevelDetector& detector, int theme) noexcept;
    // The frame for a settled level in dB.
    static int frameForLevel (double levelDb, int theme) noexcept;

    // The glow's opacity: the five bands' total gain change over 10 dB, nothing while the
    // tape is through, the host is stopped or the input is below -55 dB.
    float activityOpacity() const noexcept;

    // The readout's text and colour for a held value.
    static juce::String readoutText (float heldDb);
    static juce::Colour readoutColour (float heldDb) noexcept;

    // Written by the main page, which repaints the meter after a theme change.
    int theme = modernTheme;
    // The other meter's raw-input key, set by the main page once both meters exist; the
    // two keys always show the same state. Not owned; null until set.
    juce::Button* partnerToggle = nullptr;

    juce::ToggleButton& getRawInputToggle() noexcept { return rawInputToggle; }
    const LAFs::ButtonLAF& getRawInputLook() const noexcept { return rawInputLook; }
    const LevelDetector& getInputDetector() const noexcept { return inputDetector; }
    const LevelDetector& getOutputDetector() const noexcept { return outputDetector; }
    float getInputLevel() const noexcept { return inputLevel; }
    float getOutputLevel() const noexcept { return outputLevel; }
    float getInputHold() const noexcept { return inputHold.getCurrentValue(); }
    float getOutputHold() const noexcept { return outputHold.getCurrentValue(); }
    bool isOverloadLampLit() const noexcept { return overLamp; }
    int getMode() const noexcept { return mode; }
    bool isRawInputReadPending() const noexcept { return rawInputReadPending; }

    juce::Rectangle<float> getNeedleArea() const noexcept { return needleArea; }
    juce::Rectangle<int> getInputReadoutArea() const noexcept;
    juce::Rectangle<int> getOutputReadoutArea() const noexcept;
    juce::Rectangle<int> getLampArea() const noexcept;

private:
    // What the last paint put on screen, so a poll knows what changed. -1 or an empty
    // text: not known (a paint that did not cover the part).
    struct Shown
    {
        int theme = -1;
        int inputFrame = -1, outputFrame = -1;
        juce::String inputText, outputText;
        juce::uint32 inputColour = 0, outputColour = 0;
        int activityAlpha = -1;
        int lamp = -1;
    };

    void pollSources();
    void updateHold (juce::SmoothedValue<float>& hold, float level, int& mayFall, int holdTimer, int holdMs);
    void updateOverload();
    void repaintWhatChanged();
    void drawReadout (juce::Graphics& g, juce::Rectangle<int> area, float heldDb);
    void applyRawInputOption (const juce::var& stored);
    bool tryReadRawInputOption();

    PluginProcessor& processor;
    Source inputLevelSource, inputPeakSource, outputLevelSource, outputPeakSource;
    float inputLevel = -100.0f, outputLevel = -100.0f;
    juce::Array<juce::Image> inputNeedleFrames, outputNeedleFrames;
    juce::SmoothedValue<float> inputHold, outputHold;
    int inputMayFall = 1, outputMayFall = 1;
    float inputPeak = -60.0f, outputPeak = -60.0f;
    bool overLamp = false;
    float overTracker = -100.0f;
    bool overArmed = false;
    juce::Rectangle<float> needleArea;
    LevelDetector inputDetector, outputDetector;
    std::array<juce::Image, 4> activityOverlays;
    juce::Image lampImage, overLampImage;
    const int mode;
    const float baseAttackMs = 0.5f, baseReleaseMs = 0.7f;
    bool rawInputReadPending = false;
    int pendingReadClicks = 0;
    Shown shown;
    int pollsSinceGlowRepaint = glowRepaintPolls;

    // The glow overlays scaled once for the meter's size: every paint of the face draws
    // them, so a paint blits them rather than resampling the 2x artwork.
    ScaledFrames glow;

    LAFs::ButtonLAF rawInputLook { 48, false, false };
    MToggleButton rawInputToggle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IOMeter)
};
