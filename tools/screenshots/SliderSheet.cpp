// "sliders": every slider style at several positions, at the size the editor shows it at
// 1568 wide (2x) and at 784 wide (1x), over the part of the page it sits on: knobs from
// minimum to maximum, the position switches at each position lit, unlit (tape through or
// bypassed) and inactive, the colour-blind delay speeds, the stepping switch at each
// value, the Hiss knob's zero marker and a knob with its value label shown. The 1x
// pictures are repeated three times enlarged, pixel for pixel, to judge what 784 shows.

#include "editor/controls/MSlider.h"
#include "editor/lookandfeel/SliderLAF.h"
#include "resources/Artwork.h"
#include "tools/screenshots/Screenshots.h"

#include <functional>
#include <vector>

namespace
{
using resources::ImageId;

struct Placement
{
    int style;
    int variant;
    const char* role;
    float x, y, w, h;           // on the page's 2x grid
    float drawW, drawH, cx, cy; // placeSlider's extras (sizes on the grid, fractions as given)
    ImageId ground;             // the page the slider sits on
    int maximum;                // switches: the highest value; knobs: 0 (range 0..1)
};

const Placement placements[] = {
    { 3, 0, "3  Input", 481, 277, 160, 230, 0, 0, 0, 0, ImageId::mainBackground, 0 },
    { 2, 0, "2  Output", 939, 277, 160, 230, 0, 0, 0, 0, ImageId::mainBackground, 0 },
    { 10, 0, "10  LS Gain, Bias LO Range", 101, 140, 93, 130, 0, 0, 0, 0, ImageId::mainBackground, 0 },
    { 11, 0, "11  HS Gain, Bias HI Range", 245, 140, 93, 130, 0, 0, 0, 0, ImageId::mainBackground, 0 },
    { 21, 0, "21  SHLF Pos SW", 188, 149, 67.5f, 84, 29.7f, 36.96f, 0.5f, 1.0f, ImageId::mainBackground, 0 },
    { 29, 0, "29  VU screw", 761, 210, 70, 70, 30, 30, 0.5f, 0, ImageId::mainBackground, 0 },
    { 9, 0, "9  Hiss (top bar)", 1212.5f, 440, 93, 70, 34, 34, 0.5f, 0, ImageId::mainBackground, 0 },
    { 18, 1, "18  Tape SW", 734, 273, 118, 190, 0, 0, 0, 0, ImageId::mainBackground, 1 },
    { 20, 1, "20  Formula SW", 1266, 139, 205, 101, 0, 0, 0, 0, ImageId::mainBackground, 1 },
    { 19, 1, "19  IPS SW", 1266, 320, 205, 101, 0, 0, 0, 0, ImageId::mainBackground, 1 },
    { 23, 0, "23  Lo-fi Range", 148, 155, 90, 140, 0, 0, 0, 0, ImageId::barBackground, 0 },
    { 24, 0, "24  Wow, Flutter", 440, 155, 90, 140, 0, 0, 0, 0, ImageId::barBackground, 0 },
    { 27, 0, "27  Mod. Mode", 545, 167, 67.5f, 84, 29.7f, 36.96f, 0.5f, 1.0f, ImageId::barBackground, 0 },
    { 25, 0, "25  DLY FB, DLY Offset", 877, 155, 89, 140, 0, 0, 0, 0, ImageId::barBackground, 0 },
    { 26, 0, "26  DLY Blend", 1189, 155, 91, 140, 0, 0, 0, 0, ImageId::barBackground, 0 },
    { 9, 0, "9  DLY HP, DLY LP", 834, 48, 120, 70, 34, 34, 0.5f, 0, ImageId::barBackground, 0 },
    { 14, 1, "14  DLY Ips", 1345, 148, 228, 120, 0, 0, 0, 0, ImageId::barBackground, 2 },
    { 28, 2, "28  Stage Focus (top bar)", 132, 8, 58, 38, 0, 0, 0, 0, ImageId::headerStrip, 2 },
};

struct Look
{
    double value = 0.0;
    bool inactive = false;
    int colourBlind = 0;
    bool showLabel = false;
};

// The slider as its page builds it, at scale 1 (2x) or 0.5 (1x), painted over its ground.
juce::Image drawSlider (const Placement& p, float scale, const Look& look)
{
    LAFs::SliderLAF laf (p.style, p.variant);
    laf.colourBlind = look.colourBlind;
    laf.loadImages (p.style);

    juce::Component page; // the label is sized from the page's width
    page.setSize (static_cast<int> (1568.0f * scale), 600);
    MSlider slider ("slider");
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setRange (0.0, p.maximum > 0 ? p.maximum : 1.0, p.maximum > 0 ? 1.0 : 0.0);
    slider.textFromValueFunction = [] (double v) { return juce::String (v * 100.0, 1) + " %"; };
    slider.setLookAndFeel (&laf);
    page.addAndMakeVisible (slider);
    const auto bounds = juce::Rectangle<float> (p.x, p.y, p.w, p.h) * scale;
    slider.setBounds (static_cast<int> (bounds.getX()), static_cast<int> (bounds.getY()),
                      static_cast<int> (bounds.getWidth()), static_cast<int> (bounds.getHeight()));
    laf.setImageGeometry (static_cast<float> (slider.getWidth()), static_cast<float> (slider.getHeight()),
                          p.drawW * scale, p.drawH * scale, p.cx, p.cy);
    slider.setValue (look.value, juce::dontSendNotification);
    laf.setActive (look.inactive);

    const auto groundArea = juce::Rectangle<int> (static_cast<int> (p.x), static_cast<int> (p.y),
                                                  static_cast<int> (p.w), static_cast<int> (p.h));
    const auto ground = resources::image (p.ground).getClippedImage (groundArea);
    screenshots::snapshot (slider, ground); // the first draw attaches the look-and-feel
    if (look.showLabel)
        if (auto* label = laf.getValueLabel())
            label->setAlpha (1.0f);
    auto image = screenshots::snapshot (slider, ground);
    slider.setLookAndFeel (nullptr);
    return image;
}

juce::Image enlarged (const juce::Image& image, int factor)
{
    juce::Image big (juce::Image::ARGB, image.getWidth() * factor, image.getHeight() * factor, true,
                     juce::SoftwareImageType());
    juce::Graphics g (big);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (image, juce::AffineTransform::scale (static_cast<float> (factor)));
    return big;
}

std::vector<std::pair<Look, juce::String>> looksFor (const Placement& p)
{
    std::vector<std::pair<Look, juce::String>> looks;
    if (p.variant == 0)
    {
        for (double v : { 0.0, 0.25, 0.5, 0.75, 1.0 })
            looks.push_back ({ { v }, juce::String (juce::roundToInt (v * 100.0)) + " %" });
        if (p.style == 9)
            looks.push_back ({ { 0.01 }, "1 % (no marker)" });
        return looks;
    }
    for (int v = 0; v <= p.maximum; ++v)
        looks.push_back ({ { static_cast<double> (v) }, "value " + juce::String (v) });
    if (p.variant == 1)
    {
        looks.push_back ({ { 0.0, true }, "inactive" });
        if (p.style == 14)
            for (int v = 0; v <= p.maximum; ++v)
                looks.push_back ({ { static_cast<double> (v), false, 1 }, "colour-blind " + juce::String (v) });
    }
    return looks;
}

juce::Image sliderSheet (const juce::String& title, const std::vector<int>& rows, bool withLabel)
{
    screenshots::Sheet sheet ("R573 KSV Tape: " + title + " (2x is the editor at 1568 wide, 1x at 784)");
    for (int index : rows)
    {
        const auto& p = placements[index];
        const auto looks = looksFor (p);
        std::vector<screenshots::Sheet::Cell> big, small, zoomed;
        for (const auto& [look, caption] : looks)
        {
            big.push_back ({ drawSlider (p, 1.0f, look), caption });
            const auto oneX = drawSlider (p, 0.5f, look);
            small.push_back ({ oneX, caption });
            zoomed.push_back ({ enlarged (oneX, 3), caption });
        }
        sheet.addHeading (p.role);
        sheet.addRow ("2x", std::move (big));
        sheet.addRow ("1x", std::move (small));
        sheet.addRow ("1x, enlarged 3 times", std::move (zoomed));
    }

    if (withLabel)
    {
        // The value label as a knob shows it while the mouse is over it.
        const auto& input = placements[0];
        sheet.addHeading ("value label (mouse over the knob)");
        sheet.addRow ("Input, 2x and 1x", { { drawSlider (input, 1.0f, { 0.62, false, 0, true }), "2x" },
                                            { drawSlider (input, 0.5f, { 0.62, false, 0, true }), "1x" } });
    }
    return sheet.render();
}

// One picture per group, each small enough to look at whole (indices into placements).
const screenshots::Registration gains ("sliders-gain",
                                       [] {
                                           return sliderSheet ("input and output knobs", { 0, 1 }, true);
                                       });
const screenshots::Registration mainKnobs ("sliders-main",
                                           [] {
                                               return sliderSheet ("main page knobs", { 2, 3, 4, 5, 6 }, false);
                                           });
const screenshots::Registration tapeSwitches ("sliders-tape",
                                              [] {
                                                  return sliderSheet ("tape switches", { 7, 8, 9 }, false);
                                              });
const screenshots::Registration
    barKnobs ("sliders-bar",
              [] {
                  return sliderSheet ("tape-effects bar knobs", { 10, 11, 12, 13, 14, 15 }, false);
              });
const screenshots::Registration selectors ("sliders-selectors",
                                           [] {
                                               return sliderSheet ("delay speeds and Stage Focus", { 16, 17 }, false);
                                           });
} // namespace
