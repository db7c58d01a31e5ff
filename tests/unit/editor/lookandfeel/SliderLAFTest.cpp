/*
 * Tests SliderLAF, which draws knobs and switches from image strips and also handles their clicks,
 * fine dragging and fading value label. Rig puts a slider with its look-and-feel on a page; the
 * first paint attaches the two, and the draw and position areas read by later checks come from the
 * latest paint. Drawing is checked by composing the expected picture from the look-and-feel's own
 * frames and comparing pixels. Mouse events and timer ticks are delivered by hand, so no test here
 * waits for real time.
 */
#include "editor/lookandfeel/SliderLAF.h"
#include "editor/controls/MSlider.h"
#include "resources/Artwork.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/MouseTestEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
using LAFs::SliderLAF;
using testsupport::leftButton;
using testsupport::paintComponent;
using testsupport::pressAt;
using testsupport::rightButton;
using testsupport::samePixels;

// The value label is sized from the width of the page, so this number decides the label rectangles
// expected further down.
constexpr int pageWidth = 784;

// A slider on a page, as the pages build it: the look-and-feel is declared before the
// slider (so it outlives it) and installed before the slider has a parent.
struct Rig
{
    // Style picks the artwork and variant the behaviour: 0 for knobs, or one of the SliderLAF
    // switch constants. An interval of 0 leaves the range continuous.
    Rig (int style, int variant, int width, int height, double minimum = 0.0, double maximum = 1.0,
         double interval = 0.0)
        : laf (style, variant),
          slider ("slider")
    {
        page.setSize (pageWidth, 400);
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setRange (minimum, maximum, interval);
        slider.setLookAndFeel (&laf);
        page.addAndMakeVisible (slider);
        slider.setBounds (0, 0, width, height);
        // Four zeros give no draw size and no centre, so the frame is stretched across the whole
        // width from the top left corner.
        laf.setImageGeometry (static_cast<float> (width), static_cast<float> (height), 0, 0, 0, 0);
    }

    // Taken off while both objects exist. The members then go in reverse order: slider,
    // look-and-feel, page.
    ~Rig() { slider.setLookAndFeel (nullptr); }

    juce::Image paint() { return paintComponent (slider); }

    // A press, as JUCE delivers it: the slider first, then its mouse listeners.
    void press (juce::Point<float> at, juce::ModifierKeys mods)
    {
        const auto e = pressAt (slider, at, mods);
        // A direct call to mouseDown reaches the slider alone, since JUCE calls mouse listeners
        // from its own event dispatch. The look-and-feel, a listener, is therefore called by hand,
        // and before mouseUp, so that it runs while the slider's own gesture is open.
        slider.mouseDown (e);
        laf.mouseDown (e);
        slider.mouseUp (e);
    }

    juce::Component page;
    SliderLAF laf;
    MSlider slider;
};

// One step of an expected picture: an image and the area it is stretched into.
struct Draw
{
    juce::Image image;
    juce::Rectangle<float> area;
};

// What the look-and-feel should have drawn: the images in order, each stretched into its area.
juce::Image composed (int width, int height, const std::vector<Draw>& draws)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // The order matters: a later image lies on top of the earlier ones, as a marker or a lit frame
    // does.
    for (const auto& d : draws)
        g.drawImage (d.image, d.area, juce::RectanglePlacement::stretchToFit);
    return image;
}

juce::Rectangle<float> fullWidthArea (const juce::Image& frame, float width)
{
    // The height follows from the frame's own proportions: a 160 x 161 frame at width 80 becomes
    // 80.5 high.
    return { 0.0f, 0.0f, width,
             width * static_cast<float> (frame.getHeight()) / static_cast<float> (frame.getWidth()) };
}

// The expected facts about one filmstrip: how many frames it holds and how large one frame is in
// pixels.
struct KnobRow
{
    int style;
    int variant;
    resources::ImageId strip;
    int frames;
    int frameWidth, frameHeight;
};

// Every knob and stepping-switch style with its filmstrip as the pages rely on it.
const KnobRow knobRows[] = {
    { 2, 0, resources::ImageId::knobOutput, 151, 160, 161 },
    { 3, 0, resources::ImageId::knobInput, 151, 160, 161 },
    { 9, 0, resources::ImageId::knobSmall, 140, 34, 34 },
    { 10, 0, resources::ImageId::knobLowShelfBias, 121, 93, 91 },
    { 11, 0, resources::ImageId::knobHighShelfBias, 121, 92, 90 },
    { 21, 0, resources::ImageId::leverShelfPosition, 2, 29, 36 },
    { 23, 0, resources::ImageId::knobLofi, 121, 91, 90 },
    { 24, 0, resources::ImageId::knobModulation, 121, 90, 90 },
    { 25, 0, resources::ImageId::knobDelay, 121, 89, 90 },
    { 26, 0, resources::ImageId::knobDelayBlend, 121, 91, 90 },
    { 27, 0, resources::ImageId::leverModulationMode, 2, 28, 36 },
    { 28, 2, resources::ImageId::switchStageFocus, 3, 58, 38 },
    { 29, 0, resources::ImageId::screwVu, 81, 30, 30 },
};
} // namespace

// Cuts the strip a second time with resources::frameBounds and compares the result with the frames
// the look-and-feel holds.
TEST (SliderLAF, EveryFilmstripStyleCutsItsFramesFromItsStrip)
{
    for (const auto& row : knobRows)
    {
        SCOPED_TRACE (row.style);
        SliderLAF laf (row.style, row.variant);
        // These two stop the test on a mismatch, because the loop below indexes frames up to
        // row.frames - 1.
        ASSERT_EQ (laf.getFrameCount(), row.frames);
        ASSERT_EQ (laf.getFrames().size(), row.frames);
        const auto strip = resources::image (row.strip);
        // First, middle and last frame. For a strip of two the list is 0, 1, 1, so the last one is
        // compared twice.
        for (int i : { 0, row.frames / 2, row.frames - 1 })
        {
            const auto& frame = laf.getFrames()[i];
            EXPECT_EQ (frame.getWidth(), row.frameWidth);
            EXPECT_EQ (frame.getHeight(), row.frameHeight);
            EXPECT_TRUE (samePixels (frame, strip.getClippedImage (resources::frameBounds (
                                                strip.getWidth(), strip.getHeight(), row.frames, i))));
        }
        // Of the styles in the table only 9 has a zero marker, and none of them has position
        // frames, which belong to the position switches.
        EXPECT_EQ (laf.getZeroMarker().isValid(), row.style == 9);
        EXPECT_TRUE (laf.getPositionFrames().empty());
    }
}

