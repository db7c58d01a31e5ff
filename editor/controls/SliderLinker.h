#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PluginProcessor;

// Ties two sliders together (the main page's input and output gain): while linked, or while
// the user holds Shift, moving one moves the other by the same amount, the opposite way by
// default; Shift and Alt move it the same way. Linked, the two values keep their sum while
// the user turns either knob.
//
// Only the user's own gestures on the two sliders are followed (a drag, the mouse wheel, a
// typed value): a value that the host, a state restore, an A/B switch or a preset load
// gives a slider leaves the other one alone, so a restored state keeps both values as
// stored. Each gesture starts from the values the two sliders have when it begins. The
// follower stops at its range limit while the dragged slider keeps the value the user
// gave it.
//
// It is a Component only to listen to the two sliders' mouse; it is never shown. Message
// thread only. Both sliders must outlive it or go with it.
class SliderLinker : public juce::Component, public juce::Slider::Listener
{
public:
    SliderLinker (PluginProcessor& processor, juce::Slider& a, juce::Slider& b);
    ~SliderLinker() override;

    // The link switch's state; the movement starts again from the two current values.
    void setLinked (bool shouldBeLinked);
    bool isLinked() const noexcept { return linked; }

    // A Shift press (without Ctrl) on either slider starts the movement again from the two
    // current values.
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent&) override {}

    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;

    // The keyboard's modifier keys as they are now, read while a value changes (JUCE's
    // last-known keys miss a key pressed while the window has no focus). Tests hand in
    // their own keyboard.
    std::function<juce::ModifierKeys()> readModifierKeys = []
    { return juce::ModifierKeys::getCurrentModifiersRealtime(); };

    bool reverseWhenLinked = true;
    bool bDrivesA = true;
    // How the other slider is told of its new value (its attachment then tells the host).
    juce::NotificationType notification = juce::sendNotification;

    float getStartA() const noexcept { return startA; }
    float getStartB() const noexcept { return startB; }

private:
    void rebase();
    bool isInUserGesture (const juce::Slider* slider) const noexcept;

    PluginProcessor& processor;
    juce::Component::SafePointer<juce::Slider> sliderA, sliderB;
    bool linked = false;
    float startA = 0.0f, startB = 0.0f;
    bool lastShiftOnly = false, lastShiftAlt = false;
    // Open user gestures per slider (JUCE brackets every drag, wheel move and typed value
    // with drag-start and drag-end notifications).
    int gesturesA = 0, gesturesB = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderLinker)
};
