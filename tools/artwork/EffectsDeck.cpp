// The effects page's tape machine: the deck background with its button strip, the eight
// lit buttons, the four reel filmstrips, the capstan filmstrip, the head block and the
// empty deck shown while the tape is switched through. Positions are the page's layout on
// its 1568 x 660 grid; the reels, head block and capstan are drawn where the animation
// places them.

#include "tools/artwork/Families.h"

#include <cmath>

namespace artwork
{
namespace
{
using resources::ImageId;

// The deck is seen from above at an angle: circles on it appear squashed to this ratio.
constexpr float tilt = 0.56f;

const juce::Rectangle<float> leftReelArea { 97.0f, 110.0f, 604.0f, 342.0f };
const juce::Rectangle<float> rightReelArea { 868.0f, 110.0f, 605.0f, 342.0f };
const juce::Rectangle<float> headBlockArea { 644.0f, 319.0f, 281.0f, 265.0f };
const juce::Rectangle<float> capstanArea { 709.0f, 387.0f, 150.0f, 201.0f };
constexpr float tapeY = 488.0f;    // the tape's centre line across the heads, page coordinates
constexpr float stripTop = 505.0f; // the button strip starts here
constexpr float leftPackRadius = 262.0f;

// The two raised panels of the button strip, under the deck plate, with room for their shadow.
const juce::Rectangle<float> keyPanels[] = { { 198.0f, stripTop + 4.0f, 338.0f, 100.0f },
                                             { 1016.0f, stripTop + 4.0f, 332.0f, 100.0f } };
constexpr float rightPackRadius = 150.0f;

struct Key
{
    juce::Rectangle<float> area;
    const char* legend;
    juce::Colour lit;
    float capHeight;
};

const juce::Colour powerRed { 0xffff5a3c };
const juce::Colour playGreen { 0xff59ff7c };
const juce::Colour recordRed { 0xffff3b30 };

// In the order the page draws them.
const Key keys[] = {
    { { 211.0f, 521.0f, 136.0f, 75.0f }, "POWER", powerRed, 13.0f },
    { { 339.0f, 520.0f, 99.0f, 42.0f }, "30 IPS", colours::amber, 10.0f },
    { { 1132.0f, 521.0f, 91.0f, 41.0f }, "LOAD", colours::amber, 10.0f },
    { { 431.0f, 559.0f, 87.0f, 37.0f }, "PRE", colours::amber, 10.0f },
    { { 1227.0f, 559.0f, 109.0f, 37.0f }, "PLAY", playGreen, 10.0f },
    { { 1029.0f, 559.0f, 109.0f, 37.0f }, "RECORD", recordRed, 10.0f },
    { { 1135.0f, 559.0f, 94.0f, 37.0f }, "STOP", colours::amber, 10.0f },
    { { 434.0f, 522.0f, 90.0f, 42.0f }, "SYNC", playGreen, 10.0f },
};

// The label rectangles of neighbouring keys overlap by a few units: each key sits inset.
juce::Rectangle<float> keyBody (juce::Rectangle<float> labelArea)
{
    return labelArea.reduced (5.0f, 4.0f);
}

void drawStripKey (juce::Graphics& g, const Key& key, juce::Rectangle<float> labelArea, bool lit)
{
    KeyLook look;
    look.litColour = key.lit;
    look.capHeight = key.capHeight;
    look.cornerRadius = 5.0f;
    drawKey (g, keyBody (labelArea), lit, key.legend, look);
}

//==============================================================================
// Reels

enum class ReelKind
{
    bluePlastic,
    copper,
    spokedMetal,
    slottedMetal
};

juce::Path annularSector (float r0, float r1, float a0, float a1, float corner)
{
    juce::Path p;
    p.addCentredArc (0.0f, 0.0f, r1, r1, 0.0f, a0, a1, true);
    p.addCentredArc (0.0f, 0.0f, r0, r0, 0.0f, a1, a0, false);
    p.closeSubPath();
    return p.createPathWithRoundedCorners (corner);
}

juce::Path circle (float r, juce::Point<float> at = {})
{
    juce::Path p;
    p.addEllipse (at.x - r, at.y - r, r * 2.0f, r * 2.0f);
    return p;
}

void drawPack (juce::Graphics& g, const juce::AffineTransform& squash, float radius, float hubRadius)
{
    // The wound tape: static, so it is drawn without the reel's rotation. Shading runs
    // top to bottom only: rows of one colour keep the 90-frame strips small.
    const auto outline = circle (radius);
    const auto b = outline.getBoundsTransformed (squash);
    juce::ColourGradient fill (juce::Colour (0xff4a372a), 0.0f, b.getY(), juce::Colour (0xff2a1e17), 0.0f,
                               b.getBottom(), false);
    g.setGradientFill (fill);
    g.fillPath (outline, squash);
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    g.strokePath (circle (hubRadius + (radius - hubRadius) * 0.55f), juce::PathStrokeType (1.0f), squash);
    g.setColour (juce::Colour (0xff7a5c46).withAlpha (0.8f));
    g.strokePath (outline, juce::PathStrokeType (2.0f), squash);
}

void fillMaterial (juce::Graphics& g, const juce::Path& shapeOnScreen, juce::Rectangle<float> bounds, ReelKind kind)
{
    juce::Colour light, mid, dark;
    float alpha = 1.0f;
    switch (kind)
    {
    case ReelKind::bluePlastic:
        light = juce::Colour (0xff6aa9f0);
        mid = juce::Colour (0xff2d6fc0);
        dark = juce::Colour (0xff163c73);
        alpha = 0.9f;
        break;
    case ReelKind::copper:
        light = juce::Colour (0xffeaa574);
        mid = juce::Colour (0xffb8703f);
        dark = juce::Colour (0xff6a3518);
        break;
    case ReelKind::spokedMetal:
    case ReelKind::slottedMetal:
        light = juce::Colour (0xffe6e8eb);
        mid = juce::Colour (0xffaeb3b9);
        dark = juce::Colour (0xff5e636a);
        break;
    }
    // Lit from above and behind: the shading runs top to bottom only, so each row of a
    // frame is one colour between edges and the long strips stay small.
    juce::ColourGradient fill (light.withAlpha (alpha), 0.0f, bounds.getY(), dark.withAlpha (alpha), 0.0f,
                               bounds.getBottom(), false);
    fill.addColour (0.3, mid.brighter (0.1f).withAlpha (alpha));
    fill.addColour (0.62, mid.withAlpha (alpha));
    g.setGradientFill (fill);
    g.fillPath (shapeOnScreen);
}

void drawHub (juce::Graphics& g, const juce::AffineTransform& turn, ReelKind kind)
{
    const bool plastic = kind == ReelKind::bluePlastic;
    auto hub = circle (58.0f);
    for (int i = 0; i < 3; ++i)
    {
        const float a = juce::MathConstants<float>::twoPi * static_cast<float> (i) / 3.0f;
        juce::Path notch;
        notch.addRectangle (-7.0f, -30.0f, 14.0f, 14.0f);
        hub.addPath (notch, juce::AffineTransform::rotation (a));
    }
    hub.addPath (circle (16.0f));
    hub.setUsingNonZeroWinding (false);
    const auto shape = hub.createPathWithRoundedCorners (2.0f);
    const auto b = shape.getBoundsTransformed (turn);
    juce::ColourGradient fill (plastic ? juce::Colour (0xfff2f2ee) : juce::Colour (0xffd9dce0), b.getX(), b.getY(),
                               plastic ? juce::Colour (0xff9ea3a8) : juce::Colour (0xff6a6f76), b.getRight(),
                               b.getBottom(), false);
    g.setGradientFill (fill);
    g.fillPath (shape, turn);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.strokePath (shape, juce::PathStrokeType (1.2f), turn);
    // The spindle through the hub
    g.setColour (juce::Colour (0xff2a2b2e));
    g.fillPath (circle (9.0f), turn);
}

juce::Path flangeShape (ReelKind kind, float radius)
{
    juce::Path p;
    switch (kind)
    {
    case ReelKind::bluePlastic:
    {
        p = circle (radius);
        for (int i = 0; i < 3; ++i)
        {
            const float a = juce::MathConstants<float>::twoPi * static_cast<float> (i) / 3.0f;
            p.addPath (annularSector (84.0f, radius - 46.0f, a + 0.22f, a + 1.86f, 22.0f));
        }
        p.addPath (circle (60.0f));
        p.setUsingNonZeroWinding (false);
        break;
    }
    case ReelKind::copper:
    {
        p = circle (radius);
        for (int i = 0; i < 3; ++i)
        {
            const float a = juce::MathConstants<float>::twoPi * static_cast<float> (i) / 3.0f;
            juce::Path window;
            window.addTriangle (std::sin (a + 0.34f) * 78.0f, -std::cos (a + 0.34f) * 78.0f,
                                std::sin (a + 0.26f) * (radius - 40.0f), -std::cos (a + 0.26f) * (radius - 40.0f),
                                std::sin (a + 1.84f) * (radius - 40.0f), -std::cos (a + 1.84f) * (radius - 40.0f));
            p.addPath (window.createPathWithRoundedCorners (26.0f));
        }
        p.addPath (circle (60.0f));
        p.setUsingNonZeroWinding (false);
        break;
    }
    case ReelKind::spokedMetal:
    {
        // Rim, six spokes and an inner ring: an open reel you see the tape through. The
        // rings run their inner edge backwards, so with non-zero winding the spokes join them.
        auto addRing = [&p] (float outer, float inner)
        {
            p.addCentredArc (0.0f, 0.0f, outer, outer, 0.0f, 0.0f, juce::MathConstants<float>::twoPi, true);
            p.closeSubPath();
            p.addCentredArc (0.0f, 0.0f, inner, inner, 0.0f, juce::MathConstants<float>::twoPi, 0.0f, true);
            p.closeSubPath();
        };
        addRing (radius, radius - 26.0f);
        addRing (92.0f, 74.0f);
        for (int i = 0; i < 6; ++i)
        {
            juce::Path spoke;
            spoke.addRoundedRectangle (-7.0f, -(radius - 20.0f), 14.0f, radius - 20.0f - 56.0f, 3.0f);
            p.addPath (spoke, juce::AffineTransform::rotation (juce::MathConstants<float>::twoPi *
                                                               static_cast<float> (i) / 6.0f));
        }
        break;
    }
    case ReelKind::slottedMetal:
    {
        p = circle (radius);
        for (int i = 0; i < 3; ++i)
        {
            const float a = juce::MathConstants<float>::twoPi * static_cast<float> (i) / 3.0f;
            p.addPath (annularSector (150.0f, radius - 40.0f, a + 0.25f, a + 1.65f, 18.0f));
            p.addPath (circle (17.0f, { std::sin (a + 2.0f) * 112.0f, -std::cos (a + 2.0f) * 112.0f }));
        }
        p.addPath (circle (60.0f));
        p.setUsingNonZeroWinding (false);
        break;
    }
    }
    return p;
}

void drawReel (juce::Graphics& g, juce::Rectangle<float> frame, ReelKind kind, float packRadius, float angle)
{
    const auto c = frame.getCentre();
    const float radius = juce::jmin (frame.getWidth() * 0.5f - 4.0f, (frame.getHeight() * 0.5f - 4.0f) / tilt);
    const auto squash = juce::AffineTransform::scale (1.0f, tilt).translated (c);
    const auto turn = juce::AffineTransform::rotation (angle).followedBy (squash);

    // Shadow of the reel on the deck, then the tape, then the flange over it.
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.fillPath (circle (radius), squash.translated (3.0f, 9.0f));
    drawPack (g, squash, packRadius, 58.0f);

    const auto flange = flangeShape (kind, radius);
    juce::Path onScreen (flange);
    onScreen.applyTransform (turn);
    const auto bounds = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f * tilt).withCentre (c);
    // The flange's edge: a darker copy just below gives it thickness.
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillPath (onScreen, juce::AffineTransform::translation (0.0f, 4.0f));
    fillMaterial (g, onScreen, bounds, kind);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.strokePath (onScreen, juce::PathStrokeType (1.2f));

