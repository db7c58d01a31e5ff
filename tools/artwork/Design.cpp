/*
 * Draws the parts that the artwork painters share: lettering, panel and wood surfaces, keys,
 * lamps, knobs and levers, along with the geometry that places them. A painter usually lets
 * forEachFrame split its strip and then calls these functions with areas relative to one frame.
 * The state they share is the typeface and its measured capital height, both behind one mutex;
 * setTypeface has to fill them before any text is drawn, and the generator does so before it
 * starts its threads. Everything else depends on the arguments alone, random textures included,
 * since they are seeded, so a repeated run draws the same picture. The meter functions at the end
 * turn a level into a proportion, that into an angle, and the angle into a point on the face.
 */
#include "tools/artwork/Design.h"

#include <cmath>
#include <mutex>

namespace artwork
{
namespace
{
// Guards theTypeface and capHeightPerFontHeight. It is created on first use, which the language
// makes thread-safe. It is not recursive: textOutline and textWidth each lock it, so neither may
// be called with the lock held.
std::mutex& fontMutex()
{
    static std::mutex m;
    return m;
}

juce::Typeface::Ptr theTypeface;
// Height of a capital as a fraction of the font height. This starting value stays in use if
// setTypeface cannot measure the letter.
float capHeightPerFontHeight = 0.7f;

// Callers hold fontMutex.
juce::Font makeFont (float capHeight, float tracking)
{
    juce::Font f (theTypeface);
    // Callers give the height of the capitals, not of the font: at a ratio of 0.7, capitals of 7
    // units need a font height of 10. Tracking is a fraction of that font height.
    f.setHeight (capHeight / capHeightPerFontHeight);
    f.setExtraKerningFactor (tracking);
    return f;
}

// Angles start at twelve o'clock and grow clockwise, in radians: a quarter turn at radius 10 gives
// a point 10 units to the right of the centre. The minus sign is there because y grows downward.
juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}
} // namespace

//==============================================================================
void setTypeface (juce::Typeface::Ptr typeface)
{
    // The lock is held through the measurement, so no other thread can pair the new typeface with
    // the old ratio.
    const std::lock_guard<std::mutex> lock (fontMutex());
    theTypeface = std::move (typeface);

    // Measure the capital height once, so labels are sized by what the eye sees.
    juce::Font f (theTypeface);
    // At a height of 100 the outline's height reads as a percentage: an H that is 72 units tall
    // gives a ratio of 0.72.
    f.setHeight (100.0f);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (f, "H", 0.0f, 0.0f);
    juce::Path p;
    glyphs.createPath (p);
    const auto h = p.getBounds().getHeight();
    // An empty or tiny outline would make the ratio zero or close to it, and makeFont divides by
    // it. The previous ratio is kept instead.
    if (h > 1.0f)
        capHeightPerFontHeight = h / 100.0f;
}

// The outline starts at x = 0 with its baseline on y = 0, so capitals lie at negative y and the
// caller moves the path into place. An empty text returns an empty path without taking the lock.
juce::Path textOutline (const juce::String& text, float capHeight, float tracking)
{
    if (text.isEmpty())
        return {};
    const std::lock_guard<std::mutex> lock (fontMutex());
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (makeFont (capHeight, tracking), text, 0.0f, 0.0f);
    juce::Path p;
    glyphs.createPath (p);
    return p;
}

// With a font height of 10 and a tracking of 0.1, one unit is taken off for the gap after the last
// letter. For an empty text the same subtraction gives a value below zero, so the group functions
// test for an empty title before they call this.
float textWidth (const juce::String& text, float capHeight, float tracking, float widthScale)
{
    const std::lock_guard<std::mutex> lock (fontMutex());
    const auto f = makeFont (capHeight, tracking);
    // The extra kerning also follows the last letter; it is not part of what is seen.
    return (f.getStringWidthFloat (text) - tracking * f.getHeight()) * widthScale;
}

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
               juce::Justification justification, float capHeight, juce::Colour colour, float tracking,
               float widthScale)
{
    // The outline is unscaled while the width already includes widthScale; the transform at the
    // end brings the two together. Nothing is shrunk or clipped to the area, so a text that is too
    // wide runs over its edges.
    const auto outline = textOutline (text, capHeight, tracking);
    const auto width = textWidth (text, capHeight, tracking, widthScale);

    float x = area.getX();
    if (justification.testFlags (juce::Justification::horizontallyCentred))
        x = area.getCentreX() - width * 0.5f;
    else if (justification.testFlags (juce::Justification::right))
        x = area.getRight() - width;

    // Only the capitals count for the vertical position. Centred text has its baseline half a
    // capital height below the middle, and bottom-aligned text stands on the lower edge, so
    // descenders hang below it.
    float baseline = area.getCentreY() + capHeight * 0.5f;
    if (justification.testFlags (juce::Justification::top))
        baseline = area.getY() + capHeight;
    else if (justification.testFlags (juce::Justification::bottom))
        baseline = area.getBottom();

    g.setColour (colour);
    // Scaling comes before the move: the outline starts at zero, so it narrows toward its own left
    // edge and x stays where it was computed.
    g.fillPath (outline, juce::AffineTransform::scale (widthScale, 1.0f).translated (x, baseline));
}

