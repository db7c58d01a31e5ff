#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A slider whose clickable area can be limited to a rectangle. It paints through its
// look-and-feel with JUCE's own Slider::paint (which hands the look-and-feel the slider
// rectangle and the value's position) and adds no frame of its own.
//
// Owners name it after the parameter it controls (the editor finds controls by it) or give
// it a short name of their own. An owner that limits the clickable area sets hitMode to 1
// and the rectangle right after construction.
class MSlider : public juce::Slider
{
public:
    explicit MSlider (const juce::String& name);
    ~MSlider() override;

    // hitMode 1: only the rectangle (x, y, w, h as fractions of the width and height, half
    // open) takes the mouse. hitMode 0: the whole component, as any component.
    bool hitTest (int x, int y) override;

    // A disabled slider stops following the mouse at once, in the middle of a drag too (the
    // editor disables a knob whose parameter it suspends while the knob is being pressed).
    void mouseDrag (const juce::MouseEvent& event) override;

    int hitMode = 0;
    float hitRectX = 1.0f, hitRectY = 1.0f, hitRectW = 1.0f, hitRectH = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MSlider)
};