    // Fixed light: a band of sheen across the flange that stays put while the reel turns.
    {
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (onScreen);
        juce::ColourGradient sheen (juce::Colours::white.withAlpha (0.0f), 0.0f, bounds.getY(),
                                    juce::Colours::white.withAlpha (0.0f), 0.0f, bounds.getBottom(), false);
        sheen.addColour (0.16, juce::Colours::white.withAlpha (0.22f));
        sheen.addColour (0.3, juce::Colours::white.withAlpha (0.0f));
        g.setGradientFill (sheen);
        g.fillRect (bounds);
    }
    g.setColour (juce::Colours::white.withAlpha (0.3f));
    g.strokePath (circle (radius - 1.5f), juce::PathStrokeType (1.5f), squash);

    if (kind == ReelKind::copper)
        for (int i = 0; i < 6; ++i)
        {
            const float a = juce::MathConstants<float>::twoPi * static_cast<float> (i) / 6.0f + 1.05f;
            g.setColour (juce::Colour (0xff5a2c12));
            g.fillPath (circle (5.0f, { std::sin (a) * (radius - 20.0f), -std::cos (a) * (radius - 20.0f) }), turn);
        }

    drawHub (g, turn, kind);
}

void paintReelStrip (juce::Image& image, int frames, ReelKind kind, float packRadius)
{
    // Every reel repeats after a third of a turn, so the strip loops without a jump. The
    // tape runs left to right from the bottom of the supply pack to the bottom of the take-up
    // pack, so both reels turn counter-clockwise (a negative angle on the screen) in play.
    forEachFrame (image, frames,
                  [&] (juce::Graphics& g, int frame, juce::Rectangle<float> area)
                  {
                      const float angle = -juce::MathConstants<float>::twoPi / 3.0f * static_cast<float> (frame) /
                                          static_cast<float> (frames);
                      drawReel (g, area, kind, packRadius, angle);
                  });
}

//==============================================================================
// Head block and capstan (their own coordinates)

void drawTapeRibbon (juce::Graphics& g, float x0, float x1, float centreY)
{
    // The tape on edge: a brown band with a light upper edge.
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRect (juce::Rectangle<float> (x0, centreY + 5.0f, x1 - x0, 3.0f));
    g.setColour (colours::tapeBrown.brighter (0.35f));
    g.fillRect (juce::Rectangle<float> (x0, centreY - 5.0f, x1 - x0, 10.0f));
    g.setColour (juce::Colour (0xff9a7456));
    g.fillRect (juce::Rectangle<float> (x0, centreY - 5.0f, x1 - x0, 1.6f));
}

void drawPost (juce::Graphics& g, juce::Point<float> top, float radius, float height)
{
    drawCylinder (g, top, radius, height, tilt, colours::silver.brighter (0.3f), colours::silverDark.darker (0.3f),
                  colours::silver.brighter (0.2f));
}

void drawHead (juce::Graphics& g, float x, float tapeCentre, bool erase, bool shielded)
{
    // A head standing on the base, its gap facing the tape: top face, then the front.
    const auto front = juce::Rectangle<float> (x - 11.0f, tapeCentre - 24.0f, 22.0f, 38.0f);
    const auto top = juce::Rectangle<float> (x - 11.0f, tapeCentre - 31.0f, 22.0f, 8.0f);
    const auto light = erase ? juce::Colour (0xff6e6a63) : colours::silver.brighter (0.35f);
    const auto dark = erase ? juce::Colour (0xff2c2a27) : colours::silverDark.darker (0.35f);
    juce::ColourGradient chrome (dark, front.getX(), 0.0f, dark.darker (0.4f), front.getRight(), 0.0f, false);
    chrome.addColour (0.3, light);
    g.setGradientFill (chrome);
    g.fillRoundedRectangle (front, 2.5f);
    g.setColour (light.brighter (0.2f));
    g.fillRoundedRectangle (top, 2.5f);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.fillRect (juce::Rectangle<float> (x - 0.6f, front.getY() + 4.0f, 1.2f, front.getHeight() - 8.0f));
    if (shielded)
    {
        // The playback head's shield, open toward the tape.
        g.setColour (juce::Colour (0xff2a2c30));
        g.fillRoundedRectangle (front.withWidth (5.0f).translated (-4.0f, -4.0f).withHeight (front.getHeight() + 4.0f),
                                1.5f);
        g.fillRoundedRectangle (front.withTrimmedLeft (front.getWidth() - 5.0f)
                                    .translated (4.0f, -4.0f)
                                    .withHeight (front.getHeight() + 4.0f),
                                1.5f);
    }
}

void drawHeadBlock (juce::Graphics& g, juce::Point<float> origin, bool withTape)
{
    const juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::translation (origin));
    const float tapeCentre = tapeY - headBlockArea.getY();