void drawControlName (juce::Graphics& g, const juce::String& name, juce::Point<float> centre, float capHeight)
{
    // As the text is centred both ways, the size of this area does not affect where it lands; a
    // name wider than 400 units would still be drawn whole.
    const auto area = juce::Rectangle<float> (400.0f, capHeight * 3.0f).withCentre (centre);
    drawText (g, name, area, juce::Justification::centred, capHeight, colours::lettering, 0.02f);
}

//==============================================================================
void forEachFrame (juce::Image& strip, int frames, const FramePainter& paint)
{
    if (frames <= 0)
        return;
    // This is an integer division, so frames have whole rows: a strip of 100 rows with 3 frames
    // gives 33 each, and the last row stays unpainted. The strip's height should therefore be a
    // multiple of the frame count.
    const float fh = static_cast<float> (strip.getHeight() / frames);
    juce::Graphics g (strip);
    for (int i = 0; i < frames; ++i)
    {
        const int top = static_cast<int> (static_cast<float> (i) * fh);
        const juce::Graphics::ScopedSaveState state (g);
        // The clip has to come before the origin moves, because it is given in strip coordinates.
        // It stops glows and shadows from spilling into the next frame. The saved state puts both
        // back, so each frame starts from the whole strip.
        g.reduceClipRegion (0, top, strip.getWidth(), static_cast<int> (fh));
        g.setOrigin (0, top);
        paint (g, i, { 0.0f, 0.0f, static_cast<float> (strip.getWidth()), fh });
    }
}

// The first frame gives 0 and the last gives 1: of 11 frames, frame 5 gives 0.5. A single frame
// gives 0 rather than a division by zero.
float frameProportion (int frame, int frames)
{
    return frames > 1 ? static_cast<float> (frame) / static_cast<float> (frames - 1) : 0.0f;
}

juce::Rectangle<float> drawForTargetShape (juce::Graphics& g, juce::Rectangle<float> frame, float targetW,
                                           float targetH)
{
    // Draw in an area of the target's proportions and the frame's height, squeezed into
    // the frame; the editor's stretch then undoes the squeeze.
    const float virtualWidth = frame.getHeight() * targetW / targetH;
    // Moving the frame to x = 0 before scaling keeps its left edge in place. The transform stays
    // on g after the return, so the caller should save the graphics state first.
    g.addTransform (juce::AffineTransform::translation (-frame.getX(), -frame.getY())
                        .scaled (frame.getWidth() / virtualWidth, 1.0f)
                        .translated (frame.getX(), frame.getY()));
    // Draw inside this rectangle, not the frame. For a 100 x 50 frame shown in a square target it
    // is 50 wide and drawn at twice the width, which the editor halves again.
    return frame.withWidth (virtualWidth);
}

//==============================================================================
void fillPanel (juce::Graphics& g, juce::Rectangle<float> area, int seed)
{
    // A fine horizontal brush: each row a shade lighter or darker than the gradient.
    juce::Random random (seed);
    // The rows sit on whole pixels that cover the area entirely; a fractional edge is trimmed by
    // the intersection below.
    const int top = static_cast<int> (std::floor (area.getY()));
    const int bottom = static_cast<int> (std::ceil (area.getBottom()));
    for (int y = top; y < bottom; ++y)
    {
        // Rounding the top down can put the first row above the area and make t negative, hence
        // the limit on the next line. An area without height uses the top colour.
        const float t = area.getHeight() > 0.0f ? (static_cast<float> (y) - area.getY()) / area.getHeight() : 0.0f;
        auto c = colours::panelLight.interpolatedWith (colours::panel, juce::jlimit (0.0f, 1.0f, t));
        // One random number is used per row, giving a change of at most 0.025 either way. The same
        // seed and row count repeat the same brush marks.
        const float streak = (random.nextFloat() - 0.5f) * 0.05f;
        c = streak > 0 ? c.brighter (streak) : c.darker (-streak);
        g.setColour (c);
        g.fillRect (
            juce::Rectangle<float> (area.getX(), static_cast<float> (y), area.getWidth(), 1.0f).getIntersection (area));
    }
}

