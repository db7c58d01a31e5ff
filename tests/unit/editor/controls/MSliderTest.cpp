/*
 * Drives the slider and the toggle button without a window: hit tests are called with pixel
 * positions, painting goes into an image, and mouse events are handed straight to the component.
 * Hit areas are given as fractions of the component's size and tried with tables of HitCase. For
 * painting, RecordingLAF stands in as look-and-feel and notes what JUCE asks it to draw instead of
 * drawing it. A component does not own its look-and-feel, so each test declares the look-and-feel
 * first and detaches it before the end.
 */
#include "editor/controls/MSlider.h"
#include "editor/controls/MToggleButton.h"
#include "editor/lookandfeel/SliderLAF.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/MouseTestEvents.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// One row of a hit table: the hit fractions, the component's size, the pixel tried and whether it
// should hit. Slider and button share it.
struct HitCase
{
    float x, y, w, h; // the hit fractions
    int width, height;
    int px, py;
    bool hits;
};

// Records what JUCE's own paint asks the look-and-feel to draw.
struct RecordingLAF : juce::LookAndFeel_V4
{
    // The position arrives as a proportion from 0 to 1, not as the slider's value. The pointer is
    // kept only to compare identities while the slider is alive.
    struct Rotary
    {
        float position;
        juce::Slider* slider;
    };
    std::vector<Rotary> rotary;
    std::vector<juce::Slider::SliderStyle> linear;
    struct Toggle
    {
        bool over, down, on;
    };
    std::vector<Toggle> toggles;

    void drawRotarySlider (juce::Graphics&, int, int, int, int, float sliderPos, float, float,
                           juce::Slider& slider) override
    {
        rotary.push_back ({ sliderPos, &slider });
    }
    void drawLinearSlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider::SliderStyle style,
                           juce::Slider&) override
    {
        linear.push_back (style);
    }
    void drawToggleButton (juce::Graphics&, juce::ToggleButton& button, bool over, bool down) override
    {
        // The on state is not among the arguments, so it is read from the button at the moment of
        // drawing; a later change does not alter an entry already recorded.
        toggles.push_back ({ over, down, button.getToggleState() });
    }
};
} // namespace

TEST (MSlider, HitTestLimitsClicksToItsRectangle)
{
    // Fractions are scaled by the size: 0.35 of 100 gives columns 0 to 34, so 34 hits and 35 does
    // not. The inner rectangle covers x from 25 up to 75 and y from 30 up to 45, with 75 and 45
    // themselves outside.
    const HitCase cases[] = {
        // The DLY Ips selector: its left 35 % takes the clicks.
        { 0.0f, 0.0f, 0.35f, 1.0f, 100, 60, 34, 30, true },
        { 0.0f, 0.0f, 0.35f, 1.0f, 100, 60, 35, 30, false },
        { 0.0f, 0.0f, 0.35f, 1.0f, 100, 60, 0, 0, true },
        { 0.0f, 0.0f, 0.35f, 1.0f, 100, 60, 0, 59, true },
        { 0.0f, 0.0f, 0.35f, 1.0f, 100, 60, 99, 30, false },
        // Left at their defaults, the rectangle starts at the far corner: nothing hits.
        { 1.0f, 1.0f, 1.0f, 1.0f, 100, 60, 0, 0, false },
        { 1.0f, 1.0f, 1.0f, 1.0f, 100, 60, 99, 59, false },
        { 1.0f, 1.0f, 1.0f, 1.0f, 100, 60, 50, 30, false },
        // A rectangle inside, half open on its right and lower edges.
        { 0.25f, 0.5f, 0.5f, 0.25f, 100, 60, 25, 30, true },
        { 0.25f, 0.5f, 0.5f, 0.25f, 100, 60, 74, 44, true },
        { 0.25f, 0.5f, 0.5f, 0.25f, 100, 60, 75, 44, false },
        { 0.25f, 0.5f, 0.5f, 0.25f, 100, 60, 74, 45, false },
        { 0.25f, 0.5f, 0.5f, 0.25f, 100, 60, 24, 30, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "(" << c.x << ", " << c.y << ", " << c.w << ", " << c.h << ") at " << c.px
                                         << ", " << c.py);
        MSlider slider ("qx_r573_decirate_sldr");
        slider.setSize (c.width, c.height);
        // The fractions count only in mode 1. A fresh slider for each row keeps the settings of
        // one case out of the next.
        slider.hitMode = 1;
        slider.hitRectX = c.x;
        slider.hitRectY = c.y;
        slider.hitRectW = c.w;
        slider.hitRectH = c.h;
        EXPECT_EQ (slider.hitTest (c.px, c.py), c.hits);
    }

    // Mode 0 (the default): the whole component, whatever the fractions.
    MSlider whole ("s");
    whole.setSize (100, 60);
    for (auto [x, y] : { std::pair { 0, 0 }, std::pair { 99, 59 }, std::pair { 50, 30 } })
        EXPECT_TRUE (whole.hitTest (x, y));
}

