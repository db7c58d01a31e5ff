// Knob filmstrips, the two toggle levers, the VU adjustment screw and the tape switches'
// keys (Tape SW, IPS SW, Formula SW).

#include "tools/artwork/Families.h"

namespace artwork
{
namespace
{
using resources::ImageId;

void paintKnobStrip (juce::Image& image, int frames, const KnobLook& look)
{
    forEachFrame (image, frames,
                  [&] (juce::Graphics& g, int frame, juce::Rectangle<float> area)
                  { drawKnob (g, area, frameProportion (frame, frames), look); });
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

KnobLook smallKnob()
{
    KnobLook look;
    look.bodyFraction = 0.58f;
    look.majorTicks = 6;
    return look;
}

void paintZeroMarker (juce::Image& image)
{
    // Over the Hiss knob while it is at 0 (off): a dim ring that reads as "off".
    juce::Graphics g (image);
    const auto area = image.getBounds().toFloat();
    const float r = area.getWidth() * 0.58f * 0.5f;
    const auto ring = juce::Rectangle<float> (r * 2.5f, r * 2.5f).withCentre (area.getCentre());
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
        paintKnobStrip (image, spec.frames, smallKnob());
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