TEST (SliderLAF, PositionSwitchStylesCutUnlitAboveLitFromEachImage)
{
    struct Row
    {
        int style;
        std::vector<resources::ImageId> images;
        // Whether the style has a separate picture for its inactive state.
        bool inactiveImage;
    };
    using resources::ImageId;
    // Style 14 uses one image for its three positions, so they differ only in where they are
    // drawn. The other styles have an image of their own for each position.
    const Row rows[] = {
        { 14, { ImageId::buttonEffectSwitch, ImageId::buttonEffectSwitch, ImageId::buttonEffectSwitch }, true },
        { 18, { ImageId::switchTapeOn, ImageId::switchTapeThru }, false },
        { 19, { ImageId::switchIps15, ImageId::switchIps30 }, false },
        { 20, { ImageId::switchFormula456, ImageId::switchFormula900 }, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.style);
        SliderLAF laf (row.style, SliderLAF::positionSwitch);
        ASSERT_EQ (laf.getPositionFrames().size(), row.images.size());
        for (size_t i = 0; i < row.images.size(); ++i)
        {
            const auto image = resources::image (row.images[i]);
            // Each image holds two pictures of equal height: the upper half is unlit, the lower
            // half lit.
            const int half = image.getHeight() / 2;
            EXPECT_TRUE (samePixels (laf.getPositionFrames()[i].first,
                                     image.getClippedImage ({ 0, 0, image.getWidth(), half })));
            EXPECT_TRUE (samePixels (laf.getPositionFrames()[i].second,
                                     image.getClippedImage ({ 0, half, image.getWidth(), half })));
        }
        EXPECT_EQ (laf.getInactiveImage().isValid(), row.inactiveImage);
        if (row.inactiveImage)
        {
            EXPECT_EQ (laf.getInactiveImage().getBounds(), juce::Rectangle<int> (0, 0, 200, 35));
        }
    }
    // The two speed switches and the two formula switches show different keys.
    EXPECT_FALSE (samePixels (resources::image (ImageId::switchIps15), resources::image (ImageId::switchIps30)));
    // The loop above compares frames with the image of their own id, so it would still pass if two
    // ids delivered the same picture.
    EXPECT_FALSE (
        samePixels (resources::image (ImageId::switchFormula456), resources::image (ImageId::switchFormula900)));
}

TEST (SliderLAF, StylesWithoutArtworkDrawNothing)
{
    // Numbers between the known styles, beyond them and below zero are treated alike.
    for (int style : { 0, 1, 7, 15, 99, -3 })
    {
        SCOPED_TRACE (style);
        Rig rig (style, 0, 90, 90);
        // There are still 100 entries, so an index computed for 100 frames stays within the list,
        // but none of the images is valid.
        EXPECT_EQ (rig.laf.getFrames().size(), 100);
        for (const auto& frame : rig.laf.getFrames())
            EXPECT_FALSE (frame.isValid());
        rig.slider.setValue (0.0);
        // Tried at the minimum and in the middle, since the picture depends on the value for
        // styles that have artwork.
        EXPECT_TRUE (testsupport::isBlank (rig.paint()));
        rig.slider.setValue (0.5);
        EXPECT_TRUE (testsupport::isBlank (rig.paint()));
    }
}

TEST (SliderLAF, FrameIndexIsTheRoundedProportionOfTheLastFrame)
{
    struct Case
    {
        int frames;
        float proportion;
        int frame;
    };
    // The frame is proportion x (frames - 1), rounded: 0.2 x 150 = 30, and 0.5 x 139 = 69.5 gives
    // 70. A strip of two changes over at one half: 0.49 gives 0 and 0.5 gives 1.
    const Case cases[] = {
        { 151, 0.0f, 0 },    { 151, 0.5f, 75 },   { 151, 1.0f, 150 }, { 151, 0.2f, 30 },
        { 151, 0.0033f, 0 }, { 151, 0.0034f, 1 },                    // 0.495 and 0.51 of a frame
        { 121, 0.5f, 60 },   { 121, 1.0f, 120 },  { 140, 0.5f, 70 }, // 69.5 rounds away from zero
        { 140, 1.0f, 139 },  { 81, 0.5f, 40 },    { 81, 1.0f, 80 },   { 2, 0.49f, 0 },
        { 2, 0.5f, 1 },      { 2, 1.0f, 1 },      { 100, 1.0f, 99 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.frames << " frames at " << c.proportion);
        EXPECT_EQ (SliderLAF::frameIndexFor (c.frames, c.proportion), c.frame);
    }
}

// Paints each knob at four positions, and then once more at both ends of the range, where the
// frame number is written out and not taken from frameIndexFor.
TEST (SliderLAF, KnobsDrawTheFrameOfTheirPositionFromMinimumToMaximum)
{
    for (const auto& row : knobRows)
    {
        // The stepping switch has a test of its own, with a range of whole positions.
        if (row.variant != 0)
            continue;
        SCOPED_TRACE (row.style);
        // The slider has exactly the size of one frame, so the expected area has the frame's own
        // width and height.
        Rig rig (row.style, row.variant, row.frameWidth, row.frameHeight);
        const auto& frames = rig.laf.getFrames();
        for (double p : { 0.0, 0.5, 0.73, 1.0 })
        {
            SCOPED_TRACE (p);
            rig.slider.setValue (p, juce::dontSendNotification);
            const int index = SliderLAF::frameIndexFor (row.frames, static_cast<float> (p));
            const auto area = fullWidthArea (frames[index], static_cast<float> (row.frameWidth));
            std::vector<Draw> draws { { frames[index], area } };
            // The default range is 0 to 1, so here the value equals the proportion, and p is an
            // exact literal. At 0 style 9 draws its marker over frame 0, in the same area.
            if (p == 0.0 && row.style == 9)
                draws.push_back ({ rig.laf.getZeroMarker(), area });
            auto expected = composed (row.frameWidth, row.frameHeight, draws);
            EXPECT_TRUE (samePixels (rig.paint(), expected));
        }
        // The ends of the range are the first and the last frame.
        rig.slider.setValue (0.0, juce::dontSendNotification);
        const auto minimum = rig.paint();
        rig.slider.setValue (1.0, juce::dontSendNotification);
        const auto maximum = rig.paint();
        const auto area = fullWidthArea (frames[0], static_cast<float> (row.frameWidth));
        if (row.style != 9) // style 9 lays its zero marker over the minimum
        {
            EXPECT_TRUE (samePixels (minimum, composed (row.frameWidth, row.frameHeight, { { frames[0], area } })));
        }
        EXPECT_TRUE (
            samePixels (maximum, composed (row.frameWidth, row.frameHeight, { { frames[row.frames - 1], area } })));
        // Without this, a knob that shows one picture at both ends could slip through if its first
        // and last frames were alike.
        EXPECT_FALSE (samePixels (minimum, maximum));
    }
}

TEST (SliderLAF, ThePositionIsTheSlidersOwnProportionOfItsRange)
{
    // The input knob's range is skewed (-18 to 18 dB around a centre at 0): 0 dB is the
    // middle frame, whatever the skew does elsewhere.
    Rig rig (3, 0, 160, 161);
    // The last argument makes the skew symmetric about the middle of the range, so 0 dB has
    // proportion 0.5 and frame 75 whatever the exponent.
    rig.slider.setNormalisableRange (juce::NormalisableRange<double> (-18.0, 18.0, 0.01, 0.8, true));
    const auto& frames = rig.laf.getFrames();
    const auto area = fullWidthArea (frames[0], 160.0f);
    rig.slider.setValue (0.0, juce::dontSendNotification);
    EXPECT_TRUE (samePixels (rig.paint(), composed (160, 161, { { frames[75], area } })));
    rig.slider.setValue (6.0, juce::dontSendNotification);
    // On a linear scale 6 dB would be 24 / 36 of the range, frame 100. With the skew, the distance
    // from the middle, 1/3, is raised to 0.8, about 0.415; that gives a proportion of about 0.708
    // and frame 106.
    const int index = SliderLAF::frameIndexFor (151, static_cast<float> (rig.slider.valueToProportionOfLength (6.0)));
    EXPECT_NE (index, 100); // not the linear position
    EXPECT_TRUE (samePixels (rig.paint(), composed (160, 161, { { frames[index], area } })));
}

