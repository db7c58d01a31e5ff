#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace LAFs
{
// Draws one knob or switch of the editor from its style's embedded artwork and gives the
// switches their click behaviour. The variant says how the slider behaves:
//
//   0  knob: a filmstrip frame chosen from the slider's position, and a value label below
//      the knob that fades in while the mouse is over the slider and out a second after it
//      left (the label opens a text editor on a click while it is visible);
//   1  position switch: two or three positions side by side or stacked; a left click
//      selects the position under the mouse, a right click steps to the next one;
//   2  stepping switch: a left click steps the value up, a right click down, wrapping.
//
// Every knob follows a plain drag; Ctrl or the right button turns the drag into JUCE's
// velocity mode with a low sensitivity, for fine moves.
//
// A page owns one per slider, declared before the slider (the slider and its label go
// first), installs it with setLookAndFeel (before or after the slider has a parent) and
// calls setImageGeometry after every layout. The look-and-feel attaches itself to its
// slider (mouse, slider and key listener) on the first draw after construction or after
// setImageGeometry. It is a Component only to listen to the slider's mouse; it is never
// shown. Message thread only.
class SliderLAF : public juce::Component,
                  public juce::LookAndFeel_V4,
                  public juce::MultiTimer,
                  public juce::Label::Listener,
                  public juce::KeyListener,
                  public juce::Slider::Listener
{
public:
    enum Variant
    {
        knob = 0,
        positionSwitch = 1,
        steppingSwitch = 2
    };

    // The value label's animation: timer 0 fades it in, timer 2 waits after the mouse
    // left, timer 1 fades it out.
    static constexpr int fadeInTimer = 0;
    static constexpr int fadeOutTimer = 1;
    static constexpr int fadeOutDelayTimer = 2;
    static constexpr int fadeInIntervalMs = 25;
    static constexpr int fadeOutIntervalMs = 50;
    static constexpr int fadeOutDelayMs = 1000;
    static constexpr float fadeInStep = 0.2f;
    static constexpr float fadeOutStep = 0.1f;
    // Below this the label is not editable: an invisible label must not open an editor.
    static constexpr float editableAlpha = 0.01f;

    // Fine dragging (Ctrl, or the right button): JUCE's velocity mode with these settings.
    static constexpr double fineSensitivity = 0.01;
    static constexpr int fineThreshold = 0;
    static constexpr double fineOffset = 0.1;

    SliderLAF (int style, int variant);
    ~SliderLAF() override;

    // Component and LookAndFeel both declare these; on a look-and-feel the colour table
    // is the LookAndFeel's.
    using juce::Component::keyPressed;
    using juce::LookAndFeel::findColour;
    using juce::LookAndFeel::isColourSpecified;
    using juce::LookAndFeel::setColour;

    // Loads the style's artwork: the filmstrip and its frames, the zero marker (style 9),
    // the position frame pairs and the inactive image (style 14, which takes its
    // colour-blind image while colourBlind is set). Earlier frames and pairs are replaced.
    // A style without artwork gives empty frames, which draw nothing. The editor calls it
    // again after changing colourBlind.
    void loadImages (int styleToLoad);

    // The slider's size and, for artwork smaller than or offset within it, the drawn size
    // and the centre as fractions (x of the width, y of the drawn image's own height). Zero
    // keeps the previous drawn size or centre. The next draw attaches again (the value
    // label is laid out for the new size).
    void setImageGeometry (float width, float height, float drawWidth, float drawHeight, float centreFractionX,
                           float centreFractionY);

    // Set while the tape is switched through or the plug-in is bypassed: a position switch
    // is then drawn without its lit frame (style 14 shows its inactive image on every
    // position). Other styles look the same. Repaints only when the flag changes, since the
    // pages call it from their polling timers.
    void setActive (bool flag);

    // juce::Slider::LookAndFeelMethods
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float startAngle,
                           float endAngle, juce::Slider& slider) override;
    juce::Label* createSliderTextBox (juce::Slider& slider) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

    // juce::TextEditor::LookAndFeelMethods: the value label's editor has no fill and no
    // outline of its own (the label's colours show), centred text in the label's face.
    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}

    // The slider's mouse (and its children's: the value label).
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    // JUCE's value label swallows the mouse wheel: a wheel over the label (the lower part of
    // a knob) turns the knob as it does anywhere else on it.
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    void timerCallback (int timerID) override;

    // juce::Label::Listener: never registered on these sliders' labels.
    void labelTextChanged (juce::Label*) override {}
    void editorShown (juce::Label*, juce::TextEditor&) override {}
    void editorHidden (juce::Label*, juce::TextEditor&) override {}

    // juce::KeyListener: refreshes JUCE's modifier keys (the click rules read them) and
    // lets the key go on.
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    // juce::Slider::Listener: the drawing reads the value at every paint; the drag
    // notifications tell a switch click whether the slider's own gesture is open.
    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    // Frame i of a filmstrip of n frames at proportional position p.
    static int frameIndexFor (int frameCount, float proportion);

    int getStyle() const noexcept { return style; }
    int getVariant() const noexcept { return variant; }
    int getFrameCount() const noexcept { return frameCount; }
    const juce::Array<juce::Image>& getFrames() const noexcept { return frames; }
    const juce::Image& getZeroMarker() const noexcept { return zeroMarker; }
    const juce::Image& getInactiveImage() const noexcept { return inactiveImage; }
    juce::Rectangle<float> getDrawArea() const noexcept { return drawArea; }
    const std::vector<juce::Rectangle<float>>& getPositionAreas() const noexcept { return positionAreas; }
    // Position i's unlit (first) and lit (second) frame.
    const std::vector<std::pair<juce::Image, juce::Image>>& getPositionFrames() const noexcept
    {
        return positionFrames;
    }
    bool isInactive() const noexcept { return inactive != 0; }
    juce::Slider* getAttachedSlider() const noexcept { return attachedSlider.getComponent(); }
    juce::Label* getValueLabel() const noexcept { return valueLabel.getComponent(); }
    float getLabelAlpha() const noexcept { return labelAlpha; }
    const juce::Font& getValueLabelFont() const noexcept { return labelFont; }

    // Written by the editor (colour-blind mode, then loadImages) and by an owner whose
    // stepping switch has another number of values.
    int colourBlind = 0;
    int stepCount = 3;

