#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace LAFs
{
// Draws one toggle button from its style's embedded image strip: frame 0 while the
// button is off, frame 1 while it is on. It can release a momentary button a moment
// after the mouse lets go (without telling any listener), make a button's lit frame
// blink, show a switch dimmed (setState), switch between two frame pairs (the A/B copy
// button) and, on the shelf and bias switches, lay a half-lit overlay over the lit frame
// while the associated knob stands at 0.00.
//
// A page owns one per button, declared before the button so the button goes first; it
// installs it with setLookAndFeel and calls setImageGeometry after every layout. The
// look-and-feel attaches itself to its button (as a mouse listener) on the first draw.
// It is a Component only to listen to the button's mouse; it is never shown.
// Message thread only.
class ButtonLAF : public juce::Component,
                  public juce::LookAndFeel_V4,
                  public juce::MultiTimer,
                  public juce::Button::Listener
{
public:
    // Timer 3 releases a momentary button; timer 4 makes the lit frame blink.
    static constexpr int releaseTimer = 3;
    static constexpr int blinkTimer = 4;
    static constexpr int blinkIntervalMs = 500;
    static constexpr int defaultReleaseTimeMs = 300;

    ButtonLAF (int style, bool blink, bool momentary);
    ~ButtonLAF() override;

    // Component and LookAndFeel both declare these; on a look-and-feel the colour table
    // is the LookAndFeel's.
    using juce::LookAndFeel::findColour;
    using juce::LookAndFeel::isColourSpecified;
    using juce::LookAndFeel::setColour;

    // Loads the style's strip (its colour-blind strip for styles 2 and 3 while colourBlind
    // is set, and the zero overlay of style 2), cuts its frames and shows frames 0 and 1.
    // A style without artwork loads nothing. The editor calls it again after changing
    // colourBlind.
    void loadImages (int styleToLoad);

    // Cuts the frames from a strip and shows frames 0 and 1; a strip that did not decode
    // gives empty frames, which draw nothing.
    void useStrip (const juce::Image& newStrip, int frames);

    // The button's size and, where the artwork is smaller than or offset within it, the
    // drawn size and centre (a zero keeps the default: the whole button, centred).
    void setImageGeometry (float width, float height, float drawWidth, float drawHeight, float centreX, float centreY);

    // 0: the normal frames; 1 (any value but 0 and -1): the off frame whatever the toggle
    // state (a dimmed switch); -1: only repaints.
    void setState (int state);

    // The value of the knob tied to this switch, truncated to hundredths; the zero overlay
    // shows over the lit frame while it is exactly 0.
    void setDisplayedValue (juce::Slider& knob);
    void setDisplayedValue (double value);

    // Style 20 only: frames 2 and 3 instead of 0 and 1 (copy B to A while B is live).
    void setAlternateFrames (bool alternate);

    // juce::Button::LookAndFeelMethods
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;

    // The served button's mouse: a release starts the momentary release and the blink.
    void mouseUp (const juce::MouseEvent& event) override;

    void timerCallback (int timerID) override;

    // juce::Button::Listener: nothing to do; the toggle state is read at every draw.
    void buttonClicked (juce::Button*) override {}
    void buttonStateChanged (juce::Button*) override {}

    int getStyle() const noexcept { return style; }
    const juce::Array<juce::Image>& getFrames() const noexcept { return frames; }
    const juce::Image& getOnImage() const noexcept { return onImage; }
    const juce::Image& getOffImage() const noexcept { return offImage; }
    const juce::Image& getZeroOverlay() const noexcept { return zeroOverlay; }
    juce::Rectangle<float> getDrawArea() const noexcept { return drawArea; }
    float getDisplayedValue() const noexcept { return displayedValue; }
    juce::Button* getAttachedButton() const noexcept { return attachedButton.getComponent(); }

    // Written by the editor (colour-blind mode, then loadImages) and by the preset bar
    // (its buttons release after 100 ms).
    int colourBlind = 0;
    int releaseTimeMs = defaultReleaseTimeMs;

private:
    void repaintButton();
    juce::Image frame (int index) const;

    const int style;
    bool blinkPhase = true;
    const bool blink;
    juce::Component::SafePointer<juce::Button> attachedButton;
    const bool momentary;
    int frameCount = 2;
    juce::Array<juce::Image> frames;
    juce::Image strip;
    juce::Image onImage, offImage;
    juce::Rectangle<float> drawArea;
    float imageWidth = 90.0f, imageHeight = 90.0f;
    float drawWidth = 0.0f, drawHeight = 0.0f;
    float centreX = 0.0f, centreY = 0.0f;
    bool attachPending = true;
    float displayedValue = 0.0f;
    juce::Image zeroOverlay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonLAF)
};
} // namespace LAFs