    // Base plate: a dark anodised slab with a chrome lip, its front edge toward the viewer.
    const juce::Rectangle<float> base { 6.0f, 112.0f, 269.0f, 124.0f };
    const auto baseFront = juce::Rectangle<float> (base.getX(), base.getBottom() - 8.0f, base.getWidth(), 22.0f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (base.getUnion (baseFront).translated (0.0f, 6.0f).expanded (2.0f), 14.0f);
    g.setColour (juce::Colour (0xff141517));
    g.fillRoundedRectangle (baseFront, 12.0f);
    juce::ColourGradient plate (juce::Colour (0xff3c3f44), 0.0f, base.getY(), juce::Colour (0xff24262a), 0.0f,
                                base.getBottom(), false);
    g.setGradientFill (plate);
    g.fillRoundedRectangle (base, 14.0f);
    g.setColour (colours::silver.withAlpha (0.35f));
    g.drawRoundedRectangle (base.reduced (1.0f), 13.0f, 1.2f);

    // Head cover at the back with its nameplate
    const juce::Rectangle<float> coverTop { 44.0f, 22.0f, 193.0f, 66.0f };
    const auto coverFront =
        juce::Rectangle<float> (coverTop.getX(), coverTop.getBottom() - 6.0f, coverTop.getWidth(), 42.0f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (coverTop.getUnion (coverFront).translated (0.0f, 6.0f), 10.0f);
    juce::ColourGradient front (juce::Colour (0xff232428), 0.0f, coverFront.getY(), juce::Colour (0xff101113), 0.0f,
                                coverFront.getBottom(), false);
    g.setGradientFill (front);
    g.fillRoundedRectangle (coverFront, 8.0f);
    g.setColour (colours::silver.withAlpha (0.5f));
    g.fillRect (juce::Rectangle<float> (coverFront.getX() + 10.0f, coverFront.getY() + 16.0f,
                                        coverFront.getWidth() - 20.0f, 2.0f));
    juce::ColourGradient top (juce::Colour (0xff4c4f55), 0.0f, coverTop.getY(), juce::Colour (0xff2e3034), 0.0f,
                              coverTop.getBottom(), false);
    g.setGradientFill (top);
    g.fillRoundedRectangle (coverTop, 10.0f);
    g.setColour (juce::Colours::white.withAlpha (0.14f));
    g.drawRoundedRectangle (coverTop.reduced (1.0f), 9.0f, 1.0f);
    // The cover names its three heads (the deck's own nameplate sits between the reels).
    const auto legendRow = coverTop.reduced (10.0f, 17.0f);
    g.setColour (juce::Colour (0xff17181a));
    g.fillRoundedRectangle (legendRow, 5.0f);
    const char* heads[] = { "ERASE", "REC", "PLAY" };
    const float third = legendRow.getWidth() / 3.0f;
    for (int i = 0; i < 3; ++i)
        drawText (g, heads[i], legendRow.withX (legendRow.getX() + third * static_cast<float> (i)).withWidth (third),
                  juce::Justification::centred, 10.0f,
                  i == 1 ? colours::ledRed.withAlpha (0.85f) : colours::letteringDim, 0.08f, 0.9f);

    // Along the tape, left to right: guide, erase, record and play heads; the capstan and
    // its pinch roller (their own image) in the middle; an idler and a guide at the right.
    drawPost (g, { 14.0f, tapeCentre - 22.0f }, 6.0f, 34.0f);
    drawHead (g, 38.0f, tapeCentre, true, false);
    drawHead (g, 64.0f, tapeCentre, false, false);
    drawHead (g, 92.0f, tapeCentre, false, true);
    drawCylinder (g, { 234.0f, tapeCentre - 20.0f }, 12.0f, 30.0f, tilt, juce::Colour (0xff4a4b4f),
                  juce::Colour (0xff121314), juce::Colour (0xff2a2b2e));
    g.setColour (colours::silver);
    g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f * tilt).withCentre ({ 234.0f, tapeCentre - 20.0f }));
    drawPost (g, { 266.0f, tapeCentre - 22.0f }, 6.0f, 34.0f);