void fillWood (juce::Graphics& g, juce::Rectangle<float> area, bool grainAlongX, int seed)
{
    const juce::Graphics::ScopedSaveState state (g);
    // Grain lines wander sideways and start and end outside the piece, so the clip is what gives
    // the wood its straight edges.
    g.reduceClipRegion (area.toNearestIntEdges());

    const float length = grainAlongX ? area.getWidth() : area.getHeight();
    const float across = grainAlongX ? area.getHeight() : area.getWidth();

    // The gradient runs across the grain: top to bottom when the grain follows x, left to right
    // otherwise.
    juce::ColourGradient base (colours::walnut.brighter (0.15f), area.getX(), area.getY(), colours::walnutDark,
                               grainAlongX ? area.getX() : area.getRight(),
                               grainAlongX ? area.getBottom() : area.getY(), false);
    base.addColour (0.5, colours::walnut);
    g.setGradientFill (base);
    g.fillRect (area);

    // Grain: long gently waving lines, a few darker figure lines among them.
    juce::Random random (seed);
    // There is about one line per 2.2 units, and at least 6 on a narrow piece: 44 units across get
    // 20 lines.
    const int lines = juce::jmax (6, static_cast<int> (across / 2.2f));
    for (int i = 0; i < lines; ++i)
    {
        // The order of the random calls is part of the picture. Adding, removing or swapping one
        // changes the lines that follow, and with them the bytes of the images that use this wood.
        const float offset = random.nextFloat() * across;
        const float amplitude = 0.6f + random.nextFloat() * 2.5f;
        const float wavelength = 180.0f + random.nextFloat() * 420.0f;
        const float phase = random.nextFloat() * 6.283f;
        const bool figure = random.nextFloat() < 0.18f;
        juce::Path grain;
        // Running 8 units past both ends keeps the line caps out of sight under the clip.
        for (float s = -8.0f; s <= length + 8.0f; s += 6.0f)
        {
            // The second wave is weaker and its period is about 1.45 times the wavelength, because
            // its argument has no factor of two pi. The two drift against each other, so the line
            // does not look like a regular sine.
            const float d = offset + amplitude * std::sin (s / wavelength * 6.283f + phase) +
                            0.6f * std::sin (s / (wavelength * 0.23f) + phase * 1.7f);
            const auto p = grainAlongX ? juce::Point<float> (area.getX() + s, area.getY() + d)
                                       : juce::Point<float> (area.getX() + d, area.getY() + s);
            if (s <= -8.0f)
                grain.startNewSubPath (p);
            else
                grain.lineTo (p);
        }
        // Figure lines have a fixed opacity and width. The others take two more random numbers,
        // for an opacity of 0.18 to 0.38 and a width of 0.8 to 1.6, so the two kinds advance the
        // generator by different amounts.
        g.setColour ((figure ? colours::walnutDark.darker (0.4f) : colours::walnutDark)
                         .withAlpha (figure ? 0.55f : 0.18f + random.nextFloat() * 0.2f));
        g.strokePath (grain, juce::PathStrokeType (figure ? 1.4f : 0.8f + random.nextFloat() * 0.8f));
    }

    // Oiled finish: a soft sheen across the piece and a dark edge.
    juce::ColourGradient sheen (juce::Colours::white.withAlpha (0.0f), area.getX(), area.getY(),
                                juce::Colours::white.withAlpha (0.0f), grainAlongX ? area.getX() : area.getRight(),
                                grainAlongX ? area.getBottom() : area.getY(), false);
    // The white is transparent at both sides and peaks at 7 % about a third of the way across,
    // which leaves no visible border.
    sheen.addColour (0.35, juce::Colours::white.withAlpha (0.07f));
    g.setGradientFill (sheen);
    g.fillRect (area);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.drawRect (area, 1.0f);
}

void drawGroupFrame (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title)
{
    const float titleCap = 11.0f;
    const float tracking = 0.18f;
    const auto width = title.isEmpty() ? 0.0f : textWidth (title, titleCap, tracking);
    // The title is centred on the frame's top edge, with 9 units of gap at each side of the text.
    // Half of its 24.2 units lie above the area, so the caller must leave that room.
    const auto titleArea =
        juce::Rectangle<float> (width + 18.0f, titleCap * 2.2f).withCentre ({ area.getCentreX(), area.getY() });

    juce::Path frame;
    frame.addRoundedRectangle (area, 8.0f);
    {
        // The gap for the title is cut out of the clip. The inner scope restores the clip before
        // the title is drawn; without that the lettering would fall into its own gap and vanish.
        const juce::Graphics::ScopedSaveState state (g);
        if (width > 0.0f)
            g.excludeClipRegion (titleArea.toNearestIntEdges());
        // An engraved line: dark groove with a light lower lip.
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.strokePath (frame, juce::PathStrokeType (2.0f));
        g.setColour (colours::engraving.withAlpha (0.9f));
        g.strokePath (frame, juce::PathStrokeType (1.0f), juce::AffineTransform::translation (0.0f, 1.2f));
    }
    if (width > 0.0f)
        drawText (g, title, titleArea, juce::Justification::centred, titleCap, colours::letteringDim, tracking);
}

