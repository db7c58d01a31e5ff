// Knob filmstrips, the two toggle levers, the VU adjustment screw and the tape switches'
// keys (Tape SW, IPS SW, Formula SW).

#include "tools/artwork/Families.h"

#include <cmath>

namespace artwork
{
namespace
{
using resources::ImageId;

juce::Point<float> onRadius (juce::Point<float> centre, float radius, float angle)
{
    // Angle 0 points straight up, positive clockwise (the knob's own convention).
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

// The panel knob with its pointer carried across the silver cap: an engraved line from near
// the centre to the cap's edge continues the cream line on the skirt, so the knob's angle
// reads at a glance at the 784-wide size too (where a 160-pixel frame is drawn 80 wide and a
// 93-pixel one 46 wide), not only from the short cream mark at the rim.
void drawPanelKnob (juce::Graphics& g, juce::Rectangle<float> frame, float proportion, const KnobLook& look)
{
    drawKnob (g, frame, proportion, look);

    const auto c = frame.getCentre();
    const float d = juce::jmin (frame.getWidth(), frame.getHeight());
    const float r = d * look.bodyFraction * 0.5f;
    const float capR = r * 0.7f;
    const float angle = knobAngle (proportion);
    const float width = juce::jmax (1.2f, r * 0.085f);
    const juce::Line<float> engraving (onRadius (c, capR * 0.18f, angle), onRadius (c, capR * 0.96f, angle));
    // A lit lower edge, then the groove itself: cut into the metal, not painted on it.
    const auto lit = juce::AffineTransform::translation (0.0f, juce::jmax (0.6f, width * 0.45f));
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.drawLine ({ engraving.getStart().transformedBy (lit), engraving.getEnd().transformedBy (lit) }, width);
    g.setColour (colours::knobBlack.withAlpha (0.9f));
    g.drawLine (engraving, width);
}

// The small knob (Hiss, DLY HP, DLY LP) is drawn 17 pixels wide at the 784-wide size: there
// a silver cap would leave no room for a visible pointer. It is a black knob with a thin
// silver bevel and a bold cream pointer from the centre to the rim, and three printed marks
// (minimum, middle, maximum) that stay distinct at that size.
void drawSmallKnob (juce::Graphics& g, juce::Rectangle<float> frame, float proportion)
{
    const auto c = frame.getCentre();
    const float d = juce::jmin (frame.getWidth(), frame.getHeight());
    const float r = d * 0.33f;
    const float angle = knobAngle (proportion);

    for (float mark : { 0.0f, 0.5f, 1.0f })
    {
        const float a = knobAngle (mark);
        g.setColour (colours::lettering.withAlpha (0.8f));
        g.drawLine ({ onRadius (c, r * 1.18f, a), onRadius (c, r * 1.45f, a) }, juce::jmax (1.0f, d * 0.045f));
    }

    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillEllipse (juce::Rectangle<float> (r * 2.2f, r * 2.2f).withCentre (c.translated (0.0f, r * 0.1f)));
    const auto body = juce::Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (c);
    juce::ColourGradient bevel (colours::silver, body.getX(), body.getY(), colours::silverDark.darker (0.6f),
                                body.getX(), body.getBottom(), false);
    g.setGradientFill (bevel);
    g.fillEllipse (body);
    const auto top = body.reduced (juce::jmax (0.8f, r * 0.14f));
    juce::ColourGradient face (juce::Colour (0xff3a3c40), top.getX(), top.getY(), colours::knobBlack, top.getX(),
                               top.getBottom(), false);
    g.setGradientFill (face);
    g.fillEllipse (top);

    const float width = juce::jmax (1.6f, r * 0.24f);
    const juce::Line<float> pointer (onRadius (c, r * 0.12f, angle), onRadius (c, r * 0.9f, angle));
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawLine (pointer, width + 1.2f);
    g.setColour (colours::lettering);
    g.drawLine (pointer, width);
}

void paintKnobStrip (juce::Image& image, int frames, const KnobLook& look)
{
    forEachFrame (image, frames,
                  [&] (juce::Graphics& g, int frame, juce::Rectangle<float> area)
                  { drawPanelKnob (g, area, frameProportion (frame, frames), look); });
}

void paintSmallKnobStrip (juce::Image& image, int frames)
{
    forEachFrame (image, frames,
                  [&] (juce::Graphics& g, int frame, juce::Rectangle<float> area)
                  { drawSmallKnob (g, area, frameProportion (frame, frames)); });
}

KnobLook bigKnob()
{
    KnobLook look;
    look.bodyFraction = 0.64f;
    look.bipolar = true;
    return look;
}

KnobLook mediumKnob (bool bipolar)
{
    KnobLook look;
    look.bodyFraction = 0.6f;
    look.bipolar = bipolar;
    return look;
}

void paintZeroMarker (juce::Image& image)
{
    // Over the Hiss knob while it is at 0 (off): a dim ring that reads as "off".
    juce::Graphics g (image);
    const auto area = image.getBounds().toFloat();
    const float r = area.getWidth() * 0.33f;
    const auto ring = juce::Rectangle<float> (r * 2.2f, r * 2.2f).withCentre (area.getCentre());
    g.setColour (colours::ledRed.withMultipliedBrightness (0.55f).withAlpha (0.85f));
    g.drawEllipse (ring, 1.6f);
}

void paintLever (juce::Image& image, int frames)
{
    // Frame 0 (value 0) down, frame 1 (value 1) up.
    forEachFrame (image, frames,
                  [] (juce::Graphics& g, int frame, juce::Rectangle<float> area) { drawLever (g, area, frame == 1); });
}

void paintScrew (juce::Image& image, int frames)
{
    // -5 .. +5 turns the slot from -90 to +90 degrees; 0 leaves it upright.
    forEachFrame (image, frames,
                  [frames] (juce::Graphics& g, int frame, juce::Rectangle<float> area)
                  {
                      const float p = frameProportion (frame, frames);
                      drawScrewHead (g, area.getCentre(), area.getWidth() * 0.4f,
                                     juce::MathConstants<float>::halfPi + (p - 0.5f) * juce::MathConstants<float>::pi);
                  });
}

// A position of a tape switch: unlit key above, lit key below.
void paintPositionKey (juce::Image& image, const juce::String& legend, const juce::String& caption,
                       juce::Colour litColour, float capHeight)
{
    forEachFrame (
        image, 2,
        [&] (juce::Graphics& g, int frame, juce::Rectangle<float> area)
        {
            const bool lit = frame == 1;
            const auto key = area.reduced (7.0f, 7.0f);
            KeyLook look;
            look.litColour = litColour;
            look.capHeight = capHeight;
            look.cornerRadius = 7.0f;
            drawKey (g, key, lit, legend, look);
            if (caption.isNotEmpty())
                drawText (g, caption, key.withTrimmedTop (key.getHeight() * 0.72f), juce::Justification::centred, 7.5f,
                          lit ? litColour.interpolatedWith (juce::Colours::white, 0.3f) : colours::letteringFaint,
                          0.2f);
        });
}
} // namespace

void paintKnobs (const Spec& spec, juce::Image& image)
{
    const juce::Colour reel456 (0xff5ab4ff);
    const juce::Colour reel900 (0xffff9a52);
    if (spec.id == ImageId::knobOutput || spec.id == ImageId::knobInput)
    {
        paintKnobStrip (image, spec.frames, bigKnob());
        return;
    }
    if (spec.id == ImageId::knobSmall)
    {
        paintSmallKnobStrip (image, spec.frames);
        return;
    }
    if (spec.id == ImageId::knobSmallZeroMarker)
    {
        paintZeroMarker (image);
        return;
    }
    if (spec.id == ImageId::knobLowShelfBias || spec.id == ImageId::knobHighShelfBias || spec.id == ImageId::knobLofi ||
        spec.id == ImageId::knobDelayBlend)
    {
        paintKnobStrip (image, spec.frames, mediumKnob (true));
        return;
    }
    if (spec.id == ImageId::knobModulation || spec.id == ImageId::knobDelay)
    {
        paintKnobStrip (image, spec.frames, mediumKnob (false));
        return;
    }
    if (spec.id == ImageId::leverShelfPosition || spec.id == ImageId::leverModulationMode)
    {
        paintLever (image, spec.frames);
        return;
    }
    if (spec.id == ImageId::screwVu)
    {
        paintScrew (image, spec.frames);
        return;
    }
    if (spec.id == ImageId::switchTapeOn)
    {
        paintPositionKey (image, "ON", "TAPE", colours::ledGreen, 17.0f);
        return;
    }
    if (spec.id == ImageId::switchTapeThru)
    {
        paintPositionKey (image, "THRU", "TAPE", colours::amber, 15.0f);
        return;
    }
    if (spec.id == ImageId::switchIps15)
    {
        paintPositionKey (image, "15", "IPS", colours::amber, 22.0f);
        return;
    }
    if (spec.id == ImageId::switchIps30)
    {
        paintPositionKey (image, "30", "IPS", colours::amber, 22.0f);
        return;
    }
    if (spec.id == ImageId::switchFormula456)
    {
        paintPositionKey (image, "456", "FORMULA", reel456, 20.0f);
        return;
    }
    if (spec.id == ImageId::switchFormula900)
    {
        paintPositionKey (image, "900", "FORMULA", reel900, 20.0f);
        return;
    }
    jassertfalse; // an image of another family
}
} // namespace artwork