    if (withTape)
        drawTapeRibbon (g, 0.0f, headBlockArea.getWidth(), tapeCentre);
}

void drawCapstan (juce::Graphics& g, float angle, bool withTape = true)
{
    const float tapeCentre = tapeY - capstanArea.getY();
    const float cx = capstanArea.getWidth() * 0.5f;

    // Pinch roller behind the tape: black rubber with a turning hub. Its front meets the tape
    // and turns against the capstan, whose back drives the tape to the right.
    const juce::Point<float> rollerTop (cx, 50.0f);
    const float rollerR = 36.0f;
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillEllipse (
        juce::Rectangle<float> (rollerR * 2.3f, rollerR * 2.3f * tilt).withCentre (rollerTop.translated (5.0f, 50.0f)));
    drawCylinder (g, rollerTop, rollerR, 46.0f, tilt, juce::Colour (0xff45464a), juce::Colour (0xff0c0c0d),
                  juce::Colour (0xff1d1e20));
    const auto squash = juce::AffineTransform::scale (1.0f, tilt).translated (rollerTop);
    const auto turn = juce::AffineTransform::rotation (-angle).followedBy (squash);
    g.setColour (colours::silverDark);
    g.fillPath (circle (18.0f), squash);
    g.setColour (colours::silver);
    g.fillPath (circle (16.0f), squash);
    for (int i = 0; i < 3; ++i)
    {
        const float a = juce::MathConstants<float>::twoPi * static_cast<float> (i) / 3.0f;
        g.setColour (colours::bezel);
        g.fillPath (circle (3.2f, { std::sin (a) * 10.0f, -std::cos (a) * 10.0f }), turn);
        g.setColour (juce::Colour (0xff55575b));
        g.fillPath (circle (2.6f, { std::sin (a + 1.047f) * 28.0f, -std::cos (a + 1.047f) * 28.0f }), turn);
    }

    if (withTape)
        drawTapeRibbon (g, 0.0f, capstanArea.getWidth(), tapeCentre);

    // The capstan in front of the tape: its flywheel housing with a turning mark, the shaft.
    const juce::Point<float> housingTop (cx, tapeCentre + 40.0f);
    const float housingR = 24.0f;
    drawCylinder (g, housingTop, housingR, 20.0f, tilt, colours::silver, colours::silverDark.darker (0.5f),
                  colours::silver.brighter (0.15f));
    const auto housingTurn = juce::AffineTransform::rotation (angle).followedBy (
        juce::AffineTransform::scale (1.0f, tilt).translated (housingTop));
    for (int i = 0; i < 3; ++i)
    {
        const float a = juce::MathConstants<float>::twoPi * static_cast<float> (i) / 3.0f;
        g.setColour (juce::Colour (0xff3a3c40));
        g.fillPath (circle (2.8f, { std::sin (a) * 16.0f, -std::cos (a) * 16.0f }), housingTurn);
    }
    drawCylinder (g, { cx, tapeCentre - 16.0f }, 5.5f, housingTop.y - (tapeCentre - 16.0f), tilt, juce::Colours::white,
                  colours::silverDark, juce::Colours::white);
}

