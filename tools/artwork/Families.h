#pragma once

#include "tools/artwork/Design.h"

// One painter per image family, each in its own source file (tools/artwork/<Family>.cpp),
// so the families can be drawn and polished independently. A painter draws the image
// of spec.id into image, which the generator has made at the catalogue's size.
namespace artwork
{
void paintButtons (const Spec& spec, juce::Image& image);     // page switches and legend windows
void paintTopBar (const Spec& spec, juce::Image& image);      // top and preset bar, strips, LED, logo
void paintKnobs (const Spec& spec, juce::Image& image);       // knobs, levers, position switches, screw
void paintVuMeter (const Spec& spec, juce::Image& image);     // needles, activity overlays, lamps
void paintMainPage (const Spec& spec, juce::Image& image);    // main page background and meter overlays
void paintTapeBar (const Spec& spec, juce::Image& image);     // tape-effects bar background
void paintEffectsDeck (const Spec& spec, juce::Image& image); // deck, lit buttons, reels, heads, capstan
} // namespace artwork