void drawGroupDivider (juce::Graphics& g, float x0, float x1, float y, const juce::String& title)
{
    const float titleCap = 11.0f;
    const float tracking = 0.18f;
    const auto width = title.isEmpty() ? 0.0f : textWidth (title, titleCap, tracking);
    // Same title metrics as drawGroupFrame, so dividers and frames look alike. Without a title the
    // width is 0 and the line runs unbroken from x0 to x1.
    const auto titleArea = juce::Rectangle<float> (width + 18.0f, titleCap * 2.2f).withCentre ({ (x0 + x1) * 0.5f, y });
    {
        const juce::Graphics::ScopedSaveState state (g);
        if (width > 0.0f)
            g.excludeClipRegion (titleArea.toNearestIntEdges());
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.drawLine (x0, y, x1, y, 2.0f);
        g.setColour (colours::engraving.withAlpha (0.9f));
        g.drawLine (x0, y + 1.2f, x1, y + 1.2f, 1.0f);
    }
    if (width > 0.0f)
        drawText (g, title, titleArea, juce::Justification::centred, titleCap, colours::letteringDim, tracking);
}

void drawCylinder (juce::Graphics& g, juce::Point<float> topCentre, float radius, float height, float tilt,
                   juce::Colour light, juce::Colour dark, juce::Colour top)
{
    // tilt is the ratio of the ellipse's height to its width: 0 shows the cylinder exactly from
    // the side, and 1 would make the top a full circle.
    const float ry = radius * tilt;
    juce::Path body;
    body.startNewSubPath (topCentre.x - radius, topCentre.y);
    body.lineTo (topCentre.x - radius, topCentre.y + height);
    // The arc runs from the left edge (minus a quarter turn) through the bottom to the right edge,
    // so the base bulges toward the viewer. The final false continues the current outline instead
    // of starting a new one.
    body.addCentredArc (topCentre.x, topCentre.y + height, radius, ry, 0.0f, -juce::MathConstants<float>::halfPi,
                        -juce::MathConstants<float>::pi * 1.5f, false);
    body.lineTo (topCentre.x + radius, topCentre.y);
    body.closeSubPath();
    // Lit from the upper left: a highlight a third of the way across, dark at both edges.
    juce::ColourGradient shade (dark, topCentre.x - radius, 0.0f, dark.darker (0.5f), topCentre.x + radius, 0.0f,
                                false);
    shade.addColour (0.32, light);
    shade.addColour (0.55, light.interpolatedWith (dark, 0.5f));
    g.setGradientFill (shade);
    g.fillPath (body);
    // The top goes on after the body and hides its straight upper edge. In all, the cylinder
    // reaches from ry above topCentre to ry below the base.
    const auto cap = juce::Rectangle<float> (radius * 2.0f, ry * 2.0f).withCentre (topCentre);
    g.setColour (top);
    g.fillEllipse (cap);
    g.setColour (juce::Colours::white.withAlpha (0.25f));
    g.drawEllipse (cap.reduced (0.5f), 0.8f);
}

void drawScrewHead (juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle)
{
    const auto disc = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillEllipse (disc.expanded (radius * 0.12f).translated (0.0f, radius * 0.1f));
    juce::ColourGradient metal (colours::silver.brighter (0.2f), disc.getX(), disc.getY(),
                                colours::silverDark.darker (0.4f), disc.getRight(), disc.getBottom(), false);
    g.setGradientFill (metal);
    g.fillEllipse (disc);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (disc, juce::jmax (0.6f, radius * 0.06f));

    juce::Path slot;
    // The slot is built around the origin so that the rotation turns it about its middle, before
    // the move to the screw's centre. At angle 0 it lies horizontally, and its half-length of 0.82
    // radius keeps it inside the disc.
    slot.addRoundedRectangle (-radius * 0.82f, -radius * 0.13f, radius * 1.64f, radius * 0.26f, radius * 0.08f);
    const auto t = juce::AffineTransform::rotation (slotAngle).translated (centre);
    g.setColour (colours::bezel);
    g.fillPath (slot, t);
    g.setColour (juce::Colours::white.withAlpha (0.25f));
    // The light edge is shifted after the rotation, so it falls below the slot on the page at any
    // slot angle.
    g.strokePath (slot, juce::PathStrokeType (juce::jmax (0.5f, radius * 0.04f)), t.translated (0.0f, radius * 0.05f));
}

void drawSoftShadow (juce::Graphics& g, const juce::Path& shape, float radius, float opacity, juce::Point<float> offset)
{
    // Concentric strokes of falling opacity: a blur without a convolution.
    const int steps = juce::jmax (2, static_cast<int> (radius));
    for (int i = steps; i >= 1; --i)
    {
        const float w = radius * static_cast<float> (i) / static_cast<float> (steps);
        g.setColour (juce::Colours::black.withAlpha (opacity / static_cast<float> (steps)));
        // A stroke straddles the outline, so its width is twice the distance it should reach.
        g.strokePath (shape, juce::PathStrokeType (w * 2.0f), juce::AffineTransform::translation (offset));
    }
    g.setColour (juce::Colours::black.withAlpha (opacity));
    // The fill closes the middle that the strokes leave open. The object itself has to be drawn
    // afterwards, on top.
    g.fillPath (shape, juce::AffineTransform::translation (offset));
}