void paintCapstanStrip (juce::Image& image, int frames)
{
    forEachFrame (image, frames,
                  [frames] (juce::Graphics& g, int frame, juce::Rectangle<float>)
                  {
                      drawCapstan (g, juce::MathConstants<float>::twoPi / 3.0f * static_cast<float> (frame) /
                                          static_cast<float> (frames));
                  });
}

//==============================================================================
// The deck

juce::Point<float> ellipseTangentPoint (juce::Point<float> centre, float rx, float ry, juce::Point<float> from,
                                        bool lower)
{
    // Scaled to a unit circle, the two tangent points from `from` lie at its angle
    // plus or minus acos (1 / distance); take the lower or the upper one.
    const juce::Point<float> p ((from.x - centre.x) / rx, (from.y - centre.y) / ry);
    const float d = juce::jmax (1.0001f, p.getDistanceFromOrigin());
    const float base = std::atan2 (p.y, p.x);
    const float spread = std::acos (1.0f / d);
    const juce::Point<float> a (std::cos (base + spread), std::sin (base + spread));
    const juce::Point<float> b (std::cos (base - spread), std::sin (base - spread));
    const auto t = (a.y > b.y) == lower ? a : b;
    return { centre.x + rx * t.x, centre.y + ry * t.y };
}

void drawSpindle (juce::Graphics& g, juce::Point<float> c, bool withReel)
{
    const auto squash = juce::AffineTransform::scale (1.0f, tilt).translated (c);
    g.setColour (juce::Colour (0xff141517));
    g.fillPath (circle (70.0f), squash);
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.strokePath (circle (70.0f), juce::PathStrokeType (1.5f), squash.translated (0.0f, 1.5f));
    if (!withReel)
    {
        // An empty spindle: the turntable and its three drive dogs.
        g.setColour (colours::silverDark);
        g.fillPath (circle (46.0f), squash.translated (0.0f, 6.0f));
        g.setColour (colours::silver);
        g.fillPath (circle (46.0f), squash);
        for (int i = 0; i < 3; ++i)
        {
            const float a = juce::MathConstants<float>::twoPi * static_cast<float> (i) / 3.0f;
            juce::Path dog;
            dog.addRoundedRectangle (-5.0f, -26.0f, 10.0f, 14.0f, 2.0f);
            g.setColour (colours::bezel);
            g.fillPath (dog, juce::AffineTransform::rotation (a).followedBy (squash));
        }
        drawPost (g, c.translated (0.0f, -26.0f), 9.0f, 26.0f);
    }
}

