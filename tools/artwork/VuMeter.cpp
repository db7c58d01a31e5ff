// The VU meter's own images: the two needle filmstrips, the activity overlays of the
// dBFS theme and the overload lamp of the VU theme. The faces are printed on the main
// page's images (MainPage.cpp) with the same geometry (vu:: in Design.h).

#include "tools/artwork/Families.h"

namespace artwork
{
namespace
{
using resources::ImageId;

void paintNeedles (juce::Image& image, int frames, juce::Colour colour, float length, float baseWidth)
{
    forEachFrame (image, frames,
                  [&] (juce::Graphics& g, int frame, juce::Rectangle<float>)
                  {
                      const float angle = vu::needleAngle (frameProportion (frame, frames));
                      const auto base = vu::framePoint (40.0f, angle);
                      const auto tip = vu::framePoint (length, angle);
                      const auto across = juce::Point<float> (std::cos (angle), std::sin (angle));

                      juce::Path needle;
                      needle.startNewSubPath (base - across * (baseWidth * 0.5f));
                      needle.lineTo (tip - across * 0.45f);
                      needle.lineTo (tip + across * 0.45f);
                      needle.lineTo (base + across * (baseWidth * 0.5f));
                      needle.closeSubPath();

                      // A faint shadow on the card behind the needle, then the needle.
                      g.setColour (juce::Colours::black.withAlpha (0.16f));
                      g.fillPath (needle, juce::AffineTransform::translation (2.0f, 2.5f));
                      g.setColour (colour);
                      g.fillPath (needle);
                  });
}

void paintActivityGlow (juce::Image& image)
{
    // Warm light through the card, as if the lamps behind it brightened with the bands' work.
    juce::Graphics g (image);
    const auto w = static_cast<float> (image.getWidth());
    const auto h = static_cast<float> (image.getHeight());
    const auto centre = vu::facePoint ({}, w, h, 70.0f, 0.0f);
    juce::ColourGradient glow (colours::amber.withAlpha (0.38f), centre.x, centre.y, colours::amber.withAlpha (0.0f),
                               centre.x + w * 0.52f, centre.y, true);
    glow.addColour (0.5, colours::amber.withAlpha (0.16f));
    g.setGradientFill (glow);
    g.fillRoundedRectangle (juce::Rectangle<float> (10.0f, 8.0f, w - 20.0f, h - 16.0f), 12.0f);
}

void paintActivityLamp (juce::Image& image)
{
    juce::Graphics g (image);
    drawLed (g, { vu::activityLampX, vu::activityLampY }, 7.0f, colours::amber, true);
}

void paintLamp (juce::Image& image, bool lit)
{
    juce::Graphics g (image);
    const auto area = image.getBounds().toFloat();
    const auto c = area.getCentre();
    const float r = area.getWidth() * 0.5f - 1.0f;
    // Chrome bezel, red glass
    juce::ColourGradient bezel (colours::silver, area.getX(), area.getY(), colours::silverDark.darker (0.5f),
                                area.getX(), area.getBottom(), false);
    g.setGradientFill (bezel);
    g.fillEllipse (juce::Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (c));
    drawLed (g, c, r * 0.62f, colours::ledRed, lit);
}
} // namespace

void paintVuMeter (const Spec& spec, juce::Image& image)
{
    if (spec.id == ImageId::vuNeedleInput)
    {
        paintNeedles (image, spec.frames, colours::needleInput, 150.0f, 2.6f);
        return;
    }
    if (spec.id == ImageId::vuNeedleOutput)
    {
        paintNeedles (image, spec.frames, colours::needleOutput, 162.0f, 2.6f);
        return;
    }
    if (spec.id == ImageId::vuActivityLeftGlow || spec.id == ImageId::vuActivityRightGlow)
    {
        paintActivityGlow (image);
        return;
    }
    if (spec.id == ImageId::vuActivityLeftLamp || spec.id == ImageId::vuActivityRightLamp)
    {
        paintActivityLamp (image);
        return;
    }
    if (spec.id == ImageId::vuLamp)
    {
        paintLamp (image, false);
        return;
    }
    if (spec.id == ImageId::vuOverloadLamp)
    {
        paintLamp (image, true);
        return;
    }
    jassertfalse; // an image of another family
}
} // namespace artwork