//==============================================================================
void drawGlow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float strength)
{
    // strength replaces the colour's own alpha. The light falls to zero exactly at the radius
    // where the ellipse ends, so no rim shows.
    juce::ColourGradient glow (colour.withAlpha (strength), centre.x, centre.y, colour.withAlpha (0.0f),
                               centre.x + radius, centre.y, true);
    // This stop makes the light drop quickly and then trail off: a strength of 0.5 is down to
    // 0.225 at 35 % of the radius, where an even fade would still have 0.325.
    glow.addColour (0.35, colour.withAlpha (strength * 0.45f));
    g.setGradientFill (glow);
    g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
}

void drawLed (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, bool lit)
{
    const auto housing = juce::Rectangle<float> (radius * 2.7f, radius * 2.7f).withCentre (centre);
    const auto lens = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);

    // The glow comes first. The housing, at 1.35 radius, covers its middle, and what reaches out
    // to 3.4 radius looks like light thrown on the panel.
    if (lit)
        drawGlow (g, centre, radius * 3.4f, colour, 0.55f);

    juce::ColourGradient ring (juce::Colour (0xff3a3b3e), housing.getX(), housing.getY(), juce::Colour (0xff050506),
                               housing.getX(), housing.getBottom(), false);
    g.setGradientFill (ring);
    g.fillEllipse (housing);

    if (lit)
    {
        juce::ColourGradient body (colour.interpolatedWith (juce::Colours::white, 0.65f), centre.x, centre.y,
                                   colour.darker (0.25f), centre.x + radius, centre.y, true);
        body.addColour (0.55, colour);
        g.setGradientFill (body);
    }
    else
    {
        // The lens keeps its hue at 42 % brightness, falling to 12 % at the edge, so an unlit lamp
        // still shows its colour. That is what tells the off states of the lamp pairs apart.
        juce::ColourGradient body (colour.withMultipliedBrightness (0.42f).withMultipliedSaturation (0.75f), centre.x,
                                   centre.y - radius * 0.3f, colour.withMultipliedBrightness (0.12f), centre.x + radius,
                                   centre.y, true);
        g.setGradientFill (body);
    }
    // Uses whichever gradient the branch above has set.
    g.fillEllipse (lens);

    // A small specular highlight: glass, lit or not.
    const auto spec = juce::Rectangle<float> (radius * 0.9f, radius * 0.55f)
                          .withCentre ({ centre.x - radius * 0.25f, centre.y - radius * 0.45f });
    g.setColour (juce::Colours::white.withAlpha (lit ? 0.55f : 0.22f));
    g.fillEllipse (spec);
}

void drawKeyBody (juce::Graphics& g, juce::Rectangle<float> area, bool lit, const KeyLook& look)
{
    const float r = look.cornerRadius;
    juce::Path body;
    body.addRoundedRectangle (area, r);

    // Drop shadow within the frame.
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    // The shadow reaches 2 units below the key and 0.5 to each side. Painters have to inset the
    // key by at least that much, as forEachFrame clips at the frame.
    g.fillRoundedRectangle (area.translated (0.0f, 1.5f).expanded (0.5f), r);

    // The number is the share of the dark colour: a lit key keeps 38 % of its light colour at the
    // top and 22 % at the bottom, and so remains a dark key that glows.
    const auto top =
        lit ? look.litColour.interpolatedWith (juce::Colour (0xff3c3a36), 0.62f) : juce::Colour (0xff36383c);
    const auto bottom =
        lit ? look.litColour.interpolatedWith (juce::Colour (0xff1e1d1b), 0.78f) : juce::Colour (0xff1f2023);
    juce::ColourGradient fill (top, area.getX(), area.getY(), bottom, area.getX(), area.getBottom(), false);
    g.setGradientFill (fill);
    g.fillPath (body);

    if (lit)
    {
        const juce::Graphics::ScopedSaveState state (g);
        // The glow's radius is 0.6 of the width, more than half the height of a wide key, so it is
        // clipped to the rounded body.
        g.reduceClipRegion (body);
        drawGlow (g, area.getCentre(), area.getWidth() * 0.6f, look.litColour, 0.28f);
    }

    // Bevel: a light top lip and a dark outline.
    g.setColour (juce::Colours::white.withAlpha (lit ? 0.22f : 0.10f));
    // The lip stops one corner radius short of each side, where the straight edge ends and the
    // curve begins.
    g.drawLine (area.getX() + r, area.getY() + 1.0f, area.getRight() - r, area.getY() + 1.0f, 1.0f);
    g.setColour (juce::Colour (0xff0a0a0b));
    g.strokePath (body, juce::PathStrokeType (1.0f));
}

