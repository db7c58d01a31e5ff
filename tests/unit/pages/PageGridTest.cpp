/*
 * Checks how PageGrid turns layout numbers into pixels and how it wires children to a page. A grid
 * unit is half a design pixel, so a value becomes value x 0.5 x current size / design size, cut to
 * a whole pixel for component bounds. The grid reads the page's size at the moment of placing,
 * which is why tests resize the page and then place or ask again. A recorder in place of a
 * look-and-feel shows the geometry passed on, and a counting listener shows what attaching
 * announces.
 */
#include "pages/PageGrid.h"

#include <gtest/gtest.h>

namespace
{
// Stands in for a look-and-feel: records what the grid hands its setImageGeometry.
struct GeometryRecorder
{
    // The recorder derives from no JUCE class: placing a slider or button needs just a type with
    // this method. The pairs are the size, the draw size and the centre, and calls stay in order
    // so a test can tell one placement from the next.
    void setImageGeometry (float w, float h, float dw, float dh, float cx, float cy)
    {
        calls.push_back ({ w, h, dw, dh, cx, cy });
    }
    std::vector<std::array<float, 6>> calls;
};

struct ScaleCase
{
    double gridValue;
    int size;
    int designSize;
    PageGrid::Precision precision;
    int expected;
};

TEST (PageGrid, ScalesGridValuesByTheCurrentSizeAndTruncatesTowardZero)
{
    using P = PageGrid::Precision;
    // Values that end in a fraction guard the truncation: 203 at the design size is 101.5 and must
    // give 101, where rounding would give 102. A zero size or a zero design size must both give 0,
    // the second without a division by zero.
    const ScaleCase cases[] = {
        // The main page across and down, at its design size and at twice it.
        { 392.0, 784, 784, P::doublePrecision, 196 },
        { 392.0, 1568, 784, P::doublePrecision, 392 },
        { 67.5, 784, 784, P::doublePrecision, 33 },   // 33.75
        { 67.5, 1568, 784, P::doublePrecision, 67 },  // 67.5
        { 203.0, 255, 255, P::doublePrecision, 101 }, // 101.5
        { 203.0, 510, 255, P::doublePrecision, 203 },
        { 149.0, 255, 255, P::doublePrecision, 74 },
        // A window between the two sizes: 1000 wide, 325 high.
        { 481.0, 1000, 784, P::doublePrecision, 306 }, // 306.76
        { 277.0, 325, 255, P::doublePrecision, 176 },  // 176.5
        // The bar's design height in single precision.
        { 155.0, 177, 177, P::singlePrecision, 77 },
        { 155.0, 354, 177, P::singlePrecision, 155 },
        { 35.0, 200, 177, P::singlePrecision, 19 }, // 19.77
        // Nothing to scale into.
        { 100.0, 0, 784, P::doublePrecision, 0 },
        { 100.0, 784, 0, P::doublePrecision, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PageGrid::scale (c.gridValue, c.size, c.designSize, c.precision), c.expected)
            << c.gridValue << " at " << c.size << " of " << c.designSize;
}

TEST (PageGrid, PlacesFromThePagesOwnSizeAndDesignHeight)
{
    // The grids are built while the page still has no size, so the bounds below can come only from
    // a size read later. They refer to the page, so it is declared first and outlives them.
    juce::Component page;
    PageGrid mainGrid (page, 784, 255);
    PageGrid barGrid (page, 784, 177, PageGrid::Precision::singlePrecision);
    juce::Component child;

    page.setSize (784, 255);
    mainGrid.placeComponent (188, 149, 67.5, 84, child);
    // Each number is cut by itself: 149 halves to 74.5 and gives 74, 67.5 halves to 33.75 and
    // gives 33.
    EXPECT_EQ (child.getBounds(), juce::Rectangle<int> (94, 74, 33, 42));

    page.setSize (1568, 510);
    mainGrid.placeComponent (188, 149, 67.5, 84, child);
    EXPECT_EQ (child.getBounds(), juce::Rectangle<int> (188, 149, 67, 84));

    // The same grid values on a page of another design height land elsewhere.
    page.setSize (784, 177);
    barGrid.placeComponent (545, 167, 67.5, 84, child);
    EXPECT_EQ (child.getBounds(), juce::Rectangle<int> (272, 83, 33, 42));
}

TEST (PageGrid, SliderGetsItsSizeTheScaledDrawSizeAndUnscaledCentreFractions)
{
    juce::Component page;
    page.setSize (784, 255);
    PageGrid grid (page, 784, 255);
    juce::Slider slider;
    GeometryRecorder lookAndFeel;

    // The four draw values are not treated alike: 29.7 and 36.96 are lengths, halved to 14.85 and
    // 18.48 with their fraction kept, while 0.5 and 1.0 pass through untouched at whatever size
    // the page has.
    grid.placeSlider (188, 149, 67.5, 84, slider, lookAndFeel, { 29.7, 36.96, 0.5, 1.0 }, 0.8);
    ASSERT_EQ (lookAndFeel.calls.size(), 1u);
    const auto& call = lookAndFeel.calls[0];
    EXPECT_FLOAT_EQ (call[0], 33.0f);
    EXPECT_FLOAT_EQ (call[1], 42.0f);
    EXPECT_FLOAT_EQ (call[2], 14.85f);
    EXPECT_FLOAT_EQ (call[3], 18.48f);
    EXPECT_FLOAT_EQ (call[4], 0.5f);
    EXPECT_FLOAT_EQ (call[5], 1.0f);
    // trunc (0.8 x 42) = 33 pixels for the whole range.
    EXPECT_EQ (slider.getMouseDragSensitivity(), 33);

    // Without a drag factor the slider keeps its travel; zeros pass as zeros.
    juce::Slider knob;
    // Read before placing, so the check does not depend on the number JUCE uses as its default.
    const int defaultTravel = knob.getMouseDragSensitivity();
    grid.placeSlider (481, 277, 160, 230, knob, lookAndFeel);
    EXPECT_EQ (knob.getMouseDragSensitivity(), defaultTravel);
    EXPECT_EQ (lookAndFeel.calls[1], (std::array<float, 6> { 80.0f, 115.0f, 0.0f, 0.0f, 0.0f, 0.0f }));
}

TEST (PageGrid, ButtonGetsItsSizeAndScaledDrawGeometry)
{
    juce::Component page;
    // At twice the design size one grid unit is one pixel, so the numbers come back as they were
    // passed.
    page.setSize (1568, 510);
    PageGrid grid (page, 784, 255);
    juce::ToggleButton button;
    GeometryRecorder lookAndFeel;

    grid.placeButton (60, 85, 120, 34, button, lookAndFeel);
    grid.placeButton (60, 85, 120, 34, button, lookAndFeel, { 100, 30, 60, 17 });
    ASSERT_EQ (lookAndFeel.calls.size(), 2u);
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (60, 85, 120, 34));
    EXPECT_EQ (lookAndFeel.calls[0], (std::array<float, 6> { 120.0f, 34.0f, 0.0f, 0.0f, 0.0f, 0.0f }));
    EXPECT_EQ (lookAndFeel.calls[1], (std::array<float, 6> { 120.0f, 34.0f, 100.0f, 30.0f, 60.0f, 17.0f }));
}

struct ClickCounter : juce::Button::Listener, juce::Slider::Listener
{
    void buttonClicked (juce::Button*) override { ++clicks; }
    void sliderValueChanged (juce::Slider*) override { ++changes; }
    int clicks = 0, changes = 0;
};

TEST (PageGrid, AttachMakesVisibleChildrenWithTheirLookAndFeelAndListener)
{
    juce::Component page;
    PageGrid grid (page, 784, 255);
    juce::LookAndFeel_V4 lookAndFeel;
    ClickCounter listener;

    juce::Slider slider;
    grid.attachSlider (slider, lookAndFeel, &listener);
    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (&slider.getLookAndFeel(), &lookAndFeel);
    EXPECT_EQ (slider.getParentComponent(), &page);
    EXPECT_TRUE (slider.isVisible());
    // The new value differs from the slider's starting 0, so a change is sent, and the synchronous
    // kind reaches the listener before setValue returns.
    slider.setValue (5.0, juce::sendNotificationSync);
    EXPECT_EQ (listener.changes, 1);

    juce::ToggleButton quiet, announced;
    grid.attachButton (quiet, lookAndFeel, &listener);
    EXPECT_EQ (listener.clicks, 0);
    // The last argument asks for one call to the listener while attaching, so a page can take up
    // the button's state at once.
    grid.attachButton (announced, lookAndFeel, &listener, true);
    EXPECT_EQ (listener.clicks, 1);
    EXPECT_TRUE (quiet.getClickingTogglesState());
    EXPECT_EQ (quiet.getParentComponent(), &page);
    EXPECT_TRUE (quiet.isVisible());
    EXPECT_EQ (&quiet.getLookAndFeel(), &lookAndFeel);
    // triggerClick posts a message instead of clicking at once, so the loop has to run before the
    // state is read. The count of 2 is the announcement above plus this click.
    quiet.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (quiet.getToggleState());
    EXPECT_EQ (listener.clicks, 2);

    // Components hold a look-and-feel without owning it, so they let go of it before it is
    // destroyed.
    slider.setLookAndFeel (nullptr);
    quiet.setLookAndFeel (nullptr);
    announced.setLookAndFeel (nullptr);
}
} // namespace

TEST (PageGrid, ImageAreasTakeTheIntegerProductsFirstAndKeepTheFraction)
{
    juce::Component page;
    PageGrid deck (page, 784, 330, PageGrid::Precision::singlePrecision);
    struct Case
    {
        int width, height;
        juce::Rectangle<float> expected;
    };
    // The left reel (97, 110, 604, 342) at the design size, at twice it and in between.
    const Case cases[] = {
        { 784, 330, { 48.5f, 55.0f, 302.0f, 171.0f } },
        { 1568, 660, { 97.0f, 110.0f, 604.0f, 342.0f } },
        { 1000,
          421,
          { static_cast<float> (97 * 1000) * 0.5f / 784.0f, static_cast<float> (110 * 421) * 0.5f / 330.0f,
            static_cast<float> (604 * 1000) * 0.5f / 784.0f, static_cast<float> (342 * 421) * 0.5f / 330.0f } },
        { 0, 0, {} },
    };
    for (const auto& c : cases)
    {
        page.setSize (c.width, c.height);
        EXPECT_EQ (deck.imageArea (97, 110, 604, 342), c.expected) << c.width;
    }
}
