// Page switches: the shelf, bias and effect legend windows, the link, expand, raw-input
// and flange buttons, and the delay-speed selector's inactive look.

#include "tools/artwork/Families.h"

namespace artwork
{
namespace
{
using resources::ImageId;

// lit tints the whole window and its LED in the on frame, while unlitLed colours just the LED of
// the off frame.
struct LampPair
{
    juce::Colour lit;
    juce::Colour unlitLed;
};

LampPair lampsFor (bool colourBlind)
{
    // Red and green are the usual off/on pair; the colour-blind strips use blue and orange.
    // In both, the lit frame is far brighter than the unlit one.
    return colourBlind ? LampPair { colours::cbOrange, colours::cbBlue }
                       : LampPair { colours::ledGreen, colours::ledRed };
}

// Frame 1 is the on state and any other frame is drawn off. The window is given in frame
// coordinates, so one rectangle serves the whole strip: forEachFrame moves the origin before each
// call. The legend text is not drawn here.
void paintLegendStrip (juce::Image& image, int frames, juce::Rectangle<float> window, bool colourBlind)
{
    const auto lamps = lampsFor (colourBlind);
    forEachFrame (image, frames,
                  [&] (juce::Graphics& g, int frame, juce::Rectangle<float>)
                  { drawLegendWindow (g, window, frame == 1, lamps.lit, lamps.unlitLed); });
}

// The image is a single frame, so no forEachFrame is needed. The geometry repeats the factors of
// drawLegendWindow; the two must change together, or the shade and ring miss the lamp below. For
// the 114 x 27 window at (3, 4) the corner radius is min (6, 6.75) = 6, the LED centre is (14.34,
// 17.5) and r is 4.59.
void paintZeroOverlay (juce::Image& image)
{
    // Laid over a lit shelf or bias window while its knob stands at 0.00: the switch is on
    // but changes nothing, so the window shows half lit.
    juce::Graphics g (image);
    const auto window = shelfSwitchWindow();
    juce::Path shape;
    shape.addRoundedRectangle (window, juce::jmin (6.0f, window.getHeight() * 0.25f));
    g.setColour (juce::Colours::black.withAlpha (0.42f));
    g.fillPath (shape);
    const juce::Point<float> led (window.getX() + window.getHeight() * 0.42f, window.getCentreY());
    const float r = window.getHeight() * 0.17f;
    // At 2.2 r the disc is a little wider than the 2 r lens, so no bright rim is left. The two
    // black layers together let through 0.58 x 0.65, about 38 % of the lamp.
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillEllipse (juce::Rectangle<float> (r * 2.2f, r * 2.2f).withCentre (led));
    g.setColour (colours::lettering.withAlpha (0.55f));
    g.drawEllipse (juce::Rectangle<float> (r * 2.9f, r * 2.9f).withCentre (led), 1.0f);
}

void paintInactiveSelector (juce::Image& image)
{
    // Shown on all three delay speeds while the delay or the tape stage is off: no lamp
    // colour at all, darker than an ordinary unlit position.
    juce::Graphics g (image);
    const auto window = effectSwitchWindow();
    // With lit false, drawLegendWindow takes just the LED colour from the two it is given, and a
    // grey one keeps the lamp neutral.
    drawLegendWindow (g, window, false, colours::letteringDim, juce::Colour (0xff8a8a8a));
    juce::Path shape;
    shape.addRoundedRectangle (window, juce::jmin (6.0f, window.getHeight() * 0.25f));
    // This shade goes on last so that it dims the LED as well. Over the window's own 0.42 shade it
    // leaves 0.58 x 0.65, about 38 %, of the background's light.
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillPath (shape);
}

void drawChainLink (juce::Graphics& g, juce::Point<float> centre, float size, bool joined, juce::Colour colour)
{
    // Two links: joined when the gains move together, pulled apart when they do not.
    const float w = size * 0.62f;
    const float h = size * 0.34f;
    // The gap lies between the two outlines and a negative one makes them overlap. For size 20
    // each link is 12.4 x 6.8; joined, the left one ends 1.6 right of the centre and the right one
    // starts 1.6 left of it, an overlap of 3.2.
    const float gap = joined ? -size * 0.16f : size * 0.1f;
    const juce::PathStrokeType stroke (juce::jmax (1.6f, size * 0.1f));
    juce::Path left, right;
    left.addRoundedRectangle (centre.x - w - gap * 0.5f, centre.y - h * 0.5f, w, h, h * 0.5f);
    right.addRoundedRectangle (centre.x + gap * 0.5f, centre.y - h * 0.5f, w, h, h * 0.5f);
    // Both links turn about the shared centre, so the overlap or gap survives the tilt. The
    // negative angle raises the right-hand end by about 29 degrees.
    const auto t = juce::AffineTransform::rotation (-0.5f, centre.x, centre.y);
    g.setColour (colour);
    g.strokePath (left, stroke, t);
    g.strokePath (right, stroke, t);
}

void paintLink (juce::Image& image, int frames)
{
    forEachFrame (image, frames,
                  [] (juce::Graphics& g, int frame, juce::Rectangle<float> area)
                  {
                      const bool lit = frame == 1;
                      // The margin leaves room for the shadow of drawKeyBody, which reaches 2
                      // units below the key and would otherwise be cut off at the frame's edge.
                      const auto key = area.reduced (4.0f, 4.0f);
                      drawKeyBody (g, key, lit);
                      const auto colour =
                          lit ? colours::amber.interpolatedWith (juce::Colours::white, 0.4f) : colours::letteringDim;
                      // The glow goes over the key body but under the links and the lettering,
                      // which stay crisp on top of it.
                      if (lit)
                          drawGlow (g, key.getCentre(), key.getWidth() * 0.45f, colours::amber, 0.35f);
                      // The links are centred at 36 % of the key's height and the lettering starts
                      // at 66 %, so the two share the key without meeting.
                      drawChainLink (g, key.getCentre().translated (0.0f, -key.getHeight() * 0.14f),
                                     key.getHeight() * 0.52f, lit, colour);
                      drawText (g, "LINK", key.withTrimmedTop (key.getHeight() * 0.66f),
                                juce::Justification::centredTop, 6.5f, colour, 0.12f);
                  });
}

void paintExpander (juce::Image& image, int frames, bool effectsPage)
{
    // The chevron points toward the section it folds away when open, and away from it when
    // closed; lit while the section is shown.
    forEachFrame (
        image, frames,
        [effectsPage] (juce::Graphics& g, int frame, juce::Rectangle<float> area)
        {
            const bool lit = frame == 1;
            const auto key = area.reduced (2.5f, 2.5f);
            KeyLook look;
            look.cornerRadius = 4.0f;
            drawKeyBody (g, key, lit, look);
            // The comparison flips the direction for the bar. On the effects page the chevron
            // points up when lit and down when unlit; on the bar it points down when lit and up
            // when unlit.
            const bool pointUp = effectsPage == lit;
            const auto c = key.getCentre();
            const float s = key.getHeight() * 0.26f;
            juce::Path chevron;
            // With y growing downward, a chevron that points up has its ends 0.5 s below the
            // centre and its apex 0.6 s above it.
            chevron.startNewSubPath (c.x - s * 1.3f, c.y + (pointUp ? s * 0.5f : -s * 0.5f));
            chevron.lineTo (c.x, c.y + (pointUp ? -s * 0.6f : s * 0.6f));
            chevron.lineTo (c.x + s * 1.3f, c.y + (pointUp ? s * 0.5f : -s * 0.5f));
            if (lit)
                drawGlow (g, c, key.getWidth() * 0.5f, colours::amber, 0.4f);
            g.setColour (lit ? colours::amber.interpolatedWith (juce::Colours::white, 0.4f) : colours::letteringDim);
            g.strokePath (chevron,
                          juce::PathStrokeType (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        });
}

void paintRawInput (juce::Image& image, int frames)
{
    // The meter shows this 50 x 35 frame in a 42 x 40 toggle: drawn for that shape.
    forEachFrame (image, frames,
                  [] (juce::Graphics& g, int frame, juce::Rectangle<float> area)
                  {
                      const juce::Graphics::ScopedSaveState state (g);
                      // For the 50 x 35 frame the drawing area becomes 35 x 42 / 40 = 36.75 wide
                      // and is widened by 50 / 36.75 = 1.36. The toggle then scales by 0.84 across
                      // and 1.14 down, and 1.36 x 0.84 is again 1.14, so circles and letters keep
                      // their shape.
                      const auto shaped = drawForTargetShape (g, area, 42.0f, 40.0f);
                      KeyLook look;
                      look.capHeight = 9.0f;
                      look.cornerRadius = 4.0f;
                      // The margins are in the units of the reshaped area, so the key is 30.75 x
                      // 27 before the transform.
                      drawKey (g, shaped.reduced (3.0f, 4.0f), frame == 1, "RAW", look);
                  });
}

void paintFlange (juce::Image& image, int frames)
{
    forEachFrame (
        image, frames,
        [] (juce::Graphics& g, int frame, juce::Rectangle<float> area)
        {
            const bool lit = frame == 1;
            const auto c = area.getCentre();
            // The radius follows the width alone. The frame must be tall enough for it plus the
            // shadow, which reaches 5 units below the ring.
            const float r = area.getWidth() * 0.4f;
            const auto ringArea = juce::Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (c);
            const auto capArea = ringArea.reduced (r * 0.2f);

            // Bezel and lamp ring
            g.setColour (juce::Colours::black.withAlpha (0.6f));
            g.fillEllipse (ringArea.expanded (3.0f).translated (0.0f, 2.0f));
            juce::ColourGradient bezel (colours::silver, ringArea.getX(), ringArea.getY(),
                                        colours::silverDark.darker (0.6f), ringArea.getX(), ringArea.getBottom(),
                                        false);
            g.setGradientFill (bezel);
            g.fillEllipse (ringArea);
            const auto lampRing = ringArea.reduced (r * 0.08f);
            // The glow reaches 1.25 r, past the bezel. The cap is filled later and hides its
            // middle, so the light seems to come from the ring around it.
            if (lit)
                drawGlow (g, c, r * 1.25f, colours::amber, 0.5f);
            g.setColour (lit ? colours::amber.interpolatedWith (juce::Colours::white, 0.25f)
                             : juce::Colour (0xff2a2118));
            // The stroke is centred on 0.87 r and 0.1 r thick, so it fills 0.82 r to 0.92 r: just
            // outside the cap's 0.8 r, with a rim of bezel left beyond it.
            g.drawEllipse (lampRing.reduced (r * 0.05f), r * 0.1f);

            // The cap: dark, domed; the legend glows when lit.
            juce::ColourGradient cap (lit ? juce::Colour (0xff4a4032) : juce::Colour (0xff38393d), capArea.getX(),
                                      capArea.getY(), lit ? juce::Colour (0xff211c15) : juce::Colour (0xff18191b),
                                      capArea.getX(), capArea.getBottom(), false);
            g.setGradientFill (cap);
            g.fillEllipse (capArea);
            // A soft reflection on the dome, fading downward.
            const auto sheen = capArea.reduced (capArea.getWidth() * 0.16f, capArea.getHeight() * 0.3f)
                                   .translated (0.0f, -capArea.getHeight() * 0.22f);
            // The sheen covers 8 % to 48 % of the cap's height, and its gradient reaches zero at
            // its own lower edge, so no border shows on the dome.
            juce::ColourGradient reflection (juce::Colours::white.withAlpha (lit ? 0.16f : 0.08f), 0.0f, sheen.getY(),
                                             juce::Colours::white.withAlpha (0.0f), 0.0f, sheen.getBottom(), false);
            g.setGradientFill (reflection);
            g.fillEllipse (sheen);
            drawText (g, "FLANGE", capArea, juce::Justification::centred, 10.5f,
                      lit ? colours::amber.interpolatedWith (juce::Colours::white, 0.5f) : colours::letteringDim, 0.1f);
        });
}
} // namespace

// Picks the painter by image id alone; each branch paints and returns. The flag passed to
// paintLegendStrip selects the colour-blind lamps, and the one passed to paintExpander the
// chevron's direction. The overlay and the inactive selector take no frame count, as each is one
// picture.
void paintButtons (const Spec& spec, juce::Image& image)
{
    if (spec.id == ImageId::buttonShelfSwitch)
    {
        paintLegendStrip (image, spec.frames, shelfSwitchWindow(), false);
        return;
    }
    if (spec.id == ImageId::buttonShelfSwitchCb)
    {
        paintLegendStrip (image, spec.frames, shelfSwitchWindow(), true);
        return;
    }
    if (spec.id == ImageId::buttonShelfZeroOverlay)
    {
        paintZeroOverlay (image);
        return;
    }
    if (spec.id == ImageId::buttonEffectSwitch)
    {
        paintLegendStrip (image, spec.frames, effectSwitchWindow(), false);
        return;
    }
    if (spec.id == ImageId::buttonEffectSwitchCb)
    {
        paintLegendStrip (image, spec.frames, effectSwitchWindow(), true);
        return;
    }
    if (spec.id == ImageId::switchDelayIpsInactive)
    {
        paintInactiveSelector (image);
        return;
    }
    if (spec.id == ImageId::buttonLink)
    {
        paintLink (image, spec.frames);
        return;
    }
    if (spec.id == ImageId::buttonExpandEffectsPage)
    {
        paintExpander (image, spec.frames, true);
        return;
    }
    if (spec.id == ImageId::buttonExpandBar)
    {
        paintExpander (image, spec.frames, false);
        return;
    }
    if (spec.id == ImageId::buttonRawInput)
    {
        paintRawInput (image, spec.frames);
        return;
    }
    if (spec.id == ImageId::buttonFlange)
    {
        paintFlange (image, spec.frames);
        return;
    }
    // The assertion acts in debug builds. In others the image is left as it came, and the
    // generator reports one that is still fully transparent as having nothing drawn.
    jassertfalse; // an image of another family
}
} // namespace artwork