// JUCE's getComponentAt goes through the children from front to back and passes over one whose
// hitTest refuses the point. That is how a click beside the rectangle gets to the component
// behind, although the selector's bounds cover it.
TEST (MSlider, AClickOutsideTheRectangleReachesWhatLiesBelow)
{
    juce::Component page;
    page.setSize (300, 200);
    // A new component is invisible, and getComponentAt finds nothing in an invisible one.
    page.setVisible (true);
    juce::Component below;
    page.addAndMakeVisible (below);
    below.setBounds (0, 0, 300, 200);
    MSlider selector ("qx_r573_decirate_sldr");
    // A text box would be a child of the slider, and getComponentAt could return it instead of the
    // selector.
    selector.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0); // a switch has none
    page.addAndMakeVisible (selector);
    selector.setBounds (100, 50, 100, 60);
    selector.hitMode = 1;
    // The height fraction stays at its default of 1, the full height. The selector starts at x =
    // 100, so its hit area ends at 135: 110 is inside and 160 is not.
    selector.hitRectW = 0.35f;
    selector.hitRectX = selector.hitRectY = 0.0f;

    EXPECT_EQ (page.getComponentAt (110, 70), &selector);
    EXPECT_EQ (page.getComponentAt (160, 70), &below);
}

TEST (MToggleButton, HitTestTakesAFractionOfItsBounds)
{
    // For the low shelf switch, 0.3 x 120 = 36 and 0.8 x 120 = 96, so hits run from 36 up to 132.
    // hitTest does not cut this off at the button's width of 120; on the real mouse path JUCE
    // checks the bounds before it asks hitTest.
    const HitCase cases[] = {
        // The low shelf switch: from 0.3 of its width over 0.8 of it, past its right edge.
        { 0.3f, 0.0f, 0.8f, 1.0f, 120, 34, 35, 10, false },
        { 0.3f, 0.0f, 0.8f, 1.0f, 120, 34, 36, 10, true },
        { 0.3f, 0.0f, 0.8f, 1.0f, 120, 34, 119, 33, true },
        { 0.3f, 0.0f, 0.8f, 1.0f, 120, 34, 131, 10, true },
        { 0.3f, 0.0f, 0.8f, 1.0f, 120, 34, 132, 10, false },
        // The high shelf switch: its left 75 %.
        { 0.0f, 0.0f, 0.75f, 1.0f, 120, 34, 89, 0, true },
        { 0.0f, 0.0f, 0.75f, 1.0f, 120, 34, 90, 0, false },
        // The default: the whole button.
        { 0.0f, 0.0f, 1.0f, 1.0f, 120, 34, 0, 0, true },
        { 0.0f, 0.0f, 1.0f, 1.0f, 120, 34, 119, 33, true },
        { 0.0f, 0.0f, 1.0f, 1.0f, 120, 34, 120, 33, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "(" << c.x << ", " << c.w << ") at " << c.px << ", " << c.py);
        MToggleButton button ("qx_r573_lsactv_btn");
        button.setSize (c.width, c.height);
        button.hitX = c.x;
        button.hitY = c.y;
        button.hitW = c.w;
        button.hitH = c.h;
        EXPECT_EQ (button.hitTest (c.px, c.py), c.hits);
    }
}

TEST (MToggleButton, NamesAndDefaults)
{
    MToggleButton named ("qx_r573_lsactv_btn");
    EXPECT_EQ (named.getName(), "qx_r573_lsactv_btn");
    // JUCE's ToggleButton uses its constructor argument as name and as text. Here the identifier
    // may only be the name, or it could be drawn as a caption.
    EXPECT_TRUE (named.getButtonText().isEmpty());
    MToggleButton unnamed;
    EXPECT_TRUE (unnamed.getName().isEmpty());
    for (auto* b : { &named, &unnamed })
    {
        EXPECT_EQ (b->hitX, 0.0f);
        EXPECT_EQ (b->hitY, 0.0f);
        EXPECT_EQ (b->hitW, 1.0f);
        EXPECT_EQ (b->hitH, 1.0f);
    }
    MSlider slider ("qx_r573_input_sldr");
    EXPECT_EQ (slider.getName(), "qx_r573_input_sldr");
    // The defaults differ: a button starts with fractions that cover all of it, while a slider
    // covers itself through mode 0 and its fractions alone would hit nothing.
    EXPECT_EQ (slider.hitMode, 0);
}

