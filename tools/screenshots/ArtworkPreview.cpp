// "artwork-window" and "artwork-window-1x": every image of the editor composed at the
// place and size the pages' layouts give it (2x grid), as the whole window with both
// pages expanded will look: header, effects page with the tape machine, main page, bar.
// Built from the images alone, before the pages exist, to judge the artwork as one
// product; the pages' own screenshots replace it once they are built.

#include "resources/Artwork.h"
#include "tools/screenshots/Screenshots.h"

namespace
{
using resources::ImageId;
using R = juce::Rectangle<float>;

// The whole preview is drawn through this one call. The frame number is passed on as it is,
// without clamping, so callers must keep it below the image's frame count; the default of 0 suits
// pictures that have a single state.
void draw (juce::Graphics& g, ImageId id, R area, int frame = 0, float opacity = 1.0f)
{
    const auto& r = resources::imageResource (id);
    const auto strip = resources::image (id);
    const auto bounds = resources::frameBounds (strip.getWidth(), strip.getHeight(), r.frames, frame);
    // drawImage uses the opacity of the context's current fill, and setColour changes that too.
    // vuMeter leaves a colour of alpha 0.7 behind, so without this line the next picture would
    // come out partly transparent.
    g.setOpacity (opacity);
    // stretchToFit ignores the frame's own proportions, so the area alone decides the shape; knob
    // and lever work out a matching height before they call.
    g.drawImage (strip.getClippedImage (bounds), area, juce::RectanglePlacement::stretchToFit);
    g.setOpacity (1.0f);
}

// A filmstrip knob as the slider look-and-feel draws it: the frame across the slider's
// width (or the given size, centred across and at the top), frame = round ((n - 1) x pos).
void knob (juce::Graphics& g, ImageId id, R slider, float position, float drawW = 0.0f)
{
    const auto& r = resources::imageResource (id);
    // The factor is one less than the frame count, so position 0 gives the first frame and 1 the
    // last. A strip of 101 frames at 0.62 would show frame 62. Positions outside 0 to 1 would
    // point outside the strip.
    const int frame = juce::roundToInt (static_cast<float> (r.frames - 1) * position);
    const float w = drawW > 0.0f ? drawW : slider.getWidth();
    // The height follows from the drawn width and the frame's proportions; the slider's own height
    // plays no part. A knob can therefore end above the bottom of its slider's area or run past
    // it.
    const float h = w * static_cast<float> (r.frameHeight()) / static_cast<float> (r.width);
    draw (g, id, { slider.getCentreX() - w * 0.5f, slider.getY(), w, h }, frame);
}

// A two-frame lever drawn 29.7 x 36.96 with its centre at the slider's middle across and
// the drawn height's middle down.
void lever (juce::Graphics& g, ImageId id, R slider, bool up)
{
    const float w = 29.7f, h = w * 36.0f / static_cast<float> (resources::imageResource (id).width);
    // Only the slider's horizontal centre and top edge are used. The modulation lever's slider
    // starts at 545 and is 67.5 wide, so its centre is 578.75 and the picture's left edge 563.9.
    draw (g, id, { slider.getCentreX() - w * 0.5f, slider.getY() + h * 0.5f, w, h }, up ? 1 : 0);
}

// Two-state images keep the off picture in frame 0 and the on picture in frame 1, the order that
// positions relies on as well.
void toggle (juce::Graphics& g, ImageId id, R area, bool on)
{
    draw (g, id, area, on ? 1 : 0);
}

// A position switch: every position's unlit frame, the selected one's lit frame over it.
void positions (juce::Graphics& g, std::initializer_list<ImageId> images, std::initializer_list<R> areas, int selected)
{
    int i = 0;
    // Images and areas are walked in step and only the images are checked for their end, so there
    // must be at least as many areas as images. A selected index outside the list leaves every
    // position unlit.
    auto area = areas.begin();
    for (auto id : images)
    {
        draw (g, id, *area, 0);
        if (i == selected)
            draw (g, id, *area, 1);
        ++i;
        ++area;
    }
}

// The coordinates are window coordinates, as the header sits at the very top; the other parts take
// a top offset instead.
void header (juce::Graphics& g)
{
    draw (g, ImageId::headerStrip, { 0, 0, 1568, 50 });
    toggle (g, ImageId::buttonBypass, { 5, 8, 60, 38 }, false);
    toggle (g, ImageId::buttonPolarity, { 70, 8, 58, 38 }, false);
    draw (g, ImageId::switchStageFocus, { 132, 8, 58, 38 }, 2);
    toggle (g, ImageId::buttonCenter, { 194, 8, 58, 38 }, false);
    // Left edge of the preset group, from which its other parts are offset. The previous button
    // ends at 657, the list runs from 659 to 909 and the next button starts at 912, so moving this
    // value moves the group as one.
    const float bar = 559.0f;
    toggle (g, ImageId::buttonPresetSave, { bar, 8, 70, 38 }, false);
    toggle (g, ImageId::buttonPresetPrevious, { bar + 76, 8, 22, 38 }, false);
    // The preset list: flat light grey with black text (drawn by its own look-and-feel).
    const R box (bar + 225 - 125, 8, 250, 38);
    g.setColour (juce::Colour (0xffc9c9c9));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (22.0f));
    g.drawText ("  Default", box.withTrimmedLeft (6.0f), juce::Justification::centredLeft);
    toggle (g, ImageId::buttonPresetNext, { bar + 353, 8, 22, 38 }, false);
    toggle (g, ImageId::buttonPresetSaveAs, { bar + 380, 8, 70, 38 }, false);
    toggle (g, ImageId::buttonAbSwitch, { 1100, 8, 96, 38 }, false);
    toggle (g, ImageId::buttonAbCopy, { 1200, 8, 64, 38 }, false);
    toggle (g, ImageId::buttonSettings, { 1504, 8, 62, 38 }, false);
}

