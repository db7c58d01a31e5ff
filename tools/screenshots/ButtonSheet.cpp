// "buttons": every button style off and on, at the size the editor shows it at 1568 wide
// (2x) and at 784 wide (1x), over the part of the page it sits on; the colour-blind strips,
// the zero overlay, the dimmed look and the A/B copy button's alternate frames.

#include "editor/lookandfeel/ButtonLAF.h"
#include "resources/Artwork.h"
#include "tools/screenshots/Screenshots.h"

#include <functional>

namespace
{
using resources::ImageId;

// One row of the sheet. The table below fills the fields by position, so their order here must
// match it.
struct Placement
{
    // Used for both the look's constructor and loadImages, and by buttonSheet to decide which
    // extra cells a row gets.
    int style;
    const char* role;
    int width, height;          // on the 2x grid
    ImageId ground;             // the picture the button sits on
    juce::Rectangle<int> where; // its bounds in that picture (2x)
};

// Where each style sits in the editor, with its size there.
const Placement placements[] = {
    { 2, "2  LS SW, HS SW, Bias LO SW, Bias HI SW", 120, 34, ImageId::mainBackground, { 60, 85, 120, 34 } },
    { 3, "3  Lo-fi SW, Modulation SW, DLY SW", 200, 35, ImageId::barBackground, { 407, 48, 200, 35 } },
    { 5, "5  Bypass", 60, 38, ImageId::headerStrip, { 5, 8, 60, 38 } },
    { 6, "6  Polarity Flip", 58, 38, ImageId::headerStrip, { 70, 8, 58, 38 } },
    { 52, "52  Center SW", 58, 38, ImageId::headerStrip, { 194, 8, 58, 38 } },
    { 19, "19  A/B switch", 96, 38, ImageId::headerStrip, { 1100, 8, 96, 38 } },
    { 20, "20  A/B copy", 64, 38, ImageId::headerStrip, { 1200, 8, 64, 38 } },
    { 21, "21  settings", 62, 38, ImageId::headerStrip, { 1504, 8, 62, 38 } },
    { 25, "25  preset save", 70, 38, ImageId::headerStrip, { 559, 8, 70, 38 } },
    { 26, "26  preset save as", 70, 38, ImageId::headerStrip, { 939, 8, 70, 38 } },
    { 27, "27  preset previous", 22, 38, ImageId::headerStrip, { 635, 8, 22, 38 } },
    { 28, "28  preset next", 22, 38, ImageId::headerStrip, { 912, 8, 22, 38 } },
    { 29, "29  corner (stores the size)", 65, 32, ImageId::footerStrip, { 1498, 4, 65, 32 } },
    { 33, "33  input/output link", 66, 40, ImageId::mainBackground, { 764, 463, 66, 40 } },
    { 46, "46  effects page expand", 39, 31, ImageId::mainBackground, { 776, 6, 39, 31 } },
    { 47, "47  low bar expand", 39, 31, ImageId::footerStrip, { 776, 5, 39, 31 } },
    { 48, "48  VU raw input", 42, 40, ImageId::mainBackground, { 438, 169, 42, 40 } },
    { 51, "51  Flange SW", 102, 102, ImageId::barBackground, { 292, 150, 102, 102 } },
    { 0, "0  click areas (draws nothing)", 67, 35, ImageId::mainBackground, { 188, 130, 67, 35 } },
};

// Builds a fresh look and button for every cell, so no state carries over from one picture to the
// next. The adjust callback is for settings that only a few cells need.
juce::Image drawButton (const Placement& p, float scale, bool on, int colourBlind,
                        const std::function<void (LAFs::ButtonLAF&)>& adjust = {})
{
    LAFs::ButtonLAF laf (p.style, false, false);
    // The flag is set before the images are loaded, the same order in which BarShots.cpp switches
    // its looks to colour-blind.
    laf.colourBlind = colourBlind;
    laf.loadImages (p.style);
    laf.setDisplayedValue (1.0); // a shelf knob away from 0.00: no zero overlay unless asked

    juce::ToggleButton button;
    button.setLookAndFeel (&laf);
    // Rounded once and then used for both the button and the image geometry, so the two agree. At
    // scale 0.5 a 120 x 34 button becomes 60 x 17.
    const int w = juce::roundToInt (static_cast<float> (p.width) * scale);
    const int h = juce::roundToInt (static_cast<float> (p.height) * scale);
    button.setSize (w, h);
    laf.setImageGeometry (static_cast<float> (w), static_cast<float> (h), 0, 0, 0, 0);
    button.setToggleState (on, juce::dontSendNotification);
    // Runs after the defaults so that it can override them: the zero overlay cell replaces the
    // displayed value 1.0 with 0.0. An empty function tests false and is skipped.
    if (adjust)
        adjust (laf);

    // The ground is cut out at its 2x bounds whatever the scale, so the half-size cells pass the
    // same piece as the full-size ones.
    const auto ground = resources::image (p.ground).getClippedImage (p.where);
    auto image = screenshots::snapshot (button, ground);
    // A component does not own its look-and-feel, so the button lets go of it before the locals
    // are destroyed. The look is declared before the button and therefore also outlives it.
    button.setLookAndFeel (nullptr);
    return image;
}

// Every style gets five cells: off, on, dimmed and the two at 1x. Style 2 grows to nine, style 3
// to eight and style 20 to seven, so rows differ in length.
juce::Image buttonSheet()
{
    screenshots::Sheet sheet ("R573 KSV Tape: button styles (2x is the editor at 1568 wide, 1x at 784)");
    for (const auto& p : placements)
    {
        std::vector<screenshots::Sheet::Cell> cells;
        cells.push_back ({ drawButton (p, 1.0f, false, 0), "off" });
        cells.push_back ({ drawButton (p, 1.0f, true, 0), "on" });
        cells.push_back ({ drawButton (p, 1.0f, true, 0, [] (LAFs::ButtonLAF& l) { l.setState (1); }), "on, dimmed" });
        // Only these two styles get colour-blind cells, here at 2x and once more at the end of the
        // row at 1x.
        if (p.style == 2 || p.style == 3)
        {
            cells.push_back ({ drawButton (p, 1.0f, false, 1), "colour-blind off" });
            cells.push_back ({ drawButton (p, 1.0f, true, 1), "colour-blind on" });
        }
        if (p.style == 2)
            cells.push_back ({ drawButton (p, 1.0f, true, 0, [] (LAFs::ButtonLAF& l) { l.setDisplayedValue (0.0); }),
                               "on, knob at 0.00" });
        if (p.style == 20)
        {
            // The alternate frames are a setting of the look, separate from the toggle state, so
            // off and on are both shown with them.
            cells.push_back ({ drawButton (p, 1.0f, false, 0, [] (LAFs::ButtonLAF& l) { l.setAlternateFrames (true); }),
                               "B live, off" });
            cells.push_back ({ drawButton (p, 1.0f, true, 0, [] (LAFs::ButtonLAF& l) { l.setAlternateFrames (true); }),
                               "B live, on" });
        }
        cells.push_back ({ drawButton (p, 0.5f, false, 0), "1x off" });
        cells.push_back ({ drawButton (p, 0.5f, true, 0), "1x on" });
        if (p.style == 2 || p.style == 3)
            cells.push_back ({ drawButton (p, 0.5f, true, 1), "1x cb on" });
        // The cells are moved into the sheet; the vector is local to the loop body, so the next
        // style starts with an empty one.
        sheet.addRow (p.role, std::move (cells));
    }
    return sheet.render();
}

// The function itself is passed, not its result, so the sheet is drawn only when it is called.
const screenshots::Registration registration ("buttons", buttonSheet);
} // namespace
