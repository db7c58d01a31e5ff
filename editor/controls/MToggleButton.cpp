/*
 * Limits a toggle button's clicks to a rectangle scaled from its current size.
 */
#include "editor/controls/MToggleButton.h"

MToggleButton::MToggleButton() = default;

MToggleButton::MToggleButton (const juce::String& name)
{
    setName (name);
}

MToggleButton::~MToggleButton() = default;

bool MToggleButton::hitTest (int x, int y)
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const juce::Rectangle<float> r (w * hitX, h * hitY, w * hitW, h * hitH);
    const auto px = static_cast<float> (x), py = static_cast<float> (y);
    // At width 100, hitX 0.5 and hitW 0.25 accept x from 50 to 74.
    return r.getX() <= px && px < r.getRight() && r.getY() <= py && py < r.getBottom();
}
