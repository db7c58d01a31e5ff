#pragma once

// The one look of R573 KSV Tape, shared by every image family of the artwork generator.
//
// Design note
// -----------
// A dark tape-machine front panel: charcoal metal with a fine horizontal brush, walnut
// cheeks and rails at the sides and the bottom, cream lettering in the editor's typeface.
// Every control's name is printed on the page backgrounds exactly as the host shows the
// parameter ("LS Gain", "DLY FB", "Tape SW", ...), centred on the control it names.
//
// - VU faces are cream card with a black printed scale and a red zone above 0 VU (the
//   dBFS face: the top 6 dB); the needles are thin and dark (input deep red, output black).
//   The scale positions are computed from the same needle law the meter uses, so print and
//   needle agree (see vu:: below).
// - Knobs are black with a machined silver cap and a cream pointer line; the scale marks
//   are printed around them in every frame. Frame 0 is the minimum (pointer at -150
//   degrees), the last frame the maximum (+150 degrees).
// - Switches and buttons tell on from off by brightness first: an off key is a dark cap
//   with dim lettering, a lit key glows with bright lettering and a halo. Colour only
//   adds to that. Shelf and effect switches are legend windows drawn over the label that
//   the page prints: smoked and dim when off, glowing green when on.
// - Colour-blind strips (button styles 2 and 3, the delay-speed selector) use blue for off
//   and orange for on, with the same brightness difference, instead of red and green.
// - The deck is seen from above at an angle: two reels turning counter-clockwise (the tape
//   runs left to right below them), the head block with its cover and the capstan with its
//   pinch roller. The "456" set is a blue plastic reel and a spoked metal reel, the "900"
//   set a copper reel and a slotted metal reel.
// - Lamps (LEDs, transport keys, the overload lamp) are round or pill-shaped with a hot
//   centre and a soft halo when lit, and a dark glass look when unlit.
//
// Images are drawn at 2x: 1568 pixels span the 784-unit design width.
//
// Every helper here is deterministic (fixed seeds, no clock), so the generator writes the
// same bytes on every run.

#include "resources/ArtworkCatalogue.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace artwork
{
// What the generator hands each family painter: the image to draw into (already at its
// size, transparent) and its catalogue entry.
struct Spec
{
    resources::ImageId id;
    const char* stem;
    int width;
    int height;
    int frames;
};

//==============================================================================
namespace colours
{
inline const juce::Colour panel { 0xff202124 };
inline const juce::Colour panelLight { 0xff2b2d31 };
inline const juce::Colour panelDark { 0xff151618 };
inline const juce::Colour bezel { 0xff0d0e0f };
inline const juce::Colour groove { 0xff101112 };
inline const juce::Colour lettering { 0xffe9e2cf };
inline const juce::Colour letteringDim { 0xff8f8a7e };
inline const juce::Colour letteringFaint { 0xff5d5a53 };
inline const juce::Colour engraving { 0xff3d3f44 };
inline const juce::Colour amber { 0xffffb84a };
inline const juce::Colour ledGreen { 0xff59ff7c };
inline const juce::Colour ledRed { 0xffff4a3a };
inline const juce::Colour cbBlue { 0xff4aa8ff };
inline const juce::Colour cbOrange { 0xffff9a2e };
inline const juce::Colour vuFace { 0xfff4ead0 };
inline const juce::Colour vuFaceUnlit { 0xff8f8672 };
inline const juce::Colour vuInk { 0xff1b1a17 };
inline const juce::Colour vuRed { 0xffc8281e };
inline const juce::Colour needleInput { 0xff7a1410 };
inline const juce::Colour needleOutput { 0xff141414 };
inline const juce::Colour silver { 0xffc9ccd1 };
inline const juce::Colour silverDark { 0xff6d7177 };
inline const juce::Colour knobBlack { 0xff161719 };
inline const juce::Colour walnut { 0xff4a2d1c };
inline const juce::Colour walnutDark { 0xff2e1b10 };
inline const juce::Colour tapeBrown { 0xff3b2a20 };
} // namespace colours

//==============================================================================
// Typeface: the editor's own (set once by the generator's main before any drawing).
void setTypeface (juce::Typeface::Ptr typeface);

// Text is drawn as filled outlines; the font engine is not thread-safe, so shaping is
// serialised here and the generator may draw several images at once.
// capHeight is the height of a capital letter in pixels; tracking is extra space between
// letters as a fraction of the font height; widthScale below 1 condenses the letters (small
// legends stay legible taller than they could be at their natural width).
void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
               juce::Justification justification, float capHeight, juce::Colour colour, float tracking = 0.0f,
               float widthScale = 1.0f);
float textWidth (const juce::String& text, float capHeight, float tracking = 0.0f, float widthScale = 1.0f);
juce::Path textOutline (const juce::String& text, float capHeight, float tracking = 0.0f); // baseline at y = 0

// A control's name as the host shows it, centred on the control: cream on the panel.
void drawControlName (juce::Graphics& g, const juce::String& name, juce::Point<float> centre, float capHeight = 12.0f);

//==============================================================================
// Filmstrips: frame i is the rectangle (0, trunc (i * fh), width, trunc (fh)) with
// fh = height / frames (integer division); paint is called once per frame with the
// graphics clipped to the frame and its origin at the frame's top-left corner.
using FramePainter = std::function<void (juce::Graphics& g, int frame, juce::Rectangle<float> area)>;
void forEachFrame (juce::Image& strip, int frames, const FramePainter& paint);

// 0 for the first frame, 1 for the last.
float frameProportion (int frame, int frames);

