#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A toggle button whose clickable area is a fraction of its bounds: the shelf and bias
// switches take clicks only over their legend window, not over the label the page prints
// beside it. It paints with JUCE's own Button::paint, so its look-and-feel draws it.
class MToggleButton : public juce::ToggleButton
{
public:
    MToggleButton();
    explicit MToggleButton (const juce::String& name);
    ~MToggleButton() override;

    // The point hits when it lies in (w x hitX, h x hitY, w x hitW, h x hitH), half open.
    // The rectangle may reach past the button's edges.
    bool hitTest (int x, int y) override;

    float hitX = 0.0f, hitY = 0.0f, hitW = 1.0f, hitH = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MToggleButton)
};
