// The top bar (Bypass, Polarity Flip, Stage Focus, Center SW, A/B, settings), the preset
// bar's buttons, the corner button, the header and footer strips, the Hiss LED and the
// About logo.

#include "tools/artwork/Families.h"

#include <cmath>

namespace artwork
{
namespace
{
using resources::ImageId;

// Leaves a margin of 2.5 at the sides and 3 above and below, so a frame of 62 by 38 gives a key of
// 57 by 32. The arrow and corner keys set their own margins instead.
juce::Rectangle<float> keyArea (juce::Rectangle<float> frame)
{
    return frame.reduced (2.5f, 3.0f);
}

// Paints a strip of worded keys in which frame 1 is the lit one. capHeight sets the size of the
// legend and widthScale narrows it, which lets longer words fit without becoming lower. The corner
// radius stays at KeyLook's default.
void paintLegendKey (juce::Image& image, int frames, const juce::String& legend, juce::Colour litColour,
                     float capHeight = 10.0f, float widthScale = 0.86f)
{
    forEachFrame (image, frames,
                  [&] (juce::Graphics& g, int frame, juce::Rectangle<float> area)
                  {
                      KeyLook look;
                      look.litColour = litColour;
                      look.capHeight = capHeight;
                      look.widthScale = widthScale;
                      drawKey (g, keyArea (area), frame == 1, legend, look);
                  });
}

void paintAbSwitch (juce::Image& image, int frames)
{
    // Frame 0: slot A live; frame 1: slot B live. The live letter is lit.
    forEachFrame (image, frames,
                  [] (juce::Graphics& g, int frame, juce::Rectangle<float> area)
                  {
                      const auto key = keyArea (area);
                      // The body is drawn unlit in both frames, because one slot is live in either
                      // of them and the light belongs to that half, not to the whole key.
                      drawKeyBody (g, key, false);
                      const bool bLive = frame == 1;
                      for (int half = 0; half < 2; ++half)
                      {
                          // True for the half that matches the live slot. In frame 0 bLive is
                          // false, so half 0 (A) gives false == false and is live, while half 1
                          // gives true == false and is not. Frame 1 reverses both.
                          const bool live = (half == 1) == bLive;
                          const auto side = half == 0 ? key.withWidth (key.getWidth() * 0.5f)
                                                      : key.withTrimmedLeft (key.getWidth() * 0.5f);
                          const auto lamp =
                              juce::Rectangle<float> (side.getWidth() * 0.5f, 2.5f)
                                  .withCentre ({ side.getCentreX(), key.getY() + key.getHeight() * 0.2f });
                          // The glows come before the lamp and the letter, so that both stay crisp
                          // on top of the light instead of being tinted by it.
                          if (live)
                          {
                              drawGlow (g, side.getCentre(), side.getWidth() * 0.55f, colours::amber, 0.35f);
                              drawGlow (g, lamp.getCentre(), lamp.getWidth() * 0.6f, colours::amber, 0.5f);
                          }
                          g.setColour (live ? colours::amber.interpolatedWith (juce::Colours::white, 0.3f)
                                            : juce::Colour (0xff121314));
                          g.fillRoundedRectangle (lamp, 1.2f);
                          drawText (g, half == 0 ? "A" : "B", side.withTrimmedTop (key.getHeight() * 0.3f),
                                    juce::Justification::centred, 12.0f,
                                    live ? colours::amber.interpolatedWith (juce::Colours::white, 0.45f)
                                         : colours::letteringFaint);
                      }
                      // The dividing line comes after both halves, so a glow that spreads past the
                      // middle does not cover it.
                      g.setColour (juce::Colours::black.withAlpha (0.6f));
                      g.drawLine (key.getCentreX(), key.getY() + 4.0f, key.getCentreX(), key.getBottom() - 4.0f, 1.2f);
                  });
}

// One strip holds two legends with two states each: the frame's half of the strip selects the
// direction, and odd frames are lit. Frame 3, for example, is the lit key for B to A. The strip
// therefore needs four frames.
void paintAbCopy (juce::Image& image, int frames)
{
    // Frames 0 and 1 copy A to B (shown while A is live); frames 2 and 3 copy B to A.
    forEachFrame (image, frames,
                  [] (juce::Graphics& g, int frame, juce::Rectangle<float> area)
                  {
                      KeyLook look;
                      look.capHeight = 9.0f;
                      // The arrow is one character of three UTF-8 bytes, hence CharPointer_UTF8.
                      // The literal is split before the last letter because A and B are also hex
                      // digits: joined on, the letter would be read as part of the \x92 escape.
                      drawKey (g, keyArea (area), frame % 2 == 1,
                               frame < 2 ? juce::String (juce::CharPointer_UTF8 ("A\xe2\x86\x92"
                                                                                 "B"))
                                         : juce::String (juce::CharPointer_UTF8 ("B\xe2\x86\x92"
                                                                                 "A")),
                               look);
                  });
}

// Builds the outline from 16 equal sectors of 22.5 degrees, alternating between the full radius
// and 0.74 of it. Each sector adds its two end points at its own radius, so the jump to the next
// sector forms the flank of a tooth. Angle 0 points straight up and angles grow clockwise.
void drawGear (juce::Graphics& g, juce::Point<float> c, float r, juce::Colour colour)
{
    juce::Path gear;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i)
    {
        const float a0 = juce::MathConstants<float>::twoPi * static_cast<float> (i) / static_cast<float> (teeth * 2);
        const float a1 =
            juce::MathConstants<float>::twoPi * static_cast<float> (i + 1) / static_cast<float> (teeth * 2);
        const float rr = i % 2 == 0 ? r : r * 0.74f;
        const juce::Point<float> p0 (c.x + rr * std::sin (a0), c.y - rr * std::cos (a0));
        const juce::Point<float> p1 (c.x + rr * std::sin (a1), c.y - rr * std::cos (a1));
        if (i == 0)
            gear.startNewSubPath (p0);
        else
            gear.lineTo (p0);
        gear.lineTo (p1);
    }
    gear.closeSubPath();
    // The hole has a radius of 0.4 r. It becomes a hole through the even-odd rule set on the next
    // line; with non-zero winding it could be filled in, depending on the direction of the
    // ellipse.
    gear.addEllipse (juce::Rectangle<float> (r * 0.8f, r * 0.8f).withCentre (c));
    gear.setUsingNonZeroWinding (false);
    g.setColour (colour);
    g.fillPath (gear);
}

void paintSettings (juce::Image& image, int frames)
{
    // The editor shows this 46-wide frame 62 wide: drawn for that shape, the gear stays round.
    forEachFrame (image, frames,
                  [] (juce::Graphics& g, int frame, juce::Rectangle<float> area)
                  {
                      const bool lit = frame == 1;
                      // Saves the graphics state so that whatever drawForTargetShape changes for
                      // this frame is undone when the lambda ends and does not carry over into the
                      // next one.
                      const juce::Graphics::ScopedSaveState state (g);
                      // From here on, the key and the gear must be measured from shaped and not
                      // from area. Measured from the plain frame, the gear would be stretched
                      // sideways when the editor widens the picture from 46 to 62.
                      const auto shaped = drawForTargetShape (g, area, 62.0f, 38.0f);
                      const auto key = keyArea (shaped);
                      drawKeyBody (g, key, lit);
                      const auto c = key.getCentre();
                      if (lit)
                          drawGlow (g, c, key.getHeight() * 0.7f, colours::amber, 0.4f);
                      // The radius follows the key's height: a key 32 high gives about 10.2, a
                      // gear some 20 across.
                      drawGear (g, c, key.getHeight() * 0.32f,
                                lit ? colours::amber.interpolatedWith (juce::Colours::white, 0.4f)
                                    : colours::letteringDim);
                  });
}

// Both directions share one drawing, and next merely mirrors the triangle about the key's centre.
// The lit state changes the key body, the glow and the arrow's colour together.
void paintArrow (juce::Image& image, int frames, bool next)
{
    forEachFrame (image, frames,
                  [next] (juce::Graphics& g, int frame, juce::Rectangle<float> area)
                  {
                      const bool lit = frame == 1;
                      const auto key = area.reduced (1.5f, 3.0f);
                      KeyLook look;
                      look.cornerRadius = 3.5f;
                      drawKeyBody (g, key, lit, look);
                      const auto c = key.getCentre();
                      // Sizes the arrow from the key's width alone. With a key 20 wide, s is 5.2:
                      // the base stands 5.2 behind the centre, the tip 6.24 ahead of it, and the
                      // base is 15.6 high. The longer reach towards the tip balances the
                      // triangle's heavier base.
                      const float s = key.getWidth() * 0.26f;
                      juce::Path arrow;
                      arrow.addTriangle (c.x + (next ? -s : s), c.y - s * 1.5f, c.x + (next ? -s : s), c.y + s * 1.5f,
                                         c.x + (next ? s * 1.2f : -s * 1.2f), c.y);
                      if (lit)
                          drawGlow (g, c, key.getWidth() * 0.8f, colours::amber, 0.45f);
                      g.setColour (lit ? colours::amber.interpolatedWith (juce::Colours::white, 0.4f)
                                       : colours::letteringDim);
                      g.fillPath (arrow);
                  });
}

void paintCorner (juce::Image& image, int frames)
{
    // Stores the window size: a resize grip in the corner key, lit while pressed.
    forEachFrame (image, frames,
                  [] (juce::Graphics& g, int frame, juce::Rectangle<float> area)
                  {
                      const bool lit = frame == 1;
                      const auto key = area.reduced (3.0f, 2.5f);
                      KeyLook look;
                      look.cornerRadius = 4.0f;
                      drawKeyBody (g, key, lit, look);
                      if (lit)
                          drawGlow (g, key.getCentre(), key.getWidth() * 0.5f, colours::amber, 0.4f);
                      g.setColour (lit ? colours::amber.interpolatedWith (juce::Colours::white, 0.4f)
                                       : colours::letteringDim);
                      // The point where the grip's lines converge, right of and below the centre.
                      // The largest line reaches 13.5 left and up from here, so the grip covers
                      // -6.5 to 7 across and -7.5 to 6 down, roughly centred on the key. These are
                      // fixed pixels and do not scale with the key.
                      const auto corner = key.getCentre().translated (7.0f, 6.0f);
                      for (int i = 1; i <= 3; ++i)
                      {
                          // Lengths of 4.5, 9 and 13.5 along both axes give three parallel
                          // diagonals at 45 degrees with even spacing.
                          const float d = 4.5f * static_cast<float> (i);
                          g.drawLine (corner.x - d, corner.y, corner.x, corner.y - d, 1.6f);
                      }
                  });
}

// The frame index is used directly as the switch's value, both for the lamp and for the printed
// digit, so the strip's frame order must match the value order.
void paintStageFocus (juce::Image& image, int frames)
{
    // A stepping switch with the values 0, 1 and 2: the value's lamp is lit and its digit shown.
    forEachFrame (image, frames,
                  [frames] (juce::Graphics& g, int frame, juce::Rectangle<float> area)
                  {
                      const auto key = keyArea (area);
                      drawKeyBody (g, key, false);
                      const float lampW = key.getWidth() * 0.18f;
                      // There is one lamp per frame. With three frames their centres lie at 0.28,
                      // 0.50 and 0.72 of the key's width. A fourth would be centred at 0.94 and,
                      // being 0.18 wide, would stick out past the key's edge, so more values need
                      // a new spacing.
                      for (int i = 0; i < frames; ++i)
                      {
                          const auto lamp =
                              juce::Rectangle<float> (lampW, 2.5f)
                                  .withCentre ({ key.getX() + key.getWidth() * (0.28f + 0.22f * static_cast<float> (i)),
                                                 key.getY() + key.getHeight() * 0.2f });
                          if (i == frame)
                              drawGlow (g, lamp.getCentre(), lampW * 1.2f, colours::amber, 0.55f);
                          g.setColour (i == frame ? colours::amber.interpolatedWith (juce::Colours::white, 0.3f)
                                                  : juce::Colour (0xff121314));
                          g.fillRoundedRectangle (lamp, 1.2f);
                      }
                      const auto text = key.withTrimmedTop (key.getHeight() * 0.3f);
                      // The word takes the left 70 % of the lower part and the digit the right 30
                      // %, moved 3 to the left to bring it closer to the word.
                      drawText (g, "FOCUS", text.withTrimmedRight (text.getWidth() * 0.3f),
                                juce::Justification::centred, 6.5f, colours::letteringDim, 0.08f);
                      drawText (g, juce::String (frame),
                                text.withTrimmedLeft (text.getWidth() * 0.7f).translated (-3.0f, 0.0f),
                                juce::Justification::centred, 11.0f,
                                colours::amber.interpolatedWith (juce::Colours::white, 0.45f));
                  });
}

// The background fills whatever size the image has, but the lettering uses fixed x positions and
// depends on the catalogue's width for this strip. Only the height of the text boxes follows the
// image.
void paintHeader (juce::Image& image)
{
    juce::Graphics g (image);
    const auto area = image.getBounds().toFloat();
    juce::ColourGradient top (juce::Colour (0xff2e3034), 0.0f, 0.0f, juce::Colour (0xff17181a), 0.0f, area.getBottom(),
                              false);
    g.setGradientFill (top);
    g.fillRect (area);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.fillRect (0.0f, 0.0f, area.getWidth(), 1.0f);
    g.setColour (juce::Colours::black);
    g.fillRect (0.0f, area.getBottom() - 2.0f, area.getWidth(), 2.0f);

    // The product's name in the free space between the A/B keys and the settings key,
    // and the maker's between the top-bar keys and the preset bar.
    drawText (g, "R573", { 1290.0f, 0.0f, 80.0f, area.getHeight() }, juce::Justification::centredLeft, 15.0f,
              colours::amber, 0.05f);
    // This box begins at 1366, 4 before the previous one ends. Both texts are set from the left,
    // so the overlap does no harm while the first one is short.
    drawText (g, "KSV TAPE", { 1366.0f, 0.0f, 140.0f, area.getHeight() }, juce::Justification::centredLeft, 12.0f,
              colours::lettering, 0.28f);
    drawText (g, "QUORVANE", { 270.0f, 0.0f, 270.0f, area.getHeight() }, juce::Justification::centred, 9.0f,
              colours::letteringFaint, 0.45f);
}

void paintFooter (juce::Image& image)
{
    juce::Graphics g (image);
    const auto area = image.getBounds().toFloat();
    fillWood (g, area, true, 17);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRect (0.0f, 0.0f, area.getWidth(), 2.0f);
}

void paintHissLed (juce::Image& image)
{
    // Only drawn while Hiss is above 0, so it is always lit.
    juce::Graphics g (image);
    const auto area = image.getBounds().toFloat();
    // The margin of 3 leaves room around the lamp for the glow, which is drawn first and is sized
    // from the full frame.
    const auto pill = area.reduced (3.0f, 3.0f);
    drawGlow (g, area.getCentre(), area.getWidth() * 0.5f, colours::amber, 0.45f);
    // A radial gradient from near white in the middle to darker amber at the pill's right end, so
    // the lamp looks brightest at its centre. The corner radius of half the height makes the ends
    // round.
    juce::ColourGradient body (colours::amber.interpolatedWith (juce::Colours::white, 0.7f), pill.getCentreX(),
                               pill.getCentreY(), colours::amber.darker (0.3f), pill.getRight(), pill.getCentreY(),
                               true);
    g.setGradientFill (body);
    g.fillRoundedRectangle (pill, pill.getHeight() * 0.5f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawRoundedRectangle (pill, pill.getHeight() * 0.5f, 0.8f);
}

void paintLogo (juce::Image& image)
{
    // A silver reel with three windows and the product's name: the About window's mark.
    juce::Graphics g (image);
    const auto area = image.getBounds().toFloat();
    // The reel sits above the middle to leave space for the two lines of text. In an image of 500
    // by 500 its centre is at y 215 and its radius is 180, so it ends at 395, just above the first
    // text box at 400.
    const auto c = juce::Point<float> (area.getCentreX(), area.getHeight() * 0.43f);
    const float r = area.getWidth() * 0.36f;

    juce::Path reel;
    reel.addEllipse (juce::Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (c));
    for (int i = 0; i < 3; ++i)
    {
        const float a = juce::MathConstants<float>::twoPi * static_cast<float> (i) / 3.0f;
        juce::Path window;
        // Each window is a ring segment. The outer arc runs clockwise over 1.46 radians, and the
        // inner one runs back over 0.9 without starting a new sub-path, so straight edges join the
        // two. Windows repeat every 2.09 radians, which leaves a spoke about 0.63 radians wide at
        // the outer arc.
        window.addCentredArc (c.x, c.y, r * 0.8f, r * 0.8f, 0.0f, a + 0.32f, a + 1.78f, true);
        window.addCentredArc (c.x, c.y, r * 0.36f, r * 0.36f, 0.0f, a + 1.5f, a + 0.6f, false);
        window.closeSubPath();
        reel.addPath (window);
    }
    reel.addEllipse (juce::Rectangle<float> (r * 0.16f, r * 0.16f).withCentre (c));
    // With the even-odd rule the windows and the small centre circle are cut out of the disc. It
    // has to be set before the shadow and the fill, since both take this path.
    reel.setUsingNonZeroWinding (false);

    drawSoftShadow (g, reel, 10.0f, 0.35f, { 0.0f, 6.0f });
    juce::ColourGradient metal (colours::silver.brighter (0.3f), c.x - r, c.y - r, colours::silverDark.darker (0.3f),
                                c.x + r, c.y + r, false);
    // A middle stop makes the diagonal run from light through plain silver to dark, instead of
    // blending the two ends directly.
    metal.addColour (0.5, colours::silver);
    g.setGradientFill (metal);
    g.fillPath (reel);
    g.setColour (colours::amber);
    // The ring is centred on the reel's edge, so 3 of its 6 pixels lie outside the disc.
    g.drawEllipse (juce::Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (c), 6.0f);

    drawText (g, "R573", { 0.0f, area.getHeight() * 0.8f, area.getWidth(), 50.0f }, juce::Justification::centred, 54.0f,
              colours::amber, 0.06f);
    drawText (g, "KSV TAPE", { 0.0f, area.getHeight() * 0.91f, area.getWidth(), 30.0f }, juce::Justification::centred,
              24.0f, colours::lettering, 0.35f);
}
} // namespace

// Selects the painter by id and returns after the first match. Key strips receive spec.frames,
// whereas the header, footer, LED and logo are single pictures and ignore it. An id without a
// branch reaches the assertion at the end and leaves the image unpainted.
void paintTopBar (const Spec& spec, juce::Image& image)
{
    const juce::Colour red (0xffff5a3c);
    if (spec.id == ImageId::buttonBypass)
    {
        paintLegendKey (image, spec.frames, "BYPASS", red, 10.0f, 0.8f);
        return;
    }
    if (spec.id == ImageId::buttonPolarity)
    {
        // The legend is a single character made of two UTF-8 bytes, so it goes through
        // CharPointer_UTF8 to be read as one letter and not as two.
        paintLegendKey (image, spec.frames, juce::String (juce::CharPointer_UTF8 ("\xc3\x98")), colours::amber, 15.0f);
        return;
    }
    if (spec.id == ImageId::buttonCenter)
    {
        paintLegendKey (image, spec.frames, "CENTER", colours::amber, 10.0f, 0.8f);
        return;
    }
    if (spec.id == ImageId::buttonAbSwitch)
    {
        paintAbSwitch (image, spec.frames);
        return;
    }
    if (spec.id == ImageId::buttonAbCopy)
    {
        paintAbCopy (image, spec.frames);
        return;
    }
    if (spec.id == ImageId::buttonSettings)
    {
        paintSettings (image, spec.frames);
        return;
    }
    // The preset keys are the smallest keys with words: at the 784-wide size they are 35
    // pixels wide, so their legends take what the key has to give.
    if (spec.id == ImageId::buttonPresetSave)
    {
        paintLegendKey (image, spec.frames, "SAVE", colours::amber, 13.0f, 0.86f);
        return;
    }
    if (spec.id == ImageId::buttonPresetSaveAs)
    {
        // Seven characters have to fit where SAVE has four, so the legend is both lower (11.5
        // against 13) and narrower (0.78 against 0.86).
        paintLegendKey (image, spec.frames, "SAVE AS", colours::amber, 11.5f, 0.78f);
        return;
    }
    if (spec.id == ImageId::buttonPresetPrevious)
    {
        paintArrow (image, spec.frames, false);
        return;
    }
    if (spec.id == ImageId::buttonPresetNext)
    {
        paintArrow (image, spec.frames, true);
        return;
    }
    if (spec.id == ImageId::buttonCorner)
    {
        paintCorner (image, spec.frames);
        return;
    }
    if (spec.id == ImageId::switchStageFocus)
    {
        // The frame count decides here how many lamps the key shows, not just how long the strip
        // is.
        paintStageFocus (image, spec.frames);
        return;
    }
    if (spec.id == ImageId::headerStrip)
    {
        paintHeader (image);
        return;
    }
    if (spec.id == ImageId::footerStrip)
    {
        paintFooter (image);
        return;
    }
    if (spec.id == ImageId::hissLed)
    {
        paintHissLed (image);
        return;
    }
    if (spec.id == ImageId::aboutLogo)
    {
        paintLogo (image);
        return;
    }
    jassertfalse; // an image of another family
}
} // namespace artwork