void deck (juce::Graphics& g, float top)
{
    // Coordinates below are the page's own, and this shifts them down to where the page starts in
    // the window. mainPage and tapeBar do the same.
    const auto at = [top] (float x, float y, float w, float h) { return R (x, y + top, w, h); };
    draw (g, ImageId::deckBackground, at (0, 0, 1568, 660));
    draw (g, ImageId::deckLitPower, at (211, 521, 136, 75));
    draw (g, ImageId::deckLitStop, at (1135, 559, 94, 37));
    draw (g, ImageId::deckLitSync, at (434, 522, 90, 42));
    // The order from here on matters: the head block overlaps the inner edges of both reels and
    // the capstan lies within the head block, so each must be drawn after what it covers. The
    // reels and capstan are stills, held at a fixed frame.
    draw (g, ImageId::reelLeftBlue, at (97, 110, 604, 342), 12);
    draw (g, ImageId::reelRightSpoked, at (868, 110, 605, 342), 20);
    draw (g, ImageId::headBlock, at (644, 319, 281, 265));
    draw (g, ImageId::capstan, at (709, 387, 150, 201), 12);
}

// Needle values are fractions of the full travel, 0 to 1, and everything else is placed in
// proportion to the meter's rectangle, so one function serves both meters at any size.
void vuMeter (juce::Graphics& g, R meter, float needleInput, float needleOutput, bool classic)
{
    const R needles (meter.getX() + 0.17f * meter.getWidth(), meter.getY() + 0.3f * meter.getHeight(),
                     0.7f * meter.getWidth(), 0.58f * meter.getHeight());
    // The output needle goes first, so the input needle lies on top where they cross. A value of
    // 0.48 gives 66.72, which is frame 67.
    draw (g, ImageId::vuNeedleOutput, needles, juce::roundToInt (139.0f * needleOutput));
    draw (g, ImageId::vuNeedleInput, needles, juce::roundToInt (139.0f * needleInput));
    const float w = meter.getWidth(), h = meter.getHeight();
    // Rounding down keeps the button's offset and size in whole pixels. For the left meter, 404
    // wide, 46.4 becomes 46 and the button starts at 392 + 46 = 438.
    const R raw (meter.getX() + std::floor (w * 90.0f / 784.0f), meter.getY() + std::floor (h * 150.0f / 255.0f),
                 std::floor (w * 82.0f / 784.0f), std::floor (h * 50.0f / 255.0f));
    toggle (g, ImageId::buttonRawInput, raw, true);
    // Both sides come from the meter's width, which keeps the lamp square.
    if (classic)
        draw (g, ImageId::vuLamp, { meter.getX() + 0.83f * w, meter.getY() + 0.13f * h, 0.1f * w, 0.1f * w });
    // The readouts as the meter prints them.
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.setFont (juce::Font (0.13f * h, juce::Font::bold).withHorizontalScale (0.8f));
    // The readouts are laid out on a 784 x 255 grid scaled to the meter. The float has to come
    // first in each product: 60 / 784 on its own would be an integer division and give 0.
    g.drawFittedText (
        "-12.04",
        juce::Rectangle<float> (meter.getX() + w * 60 / 784, meter.getY() + h * 185 / 255, w * 170 / 784, h * 50 / 255)
            .toNearestInt(),
        juce::Justification::centred, 1);
    g.drawFittedText (
        "-12.51",
        juce::Rectangle<float> (meter.getX() + w * 530 / 784, meter.getY() + h * 185 / 255, w * 170 / 784, h * 50 / 255)
            .toNearestInt(),
        juce::Justification::centred, 1);
}