private:
    void attachTo (juce::Slider& slider);
    void computeDrawArea();
    void drawPositionSwitch (juce::Graphics& g, int value);
    void clickPositionSwitch (const juce::MouseEvent& event, juce::Slider& slider);
    void clickSteppingSwitch (const juce::MouseEvent& event, juce::Slider& slider);
    void setValueAsGesture (juce::Slider& slider, double value);
    void setLabelAlpha (float alpha);
    bool animatesLabel() const noexcept;
    bool hasPositionAreas() const noexcept;

    const int variant;
    const int style;
    int frameCount = 100;
    juce::Array<juce::Image> frames;
    juce::Rectangle<float> drawArea;
    juce::Image zeroMarker;
    float imageWidth = 90.0f, imageHeight = 90.0f;
    float drawWidth = 0.0f, drawHeight = 0.0f;
    float centreFractionX = 0.0f, centreFractionY = 0.0f;
    bool attachPending = true;
    juce::Component::SafePointer<juce::Label> valueLabel;
    juce::Component::SafePointer<juce::Slider> attachedSlider;
    juce::Font labelFont;
    // A position switch: its number of positions (0 for a filmstrip), stacked or side by
    // side, each position's area at the last draw and its (unlit, lit) frames.
    int positionCount = 0;
    bool positionsSideBySide = false;
    std::vector<juce::Rectangle<float>> positionAreas;
    std::vector<std::pair<juce::Image, juce::Image>> positionFrames;
    juce::Image inactiveImage;
    int inactive = 0;

    // The label's opacity as the animation counts it (the component rounds its own to
    // 1/255, which would change the number of steps).
    float labelAlpha = 0.0f;
    // The slider's own drag gesture is open (its first press, before a switch disables it).
    bool sliderGestureOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderLAF)
};
} // namespace LAFs
