/*
 * Converts positions on a page's double-size design grid into pixels and makes sliders and buttons
 * children of that page. The page's width or height is read on every call, so results hold only
 * until the next resize and bounds must then be worked out again. Horizontal scaling through the
 * static functions uses double precision, while vertical scaling follows the choice made at
 * construction.
 */
#include "pages/PageGrid.h"

// Keeps a reference to the page, which must outlive the grid.
PageGrid::PageGrid (juce::Component& pageToLayOut, int designWidthToUse, int designHeightToUse,
                    Precision precision) noexcept
    : page (pageToLayOut),
      designWidth (designWidthToUse),
      designHeight (designHeightToUse),
      verticalPrecision (precision)
{
    jassert (designWidth > 0 && designHeight > 0);
}

float PageGrid::scaleExact (double gridValue, int size, int designSize, Precision precision) noexcept
{
    if (designSize <= 0)
        return 0.0f;
    // Evaluated left to right, as the artwork's positions were worked out.
    if (precision == Precision::singlePrecision)
        return static_cast<float> (gridValue) * 0.5f * static_cast<float> (size) / static_cast<float> (designSize);
    return static_cast<float> (gridValue * 0.5 * static_cast<double> (size) / static_cast<double> (designSize));
}

// For example, grid 101 on a page 1176 wide with design width 784 gives 101 x 0.5 x 1176 / 784 =
// 75.75, hence 75; -101 gives -75.
int PageGrid::scale (double gridValue, int size, int designSize, Precision precision) noexcept
{
    if (designSize <= 0)
        return 0;
    if (precision == Precision::singlePrecision)
        return static_cast<int> (static_cast<float> (gridValue) * 0.5f * static_cast<float> (size) /
                                 static_cast<float> (designSize));
    return static_cast<int> (gridValue * 0.5 * static_cast<double> (size) / static_cast<double> (designSize));
}

int PageGrid::scaleX (double gridX) const noexcept
{
    return scale (gridX, page.getWidth(), designWidth, Precision::doublePrecision);
}

int PageGrid::scaleY (double gridY) const noexcept
{
    return scale (gridY, page.getHeight(), designHeight, verticalPrecision);
}

float PageGrid::scaleXExact (double gridX) const noexcept
{
    return scaleExact (gridX, page.getWidth(), designWidth, Precision::doublePrecision);
}

float PageGrid::scaleYExact (double gridY) const noexcept
{
    return scaleExact (gridY, page.getHeight(), designHeight, verticalPrecision);
}

juce::Rectangle<int> PageGrid::bounds (double x, double y, double w, double h) const noexcept
{
    // The right edge can fall short of the scaled sum: at 1.5 times design size, x = 101 and w =
    // 101 end at 75 + 75 = 150, while scaleX (202) is 151.
    return { scaleX (x), scaleY (y), scaleX (w), scaleY (h) };
}

juce::Rectangle<float> PageGrid::imageArea (int x, int y, int w, int h) const noexcept
{
    const int width = page.getWidth();
    const int height = page.getHeight();
    // The integer product v * width must fit in an int. Both directions use float here, whatever
    // verticalPrecision says.
    auto across = [this, width] (int v)
    { return static_cast<float> (v * width) * 0.5f / static_cast<float> (designWidth); };
    auto down = [this, height] (int v)
    { return static_cast<float> (v * height) * 0.5f / static_cast<float> (designHeight); };
    return { across (x), down (y), across (w), down (h) };
}

void PageGrid::placeComponent (double x, double y, double w, double h, juce::Component& component) const
{
    component.setBounds (bounds (x, y, w, h));
}

void PageGrid::attachSlider (juce::Slider& slider, juce::LookAndFeel& lookAndFeel,
                             juce::Slider::Listener* listener) const
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // The slider does not own the look-and-feel, which must stay alive while the slider uses it.
    slider.setLookAndFeel (&lookAndFeel);
    if (listener != nullptr)
        slider.addListener (listener);
    page.addAndMakeVisible (slider);
}

void PageGrid::attachButton (juce::Button& button, juce::LookAndFeel& lookAndFeel, juce::Button::Listener* listener,
                             bool announceNow) const
{
    button.setClickingTogglesState (true);
    button.setLookAndFeel (&lookAndFeel);
    page.addAndMakeVisible (button);
    if (listener != nullptr)
    {
        button.addListener (listener);
        // Calls this listener directly, without toggling the button or notifying others. The
        // button already has its look and parent by now, but whatever the callback touches must be
        // ready too.
        if (announceNow)
            listener->buttonClicked (&button);
    }
}