// The classic flag selects the lit overlay, the needle positions and the meter lamps; all other
// controls are the same in both versions.
void mainPage (juce::Graphics& g, float top, bool classic)
{
    const auto at = [top] (float x, float y, float w, float h) { return R (x, y + top, w, h); };
    draw (g, ImageId::mainBackground, at (0, 0, 1568, 510));
    if (classic)
        draw (g, ImageId::mainLitClassic, at (0, 0, 1568, 510));
    // -12 dBFS sine: +3 dB makes its level read -9 dB.
    const float modern = std::pow (51.0f / 60.0f, 3.1f);
    // 51 / 60 is how far -9 lies up a scale from -60 to 0. Raised to 3.1 it gives about 0.604, so
    // the input needle shows frame 84 and the output needle, at 0.97 of that, frame 81.
    vuMeter (g, at (392, 50, 404, 203), classic ? 0.48f : modern, classic ? 0.45f : modern * 0.97f, classic);
    vuMeter (g, at (796, 50, 404, 203), classic ? 0.47f : modern * 0.99f, classic ? 0.44f : modern * 0.96f, classic);
    // The screw straddles the edge the two meters share at 796, so it is drawn after both. Its 30
    // wide picture is centred in the 70 wide slider, from 781 to 811.
    knob (g, ImageId::screwVu, at (761, 210, 70, 70), 0.5f, 30.0f);
    toggle (g, ImageId::buttonLink, at (764, 463, 66, 40), true);
    knob (g, ImageId::knobInput, at (481, 277, 160, 230), 0.62f);
    knob (g, ImageId::knobOutput, at (939, 277, 160, 230), 0.38f);
    lever (g, ImageId::leverShelfPosition, at (188, 149, 67.5f, 84), false);
    toggle (g, ImageId::buttonShelfSwitch, at (60, 85, 120, 34), true);
    knob (g, ImageId::knobLowShelfBias, at (101, 140, 93, 130), 0.65f);
    toggle (g, ImageId::buttonShelfSwitch, at (255, 85, 120, 34), true);
    knob (g, ImageId::knobHighShelfBias, at (245, 140, 93, 130), 0.5f);
    // This belongs to the high shelf switch just drawn, whose knob stands at its middle, 0.5; the
    // low shelf knob at 0.65 gets no overlay. It has to come after the switch to lie on top.
    draw (g, ImageId::buttonShelfZeroOverlay, at (255, 85, 120, 34));
    positions (g, { ImageId::switchTapeOn, ImageId::switchTapeThru },
               { at (734, 273, 118, 95), at (734, 368, 118, 95) }, 0);
    positions (g, { ImageId::switchFormula456, ImageId::switchFormula900 },
               { at (1266, 139, 102.5f, 101), at (1368.5f, 139, 102.5f, 101) }, 0);
    positions (g, { ImageId::switchIps15, ImageId::switchIps30 },
               { at (1266, 320, 102.5f, 101), at (1368.5f, 320, 102.5f, 101) }, 0);
    toggle (g, ImageId::buttonShelfSwitch, at (60, 268, 120, 34), false);
    knob (g, ImageId::knobLowShelfBias, at (101, 322, 93, 130), 0.5f);
    toggle (g, ImageId::buttonShelfSwitch, at (255, 268, 120, 34), true);
    knob (g, ImageId::knobHighShelfBias, at (245, 322, 93, 130), 0.3f);
    // Hiss (owned by the top-level content) and its LED, over the main page.
    knob (g, ImageId::knobSmall, at (1212.5f, 464, 93, 70), 0.4f, 34.0f);
    draw (g, ImageId::hissLed, at (1244, 450, 30, 13));
    // The effects page's expand toggle at the page's top.
    toggle (g, ImageId::buttonExpandEffectsPage, at (776, 6, 39, 31), true);
}