void drawKey (juce::Graphics& g, juce::Rectangle<float> area, bool lit, const juce::String& legend, const KeyLook& look)
{
    drawKeyBody (g, area, lit, look);

    // The lamp line along the top edge: dark when off, bright when lit, readable at any size.
    const float lampHeight = juce::jmax (2.0f, area.getHeight() * 0.07f);
    // The lamp line starts 3 units below the key's top. On a key 27 units high its height is max
    // (2, 1.89) = 2, so it ends 5 units down, where the text area begins.
    const auto lampLine = juce::Rectangle<float> (area.getWidth() * 0.5f, lampHeight)
                              .withCentre ({ area.getCentreX(), area.getY() + lampHeight * 0.5f + 3.0f });
    if (lit)
        drawGlow (g, lampLine.getCentre(), lampLine.getWidth() * 0.55f, look.litColour, 0.5f);
    g.setColour (lit ? look.litColour.interpolatedWith (juce::Colours::white, 0.3f) : juce::Colour (0xff121314));
    g.fillRoundedRectangle (lampLine, lampLine.getHeight() * 0.5f);

    if (legend.isNotEmpty())
    {
        // The legend is centred in what remains below the lamp line, not in the whole key, and so
        // sits slightly low.
        const auto textArea = area.withTrimmedTop (lampHeight + 3.0f);
        drawText (g, legend, textArea, juce::Justification::centred, look.capHeight,
                  lit ? look.litColour.interpolatedWith (juce::Colours::white, 0.45f) : colours::letteringDim, 0.04f,
                  look.widthScale);
    }
}

void drawLegendWindow (juce::Graphics& g, juce::Rectangle<float> window, bool lit, juce::Colour litColour,
                       juce::Colour unlitLedColour)
{
    const float r = juce::jmin (6.0f, window.getHeight() * 0.25f);
    juce::Path shape;
    shape.addRoundedRectangle (window, r);
    const float ledRadius = window.getHeight() * 0.17f;
    // A window 27 units high puts the LED 11.34 from its left edge with a radius of 4.59.
    // legendTextArea starts at 0.8 of the height, past the LED, and the zero overlay repeats these
    // factors; a change here has to be carried to both.
    const juce::Point<float> led (window.getX() + window.getHeight() * 0.42f, window.getCentreY());

    if (lit)
    {
        {
            const juce::Graphics::ScopedSaveState state (g);
            // The tint and the LED's glow, which is wider than the window is high, stay inside the
            // shape. The clip ends with this scope so that the border keeps its full width and the
            // next glow can spill below the window.
            g.reduceClipRegion (shape);
            g.setColour (litColour.withAlpha (0.16f));
            g.fillPath (shape);
            drawGlow (g, led, window.getHeight() * 1.6f, litColour, 0.35f);
        }
        g.setColour (litColour.withAlpha (0.9f));
        g.strokePath (shape, juce::PathStrokeType (1.6f));
        drawGlow (g, { window.getCentreX(), window.getBottom() }, window.getWidth() * 0.5f, litColour, 0.12f);
        drawLed (g, led, ledRadius, litColour, true);
    }
    else
    {
        g.setColour (juce::Colours::black.withAlpha (0.42f));
        g.fillPath (shape);
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.strokePath (shape, juce::PathStrokeType (1.4f));
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        // A faint light line just under the window makes the unlit one look sunk into the panel.
        g.drawLine (window.getX() + r, window.getBottom() + 0.8f, window.getRight() - r, window.getBottom() + 0.8f,
                    1.0f);
        drawLed (g, led, ledRadius, unlitLedColour, false);
    }
}

// In frame coordinates, from x 3 to 117 and y 4 to 31. The switch strips and the zero overlay both
// take the rectangle from here, which keeps them aligned.
juce::Rectangle<float> shelfSwitchWindow()
{
    return { 3.0f, 4.0f, 114.0f, 27.0f };
}

juce::Rectangle<float> effectSwitchWindow()
{
    // The left 60 % of the frame, where the Lo-fi switch takes clicks (its hit area), so the
    // whole window answers a click. Stretched over the delay speeds' 228-unit rows it ends
    // at 1482 on the bar's grid, inside the veil the bar lays over its groups (to 1490).
    return { 4.0f, 4.0f, 116.0f, 27.0f };
}

juce::Rectangle<float> legendTextArea (juce::Rectangle<float> window)
{
    // For the 114 x 27 shelf window the text starts 21.6 from the window's left edge and is 89.4
    // wide.
    return window.withTrimmedLeft (window.getHeight() * 0.8f).withTrimmedRight (3.0f);
}

// Converts a rectangle from frame units to the control the frame is stretched over, with separate
// scales for x and y. If a 120 x 35 frame fills a 240 x 35 control at (100, 50), the shelf window
// becomes x 106, y 54, 228 x 27. The frame's sides must not be zero.
juce::Rectangle<float> mapFromFrame (juce::Rectangle<float> r, float frameW, float frameH,
                                     juce::Rectangle<float> control)
{
    const float sx = control.getWidth() / frameW;
    const float sy = control.getHeight() / frameH;
    return { control.getX() + r.getX() * sx, control.getY() + r.getY() * sy, r.getWidth() * sx, r.getHeight() * sy };
}

//==============================================================================
float knobAngle (float proportion)
{
    // Proportions outside 0 to 1 stop at the end positions, so the pointer cannot leave the scale.
    return knobStartAngle + (knobEndAngle - knobStartAngle) * juce::jlimit (0.0f, 1.0f, proportion);
}