//==============================================================================
// Artwork shown stretched: a frame that the editor draws into a control of another shape
// (targetW x targetH). Applies a transform to g (hold a ScopedSaveState) and returns the
// area to draw in, in which circles come out round on screen.
juce::Rectangle<float> drawForTargetShape (juce::Graphics& g, juce::Rectangle<float> frame, float targetW,
                                           float targetH);

//==============================================================================
// Surfaces
void fillPanel (juce::Graphics& g, juce::Rectangle<float> area, int seed);
void fillWood (juce::Graphics& g, juce::Rectangle<float> area, bool grainAlongX, int seed);
void drawGroupFrame (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title);
// An engraved line across a group frame at y, with a title in a gap at its middle.
void drawGroupDivider (juce::Graphics& g, float x0, float x1, float y, const juce::String& title);
void drawScrewHead (juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle);
void drawSoftShadow (juce::Graphics& g, const juce::Path& shape, float radius, float opacity,
                     juce::Point<float> offset);

// A standing cylinder seen from above at the deck's angle (tilt = ry / rx of its ends):
// shaded across, with its top face; posts, heads, rollers and shafts.
void drawCylinder (juce::Graphics& g, juce::Point<float> topCentre, float radius, float height, float tilt,
                   juce::Colour light, juce::Colour dark, juce::Colour top);

//==============================================================================
// Lamps
void drawGlow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float strength);
void drawLed (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, bool lit);

// A lit or unlit push key with its legend, the look of every top-bar button.
struct KeyLook
{
    juce::Colour litColour = colours::amber;
    float capHeight = 11.0f;
    float cornerRadius = 5.0f;
    float widthScale = 0.86f; // legends are slightly condensed
};
void drawKey (juce::Graphics& g, juce::Rectangle<float> area, bool lit, const juce::String& legend,
              const KeyLook& look = {});
void drawKeyBody (juce::Graphics& g, juce::Rectangle<float> area, bool lit, const KeyLook& look = {});

// A legend window laid over a label printed on the page: smoked when off, glowing when on.
void drawLegendWindow (juce::Graphics& g, juce::Rectangle<float> window, bool lit, juce::Colour litColour,
                       juce::Colour unlitLedColour);

// Where button styles 2 (120 x 35 frames) and 3 (200 x 35 frames) put their legend windows,
// and where a page prints the label that shows through one (right of the window's LED).
juce::Rectangle<float> shelfSwitchWindow();
juce::Rectangle<float> effectSwitchWindow();
juce::Rectangle<float> legendTextArea (juce::Rectangle<float> window);

// A rectangle given in an image frame of frameW x frameH, where the frame is drawn stretched
// into control (page coordinates).
juce::Rectangle<float> mapFromFrame (juce::Rectangle<float> r, float frameW, float frameH,
                                     juce::Rectangle<float> control);

//==============================================================================
// Knobs
inline constexpr float knobStartAngle = -2.61799388f; // -150 degrees, frame 0
inline constexpr float knobEndAngle = 2.61799388f;    // +150 degrees, last frame

struct KnobLook
{
    float bodyFraction = 0.62f; // body diameter over the frame's shorter side
    juce::Colour pointer = colours::lettering;
    bool scale = true; // ticks around the knob
    int majorTicks = 11;
    bool bipolar = false; // a brighter centre tick
    juce::Colour capTint = colours::silver;
};
float knobAngle (float proportion);
void drawKnob (juce::Graphics& g, juce::Rectangle<float> frame, float proportion, const KnobLook& look = {});

// A bat-handle toggle lever, up or down.
void drawLever (juce::Graphics& g, juce::Rectangle<float> frame, bool up);

//==============================================================================
// Wood, lettering and lamp helpers stop here; what follows is the VU meter's geometry,
// shared by the needles (VuMeter.cpp) and the printed faces (MainPage.cpp).
namespace vu
{
// Needle filmstrip frame: 269 x 122, the pivot below the frame.
inline constexpr float frameWidth = 269.0f;
inline constexpr float frameHeight = 122.0f;
inline constexpr float pivotX = 134.5f;
inline constexpr float pivotY = 172.0f;
inline constexpr float needleLength = 160.0f;
inline constexpr float sweepRadians = 0.78539816f; // +-45 degrees: the scale ends clear the raw-input key
inline constexpr int needleFrames = 140;

// The meter component (404 x 203 on the page grid) and where it draws the needle frames.
inline constexpr float meterWidth = 404.0f;
inline constexpr float meterHeight = 203.0f;
juce::Rectangle<float> needleArea (float meterW, float meterH); // (0.17 w, 0.3 h, 0.7 w, 0.58 h)

// Needle angle (0 = straight up) for a needle proportion p in 0..1 (frame = round (139 p)).
float needleAngle (float proportion);

// Needle proportion of the dBFS face (level in dB, clamped to -60..0) and of the VU face
// (level in dB, -60..-15; 0 VU is -18 dB).
float modernProportion (float levelDb);
float classicProportion (float levelDb);
inline constexpr float classicZeroVuDb = -18.0f;

// The activity lamp of the dBFS face and the overload lamp of the VU face, in meter
// coordinates of the 404 x 203 meter (the meter draws its lamp images there).
inline constexpr float activityLampX = 49.0f;
inline constexpr float activityLampY = 44.0f;
juce::Rectangle<float> overloadLampArea (float meterW, float meterH); // (0.83 w, 0.13 h, 0.1 w, 0.1 w)

// A point at radius r and needle angle a, in the coordinates of a meter of the given size
// placed at meterOrigin (so the page face and the needle frames line up).
juce::Point<float> facePoint (juce::Point<float> meterOrigin, float meterW, float meterH, float radius, float angle);
// The same in needle-frame coordinates.
juce::Point<float> framePoint (float radius, float angle);
} // namespace vu
} // namespace artwork