void tapeBar (juce::Graphics& g, float top)
{
    const auto at = [top] (float x, float y, float w, float h) { return R (x, y + top, w, h); };
    draw (g, ImageId::barBackground, at (0, 0, 1568, 354));
    toggle (g, ImageId::buttonEffectSwitch, at (138, 48, 200, 35), false);
    knob (g, ImageId::knobLofi, at (148, 155, 90, 140), 0.5f);
    toggle (g, ImageId::buttonEffectSwitch, at (407, 48, 200, 35), true);
    lever (g, ImageId::leverModulationMode, at (545, 167, 67.5f, 84), true);
    knob (g, ImageId::knobModulation, at (440, 155, 90, 140), 0.1f);
    knob (g, ImageId::knobModulation, at (615, 155, 90, 140), 0.1f);
    toggle (g, ImageId::buttonFlange, at (292, 150, 102, 102), false);
    toggle (g, ImageId::buttonEffectSwitch, at (1054, 48, 200, 35), true);
    knob (g, ImageId::knobDelay, at (877, 155, 89, 140), 0.35f);
    knob (g, ImageId::knobDelay, at (1034, 155, 89, 140), 0.2f);
    knob (g, ImageId::knobDelayBlend, at (1189, 155, 91, 140), 0.5f);
    // These two small knobs show the ends of the travel, the first and the last frame.
    knob (g, ImageId::knobSmall, at (834, 48, 120, 70), 0.0f, 34.0f);
    knob (g, ImageId::knobSmall, at (1339, 48, 120, 70), 1.0f, 34.0f);
    // Three rows 40 apart, at 148, 188 and 228, with the middle one lit over its unlit frame, as
    // positions does it.
    for (int i = 0; i < 3; ++i)
    {
        const auto row = at (1345, 148 + 40.0f * static_cast<float> (i), 228, 40);
        draw (g, ImageId::buttonEffectSwitch, row, 0);
        if (i == 1)
            draw (g, ImageId::buttonEffectSwitch, row, 1);
    }
    toggle (g, ImageId::buttonExpandBar, at (776, 320, 39, 31), true);
}

juce::Image window (bool classic)
{
    juce::Image image (juce::Image::RGB, 1568, 1574, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    // The parts are painted from the top down. The deck ends at 710, which leaves two black rows
    // before the main page at 712; that page ends at 1222, so the bar, starting at 1220, covers
    // its last two rows. The bar's 354 rows end exactly at the image's height of 1574.
    deck (g, 50.0f);
    mainPage (g, 712.0f, classic);
    tapeBar (g, 1220.0f);
    header (g);
    return image;
}

// Integer division would drop an odd last row or column; the window's 1568 x 1574 halves exactly
// to 784 x 787.
juce::Image halfSize (const juce::Image& full)
{
    juce::Image image (juce::Image::RGB, full.getWidth() / 2, full.getHeight() / 2, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (full, image.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    return image;
}

// Each registration is given a lambda, so a window is composed when the lambda is called and not
// while these globals are constructed. The 1x shot composes its own full-size window first and
// then shrinks it.
const screenshots::Registration full ("artwork-window", [] { return window (false); });
const screenshots::Registration fullClassic ("artwork-window-classic", [] { return window (true); });
const screenshots::Registration small ("artwork-window-1x", [] { return halfSize (window (false)); });
} // namespace
