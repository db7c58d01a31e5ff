#include "editor/TransitionComponent.h"

TransitionComponent::TransitionComponent()
{
    setOpaque (false);
    setInterceptsMouseClicks (false, true);
}

TransitionComponent::~TransitionComponent() = default;

void TransitionComponent::start (juce::Component& parent)
{
    setVisible (true);
    if (getParentComponent() != &parent)
        parent.addChildComponent (this);
    // In the parent's own coordinates: its top-left corner, whatever its position in the
    // window.
    setBounds (0, 0, parent.getWidth(), parent.getHeight() * heightFactor);
    toFront (false);

    // A start during the fade-out (or with the callback pending) must not leave the fade
    // out running against the fade in: only the fade in runs from here.
    stopTimer (callbackTimer);
    stopTimer (fadeOutTimer);
    startTimer (fadeInTimer, stepIntervalMs);
}

void TransitionComponent::timerCallback (int timerID)
{
    if (timerID == fadeInTimer)
    {
        alpha += alphaStep;
        if (alpha >= 1.0f)
        {
            stopTimer (fadeInTimer);
            startTimer (callbackTimer, stepIntervalMs);
            alpha = 1.0f;
        }
    }
    else if (timerID == callbackTimer)
    {
        stopTimer (callbackTimer);
        startTimer (fadeOutTimer, stepIntervalMs);
        if (callback)
            callback();
    }
    else if (timerID == fadeOutTimer)
    {
        alpha -= alphaStep;
        if (alpha <= 0.0f)
        {
            stopTimer (fadeOutTimer);
            alpha = 0.0f;
        }
    }
    repaint();
}

void TransitionComponent::paintOverChildren (juce::Graphics& g)
{
    if (alpha <= 0.0f)
        return;
    const auto alphaByte = alpha >= 1.0f ? 255 : juce::roundToInt (alpha * 255.0f);
    g.fillAll (juce::Colours::black.withAlpha (static_cast<juce::uint8> (alphaByte)));
}