void drawKnob (juce::Graphics& g, juce::Rectangle<float> frame, float proportion, const KnobLook& look)
{
    const auto c = frame.getCentre();
    const float d = juce::jmin (frame.getWidth(), frame.getHeight());
    // The body takes only part of the frame because the scale lies around it. The longest tick
    // ends at 1.48 r, so it fits as long as bodyFraction is at most about 0.67.
    const float r = d * look.bodyFraction * 0.5f;
    const float angle = knobAngle (proportion);

    if (look.scale)
    {
        const int minorPerMajor = d > 60.0f ? 4 : 1;
        // Eleven major ticks give 40 steps on a large knob and 10 on a small one, and the loop
        // includes both ends. majorTicks has to be at least 2, as a single one would make the
        // proportion below 0 / 0.
        const int ticks = (look.majorTicks - 1) * minorPerMajor;
        for (int i = 0; i <= ticks; ++i)
        {
            const bool major = i % minorPerMajor == 0;
            // The longer centre mark needs an even number of steps, since otherwise no tick falls
            // on the middle.
            const bool centre = look.bipolar && i * 2 == ticks;
            const float a = knobAngle (static_cast<float> (i) / static_cast<float> (ticks));
            const float inner = r * (major ? 1.16f : 1.2f);
            const float outer = r * (centre ? 1.48f : (major ? 1.38f : 1.3f));
            g.setColour (colours::lettering.withAlpha (major ? 0.85f : 0.45f));
            g.drawLine ({ polar (c, inner, a), polar (c, outer, a) }, juce::jmax (0.8f, d * (major ? 0.016f : 0.01f)));
        }
    }

    // Shadow, then the black skirt with its knurled edge, then the silver cap.
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillEllipse (juce::Rectangle<float> (r * 2.16f, r * 2.16f).withCentre (c.translated (0.0f, r * 0.09f)));

    const auto skirt = juce::Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (c);
    juce::ColourGradient skirtFill (juce::Colour (0xff3a3c40), skirt.getX(), skirt.getY(), colours::knobBlack,
                                    skirt.getX(), skirt.getBottom(), false);
    g.setGradientFill (skirtFill);
    g.fillEllipse (skirt);

    const int knurls = juce::jmax (12, static_cast<int> (r * 1.1f));
    for (int i = 0; i < knurls; ++i)
    {
        // The knurls are counted from the pointer's angle, so they turn with the knob from frame
        // to frame.
        const float a =
            angle + juce::MathConstants<float>::twoPi * static_cast<float> (i) / static_cast<float> (knurls);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.drawLine ({ polar (c, r * 0.86f, a), polar (c, r * 0.99f, a) }, juce::jmax (0.6f, r * 0.035f));
    }

    const float capR = r * 0.7f;
    const auto cap = juce::Rectangle<float> (capR * 2.0f, capR * 2.0f).withCentre (c);
    // Lit from above: shading that runs top to bottom only keeps the long strips small.
    juce::ColourGradient capFill (look.capTint.brighter (0.35f), 0.0f, cap.getY(), look.capTint.darker (0.9f), 0.0f,
                                  cap.getBottom(), false);
    capFill.addColour (0.4, look.capTint);
    g.setGradientFill (capFill);
    g.fillEllipse (cap);
    // Machined rings: static light, so they do not turn with the knob.
    for (float f = 0.25f; f < 0.95f; f += 0.17f)
    {
        g.setColour (juce::Colours::black.withAlpha (0.08f));
        // f is the ring's radius as a share of the cap's: 0.25, 0.42, 0.59, 0.76 and 0.93.
        g.drawEllipse (cap.reduced (capR * (1.0f - f)), juce::jmax (0.5f, capR * 0.02f));
    }
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (cap, juce::jmax (0.6f, capR * 0.04f));

    // Pointer: a cream line across the skirt with a dark edge, and an engraved dot on the cap.
    const float width = juce::jmax (1.4f, r * 0.11f);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    // The dark line is 1.4 wider than the cream one, which leaves an edge of 0.7 at each side.
    // Both start just inside the cap and are drawn after its outline so that they cross it.
    g.drawLine ({ polar (c, capR * 0.95f, angle), polar (c, r * 1.0f, angle) }, width + 1.4f);
    g.setColour (look.pointer);
    g.drawLine ({ polar (c, capR * 0.95f, angle), polar (c, r * 0.97f, angle) }, width);
    const auto dot = polar (c, capR * 0.62f, angle);
    const float dotR = juce::jmax (0.9f, capR * 0.11f);
    g.setColour (juce::Colours::black.withAlpha (0.75f));
    g.fillEllipse (juce::Rectangle<float> (dotR * 2.0f, dotR * 2.0f).withCentre (dot));
}

