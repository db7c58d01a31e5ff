#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The layout and attach operations every page shares. A page is drawn from artwork of
// its own design size (the main page 784 x 255, the tape-effects bar 784 x 177, the
// effects page 784 x 330) and gives every position on a grid twice that size; at any
// window size a grid value scales by the page's current width over the design width
// (across) and height over the design height (down), truncated toward zero:
//
//     x' = trunc (x x 0.5 x W / designWidth)      y' = trunc (y x 0.5 x H / designHeight)
//
// The bar and the effects page scale down in single precision (their positions were
// worked out that way); a grid keeps each page's choice, so a value that falls within
// rounding of a pixel edge lands where that page's artwork expects it.
//
// A grid reads the page's size at every call, so it is made once (a page member) and
// used from resized(). Message thread only.
// Where a look-and-feel draws its artwork inside a control: a drawn size on the grid
// (scaled, not truncated) and, for sliders, the centre as fractions of the control; a
// zero keeps the look-and-feel's own default. (Outside PageGrid so that its default
// values can serve PageGrid's default arguments: clang does not allow that for a
// class nested in the one being defined.)
struct PageImageGeometry
{
    double drawWidth = 0.0, drawHeight = 0.0;
    double centreX = 0.0, centreY = 0.0;
};

class PageGrid
{
public:
    enum class Precision
    {
        doublePrecision,
        singlePrecision
    };

    PageGrid (juce::Component& page, int designWidth, int designHeight,
              Precision verticalPrecision = Precision::doublePrecision) noexcept;

    // One grid value in pixels at the page's current size, truncated toward zero.
    int scaleX (double gridX) const noexcept;
    int scaleY (double gridY) const noexcept;

    // The same without truncation, for drawn image sizes.
    float scaleXExact (double gridX) const noexcept;
    float scaleYExact (double gridY) const noexcept;

    // A grid rectangle in pixels; each of the four values is scaled and truncated alone.
    juce::Rectangle<int> bounds (double x, double y, double w, double h) const noexcept;

    // Where a page draws an image: the grid rectangle in pixels at the page's current size,
    // not truncated, with each product of grid value and size taken as an integer first and
    // the halving and the division by the design size done in float (x' = (x x W) x 0.5 /
    // designWidth). Pages that draw their artwork at its native pixel size on the grid
    // (the effects page's lit keys and the tape machine) use it.
    juce::Rectangle<float> imageArea (int x, int y, int w, int h) const noexcept;

    // Sets the component's bounds from a grid rectangle.
    void placeComponent (double x, double y, double w, double h, juce::Component& component) const;

    // Where a look-and-feel draws its artwork inside the control (see PageImageGeometry).
    using ImageGeometry = PageImageGeometry;

    // placeComponent, then the look-and-feel's image geometry: the slider's size, the
    // scaled drawn size and the centre fractions as given. A positive dragFactor sets the
    // mouse-drag distance for the whole range to trunc (dragFactor x the slider's height)
    // pixels (the short lever switches need less than a knob's default travel).
    template <typename SliderLookAndFeel>
    void placeSlider (double x, double y, double w, double h, juce::Slider& slider, SliderLookAndFeel& lookAndFeel,
                      ImageGeometry geometry = {}, double dragFactor = 0.0) const
    {
        placeComponent (x, y, w, h, slider);
        lookAndFeel.setImageGeometry (static_cast<float> (slider.getWidth()), static_cast<float> (slider.getHeight()),
                                      scaleXExact (geometry.drawWidth), scaleYExact (geometry.drawHeight),
                                      static_cast<float> (geometry.centreX), static_cast<float> (geometry.centreY));
        if (dragFactor > 0.0)
            slider.setMouseDragSensitivity (
                juce::jmax (1, static_cast<int> (dragFactor * static_cast<double> (slider.getHeight()))));
    }

    // placeComponent, then the look-and-feel's image geometry: the button's size, and the
    // drawn size and centre scaled from the grid (drawn width and centre across, drawn
    // height and centre down, in pixels).
    template <typename ButtonLookAndFeel>
    void placeButton (double x, double y, double w, double h, juce::Button& button, ButtonLookAndFeel& lookAndFeel,
                      ImageGeometry geometry = {}) const
    {
        placeComponent (x, y, w, h, button);
        lookAndFeel.setImageGeometry (static_cast<float> (button.getWidth()), static_cast<float> (button.getHeight()),
                                      scaleXExact (geometry.drawWidth), scaleYExact (geometry.drawHeight),
                                      scaleXExact (geometry.centreX), scaleYExact (geometry.centreY));
    }

    // Makes a slider one of the page's controls: the rotary horizontal-vertical drag style
    // every knob and switch uses, its look-and-feel, the listener, shown as the page's child.
    void attachSlider (juce::Slider& slider, juce::LookAndFeel& lookAndFeel, juce::Slider::Listener* listener) const;

    // Makes a button one of the page's controls: a click toggles it, its look-and-feel,
    // shown as the page's child, the listener. With announceNow the listener hears
    // buttonClicked at once, so the page applies the button's restored state.
    void attachButton (juce::Button& button, juce::LookAndFeel& lookAndFeel, juce::Button::Listener* listener,
                       bool announceNow = false) const;

    int getDesignWidth() const noexcept { return designWidth; }
    int getDesignHeight() const noexcept { return designHeight; }
    Precision getVerticalPrecision() const noexcept { return verticalPrecision; }

    // The pure scaling, for tests and for code that lays out a size other than the page's.
    static int scale (double gridValue, int size, int designSize, Precision precision) noexcept;
    static float scaleExact (double gridValue, int size, int designSize, Precision precision) noexcept;

private:
    juce::Component& page;
    const int designWidth, designHeight;
    const Precision verticalPrecision;

    JUCE_DECLARE_NON_COPYABLE (PageGrid)
};