void drawDeckPlate (juce::Graphics& g, juce::Rectangle<float> area, bool withTape, bool withReels)
{
    fillPanel (g, area, 660);
    fillWood (g, { 0.0f, 0.0f, 50.0f, area.getHeight() }, false, 31);
    fillWood (g, { area.getWidth() - 50.0f, 0.0f, 50.0f, area.getHeight() }, false, 32);

    // The deck plate: a recessed anodised field holding the transport.
    const juce::Rectangle<float> plate { 64.0f, 18.0f, 1440.0f, 480.0f };
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillRoundedRectangle (plate.expanded (2.0f), 18.0f);
    juce::ColourGradient field (juce::Colour (0xff2c2e32), 0.0f, plate.getY(), juce::Colour (0xff18191b), 0.0f,
                                plate.getBottom(), false);
    g.setGradientFill (field);
    g.fillRoundedRectangle (plate, 16.0f);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.drawRoundedRectangle (plate.reduced (1.0f), 15.0f, 1.0f);

    // The plate's fixing screws, each slot turned its own way as a fitter leaves them.
    const juce::Point<float> screws[] = {
        { 84.0f, 38.0f }, { 1484.0f, 38.0f }, { 84.0f, 478.0f }, { 1484.0f, 478.0f }
    };
    for (int i = 0; i < 4; ++i)
        drawScrewHead (g, screws[i], 7.0f, 0.4f + 0.9f * static_cast<float> (i));

    // Nameplate between the reels
    const juce::Rectangle<float> nameplate { 712.0f, 40.0f, 144.0f, 46.0f };
    g.setColour (juce::Colour (0xff121315));
    g.fillRoundedRectangle (nameplate, 6.0f);
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.drawRoundedRectangle (nameplate.reduced (0.5f), 6.0f, 1.0f);
    drawText (g, "R573", nameplate.withHeight (28.0f).translated (0.0f, 3.0f), juce::Justification::centred, 15.0f,
              colours::amber, 0.05f);
    drawText (g, "KSV TAPE", nameplate.withTrimmedTop (28.0f), juce::Justification::centred, 7.5f,
              colours::letteringDim, 0.3f);

    drawSpindle (g, leftReelArea.getCentre(), withReels);
    drawSpindle (g, rightReelArea.getCentre(), withReels);

    if (withTape)
    {
        // The tape from the supply reel's pack to the head block, and from it to the take-up pack.
        const juce::Point<float> inGuide (headBlockArea.getX() + 12.0f, tapeY);
        const juce::Point<float> outGuide (headBlockArea.getRight() - 12.0f, tapeY);
        const auto leftTouch =
            ellipseTangentPoint (leftReelArea.getCentre(), leftPackRadius, leftPackRadius * tilt, inGuide, true);
        const auto rightTouch =
            ellipseTangentPoint (rightReelArea.getCentre(), rightPackRadius, rightPackRadius * tilt, outGuide, true);
        for (const auto& [a, b] : { std::pair { leftTouch, inGuide }, std::pair { outGuide, rightTouch } })
        {
            g.setColour (juce::Colours::black.withAlpha (0.35f));
            g.drawLine ({ a.translated (0.0f, 6.0f), b.translated (0.0f, 6.0f) }, 4.0f);
            g.setColour (colours::tapeBrown);
            g.drawLine ({ a, b }, 5.0f);
            g.setColour (juce::Colour (0xff6b4c36));
            g.drawLine ({ a.translated (0.0f, -2.0f), b.translated (0.0f, -2.0f) }, 1.2f);
        }
    }

    // The button strip: two raised panels under the deck plate.
    for (const auto& panel : keyPanels)
    {
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRoundedRectangle (panel.translated (0.0f, 3.0f), 10.0f);
        juce::ColourGradient fill (juce::Colour (0xff2a2c30), 0.0f, panel.getY(), juce::Colour (0xff161719), 0.0f,
                                   panel.getBottom(), false);
        g.setGradientFill (fill);
        g.fillRoundedRectangle (panel, 10.0f);
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.drawRoundedRectangle (panel.reduced (1.0f), 9.0f, 1.0f);
    }
}