void drawLever (juce::Graphics& g, juce::Rectangle<float> frame, bool up)
{
    const auto c = frame.getCentre();
    const float s = juce::jmin (frame.getWidth(), frame.getHeight() * 0.8f);

    // Hex nut
    juce::Path nut;
    nut.addPolygon (c, 6, s * 0.36f, 0.0f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillPath (nut, juce::AffineTransform::translation (0.0f, s * 0.05f));
    juce::ColourGradient nutFill (colours::silver, c.x - s * 0.3f, c.y - s * 0.3f, colours::silverDark.darker (0.5f),
                                  c.x + s * 0.3f, c.y + s * 0.3f, false);
    g.setGradientFill (nutFill);
    g.fillPath (nut);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.strokePath (nut, juce::PathStrokeType (0.8f));

    // Bat handle toward the tip, seen from the front at an angle.
    const float dir = up ? -1.0f : 1.0f;
    const juce::Point<float> tip (c.x, c.y + dir * frame.getHeight() * 0.36f);
    juce::Path handle;
    // The handle starts at the nut's centre and is painted over it, so it seems to come out of the
    // nut. It widens from 0.12 s to 0.16 s at each side, and the ball's radius of 0.21 s hides its
    // square end.
    handle.startNewSubPath (c.x - s * 0.12f, c.y);
    handle.lineTo (tip.x - s * 0.16f, tip.y);
    handle.lineTo (tip.x + s * 0.16f, tip.y);
    handle.lineTo (c.x + s * 0.12f, c.y);
    handle.closeSubPath();
    juce::ColourGradient handleFill (colours::silver.brighter (0.3f), c.x - s * 0.2f, 0.0f, colours::silverDark,
                                     c.x + s * 0.2f, 0.0f, false);
    g.setGradientFill (handleFill);
    g.fillPath (handle);
    const auto ball = juce::Rectangle<float> (s * 0.42f, s * 0.42f).withCentre (tip);
    juce::ColourGradient ballFill (juce::Colours::white, ball.getX() + ball.getWidth() * 0.3f,
                                   ball.getY() + ball.getHeight() * 0.3f, colours::silverDark, ball.getRight(),
                                   ball.getBottom(), true);
    g.setGradientFill (ballFill);
    g.fillEllipse (ball);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawEllipse (ball, 0.7f);
}

//==============================================================================
namespace vu
{
juce::Rectangle<float> needleArea (float meterW, float meterH)
{
    return { 0.17f * meterW, 0.3f * meterH, 0.7f * meterW, 0.58f * meterH };
}

juce::Rectangle<float> overloadLampArea (float meterW, float meterH)
{
    // Both sides come from the meter's width, so the lamp stays round whatever the meter's
    // proportions are.
    return { 0.83f * meterW, 0.13f * meterH, 0.1f * meterW, 0.1f * meterW };
}

float needleAngle (float proportion)
{
    // Zero is full left, 0.5 is upright and 1 is full right. Nothing is limited here; the two
    // scale functions above their callers' levels already do that.
    return -sweepRadians + 2.0f * sweepRadians * proportion;
}

float modernProportion (float levelDb)
{
    const float c = juce::jlimit (-60.0f, 0.0f, levelDb);
    // The power crowds low levels together and spreads out the loud ones: -60 dB gives 0, -30 dB
    // about 0.12, -12 dB about 0.5 and 0 dB gives 1.
    return std::pow ((c + 60.0f) / 60.0f, 3.1f);
}

float classicProportion (float levelDb)
{
    // Levels outside -60 to -15 dB are held at the ends. The cubic is worked out in double because
    // its terms largely cancel: at -38 dB one of them is near 15.9 while the sum is about 0.08.
    const double c = juce::jlimit (-60.0, -15.0, static_cast<double> (levelDb));
    if (c <= -38.0)
        return static_cast<float> ((c + 60.0) * 0.08 / 22.0);
    // At -38 dB the cubic gives about 0.079, next to the 0.08 where the straight part ends, so the
    // needle does not visibly jump. At -15 dB it gives about 0.94, the highest value on this
    // scale.
    return static_cast<float> (0.000114526 * c * c * c + 0.0110098 * c * c + 0.36455 * c + 4.31829);
}

juce::Point<float> framePoint (float radius, float angle)
{
    // The same angle convention as polar, measured from the needle's pivot in the units of one
    // needle frame.
    return { pivotX + radius * std::sin (angle), pivotY - radius * std::cos (angle) };
}

// Places a point of the needle frame on a meter of any size, so that scale marks meet the needle.
// x and y are scaled separately, as the stretched frame is. The middle of the frame on a 100 x 50
// meter at the origin lands at (52, 29.5), the middle of the needle area.
juce::Point<float> facePoint (juce::Point<float> meterOrigin, float meterW, float meterH, float radius, float angle)
{
    const auto area = needleArea (meterW, meterH);
    const auto p = framePoint (radius, angle);
    return { meterOrigin.x + area.getX() + p.x * area.getWidth() / frameWidth,
             meterOrigin.y + area.getY() + p.y * area.getHeight() / frameHeight };
}
} // namespace vu
} // namespace artwork