TEST (MSlider, PaintsThroughItsLookAndFeel)
{
    RecordingLAF laf;
    for (auto style : { juce::Slider::Rotary, juce::Slider::RotaryHorizontalDrag, juce::Slider::RotaryVerticalDrag,
                        juce::Slider::RotaryHorizontalVerticalDrag })
    {
        SCOPED_TRACE (static_cast<int> (style));
        // Emptied for each style, so the size of 1 checked below means exactly one draw for this
        // paint.
        laf.rotary.clear();
        MSlider slider ("s");
        slider.setSliderStyle (style);
        slider.setRange (-18.0, 18.0);
        // The symmetric skew makes a wrong position show: 6 lies at 24 / 36 = 0.667 of the plain
        // range, but at about 0.708 once skewed around the middle.
        slider.setSkewFactor (0.8, true);
        slider.setValue (6.0);
        slider.setLookAndFeel (&laf);
        testsupport::paintComponent (slider, 80, 115);
        ASSERT_EQ (laf.rotary.size(), 1u);
        EXPECT_FLOAT_EQ (laf.rotary[0].position, static_cast<float> (slider.valueToProportionOfLength (6.0)));
        EXPECT_EQ (laf.rotary[0].slider, &slider);
        slider.setLookAndFeel (nullptr);
    }
    {
        // JUCE draws the increment and decrement style with child buttons and calls neither slider
        // function, so after both paints the list holds just the vertical style.
        laf.rotary.clear();
        laf.linear.clear();
        MSlider slider ("s");
        slider.setSliderStyle (juce::Slider::IncDecButtons);
        slider.setLookAndFeel (&laf);
        testsupport::paintComponent (slider, 80, 30);
        slider.setSliderStyle (juce::Slider::LinearVertical);
        testsupport::paintComponent (slider, 30, 80);
        EXPECT_TRUE (laf.rotary.empty());
        EXPECT_EQ (laf.linear, (std::vector<juce::Slider::SliderStyle> { juce::Slider::LinearVertical }));
        slider.setLookAndFeel (nullptr);
    }
}

TEST (MSlider, ABarStyleGetsNoOutlineFromTheSliderLookAndFeel)
{
    LAFs::SliderLAF laf (0, 0);
    MSlider slider ("s");
    slider.setSliderStyle (juce::Slider::LinearBar);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setLookAndFeel (&laf);
    // At its minimum the bar has no length, and without a text box there is no label either, so an
    // outline would be what is left to mark the image.
    slider.setValue (slider.getMinimum());
    EXPECT_TRUE (testsupport::isBlank (testsupport::paintComponent (slider, 80, 20)));
    slider.setLookAndFeel (nullptr);
}

TEST (MToggleButton, PaintsThroughItsLookAndFeelWithItsState)
{
    RecordingLAF laf;
    MToggleButton button ("b");
    button.setLookAndFeel (&laf);
    testsupport::paintComponent (button, 60, 38);
    // State changes record nothing by themselves; an entry appears only when the button is
    // painted, so each change is followed by a paint.
    button.setToggleState (true, juce::dontSendNotification);
    button.setState (juce::Button::buttonOver);
    testsupport::paintComponent (button);
    button.setState (juce::Button::buttonDown);
    testsupport::paintComponent (button);
    ASSERT_EQ (laf.toggles.size(), 3u);
    EXPECT_FALSE (laf.toggles[0].over || laf.toggles[0].down || laf.toggles[0].on);
    EXPECT_TRUE (laf.toggles[1].over && !laf.toggles[1].down && laf.toggles[1].on);
    // JUCE counts a pressed button as hovered too: isOver is true for any state but normal.
    EXPECT_TRUE (laf.toggles[2].over && laf.toggles[2].down);
    button.setLookAndFeel (nullptr);
}

TEST (MSlider, ADisabledSliderStopsFollowingTheMouseMidDrag)
{
    // The editor suspends a knob's parameter while the knob is pressed with Ctrl and Alt,
    // and disables it: the drag in progress must stop moving it.
    MSlider knob ("qx_r573_decilp_sldr");
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setRange (0.0, 100.0);
    // 100 pixels cover the whole range of 100, so one pixel is one unit and 10 pixels up takes 50
    // to 60.
    knob.setMouseDragSensitivity (100);
    knob.setSize (60, 60);
    knob.setValue (50.0);

    const juce::Point<float> start (30, 30);
    const auto down = testsupport::pressAt (knob, start, testsupport::leftButton);
    knob.mouseDown (down);
    knob.mouseDrag (testsupport::mouseEventAt (knob, start.translated (0, -10), down.mods, start, true));
    EXPECT_NEAR (knob.getValue(), 60.0, 1.0e-9);

    knob.setEnabled (false);
    // Drags are measured from the press, so 30 pixels up would give 80 if the slider still
    // followed. The event goes straight to the slider, which has to refuse it by its own enabled
    // state.
    knob.mouseDrag (testsupport::mouseEventAt (knob, start.translated (0, -30), down.mods, start, true));
    EXPECT_NEAR (knob.getValue(), 60.0, 1.0e-9);
    knob.mouseUp (down);
}
