#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Hides the editor's change of size behind a short fade to black: it fades in to opaque
// black in ten 5 ms steps, runs its callback once (which resizes the window and lays the
// pages out again), then fades out in ten steps. Clicks always pass through it to the
// controls below. After the first transition it stays a child of the editor and draws
// nothing at alpha 0. Message thread only.
class TransitionComponent : public juce::Component, public juce::MultiTimer
{
public:
    static constexpr int fadeInTimer = 0;
    static constexpr int callbackTimer = 1;
    static constexpr int fadeOutTimer = 2;
    static constexpr int stepIntervalMs = 5;
    static constexpr float alphaStep = 0.1f;
    // Room below the editor for the window to grow into while covered.
    static constexpr int heightFactor = 3;

    TransitionComponent();
    ~TransitionComponent() override;

    // Shows the overlay as a child of parent, over the parent's whole width and three times
    // its height from the parent's top-left corner, and starts the fade in. Starting again
    // while a transition runs fades in from the present opacity, and the one callback still
    // due runs once the overlay is opaque.
    void start (juce::Component& parent);

    // Run once the overlay is opaque; set by the owner after start.
    std::function<void()> callback;

    void paintOverChildren (juce::Graphics& g) override;
    void timerCallback (int timerID) override;

    float getAlpha() const noexcept { return alpha; }

private:
    float alpha = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransitionComponent)
};
