#include "editor/lookandfeel/ButtonLAF.h"

#include "resources/Artwork.h"

#include <cmath>

namespace LAFs
{
namespace
{
constexpr int alternateFramesStyle = 20;
} // namespace

ButtonLAF::ButtonLAF (int styleToUse, bool shouldBlink, bool isMomentary)
    : style (styleToUse),
      blink (shouldBlink),
      momentary (isMomentary)
{
    loadImages (style);
}

ButtonLAF::~ButtonLAF()
{
    // The page destroys the button first; should it not, the button must not keep a
    // listener that is gone.
    if (auto* button = attachedButton.getComponent())
        button->removeMouseListener (this);
}

juce::Image ButtonLAF::frame (int index) const
{
    return juce::isPositiveAndBelow (index, frames.size()) ? frames.getReference (index) : juce::Image();
}

void ButtonLAF::repaintButton()
{
    if (style != 0)
        if (auto* button = attachedButton.getComponent())
            button->repaint();
}

void ButtonLAF::loadImages (int styleToLoad)
{
    // A style without artwork keeps what it had (nothing after construction).
    if (const auto* art = resources::buttonStyle (styleToLoad))
    {
        const bool useColourBlind = colourBlind != 0 && art->colourBlindStrip != resources::ImageId::none;
        strip = resources::image (useColourBlind ? art->colourBlindStrip : art->strip);
        frameCount = art->frames;
        if (art->zeroOverlay != resources::ImageId::none)
            zeroOverlay = resources::image (art->zeroOverlay);
    }
    useStrip (strip, frameCount);
}

void ButtonLAF::useStrip (const juce::Image& newStrip, int framesInStrip)
{
    strip = newStrip;
    frameCount = framesInStrip;
    frames = resources::cutFrames (strip, frameCount);
    offImage = frame (0);
    onImage = frame (1);
    repaintButton();
}

void ButtonLAF::setImageGeometry (float width, float height, float newDrawWidth, float newDrawHeight, float newCentreX,
                                  float newCentreY)
{
    imageWidth = width;
    imageHeight = height;
    centreX = newCentreX > 0.0f ? newCentreX : width * 0.5f;
    centreY = newCentreY > 0.0f ? newCentreY : height * 0.5f;
    if (newDrawWidth > 0.0f)
    {
        drawWidth = newDrawWidth;
        drawHeight = newDrawHeight;
    }
    else
    {
        drawWidth = width;
        drawHeight = height;
    }
    attachPending = true;
}

void ButtonLAF::setState (int state)
{
    if (state != -1)
    {
        offImage = frame (0);
        onImage = state == 0 ? frame (1) : frame (0);
    }
    repaintButton();
}

void ButtonLAF::setDisplayedValue (juce::Slider& knob)
{
    setDisplayedValue (knob.getValue());
}

void ButtonLAF::setDisplayedValue (double value)
{
    // Truncated toward zero: 0.009 shows as 0.00, so the overlay means "reads 0.00".
    const auto shown = static_cast<float> (std::trunc (value * 100.0) / 100.0);
    // Only the overlay depends on the value, so an unchanged value needs no repaint (the
    // main page passes every slider change through here).
    if (shown == displayedValue)
        return;
    displayedValue = shown;
    repaintButton();
}

void ButtonLAF::setAlternateFrames (bool alternate)
{
    if (style != alternateFramesStyle)
        return;
    if (const auto* art = resources::buttonStyle (style))
    {
        strip = resources::image (art->strip);
        frameCount = art->frames;
    }
    frames = resources::cutFrames (strip, frameCount);
    offImage = frame (alternate ? 2 : 0);
    onImage = frame (alternate ? 3 : 1);
}

void ButtonLAF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    if (attachPending)
    {
        attachedButton = &button;
        button.addMouseListener (this, true); // JUCE ignores a second registration
        attachPending = false;
    }

    drawArea = { centreX - drawWidth * 0.5f, centreY - drawHeight * 0.5f, drawWidth, drawHeight };
    const bool on = button.getToggleState();
    g.drawImage (on ? onImage : offImage, drawArea, juce::RectanglePlacement::stretchToFit);
    if (on && displayedValue == 0.0f)
        g.drawImage (zeroOverlay, drawArea, juce::RectanglePlacement::stretchToFit);
}

void ButtonLAF::mouseUp (const juce::MouseEvent&)
{
    if (momentary)
        startTimer (releaseTimer, releaseTimeMs);
    if (blink)
    {
        blinkPhase = true;
        startTimer (blinkTimer, blinkIntervalMs);
    }
}

void ButtonLAF::timerCallback (int timerID)
{
    if (timerID == releaseTimer)
    {
        // Back off without a notification: no listener and no parameter attachment hears it.
        if (auto* button = attachedButton.getComponent())
            button->setToggleState (false, juce::dontSendNotification);
        stopTimer (releaseTimer);
    }
    else if (timerID == blinkTimer)
    {
        onImage = blinkPhase ? frame (0) : frame (1);
        blinkPhase = !blinkPhase;
        // The lit frame is only seen while the button is on; an off button looks the same.
        if (auto* button = attachedButton.getComponent())
            if (button->getToggleState())
                repaintButton();
    }
}
} // namespace LAFs