TEST (SliderLAF, DrawAreaFollowsTheGeometry)
{
    // One geometry as passed to setImageGeometry, with the draw area that must come out of it.
    struct Case
    {
        const char* name;
        int style;
        float width, height, drawWidth, drawHeight, centreX, centreY;
        juce::Rectangle<float> area;
    };
    // Frame sizes: style 3 160 x 161, style 9 34 x 34, style 21 29 x 36.
    const Case cases[] = {
        { "no draw size: the frame across the whole width, top-left",
          3,
          80.0f,
          115.0f,
          0,
          0,
          0,
          0,
          { 0.0f, 0.0f, 80.0f, 80.5f } },
        { "a draw size centred across, its own height derived",
          9,
          60.0f,
          35.0f,
          17.0f,
          17.0f,
          0.5f,
          0.0f,
          { 21.5f, 0.0f, 17.0f, 17.0f } },
        { "both centre fractions derived from the draw size",
          9,
          60.0f,
          35.0f,
          17.0f,
          17.0f,
          0.0f,
          0.0f,
          { 0.0f, 0.0f, 17.0f, 17.0f } },
        { "centre fraction down 1: the lower half of the drawn height",
          21,
          33.0f,
          42.0f,
          14.85f,
          18.48f,
          0.5f,
          1.0f,
          { 16.5f - 7.425f, 14.85f * 36.0f / 29.0f * 0.5f, 14.85f, 14.85f * 36.0f / 29.0f } },
    };
    // Across, the centre is a fraction of the control's width: 60 x 0.5 - 17 / 2 = 21.5. Down, it
    // is a fraction of the drawn height: with 1 the top is at half that height, about 9.2 for the
    // lever. The drawn height comes from the frame, 14.85 x 36 / 29 = 18.43, and not from the
    // 18.48 passed in.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig (c.style, 0, static_cast<int> (c.width), static_cast<int> (c.height));
        rig.laf.setImageGeometry (c.width, c.height, c.drawWidth, c.drawHeight, c.centreX, c.centreY);
        // The area is worked out while drawing, so it can be read only after a paint.
        rig.paint();
        const auto area = rig.laf.getDrawArea();
        EXPECT_NEAR (area.getX(), c.area.getX(), 1.0e-4f);
        EXPECT_NEAR (area.getY(), c.area.getY(), 1.0e-4f);
        EXPECT_NEAR (area.getWidth(), c.area.getWidth(), 1.0e-4f);
        EXPECT_NEAR (area.getHeight(), c.area.getHeight(), 1.0e-4f);
    }

    // Zeros keep what was given before; a new size moves the centre with it.
    Rig rig (9, 0, 60, 35);
    // Gives a centre fraction of 0.5 across; the calls below pass zeros and have to find it again.
    rig.laf.setImageGeometry (60.0f, 35.0f, 17.0f, 17.0f, 0.5f, 0.0f);
    rig.paint();
    rig.slider.setBounds (0, 0, 120, 70);
    rig.laf.setImageGeometry (120.0f, 70.0f, 34.0f, 34.0f, 0.0f, 0.0f);
    rig.paint();
    // The kept fraction applied to the new width: 120 x 0.5 - 34 / 2 = 43. The old centre in
    // pixels, 30, would give 13.
    EXPECT_EQ (rig.laf.getDrawArea(), juce::Rectangle<float> (43.0f, 0.0f, 34.0f, 34.0f));
    // Now the draw size is zero too, and both the 34 x 34 size and the centre must survive.
    rig.laf.setImageGeometry (120.0f, 70.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    rig.paint();
    EXPECT_EQ (rig.laf.getDrawArea(), juce::Rectangle<float> (43.0f, 0.0f, 34.0f, 34.0f));

    // A centre without a drawn width has nothing to draw, and no fraction comes from a zero.
    Rig empty (9, 0, 60, 35);
    // Unlike four zeros, which mean the full width, a height of 17 without a width gives an empty
    // area. No earlier call on this look-and-feel set a width that could be kept.
    empty.laf.setImageGeometry (60.0f, 35.0f, 0.0f, 17.0f, 0.0f, 0.0f);
    EXPECT_TRUE (testsupport::isBlank (empty.paint()));
    EXPECT_TRUE (empty.laf.getDrawArea().isEmpty());
}