void paintBackground (juce::Image& image)
{
    juce::Graphics g (image);
    drawDeckPlate (g, image.getBounds().toFloat(), true, true);
    for (const auto& key : keys)
        drawStripKey (g, key, key.area, false);
}

void paintEmptyDeck (juce::Image& image)
{
    // Drawn over the turning machine while the tape is through: the deck without tape or
    // reels, the head block and the capstan standing bare. It covers the whole page but the
    // two key panels, where it is transparent so the page's lit keys show through; so the
    // machine under it can be left undrawn while it is fully faded in.
    juce::Graphics g (image);
    for (const auto& panel : keyPanels)
        g.excludeClipRegion (panel.getSmallestIntegerContainer());
    drawDeckPlate (g, image.getBounds().toFloat(), false, false);
    drawHeadBlock (g, headBlockArea.getPosition(), false);
    const juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::translation (capstanArea.getPosition()));
    drawCapstan (g, 0.0f, false);
}

void paintLitKey (juce::Image& image, int index)
{
    juce::Graphics g (image);
    drawStripKey (g, keys[index], image.getBounds().toFloat(), true);
}

void paintHeadBlockImage (juce::Image& image)
{
    juce::Graphics g (image);
    drawHeadBlock (g, {}, true);
}
} // namespace

