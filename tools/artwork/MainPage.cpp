// The main page: its background (panel, lit dBFS meter faces, labels) and the three meter
// overlays (unlit dBFS faces, unlit and lit VU faces). Control positions are the page's
// layout on its 1568 x 510 grid.

#include "tools/artwork/Families.h"

namespace artwork
{
namespace
{
using resources::ImageId;

// Picks the card colour, the scale with its red zone, and the small legends of a face. Lit or
// unlit is passed separately, which gives four looks: lit modern is part of the background, and
// the other three are overlays.
enum class Theme
{
    modern, // dBFS scale
    classic // VU scale
};

// Both origins are in page coordinates, and everything on a face is placed relative to one of
// them. Moving a meter means moving its origin, and the housing in paintBackground has to follow
// by hand.
const juce::Point<float> leftMeterOrigin { 392.0f, 50.0f };
const juce::Point<float> rightMeterOrigin { 796.0f, 50.0f };

// The card inside a meter, in meter coordinates; the two cards leave room between them
// for the adjustment screw at the bottom.
juce::Rectangle<float> cardArea (bool left)
{
    // The right card starts at 12 instead of 8. With the origins above, the cards cover x 400 to
    // 784 and 808 to 1192 on the page, which leaves a gap of 24 centred on x 796, also the centre
    // of the housing.
    return left ? juce::Rectangle<float> (8.0f, 8.0f, 384.0f, 188.0f)
                : juce::Rectangle<float> (12.0f, 8.0f, 384.0f, 188.0f);
}

// All four colours are fully opaque, because an overlay has to hide the lit modern face already
// painted into the background.
juce::Colour cardColour (Theme theme, bool lit)
{
    if (theme == Theme::modern)
        return lit ? juce::Colour (0xfff1efe4) : juce::Colour (0xff6f6e67);
    return lit ? juce::Colour (0xfff4e3b6) : juce::Colour (0xff7a6e52);
}

struct Mark
{
    // In dBFS for the modern scale and in VU for the classic one, as printed on the card. The
    // proportion lambda in drawFace converts either to a place on the scale.
    float db;
    const char* label; // nullptr: minor tick
};

// Strokes the scale from proportion p0 to p1 as 48 short segments. The points come from the same
// facePoint and needleAngle calls as the ticks, so arc and ticks stay aligned if that geometry
// changes. Both ends are included: from 0 to 0.5, step 24 lies at 0.25 and step 48 at 0.5.
void strokeArc (juce::Graphics& g, juce::Point<float> origin, float r, float p0, float p1, float width,
                juce::Colour colour)
{
    juce::Path arc;
    const int steps = 48;
    for (int i = 0; i <= steps; ++i)
    {
        const float p = p0 + (p1 - p0) * static_cast<float> (i) / static_cast<float> (steps);
        const auto pt = vu::facePoint (origin, vu::meterWidth, vu::meterHeight, r, vu::needleAngle (p));
        if (i == 0)
            arc.startNewSubPath (pt);
        else
            arc.lineTo (pt);
    }
    g.setColour (colour);
    g.strokePath (arc, juce::PathStrokeType (width));
}

// Both ends use the angle of the one proportion p, so the tick lies along the needle's direction
// there. r0 is the inner end and r1 the outer.
void drawTick (juce::Graphics& g, juce::Point<float> origin, float p, float r0, float r1, float width,
               juce::Colour colour)
{
    const float a = vu::needleAngle (p);
    g.setColour (colour);
    g.drawLine ({ vu::facePoint (origin, vu::meterWidth, vu::meterHeight, r0, a),
                  vu::facePoint (origin, vu::meterWidth, vu::meterHeight, r1, a) },
                width);
}

// Draws one complete face at origin. Later steps paint over earlier ones: card first, then arcs,
// ticks with numbers, legends and the edge line. The background and the overlays share this
// method, so lit and unlit faces differ in colour but not in position.
void drawFace (juce::Graphics& g, juce::Point<float> origin, bool left, Theme theme, bool lit)
{
    const auto card = cardArea (left) + origin;
    const auto base = cardColour (theme, lit);
    const auto ink = lit ? colours::vuInk : colours::vuInk.withAlpha (0.8f);
    const auto red = lit ? colours::vuRed : colours::vuRed.withMultipliedBrightness (0.55f);

    // Card: brightest where the lamps behind it sit.
    const auto hot = vu::facePoint (origin, vu::meterWidth, vu::meterHeight, 60.0f, 0.0f);
    // A radial gradient that reaches its darkest at the distance of the card's top right corner.
    // Unlit, the centre keeps the plain base colour and the falloff is stronger, 0.3 against 0.12.
    juce::ColourGradient fill (lit ? base.brighter (0.08f) : base, hot.x, hot.y, base.darker (lit ? 0.12f : 0.3f),
                               card.getRight(), card.getY(), true);
    g.setGradientFill (fill);
    g.fillRoundedRectangle (card, 12.0f);

    // Radii of the scale. Labelled ticks start at 146 and minor ones at 152. Ticks end at 160, or
    // at 165 in the red zone, where the 6-wide band centred on 162.5 covers 159.5 to 165.5.
    const float r0 = 150.0f, r1 = 160.0f;
    const std::vector<Mark> modern { { -60, "-60" },   { -50, nullptr }, { -40, nullptr }, { -30, "-30" },
                                     { -25, nullptr }, { -20, "-20" },   { -15, nullptr }, { -10, "-10" },
                                     { -8, nullptr },  { -6, "-6" },     { -4, nullptr },  { -3, "-3" },
                                     { -2, nullptr },  { -1, nullptr },  { 0, "0" } };
    const std::vector<Mark> classic { { -20, "-20" },  { -10, "-10" }, { -7, "-7" }, { -5, "-5" },
                                      { -4, nullptr }, { -3, "-3" },   { -2, "-2" }, { -1, "-1" },
                                      { 0, "0" },      { 1, "+1" },    { 2, "+2" },  { 3, "+3" } };

    // Turns a mark's value into its place along the scale. Classic marks are written relative to 0
    // VU, so the level of 0 VU is added first. Without that shift the printed numbers would not
    // match the levels classicProportion expects.
    auto proportion = [theme] (float db)
    { return theme == Theme::modern ? vu::modernProportion (db) : vu::classicProportion (db + vu::classicZeroVuDb); };
    // The red zone runs from -6 to 0 on the modern scale and from 0 to +3 on the classic one. Its
    // upper end equals the last mark in each list, so extending a list means changing redTo as
    // well.
    const float redFrom = theme == Theme::modern ? -6.0f : 0.0f;
    const float redTo = theme == Theme::modern ? 0.0f : 3.0f;

    strokeArc (g, origin, r1, 0.0f, proportion (redFrom), 1.4f, ink);
    strokeArc (g, origin, r1 + 2.5f, proportion (redFrom), proportion (redTo), 6.0f, red);
    if (theme == Theme::classic)
        strokeArc (g, origin, r0 - 8.0f, 0.0f, proportion (redTo), 0.8f, ink.withAlpha (0.6f));

    for (const auto& m : theme == Theme::modern ? modern : classic)
    {
        const float p = proportion (m.db);
        const bool major = m.label != nullptr;
        // The 0.01 margin puts the mark on the boundary into the red: -6 passes against -6.01,
        // while -8 does not. On the classic scale 0 is red and -1 is ink.
        const bool inRed = m.db > redFrom - 0.01f;
        drawTick (g, origin, p, major ? r0 - 4.0f : r0 + 2.0f, r1 + (inRed ? 5.0f : 0.0f), major ? 1.6f : 1.0f,
                  inRed ? red : ink);
        if (major)
        {
            const auto at = vu::facePoint (origin, vu::meterWidth, vu::meterHeight, 176.0f, vu::needleAngle (p));
            drawText (g, m.label, juce::Rectangle<float> (40.0f, 16.0f).withCentre (at), juce::Justification::centred,
                      9.5f, inRed ? red : ink);
        }
    }

    const auto legendAt = vu::facePoint (origin, vu::meterWidth, vu::meterHeight, 102.0f, 0.0f);
    if (theme == Theme::classic)
    {
        drawText (g, "VU", juce::Rectangle<float> (120.0f, 30.0f).withCentre (legendAt), juce::Justification::centred,
                  21.0f, ink, 0.05f);
        // The lamp itself is not drawn here, just its caption, centred 7 below the lamp's lower
        // edge. Taking the position from overloadLampArea keeps the caption with the lamp.
        const auto lamp = vu::overloadLampArea (vu::meterWidth, vu::meterHeight) + origin;
        drawText (g, "PEAK",
                  juce::Rectangle<float> (60.0f, 12.0f).withCentre ({ lamp.getCentreX(), lamp.getBottom() + 7.0f }),
                  juce::Justification::centred, 6.5f, ink, 0.15f);
    }
    else
    {
        drawText (g, "dBFS", juce::Rectangle<float> (120.0f, 30.0f).withCentre (legendAt), juce::Justification::centred,
                  14.0f, ink, 0.08f);
        // The lamp is drawn in its off state on lit and unlit faces alike, so its lit state has to
        // come from another image laid over this spot.
        const juce::Point<float> lamp (origin.x + vu::activityLampX, origin.y + vu::activityLampY);
        drawLed (g, lamp, 7.0f, colours::amber, false);
        drawText (g, "EQ", { lamp.x + 12.0f, lamp.y - 8.0f, 40.0f, 16.0f }, juce::Justification::centredLeft, 7.0f, ink,
                  0.15f);
    }

    // Which needle is which, and which channel.
    const auto keyAt = legendAt.translated (0.0f, 26.0f);
    drawText (g, left ? "LEFT" : "RIGHT", juce::Rectangle<float> (100.0f, 14.0f).withCentre (keyAt),
              juce::Justification::centred, 7.0f, ink.withAlpha (0.75f), 0.3f);
    // The row's offsets leave each name just right of its colour bar: a bar at 14 to 30 with IN
    // from 34, then a bar at 72 to 88 with OUT from 92. The bars use the needle colours, so they
    // must change together with the needles.
    const auto keyRow = juce::Rectangle<float> (150.0f, 14.0f).withCentre (keyAt.translated (0.0f, 18.0f));
    g.setColour (colours::needleInput.withAlpha (lit ? 1.0f : 0.7f));
    g.fillRect (keyRow.getX() + 14.0f, keyRow.getCentreY() - 1.0f, 16.0f, 2.0f);
    drawText (g, "IN", keyRow.withTrimmedLeft (34.0f).withWidth (30.0f), juce::Justification::centredLeft, 6.5f, ink,
              0.15f);
    g.setColour (colours::needleOutput.withAlpha (lit ? 1.0f : 0.7f));
    g.fillRect (keyRow.getX() + 72.0f, keyRow.getCentreY() - 1.0f, 16.0f, 2.0f);
    drawText (g, "OUT", keyRow.withTrimmedLeft (92.0f).withWidth (40.0f), juce::Justification::centredLeft, 6.5f, ink,
              0.15f);

    // The card sits a little below the bezel.
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.drawRoundedRectangle (card.reduced (0.5f), 12.0f, 1.5f);
}

// Uses page positions for both meters, so an overlay lines up with the background when both are
// laid at the same origin.
void drawFaces (juce::Graphics& g, Theme theme, bool lit)
{
    drawFace (g, leftMeterOrigin, true, theme, lit);
    drawFace (g, rightMeterOrigin, false, theme, lit);
}

// The window is defined in a frame of 120 by 35, and the plates passed in are 120 by 34. Mapping
// it onto the plate fits the label to the window as scaled on the page.
void drawLabelInWindow (juce::Graphics& g, const juce::String& name, juce::Rectangle<float> plate)
{
    const auto window = mapFromFrame (shelfSwitchWindow(), 120.0f, 35.0f, plate);
    drawText (g, name, legendTextArea (window), juce::Justification::centred, 10.5f, colours::lettering, 0.02f);
}

// Paints from back to front: panel, wood, group frames, meter housing, faces, then lettering. The
// faces must follow the housing, which would otherwise cover them.
void paintBackground (juce::Image& image)
{
    juce::Graphics g (image);
    const auto area = image.getBounds().toFloat();
    fillPanel (g, area, 510);
    fillWood (g, { 0.0f, 0.0f, 50.0f, area.getHeight() }, false, 11);
    fillWood (g, { area.getWidth() - 50.0f, 0.0f, 50.0f, area.getHeight() }, false, 12);

    // Groups
    drawGroupFrame (g, { 56.0f, 64.0f, 324.0f, 396.0f }, "SHELVES");
    drawGroupDivider (g, 64.0f, 372.0f, 259.0f, "BIAS");
    drawGroupFrame (g, { 1222.0f, 64.0f, 288.0f, 376.0f }, "TAPE");

    // Meter housing and the lit dBFS faces (the overlays replace them for other looks).
    const auto housing = juce::Rectangle<float> (386.0f, 44.0f, 820.0f, 215.0f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    // The shadow is the housing's own shape moved down by 3 and painted first, so it shows as a
    // thin edge below.
    g.fillRoundedRectangle (housing.translated (0.0f, 3.0f), 16.0f);
    juce::ColourGradient bezel (juce::Colour (0xff2a2b2e), housing.getX(), housing.getY(), colours::bezel,
                                housing.getX(), housing.getBottom(), false);
    g.setGradientFill (bezel);
    g.fillRoundedRectangle (housing, 16.0f);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.drawRoundedRectangle (housing.reduced (1.0f), 15.0f, 1.0f);
    drawFaces (g, Theme::modern, true);

    // Switch labels, shown through their legend windows.
    drawLabelInWindow (g, "LS SW", { 60.0f, 85.0f, 120.0f, 34.0f });
    drawLabelInWindow (g, "HS SW", { 255.0f, 85.0f, 120.0f, 34.0f });
    drawLabelInWindow (g, "Bias LO SW", { 60.0f, 268.0f, 120.0f, 34.0f });
    drawLabelInWindow (g, "Bias HI SW", { 255.0f, 268.0f, 120.0f, 34.0f });

    // Knob names under the knobs.
    drawControlName (g, "LS Gain", { 147.5f, 244.0f }, 11.0f);
    drawControlName (g, "HS Gain", { 291.5f, 244.0f }, 11.0f);
    drawControlName (g, "Bias LO Range", { 147.5f, 428.0f }, 11.0f);
    drawControlName (g, "Bias HI Range", { 291.5f, 428.0f }, 11.0f);

    // The shelves' position lever: PRE above, POST below.
    drawControlName (g, "SHLF", { 221.75f, 100.0f }, 10.0f);
    drawControlName (g, "Pos SW", { 221.75f, 116.0f }, 10.0f);
    // The box is 67.5 wide from x 188, so its centre is 221.75, the same x as the two names above.
    // PRE ends at y 165 and POST starts at 205, leaving 40 between them.
    drawText (g, "PRE", { 188.0f, 130.0f, 67.5f, 35.0f }, juce::Justification::centred, 10.5f, colours::letteringDim,
              0.12f);
    drawText (g, "POST", { 188.0f, 205.0f, 67.5f, 35.0f }, juce::Justification::centred, 10.5f, colours::letteringDim,
              0.12f);

    // Gains, with their scale ends.
    for (const auto& [name, x] : { std::pair<const char*, float> { "Input", 561.0f }, { "Output", 1019.0f } })
    {
        drawControlName (g, name, { x, 452.0f }, 12.0f);
        drawText (g, "0", juce::Rectangle<float> (30.0f, 14.0f).withCentre ({ x, 268.0f }),
                  juce::Justification::centred, 8.5f, colours::letteringDim);
        // The scale ends sit 50 to either side of the knob's centre line, so for Input at 561 they
        // are centred at 511 and 611.
        drawText (g, "-18", juce::Rectangle<float> (40.0f, 14.0f).withCentre ({ x - 50.0f, 432.0f }),
                  juce::Justification::centred, 8.5f, colours::letteringDim);
        drawText (g, "+18", juce::Rectangle<float> (40.0f, 14.0f).withCentre ({ x + 50.0f, 432.0f }),
                  juce::Justification::centred, 8.5f, colours::letteringDim);
    }
    drawControlName (g, "Tape SW", { 793.0f, 266.0f }, 10.5f);

    // Tape switches
    drawControlName (g, "Formula SW", { 1368.5f, 124.0f }, 11.0f);
    drawControlName (g, "IPS SW", { 1368.5f, 305.0f }, 11.0f);

    // Hiss sits at the page's bottom right, with its LED above it.
    drawText (g, "Hiss", { 1150.0f, 470.0f, 86.0f, 24.0f }, juce::Justification::centredRight, 11.0f,
              colours::lettering);
    drawText (g, "R573", { 1300.0f, 466.0f, 80.0f, 30.0f }, juce::Justification::centredLeft, 12.0f, colours::amber,
              0.05f);
    // This box starts at 1362, inside the one before it, which runs to 1380. Both texts are set
    // from the left, so the first must stay short enough not to run into the second.
    drawText (g, "KSV TAPE", { 1362.0f, 466.0f, 140.0f, 30.0f }, juce::Justification::centredLeft, 9.5f,
              colours::letteringDim, 0.3f);
}

// Paints the two faces and nothing else. The rest of the image keeps the state it arrived in, so
// the page around the meters is not repainted.
void paintOverlay (juce::Image& image, Theme theme, bool lit)
{
    juce::Graphics g (image);
    drawFaces (g, theme, lit);
}
} // namespace

// Chooses the picture by id, and each branch returns, so reaching the end means the id was not
// handled here. There is no branch for a lit modern overlay because paintBackground already
// contains that face.
void paintMainPage (const Spec& spec, juce::Image& image)
{
    if (spec.id == ImageId::mainBackground)
    {
        paintBackground (image);
        return;
    }
    if (spec.id == ImageId::mainUnlitModern)
    {
        paintOverlay (image, Theme::modern, false);
        return;
    }
    if (spec.id == ImageId::mainUnlitClassic)
    {
        paintOverlay (image, Theme::classic, false);
        return;
    }
    if (spec.id == ImageId::mainLitClassic)
    {
        paintOverlay (image, Theme::classic, true);
        return;
    }
    jassertfalse; // an image of another family
}
} // namespace artwork