// Compares the painted knob with a picture that has the marker and one that lacks it.
TEST (SliderLAF, ZeroMarkerShowsWhileTheValueReadsZeroToFourDecimals)
{
    struct Case
    {
        double value;
        bool marker;
    };
    // The value is rounded to four decimals on either side of zero: 0.00004 still reads 0.0000,
    // while 0.00005 becomes 0.0001.
    const Case cases[] = { { 0.0, true },      { 0.00004, true }, { -0.00004, true },
                           { 0.00005, false }, { 0.0001, false }, { 1.0, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        // The Hiss knob as the top bar draws it: a 17-pixel knob at the top of a larger slider.
        Rig rig (9, 0, 46, 35, -1.0, 100.0);
        rig.laf.setImageGeometry (46.0f, 35.0f, 17.0f, 17.0f, 0.5f, 0.0f);
        rig.slider.setValue (c.value, juce::dontSendNotification);
        const auto painted = rig.paint();
        const auto area = rig.laf.getDrawArea();
        // The range starts at -1, so zero is not the minimum: its proportion is 1 / 101, which
        // selects frame 1 of 140. The marker therefore follows the value and not the first frame.
        const int index =
            SliderLAF::frameIndexFor (140, static_cast<float> (rig.slider.valueToProportionOfLength (c.value)));
        const auto& frame = rig.laf.getFrames()[index];
        const auto withMarker = composed (46, 35, { { frame, area }, { rig.laf.getZeroMarker(), area } });
        const auto withoutMarker = composed (46, 35, { { frame, area } });
        EXPECT_TRUE (samePixels (painted, c.marker ? withMarker : withoutMarker));
        // Makes sure the comparison above can tell the two pictures apart.
        EXPECT_FALSE (samePixels (withMarker, withoutMarker));
    }

    // Only style 9 has a marker: another knob at 0 draws its frame alone.
    Rig knob (24, 0, 90, 90);
    knob.slider.setValue (0.0, juce::dontSendNotification);
    EXPECT_TRUE (samePixels (knob.paint(), composed (90, 90, { { knob.laf.getFrames()[0], { 0, 0, 90, 90 } } })));
}

namespace
{
// The picture a position switch should show: every position's unlit frame, then the lit
// frame of the selected one unless inactive.
juce::Image positionPicture (SliderLAF& laf, int width, int height, int selected, bool showLit)
{
    std::vector<Draw> draws;
    // The areas are those of the last paint, so the slider has to be painted before this is
    // called.
    const auto& areas = laf.getPositionAreas();
    const auto& pairs = laf.getPositionFrames();
    for (size_t i = 0; i < areas.size(); ++i)
        draws.push_back ({ pairs[i].first, areas[i] });
    // The selected number is used as an index here and must name an existing position when showLit
    // is true.
    if (showLit)
        draws.push_back ({ pairs[static_cast<size_t> (selected)].second, areas[static_cast<size_t> (selected)] });
    return composed (width, height, draws);
}
} // namespace

// Paints each position of the four switches, then the inactive state, and at last the active state
// again.
TEST (SliderLAF, PositionSwitchesLightTheSelectedPosition)
{
    struct Case
    {
        const char* name;
        int style;
        int width, height, positions;
        std::vector<juce::Rectangle<float>> areas;
    };
    // The height of a stacked switch, or the width of one laid side by side, is divided evenly: 95
    // / 2 = 47.5 and 60 / 3 = 20.
    const Case cases[] = {
        { "Tape SW, stacked", 18, 59, 95, 2, { { 0, 0, 59, 47.5f }, { 0, 47.5f, 59, 47.5f } } },
        { "IPS SW, side by side", 19, 102, 50, 2, { { 0, 0, 51, 50 }, { 51, 0, 51, 50 } } },
        { "Formula SW, side by side", 20, 102, 50, 2, { { 0, 0, 51, 50 }, { 51, 0, 51, 50 } } },
        { "DLY Ips, three stacked", 14, 114, 60, 3, { { 0, 0, 114, 20 }, { 0, 20, 114, 20 }, { 0, 40, 114, 20 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The range runs from 0 to positions - 1 in whole steps, so the value is the number of the
        // position.
        Rig rig (c.style, SliderLAF::positionSwitch, c.width, c.height, 0.0, c.positions - 1.0, 1.0);
        std::vector<juce::Image> pictures;
        for (int v = 0; v < c.positions; ++v)
        {
            SCOPED_TRACE (v);
            rig.slider.setValue (v, juce::dontSendNotification);
            pictures.push_back (rig.paint());
            // Compared exactly, without a tolerance, since halves and whole numbers have exact
            // float values.
            EXPECT_EQ (rig.laf.getPositionAreas(), c.areas);
            EXPECT_TRUE (samePixels (pictures.back(), positionPicture (rig.laf, c.width, c.height, v, true)));
        }
        EXPECT_FALSE (samePixels (pictures[0], pictures[1]));

        // Inactive: no lit frame (the tape switched through, the plug-in bypassed).
        rig.laf.setActive (true);
        // Passing true to setActive is what puts the switch into its inactive state; false,
        // further down, brings the lit frame back.
        const auto unlit = rig.paint();
        if (c.style == 14)
        {
            std::vector<Draw> draws;
            // Style 14 has its own inactive picture, drawn in all three rows in place of the unlit
            // frames.
            for (const auto& area : c.areas)
                draws.push_back ({ rig.laf.getInactiveImage(), area });
            EXPECT_TRUE (samePixels (unlit, composed (c.width, c.height, draws)));
            for (int v = 0; v < c.positions; ++v)
            {
                rig.slider.setValue (v, juce::dontSendNotification);
                EXPECT_TRUE (samePixels (rig.paint(), unlit)) << "whatever the value";
            }
        }
        else
        {
            // The selected number passed here has no effect, because no lit frame is drawn.
            EXPECT_TRUE (samePixels (unlit, positionPicture (rig.laf, c.width, c.height, 0, false)));
        }
        rig.laf.setActive (false);
        rig.slider.setValue (0, juce::dontSendNotification);
        // Going inactive and back must leave nothing behind: position 0 looks as it did the first
        // time.
        EXPECT_TRUE (samePixels (rig.paint(), pictures[0]));
    }
}

TEST (SliderLAF, APositionSwitchValueThatNamesNoPositionDrawsNothing)
{
    // The range goes up to 3 while this switch has only positions 0 and 1, so the value 2 can be
    // set but names none.
    Rig rig (18, SliderLAF::positionSwitch, 59, 95, 0.0, 3.0, 1.0);
    rig.slider.setValue (2.0, juce::dontSendNotification);
    // Not even the unlit frames are drawn for such a value.
    EXPECT_TRUE (testsupport::isBlank (rig.paint()));
    rig.slider.setValue (1.0, juce::dontSendNotification);
    EXPECT_FALSE (testsupport::isBlank (rig.paint()));
}

TEST (SliderLAF, ColourBlindDelaySpeedsUseTheirOwnImage)
{
    // At 200 x 105 each of the three rows is 200 x 35, the size of one frame.
    Rig rig (14, SliderLAF::positionSwitch, 200, 105, 0.0, 2.0, 1.0);
    rig.slider.setValue (1.0, juce::dontSendNotification);
    const auto normal = rig.paint();

    // Switching back and forth several times shows that reloading leaves neither old frames nor
    // extra ones.
    for (int round = 0; round < 3; ++round)
    {
        rig.laf.colourBlind = 1;
        // The flag is set first and the images are loaded after it, so that the load picks the set
        // that belongs to the flag.
        rig.laf.loadImages (14);
        ASSERT_EQ (rig.laf.getPositionFrames().size(), 3u);
        const auto cb = resources::image (resources::ImageId::buttonEffectSwitchCb);
        // The lit frame is the lower half of the image, which begins at row 35.
        EXPECT_TRUE (samePixels (rig.laf.getPositionFrames()[1].second, cb.getClippedImage ({ 0, 35, 200, 35 })));
        const auto colourBlind = rig.paint();
        EXPECT_FALSE (samePixels (colourBlind, normal));
        EXPECT_TRUE (samePixels (colourBlind, positionPicture (rig.laf, 200, 105, 1, true)));

        rig.laf.colourBlind = 0;
        rig.laf.loadImages (14);
        ASSERT_EQ (rig.laf.getPositionFrames().size(), 3u) << "replaced, not added to";
        EXPECT_TRUE (samePixels (rig.paint(), normal));
    }
}

TEST (SliderLAF, SteppingSwitchDrawsTheFrameOfItsValue)
{
    // Three frames for the three values 0, 1 and 2, so the value is the frame number.
    Rig rig (28, SliderLAF::steppingSwitch, 58, 38, 0.0, 2.0, 1.0);
    const auto& frames = rig.laf.getFrames();
    std::vector<juce::Image> pictures;
    for (int v = 0; v < 3; ++v)
    {
        rig.slider.setValue (v, juce::dontSendNotification);
        pictures.push_back (rig.paint());
        EXPECT_TRUE (samePixels (pictures.back(), composed (58, 38, { { frames[v], { 0, 0, 58, 38 } } })));
    }
    // Neighbouring positions must look different, or the comparison in the loop would prove
    // little.
    EXPECT_FALSE (samePixels (pictures[0], pictures[1]));
    EXPECT_FALSE (samePixels (pictures[1], pictures[2]));
}

//==============================================================================
TEST (SliderLAF, SwitchClickRules)
{
    struct Case
    {
        const char* name;
        int style, variant;
        int width, height;
        double maximum;
        double start;
        // The point pressed, in the slider's own coordinates. It may lie outside the slider.
        juce::Point<float> at;
        juce::ModifierKeys mods;
        std::vector<double> after; // the value after each press, in order
    };
    const auto shift = testsupport::withKeys (leftButton, juce::ModifierKeys::shiftModifier);
    const auto ctrl = testsupport::withKeys (leftButton, juce::ModifierKeys::ctrlModifier);
    const auto shiftRight = testsupport::withKeys (rightButton, juce::ModifierKeys::shiftModifier);
    // The halves of the Tape SW meet at 47.5, so row 47 gives 0 and row 48 gives 1, and a press
    // far below at 120 still gives 1. The DLY Ips rows differ: they end before 60, so a press at
    // 60 keeps the value. Right presses ignore the point and step on, wrapping after the last
    // position.
    const Case cases[] = {
        // Stage Focus: left steps up, right steps down, both wrapping.
        { "Stage Focus, left from 0", 28, 2, 29, 19, 2, 0, { 5, 5 }, leftButton, { 1, 2, 0, 1 } },
        { "Stage Focus, right from 0", 28, 2, 29, 19, 2, 0, { 5, 5 }, rightButton, { 2, 1, 0, 2 } },
        // Tape SW (stacked, 59 x 95): upper half 0, anywhere else 1.
        { "Tape SW, left in the lower half", 18, 1, 59, 95, 1, 0, { 30, 60 }, leftButton, { 1, 1 } },
        { "Tape SW, left in the upper half", 18, 1, 59, 95, 1, 1, { 30, 10 }, leftButton, { 0, 0 } },
        { "Tape SW, left on the upper half's last row", 18, 1, 59, 95, 1, 1, { 30, 47 }, leftButton, { 0 } },
        { "Tape SW, left on the lower half's first row", 18, 1, 59, 95, 1, 0, { 30, 48 }, leftButton, { 1 } },
        { "Tape SW, left outside the control", 18, 1, 59, 95, 1, 0, { 30, 120 }, leftButton, { 1 } },
        { "Tape SW, left with Shift changes nothing", 18, 1, 59, 95, 1, 0, { 30, 60 }, shift, { 0, 0 } },
        { "Tape SW, left with Ctrl changes nothing", 18, 1, 59, 95, 1, 1, { 30, 10 }, ctrl, { 1 } },
        { "Tape SW, right toggles", 18, 1, 59, 95, 1, 0, { 30, 10 }, rightButton, { 1, 0, 1 } },
        { "Tape SW, right with Shift changes nothing", 18, 1, 59, 95, 1, 0, { 30, 10 }, shiftRight, { 0 } },
        // IPS SW and Formula SW (side by side, 102 x 50): left half 0, right half 1.
        { "IPS SW, left in the right half", 19, 1, 102, 50, 1, 0, { 80, 25 }, leftButton, { 1 } },
        { "IPS SW, left in the left half", 19, 1, 102, 50, 1, 1, { 20, 25 }, leftButton, { 0 } },
        { "Formula SW, left in the right half", 20, 1, 102, 50, 1, 0, { 51, 25 }, leftButton, { 1 } },
        { "Formula SW, right toggles", 20, 1, 102, 50, 1, 1, { 20, 25 }, rightButton, { 0, 1 } },
        // DLY Ips (three stacked, 114 x 60): the row pressed, nothing outside them.
        { "DLY Ips, left in the upper row", 14, 1, 114, 60, 2, 2, { 50, 5 }, leftButton, { 0 } },
        { "DLY Ips, left in the middle row", 14, 1, 114, 60, 2, 0, { 50, 25 }, leftButton, { 1 } },
        { "DLY Ips, left in the lower row", 14, 1, 114, 60, 2, 0, { 50, 59 }, leftButton, { 2 } },
        { "DLY Ips, left below the rows", 14, 1, 114, 60, 2, 1, { 50, 60 }, leftButton, { 1 } },
        { "DLY Ips, right steps 0, 1, 2, 0", 14, 1, 114, 60, 2, 0, { 50, 5 }, rightButton, { 1, 2, 0, 1 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig (c.style, c.variant, c.width, c.height, 0.0, c.maximum, 1.0);
        rig.slider.setValue (c.start, juce::dontSendNotification);
        rig.paint(); // the position areas are the last draw's
        // The presses of one case build on each other: the left button on Stage Focus goes 0, 1,
        // 2, 0, 1.
        for (double expected : c.after)
        {
            rig.press (c.at, c.mods);
            EXPECT_EQ (rig.slider.getValue(), expected);
            // Brings the areas up to date before the next press, as a repaint would in the editor.
            rig.paint();
        }
    }
}

TEST (SliderLAF, ASwitchClickIsOneCompleteGestureForTheHost)
{
    testsupport::PreparedProcessor processor;
    // The switch is tied to a real parameter, so that the test sees what a host would be told.
    auto* parameter = processor->getParameterTree().getParameter ("qx_r573_tapemode_sldr");
    ASSERT_NE (parameter, nullptr);

    // Writes gestures and values into one list, which makes their order part of the comparison.
    struct Recorder : juce::AudioProcessorParameter::Listener
    {
        std::vector<juce::String> events;
        void parameterValueChanged (int, float v) override { events.push_back ("value " + juce::String (v)); }
        void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? "begin" : "end"); }
    } recorder;

    Rig rig (18, SliderLAF::positionSwitch, 59, 95, 0.0, 1.0, 1.0);
    // Declared after the rig, so it is destroyed first and lets go of the slider while that still
    // exists.
    juce::SliderParameterAttachment attachment (*parameter, rig.slider);
    rig.paint();
    // Added after the attachment and the first paint, so nothing from the set-up is recorded.
    parameter->addListener (&recorder);

    // The first press (the slider's own gesture is open) and a later one (the slider is
    // disabled by then): each is begin, one value, end, at once.
    rig.press ({ 30, 60 }, leftButton);
    EXPECT_EQ (recorder.events, (std::vector<juce::String> { "begin", "value 1", "end" }));
    // The first press disables the slider, yet the next press below must still change the value,
    // through the look-and-feel.
    EXPECT_FALSE (rig.slider.isEnabled());
    recorder.events.clear();
    rig.press ({ 30, 10 }, leftButton);
    EXPECT_EQ (recorder.events, (std::vector<juce::String> { "begin", "value 0", "end" }));
    recorder.events.clear();
    // A click on the position already selected tells the host nothing.
    rig.press ({ 30, 10 }, leftButton);
    EXPECT_TRUE (recorder.events.empty());
    // The parameter belongs to the processor, which outlives the recorder, so the recorder has to
    // be removed.
    parameter->removeListener (&recorder);
}

TEST (SliderLAF, APressOnAChildOfTheSwitchIsPlacedInTheSwitchsCoordinates)
{
    // Tape SW with a child near its bottom (as a value label sits): a press on the child at
    // the child's (10, 5) is at (20, 85) on the switch, in the lower half: position 1.
    Rig rig (18, SliderLAF::positionSwitch, 59, 95, 0.0, 1.0, 1.0);
    juce::Component child;
    rig.slider.addAndMakeVisible (child);
    // Its corner at (10, 80) is what has to be added to a point on the child to get the point on
    // the switch.
    child.setBounds (10, 80, 40, 15);
    // Works out the position areas that the press below is compared with.
    rig.paint();

    const auto e = testsupport::pressOnChild (child, { 10, 5 }, leftButton);
    // Only the look-and-feel gets the event. Taken as a point on the switch, (10, 5) would be in
    // the upper half and leave the value at 0.
    rig.laf.mouseDown (e);
    EXPECT_EQ (rig.slider.getValue(), 1.0);

    // And back: the child's (10, -70) is (20, 10) on the switch, in the upper half.
    rig.paint();
    // The point lies above the child itself, and only the sum, 80 - 70 = 10, is on the switch.
    rig.laf.mouseDown (testsupport::pressOnChild (child, { 10, -70 }, leftButton));
    EXPECT_EQ (rig.slider.getValue(), 0.0);
}

TEST (SliderLAF, SwitchesStopDraggingAfterTheirFirstPressAndHaveNoValueLabel)
{
    for (int style : { 14, 18, 19, 20, 28 })
    {
        SCOPED_TRACE (style);
        const int variant = style == 28 ? SliderLAF::steppingSwitch : SliderLAF::positionSwitch;
        // The interval is 0, so the range is continuous and even a small change from a drag would
        // show.
        Rig rig (style, variant, 100, 100, 0.0, 2.0, 0.0);
        rig.slider.setValue (1.0, juce::dontSendNotification);
        rig.paint();
        EXPECT_EQ (rig.slider.getTextBoxPosition(), juce::Slider::NoTextBox);
        // Neither a text box nor any other child component may exist on a switch after it has been
        // painted.
        EXPECT_EQ (rig.laf.getValueLabel(), nullptr);
        EXPECT_EQ (rig.slider.getNumChildComponents(), 0);

        // The first press (with Shift, so no position rule applies; the stepping switch
        // steps, so the value is taken after the press), then a drag.
        const auto down =
            pressAt (rig.slider, { 99, 99 }, testsupport::withKeys (leftButton, juce::ModifierKeys::shiftModifier));
        rig.slider.mouseDown (down);
        rig.laf.mouseDown (down);
        // The look-and-feel disables the slider during the press, which is why the drags below
        // have no effect.
        EXPECT_FALSE (rig.slider.isEnabled());
        const double value = rig.slider.getValue();
        // A drag of 99 pixels straight up, far enough to move a rotary slider that still listens.
        rig.slider.mouseDrag (testsupport::mouseEventAt (rig.slider, { 99, 0 }, down.mods, { 99, 99 }, true));
        rig.slider.mouseUp (down);
        EXPECT_EQ (rig.slider.getValue(), value);

        // A later drag does nothing either.
        const auto again =
            pressAt (rig.slider, { 0, 99 }, testsupport::withKeys (leftButton, juce::ModifierKeys::shiftModifier));
        rig.slider.mouseDown (again);
        rig.slider.mouseDrag (testsupport::mouseEventAt (rig.slider, { 99, 0 }, again.mods, { 0, 99 }, true));
        rig.slider.mouseUp (again);
        // Compared with the value after the first press, so the second press and its drag must
        // leave it alone too.
        EXPECT_EQ (rig.slider.getValue(), value);
    }
}

//==============================================================================
TEST (SliderLAF, CtrlOrTheRightButtonDragsInFineVelocityMode)
{
    // A knob with a 200-pixel drag for its range (as the bar sets 2 x height).
    struct Case
    {
        const char* name;
        juce::ModifierKeys mods;
        bool fine;
    };
    const Case cases[] = {
        { "plain left drag", leftButton, false },
        { "left drag with Ctrl", testsupport::withKeys (leftButton, juce::ModifierKeys::ctrlModifier), true },
        { "right drag", rightButton, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig (24, 0, 90, 100, 0.0, 100.0);
        rig.slider.setMouseDragSensitivity (200);
        // Starting in the middle leaves room, so the end of the range cannot cut the movement
        // short.
        rig.slider.setValue (50.0, juce::dontSendNotification);
        rig.paint();

        const juce::Point<float> start (45, 50);
        const auto down = pressAt (rig.slider, start, c.mods);
        rig.slider.mouseDown (down);
        rig.laf.mouseDown (down);
        // The velocity settings are the same for a plain drag as for a fine one. What differs is
        // whether the mode is swapped in, which Ctrl or the right button decides.
        EXPECT_DOUBLE_EQ (rig.slider.getVelocitySensitivity(), SliderLAF::fineSensitivity);
        EXPECT_EQ (rig.slider.getVelocityThreshold(), SliderLAF::fineThreshold);
        EXPECT_DOUBLE_EQ (rig.slider.getVelocityOffset(), SliderLAF::fineOffset);
        EXPECT_TRUE (rig.slider.getVelocityModeIsSwappable());

        // Twenty pixels up, one at a time, as the mouse reports it.
        for (int i = 1; i <= 20; ++i)
            rig.slider.mouseDrag (testsupport::mouseEventAt (rig.slider, start.translated (0, static_cast<float> (-i)),
                                                             c.mods, start, true));
        const double moved = rig.slider.getValue() - 50.0;
        rig.slider.mouseUp (down);

        // A plain drag follows the mouse: 20 of 200 pixels is 10 % of the range. The fine
        // drag moves well under a tenth of that.
        if (c.fine)
        {
            // Above zero, so a fine drag that does nothing at all fails as well.
            EXPECT_GT (moved, 0.0);
            EXPECT_LT (moved, 1.0);
        }
        else
        {
            EXPECT_NEAR (moved, 10.0, 0.01);
        }
    }
}

//==============================================================================
namespace
{
// A knob whose value label exists, with short calls for the mouse and the timers.
struct FadeRig : Rig
{
    FadeRig()
        : Rig (24, 0, 45, 70, 0.0, 100.0)
    {
        paint(); // attaches: the value label exists from here on
        label = laf.getValueLabel();
    }

    void enter() { laf.mouseEnter (pressAt (slider, { 20, 20 }, {})); }
    void exit() { laf.mouseExit (pressAt (slider, { 20, 20 }, {})); }
    // Calls the timer's callback directly. The timers do not have to elapse, and a test decides
    // how many ticks pass.
    void tick (int timer) { testsupport::fireTimer (laf, timer); }
    bool running (int timer) { return laf.isTimerRunning (timer); }

    // Owned by the slider. It stays null until the constructor has painted, and dangles once the
    // slider drops its text box.
    juce::Label* label = nullptr;
};
} // namespace

// Follows one label through a complete cycle: fade-in, waiting time and fade-out, handed from
// timer to timer.
TEST (SliderLAF, ValueLabelFadesInOverFiveTicksAndOutTenTicksAfterTheMouseLeft)
{
    FadeRig rig;
    ASSERT_NE (rig.label, nullptr);
    EXPECT_EQ (rig.label->getAlpha(), 0.0f);
    EXPECT_FALSE (rig.label->isEditableOnSingleClick()) << "an invisible label opens no editor";

    rig.enter();
    EXPECT_TRUE (rig.running (SliderLAF::fadeInTimer));
    EXPECT_EQ (rig.laf.getTimerInterval (SliderLAF::fadeInTimer), 25);
    // Each tick adds 0.2, so the fifth one reaches full opacity and stops the timer.
    const float fadeIn[] = { 0.2f, 0.4f, 0.6f, 0.8f, 1.0f };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_TRUE (rig.running (SliderLAF::fadeInTimer)) << "tick " << i;
        rig.tick (SliderLAF::fadeInTimer);
        EXPECT_NEAR (rig.laf.getLabelAlpha(), fadeIn[i], 1.0e-6f);
        EXPECT_TRUE (rig.label->isEditableOnSingleClick()) << "visible from the first step";
    }
    // Exactly 1, not merely close: the sum of five float steps must end on the limit.
    EXPECT_EQ (rig.laf.getLabelAlpha(), 1.0f);
    EXPECT_EQ (rig.label->getAlpha(), 1.0f);
    EXPECT_FALSE (rig.running (SliderLAF::fadeInTimer));
    EXPECT_TRUE (rig.label->isEditableOnSingleClick());

    // The mouse leaves: nothing for 1000 ms, then ten steps of 50 ms.
    rig.exit();
    EXPECT_TRUE (rig.running (SliderLAF::fadeOutDelayTimer));
    EXPECT_EQ (rig.laf.getTimerInterval (SliderLAF::fadeOutDelayTimer), 1000);
    EXPECT_FALSE (rig.running (SliderLAF::fadeOutTimer));
    // The waiting timer stops itself on its tick and starts the fade-out, without changing the
    // alpha yet.
    rig.tick (SliderLAF::fadeOutDelayTimer);
    EXPECT_FALSE (rig.running (SliderLAF::fadeOutDelayTimer));
    EXPECT_TRUE (rig.running (SliderLAF::fadeOutTimer));
    EXPECT_EQ (rig.laf.getTimerInterval (SliderLAF::fadeOutTimer), 50);
    EXPECT_EQ (rig.laf.getLabelAlpha(), 1.0f) << "the first fade step comes 1000 + 50 ms after the mouse left";
    for (int i = 1; i <= 10; ++i)
    {
        EXPECT_TRUE (rig.running (SliderLAF::fadeOutTimer)) << "tick " << i;
        rig.tick (SliderLAF::fadeOutTimer);
        // Each tick takes 0.1 away; jmax keeps the expected value from falling below zero through
        // rounding.
        EXPECT_NEAR (rig.laf.getLabelAlpha(), juce::jmax (0.0f, 1.0f - 0.1f * static_cast<float> (i)), 1.0e-5f);
    }
    // Again exact: the last step must leave the label fully transparent, not almost.
    EXPECT_EQ (rig.laf.getLabelAlpha(), 0.0f);
    EXPECT_EQ (rig.label->getAlpha(), 0.0f);
    EXPECT_FALSE (rig.running (SliderLAF::fadeOutTimer));
    EXPECT_FALSE (rig.label->isEditableOnSingleClick()) << "gone, it opens no editor";
}

// Each block has a rig of its own, so no timer or alpha value carries over from one case to the
// next.
TEST (SliderLAF, ValueLabelEdgeCases)
{
    {
        SCOPED_TRACE ("coming back during the fade-out fades in again from where it is");
        FadeRig rig;
        rig.enter();
        for (int i = 0; i < 5; ++i)
            rig.tick (SliderLAF::fadeInTimer);
        rig.exit();
        rig.tick (SliderLAF::fadeOutDelayTimer);
        // Four ticks take the alpha from 1.0 to 0.6, so a single fade-in tick afterwards gives
        // 0.8. Starting over from zero would give 0.2.
        for (int i = 0; i < 4; ++i)
            rig.tick (SliderLAF::fadeOutTimer);
        rig.enter();
        EXPECT_FALSE (rig.running (SliderLAF::fadeOutTimer));
        EXPECT_TRUE (rig.running (SliderLAF::fadeInTimer));
        rig.tick (SliderLAF::fadeInTimer);
        EXPECT_NEAR (rig.laf.getLabelAlpha(), 0.8f, 1.0e-5f);
    }
    {
        SCOPED_TRACE ("no fade while its editor is open");
        FadeRig rig;
        rig.enter();
        for (int i = 0; i < 5; ++i)
            rig.tick (SliderLAF::fadeInTimer);
        rig.label->showEditor();
        ASSERT_TRUE (rig.label->isBeingEdited());
        rig.exit();
        // While the editor is open the waiting timer keeps ticking and starts nothing, so the fade
        // can begin on the first tick after the editor closes.
        for (int i = 0; i < 3; ++i)
            rig.tick (SliderLAF::fadeOutDelayTimer);
        EXPECT_TRUE (rig.running (SliderLAF::fadeOutDelayTimer));
        EXPECT_FALSE (rig.running (SliderLAF::fadeOutTimer));
        EXPECT_EQ (rig.laf.getLabelAlpha(), 1.0f);
        // Closed, the fade goes on; at the end an editor still open would be closed.
        rig.label->hideEditor (true);
        rig.tick (SliderLAF::fadeOutDelayTimer);
        EXPECT_TRUE (rig.running (SliderLAF::fadeOutTimer));
    }
    {
        SCOPED_TRACE ("moving over a shown label starts nothing; moving while fading out fades in");
        FadeRig rig;
        rig.enter();
        for (int i = 0; i < 5; ++i)
            rig.tick (SliderLAF::fadeInTimer);
        // The label is already at full alpha, so a movement has nothing left to fade in.
        rig.laf.mouseMove (pressAt (rig.slider, { 21, 20 }, {}));
        EXPECT_FALSE (rig.running (SliderLAF::fadeInTimer));
        rig.exit();
        rig.tick (SliderLAF::fadeOutDelayTimer);
        // One step is enough: the alpha is 0.9 and the fade-out is running when the mouse moves
        // again.
        rig.tick (SliderLAF::fadeOutTimer);
        rig.laf.mouseMove (pressAt (rig.slider, { 21, 20 }, {}));
        EXPECT_FALSE (rig.running (SliderLAF::fadeOutTimer));
        EXPECT_TRUE (rig.running (SliderLAF::fadeInTimer));
    }
    {
        SCOPED_TRACE ("style 0 and switches never animate");
        for (auto [style, variant] : { std::pair { 0, 0 }, std::pair { 18, 1 }, std::pair { 28, 2 } })
        {
            Rig rig (style, variant, 60, 60);
            // Painted first, so that the mouse calls meet an attached look-and-feel.
            rig.paint();
            rig.laf.mouseEnter (pressAt (rig.slider, { 20, 20 }, {}));
            rig.laf.mouseMove (pressAt (rig.slider, { 21, 20 }, {}));
            rig.laf.mouseExit (pressAt (rig.slider, { 20, 20 }, {}));
            for (int timer : { 0, 1, 2 })
                EXPECT_FALSE (rig.laf.isTimerRunning (timer)) << style << " timer " << timer;
        }
    }
    {
        SCOPED_TRACE ("a timer whose label is gone stops");
        FadeRig rig;
        rig.enter();
        // This deletes the label while the fade-in is running. The pointer in the rig is stale
        // from here on and must not be used.
        rig.slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        rig.tick (SliderLAF::fadeInTimer);
        EXPECT_FALSE (rig.running (SliderLAF::fadeInTimer));
    }
}

TEST (SliderLAF, ValueLabelSitsBelowTheKnobSizedFromThePage)
{
    struct Case
    {
        int page;
        int width, height;
        juce::Rectangle<int> textBox;
        float fontHeight;
    };
    // th = trunc (P x 0.835 x 0.027), tw = trunc (P x 0.16),
    // box = (w / 2 - tw / 2, trunc (h - P x 0.835 x 0.0135) - th / 2, tw, th).
    const Case cases[] = {
        { 784, 80, 115, { 40 - 62, 106 - 8, 125, 17 }, 17 * 0.8f },
        { 1568, 160, 230, { 80 - 125, 212 - 17, 250, 35 }, 35 * 0.8f },
        { 784, 60, 35, { 30 - 62, 26 - 8, 125, 17 }, 17 * 0.8f },
    };
    // For a page of 784: 784 x 0.835 x 0.027 = 17.7 gives 17, and 784 x 0.16 = 125.4 gives 125.
    // With a height of 115 the centre is 115 - 8.8 = 106, less 17 / 2 = 8, so the top is 98. The
    // left edge is 40 - 62 = -22: the label is wider than the knob and sticks out on both sides.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.page);
        Rig rig (24, 0, c.width, c.height);
        // The page gets its size after the rig was built, so the paint below has to work with the
        // new width.
        rig.page.setSize (c.page, 400);
        rig.paint();
        const auto layout = rig.laf.getSliderLayout (rig.slider);
        EXPECT_TRUE (layout.sliderBounds.isEmpty());
        EXPECT_EQ (layout.textBoxBounds, c.textBox);
        // The font is 0.8 of the box height, taken after that was cut to a whole number: 17 x 0.8
        // = 13.6.
        EXPECT_FLOAT_EQ (rig.laf.getValueLabelFont().getHeight(), c.fontHeight);
        ASSERT_NE (rig.laf.getValueLabel(), nullptr);
        // The label itself must have moved, not only the layout that getSliderLayout returns.
        EXPECT_EQ (rig.laf.getValueLabel()->getBounds(), c.textBox);
        EXPECT_FLOAT_EQ (rig.laf.getValueLabel()->getFont().getHeight(), c.fontHeight);
        EXPECT_EQ (rig.laf.getValueLabel()->getJustificationType(), juce::Justification::centred);
    }
}

TEST (SliderLAF, ALookAndFeelSetBeforeTheSliderHasAParentLaysItOutFromItsOwnWidth)
{
    // Pages set the look-and-feel first and add the slider afterwards; JUCE lays the
    // slider out inside setLookAndFeel.
    SliderLAF laf (3, 0);
    MSlider slider ("qx_r573_input_sldr");
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setSize (100, 140);
    slider.setLookAndFeel (&laf);
    const auto alone = laf.getSliderLayout (slider);
    // The slider's width of 100 stands in for the page: 100 x 0.16 = 16 wide and 100 x 0.835 x
    // 0.027 = 2.25, cut to 2, high. The top is 140 - 1.13, cut to 138, less 1.
    EXPECT_EQ (alone.textBoxBounds,
               juce::Rectangle<int> (50 - 8, static_cast<int> (140 - 100 * 0.835 * 0.0135) - 1, 16, 2));

    // Parented and laid out, it follows the page.
    juce::Component page;
    page.setSize (784, 300);
    page.addAndMakeVisible (slider);
    slider.setBounds (0, 0, 80, 115);
    laf.setImageGeometry (80.0f, 115.0f, 0, 0, 0, 0);
    paintComponent (slider);
    // The same rectangle as for the first case of the test before: page 784 and a slider of 80 x
    // 115.
    EXPECT_EQ (laf.getSliderLayout (slider).textBoxBounds, juce::Rectangle<int> (-22, 98, 125, 17));
    slider.setLookAndFeel (nullptr);
}

// Guards against an endless loop: if painting the editor changed its font or alignment every time,
// each paint would ask for the next.
TEST (SliderLAF, AnOpenValueEditorSettles)
{
    FadeRig rig;
    rig.enter();
    // Five ticks make the label fully visible before its editor is opened.
    for (int i = 0; i < 5; ++i)
        rig.tick (SliderLAF::fadeInTimer);
    rig.label->showEditor();
    auto* editor = rig.label->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    auto& repaints = testsupport::RepaintCounter::installOn (*editor);
    repaints.count = 0; // installing it repaints once

    // Every paint of the editor asks the look-and-feel for its background. The first one
    // brings the editor to the label's face; after that, painting it asks for no repaint.
    for (int i = 0; i < 10; ++i)
        paintComponent (rig.slider);
    // One repaint is allowed for the first paint, which may still have to change the font and the
    // alignment.
    EXPECT_LE (repaints.count, 1);
    EXPECT_EQ (editor->getJustificationType(), juce::Justification::centred);
    EXPECT_FLOAT_EQ (editor->getFont().getHeight(), rig.laf.getValueLabelFont().getHeight());
    EXPECT_EQ (editor->getFont().getTypefaceName(), juce::Font::getDefaultSansSerifFontName());

    // Counting goes on from here, so the second ten paints must not add a single repaint.
    const int settled = repaints.count;
    for (int i = 0; i < 10; ++i)
        paintComponent (rig.slider);
    EXPECT_EQ (repaints.count, settled);
    // The argument discards whatever the editor contains, so the value stays as it is.
    rig.label->hideEditor (true);
}

TEST (SliderLAF, SetActiveRepaintsOnlyWhenItChanges)
{
    // Pages poll it every 250 ms: an unchanged flag repaints nothing.
    for (auto [style, variant] : { std::pair { 24, 0 }, std::pair { 19, 1 } })
    {
        SCOPED_TRACE (style);
        // The range has the two values 0 and 1. For style 19 they are its two positions, and the
        // value set below lights the second.
        Rig rig (style, variant, 102, 90, 0.0, 1.0, 1.0);
        rig.slider.setValue (1.0, juce::dontSendNotification);
        const auto active = rig.paint();
        auto& repaints = testsupport::RepaintCounter::installOn (rig.slider);
        repaints.count = 0; // installing it repaints once
        rig.laf.setActive (true);
        // The flag starts out false, so this first call is a change and asks for one repaint.
        EXPECT_EQ (repaints.count, 1);
        rig.laf.setActive (true);
        rig.laf.setActive (true);
        EXPECT_EQ (repaints.count, 1);
        // A knob looks the same; a position switch loses its lit frame.
        EXPECT_EQ (samePixels (rig.paint(), active), variant == 0);
        rig.laf.setActive (false);
        // One for each real change of the flag; the paint in between asked for none.
        EXPECT_EQ (repaints.count, 2);
        EXPECT_TRUE (samePixels (rig.paint(), active));
    }
    // Before the first draw there is no slider to repaint; style 0 never repaints.
    SliderLAF unattached (19, 1);
    unattached.setActive (true);
    // The flag is stored even though no slider is attached yet, so a first paint can already use
    // it.
    EXPECT_TRUE (unattached.isInactive());
    Rig none (0, 1, 50, 50);
    none.paint();
    auto& repaints = testsupport::RepaintCounter::installOn (none.slider);
    repaints.count = 0;
    none.laf.setActive (true);
    EXPECT_EQ (repaints.count, 0);
}

TEST (SliderLAF, ALookAndFeelGoingFirstLeavesNothingBehindOnItsSlider)
{
    // The slider is declared outside the block and outlives the look-and-feel, the opposite of the
    // order in Rig.
    MSlider slider ("s");
    juce::Component page;
    page.setSize (784, 300);
    {
        SliderLAF laf (28, SliderLAF::steppingSwitch);
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setRange (0.0, 2.0, 1.0);
        slider.setLookAndFeel (&laf);
        page.addAndMakeVisible (slider);
        slider.setBounds (0, 0, 58, 38);
        laf.setImageGeometry (58.0f, 38.0f, 0, 0, 0, 0);
        // The paint attaches the look-and-feel to the slider, so there is something to detach when
        // it goes.
        paintComponent (slider);
        slider.setLookAndFeel (nullptr);
    }
    // An onDragStart left behind would call into the destroyed look-and-feel at the next drag.
    EXPECT_FALSE (static_cast<bool> (slider.onDragStart));
    // Its listeners are gone: a value change and a drag reach nothing that was destroyed.
    slider.setValue (2.0, juce::sendNotificationSync);
    const auto e = pressAt (slider, { 5, 5 }, leftButton);
    slider.mouseDown (e);
    slider.mouseUp (e);
    // Getting here without a crash is the result; the calls above have nothing else to compare.
    SUCCEED();
}