void paintEffectsDeck (const Spec& spec, juce::Image& image)
{
    if (spec.id == ImageId::deckBackground)
    {
        paintBackground (image);
        return;
    }
    if (spec.id == ImageId::deckEmpty)
    {
        paintEmptyDeck (image);
        return;
    }
    if (spec.id == ImageId::deckLitPower)
    {
        paintLitKey (image, 0);
        return;
    }
    if (spec.id == ImageId::deckLit30Ips)
    {
        paintLitKey (image, 1);
        return;
    }
    if (spec.id == ImageId::deckLitLoad)
    {
        paintLitKey (image, 2);
        return;
    }
    if (spec.id == ImageId::deckLitPre)
    {
        paintLitKey (image, 3);
        return;
    }
    if (spec.id == ImageId::deckLitPlay)
    {
        paintLitKey (image, 4);
        return;
    }
    if (spec.id == ImageId::deckLitRecord)
    {
        paintLitKey (image, 5);
        return;
    }
    if (spec.id == ImageId::deckLitStop)
    {
        paintLitKey (image, 6);
        return;
    }
    if (spec.id == ImageId::deckLitSync)
    {
        paintLitKey (image, 7);
        return;
    }
    if (spec.id == ImageId::reelLeftBlue)
    {
        paintReelStrip (image, spec.frames, ReelKind::bluePlastic, leftPackRadius);
        return;
    }
    if (spec.id == ImageId::reelLeftCopper)
    {
        paintReelStrip (image, spec.frames, ReelKind::copper, leftPackRadius);
        return;
    }
    if (spec.id == ImageId::reelRightSpoked)
    {
        paintReelStrip (image, spec.frames, ReelKind::spokedMetal, rightPackRadius);
        return;
    }
    if (spec.id == ImageId::reelRightSlotted)
    {
        paintReelStrip (image, spec.frames, ReelKind::slottedMetal, rightPackRadius);
        return;
    }
    if (spec.id == ImageId::capstan)
    {
        paintCapstanStrip (image, spec.frames);
        return;
    }
    if (spec.id == ImageId::headBlock)
    {
        paintHeadBlockImage (image);
        return;
    }
    jassertfalse; // an image of another family
}
} // namespace artwork
