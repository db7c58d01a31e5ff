/*
 * Narrows where a JUCE slider takes the mouse and drops drag events while it is disabled.
 */
#include "editor/controls/MSlider.h"

MSlider::MSlider (const juce::String& name)
    : juce::Slider (name)
{
}

MSlider::~MSlider() = default;

bool MSlider::hitTest (int x, int y)
{
    if (hitMode != 1)
        return juce::Slider::hitTest (x, y);

    // The default fractions of 1 start the rectangle at the far corner, so nothing hits until the
    // owner sets it.
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const juce::Rectangle<float> r (w * hitRectX, h * hitRectY, w * hitRectW, h * hitRectH);
    const auto px = static_cast<float> (x), py = static_cast<float> (y);
    return r.getX() <= px && px < r.getRight() && r.getY() <= py && py < r.getBottom();
}

void MSlider::mouseDrag (const juce::MouseEvent& event)
{
    if (isEnabled())
        juce::Slider::mouseDrag (event);
}
