// The tape-effects bar's background: the LO-FI, MODULATION and TAPE DELAY groups with
// their labels, over the walnut rail. Positions are the bar's layout on its 1568 x 354
// grid; the dark veil the bar lays over itself covers x 78..1490 and y 0..311: the three
// groups and every control's artwork lie inside it, the wood outside.

#include "tools/artwork/Families.h"

namespace artwork
{
namespace
{
using resources::ImageId;

void labelInEffectWindow (juce::Graphics& g, const juce::String& name, juce::Rectangle<float> plate, float hitFraction)
{
    // The switch's legend window spans the plate; the label sits in the part that takes clicks.
    const auto window = mapFromFrame (effectSwitchWindow(), 200.0f, 35.0f, plate);
    auto text = legendTextArea (window);
    text = text.withRight (juce::jmin (text.getRight(), plate.getX() + plate.getWidth() * hitFraction));
    drawText (g, name, text, juce::Justification::centred, 10.5f, colours::lettering, 0.02f, 0.86f);
}

void paintBackground (juce::Image& image)
{
    juce::Graphics g (image);
    const auto area = image.getBounds().toFloat();
    fillPanel (g, area, 354);
    const float railTop = 311.0f;

    // Shaded channels between the panel and the wood cheeks, reaching exactly to the veil's
    // side edges (5 % of the width in from each side): the panel there is darkened as the
    // veil darkens it, so the veil ends without a step, where a lit strip of panel would
    // stand out as a pale stripe along each cheek while the tape is through. Darker still
    // under the wood, as if the cheeks cast a shadow.
    const float veilLeft = 0.05f * area.getWidth();
    const float veilRight = 0.95f * area.getWidth();
    const float veilOpacity = 0.4f; // the bar's veil with the tape through
    const auto channel = [&g, railTop, veilOpacity] (float woodSide, float panelSide)
    {
        const auto strip = juce::Rectangle<float>::leftTopRightBottom (juce::jmin (woodSide, panelSide), 0.0f,
                                                                       juce::jmax (woodSide, panelSide), railTop);
        g.setColour (juce::Colours::black.withAlpha (veilOpacity));
        g.fillRect (strip);
        juce::ColourGradient shadow (juce::Colours::black.withAlpha (0.7f), woodSide, 0.0f,
                                     juce::Colours::transparentBlack, woodSide + 0.6f * (panelSide - woodSide), 0.0f,
                                     false);
        g.setGradientFill (shadow);
        g.fillRect (strip);
    };
    channel (50.0f, veilLeft);
    channel (area.getWidth() - 50.0f, veilRight);
    fillWood (g, { 0.0f, 0.0f, 50.0f, railTop }, false, 21);
    fillWood (g, { area.getWidth() - 50.0f, 0.0f, 50.0f, railTop }, false, 22);
    fillWood (g, { 0.0f, railTop, area.getWidth(), area.getHeight() - railTop }, true, 23);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRect (0.0f, railTop, area.getWidth(), 2.0f);

    drawGroupFrame (g, { 100.0f, 22.0f, 186.0f, 276.0f }, "LO-FI");
    drawGroupFrame (g, { 292.0f, 22.0f, 432.0f, 276.0f }, "MODULATION");
    drawGroupFrame (g, { 822.0f, 22.0f, 666.0f, 276.0f }, "TAPE DELAY");

    // LO-FI
    labelInEffectWindow (g, "Lo-fi SW", { 138.0f, 48.0f, 200.0f, 35.0f }, 0.6f);
    drawControlName (g, "Lo-fi Range", { 193.0f, 258.0f }, 11.0f);

    // MODULATION
    labelInEffectWindow (g, "Modulation SW", { 407.0f, 48.0f, 200.0f, 35.0f }, 1.0f);
    drawControlName (g, "Flange SW", { 343.0f, 266.0f }, 11.0f);
    drawControlName (g, "Wow", { 485.0f, 258.0f }, 11.0f);
    drawControlName (g, "Flutter", { 660.0f, 258.0f }, 11.0f);
    drawText (g, "SLOW", { 540.0f, 155.0f, 67.5f, 33.0f }, juce::Justification::centred, 10.5f, colours::letteringDim,
              0.12f);
    drawText (g, "FAST", { 540.0f, 218.0f, 67.5f, 33.0f }, juce::Justification::centred, 10.5f, colours::letteringDim,
              0.12f);
    drawControlName (g, "Mod. Mode", { 578.75f, 270.0f }, 10.5f);

    // TAPE DELAY
    labelInEffectWindow (g, "DLY SW", { 1054.0f, 48.0f, 200.0f, 35.0f }, 1.0f);
    drawControlName (g, "DLY HP", { 894.0f, 98.0f }, 10.0f);
    drawControlName (g, "DLY LP", { 1399.0f, 98.0f }, 10.0f);
    drawControlName (g, "DLY FB", { 921.5f, 258.0f }, 11.0f);
    drawControlName (g, "DLY Offset", { 1078.5f, 258.0f }, 11.0f);
    drawControlName (g, "DLY Blend", { 1234.5f, 258.0f }, 11.0f);

    // The three delay speeds: one legend window per row, clickable on their labels.
    const juce::Rectangle<float> ips { 1345.0f, 148.0f, 228.0f, 120.0f };
    const char* speeds[] = { "7.5 Ips", "15 Ips", "30 Ips" };
    for (int i = 0; i < 3; ++i)
    {
        const auto row =
            ips.withHeight (ips.getHeight() / 3.0f).translated (0.0f, ips.getHeight() / 3.0f * static_cast<float> (i));
        const auto window = mapFromFrame (effectSwitchWindow(), 200.0f, 35.0f, row);
        // Each label stays within the selector's clickable left 35 %.
        const auto text = legendTextArea (window).withRight (ips.getX() + ips.getWidth() * 0.35f);
        drawText (g, speeds[i], text, juce::Justification::centredLeft, 10.5f, colours::lettering, 0.0f, 0.9f);
    }
    drawControlName (g, "DLY Ips", { 1405.0f, 274.0f }, 10.0f);
}
} // namespace

void paintTapeBar (const Spec& spec, juce::Image& image)
{
    if (spec.id == ImageId::barBackground)
    {
        paintBackground (image);
        return;
    }
    jassertfalse; // an image of another family
}
} // namespace artwork
