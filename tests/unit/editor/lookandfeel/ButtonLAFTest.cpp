/*
 * Checks what a button look-and-feel draws and which timers it runs, by painting a real toggle
 * button and comparing the pixels with frames cut from the artwork. Rig joins the look-and-feel,
 * the button and a click counter, and sizes the button to one frame so that a frame can be
 * compared directly. click() changes the state first and then passes on the mouse release, which
 * is what starts the release and blink timers. Tests call the timer callbacks by hand instead of
 * waiting, so no result depends on real time.
 */
#include "editor/lookandfeel/ButtonLAF.h"
#include "resources/Artwork.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using resources::ImageId;
using testsupport::paintComponent;

// A button with its look-and-feel, declared first so it outlives the button, as the pages do.
struct Rig
{
    // Works for styles without artwork too: the button then gets 40 by 20 pixels, so there is
    // still an area to paint and find blank. Passing withGeometry as false leaves out the geometry
    // call, to test the state before a page has laid the button out.
    Rig (int style, bool blink = false, bool momentary = false, bool withGeometry = true)
        : laf (style, blink, momentary)
    {
        const auto* art = resources::buttonStyle (style);
        width = art != nullptr ? resources::imageResource (art->strip).width : 40;
        height = art != nullptr ? resources::imageResource (art->strip).frameHeight() : 20;
        // The flag makes the button behave as a switch; click() does not rely on it, since it sets
        // the state itself.
        button.setClickingTogglesState (true);
        button.setLookAndFeel (&laf);
        button.setBounds (0, 0, width, height);
        button.setVisible (true); // repaints reach only visible components
        button.addListener (&listener);
        if (withGeometry)
            laf.setImageGeometry (static_cast<float> (width), static_cast<float> (height), 0, 0, 0, 0);
        // Shelf switches show their zero overlay while the knob reads 0.00: start away from it.
        if (style == 2)
            laf.setDisplayedValue (1.0);
    }

    ~Rig()
    {
        // The listener is declared after the button and so is destroyed before it. Detaching both
        // here keeps the button from holding a pointer to either one while the members go.
        button.removeListener (&listener);
        button.setLookAndFeel (nullptr);
    }

    juce::Image paint() { return paintComponent (button); }
    // Draws the frame at the button's size by the test's own means, so that the comparison in
    // shows() is against an image the look-and-feel did not make.
    juce::Image expected (const juce::Image& frame) const { return testsupport::drawnInto (frame, width, height); }
    juce::Image frame (int i) const { return laf.getFrames()[i]; }

    // What a click does (state and listeners), then the mouse release the look-and-feel hears.
    void click()
    {
        // The listeners are called before this returns, so the click count and any attached
        // parameter are up to date when the release arrives.
        button.setToggleState (!button.getToggleState(), juce::sendNotification);
        laf.mouseUp (testsupport::mouseEventOn (button));
    }

    struct Listener : juce::Button::Listener
    {
        int clicks = 0;
        void buttonClicked (juce::Button*) override { ++clicks; }
    };

    LAFs::ButtonLAF laf;
    juce::ToggleButton button;
    Listener listener;
    int width = 0, height = 0;
};

// Paints afresh at each call, so it reports the button's state now and not what an earlier repaint
// left behind.
bool shows (Rig& rig, const juce::Image& frame)
{
    return testsupport::samePixels (rig.paint(), rig.expected (frame));
}
} // namespace

TEST (ButtonLAF, EveryStyleShowsFrameZeroOffAndFrameOneOn)
{
    for (int style : { 2, 3, 5, 6, 19, 20, 21, 25, 26, 27, 28, 29, 33, 46, 47, 48, 51, 52 })
    {
        SCOPED_TRACE (style);
        Rig rig (style);
        const auto* art = resources::buttonStyle (style);
        const auto strip = resources::image (art->strip);
        // Has to stop the test on failure, because the loop below indexes the frames up to this
        // count.
        ASSERT_EQ (rig.laf.getFrames().size(), art->frames);
        for (int i = 0; i < art->frames; ++i)
            EXPECT_TRUE (testsupport::samePixels (
                rig.frame (i),
                strip.getClippedImage (resources::frameBounds (strip.getWidth(), strip.getHeight(), art->frames, i))));

        EXPECT_TRUE (shows (rig, rig.frame (0)));
        rig.button.setToggleState (true, juce::dontSendNotification);
        EXPECT_TRUE (shows (rig, rig.frame (1)));
        // Proves that the two frames differ. If they were alike, the checks above would pass
        // whichever frame was drawn.
        EXPECT_FALSE (shows (rig, rig.frame (0)));
    }
}

TEST (ButtonLAF, DrawsIntoTheGeometryGiven)
{
    // A drawn size and centre place the artwork inside a larger button.
    Rig rig (5);
    rig.button.setBounds (0, 0, 100, 60);
    rig.laf.setImageGeometry (100.0f, 60.0f, 30.0f, 19.0f, 20.0f, 40.0f);
    const auto painted = rig.paint();
    // The last four geometry values are a size of 30 by 19 and a centre of 20, 40, so the corner
    // lies at 20 - 15 = 5 and 40 - 9.5 = 30.5.
    EXPECT_EQ (rig.laf.getDrawArea(), juce::Rectangle<float> (5.0f, 30.5f, 30.0f, 19.0f));
    // The area covers rows 30.5 to 49.5, so only the whole rows 31 to 48 are tested for
    // brightness. Row 30 is half covered, and the dark check above the artwork therefore ends at
    // row 28.
    EXPECT_GT (testsupport::brightness (painted, { 5, 31, 30, 18 }), 0.0f);
    EXPECT_EQ (testsupport::brightness (painted, { 40, 0, 60, 60 }), 0.0f);
    EXPECT_EQ (testsupport::brightness (painted, { 0, 0, 100, 29 }), 0.0f);
}

TEST (ButtonLAF, EdgeCases)
{
    struct EdgeCase
    {
        const char* name;
        // An ASSERT that fails in here returns from this function only, so the cases after it
        // still run.
        std::function<void()> check;
    };

    const EdgeCase cases[] = {
        { "style 0 draws nothing and never repaints; the button still toggles and reports clicks",
          []
          {
              Rig rig (0, true, true);
              auto& repaints = testsupport::RepaintCounter::installOn (rig.button);
              EXPECT_TRUE (testsupport::isBlank (rig.paint()));
              rig.click();
              EXPECT_TRUE (rig.button.getToggleState());
              EXPECT_EQ (rig.listener.clicks, 1);
              EXPECT_TRUE (testsupport::isBlank (rig.paint()));
              // Toggling may repaint the button by itself, so the count is taken after the click.
              // What follows has to add nothing to it.
              const int afterClick = repaints.count;
              for (int state : { -1, 0, 1 })
                  rig.laf.setState (state);
              rig.laf.setDisplayedValue (5.0);
              rig.laf.loadImages (0);
              // Fired twice, so that both halves of the blink cycle are tried without artwork.
              testsupport::fireTimer (rig.laf, LAFs::ButtonLAF::blinkTimer);
              testsupport::fireTimer (rig.laf, LAFs::ButtonLAF::blinkTimer);
              EXPECT_EQ (repaints.count, afterClick);
          } },
        { "before the first geometry the draw area is empty and nothing shows",
          []
          {
              // The last argument skips the geometry call. Style 5 has artwork, so a blank result
              // comes from the missing geometry and not from a missing picture.
              Rig rig (5, false, false, false);
              rig.button.setToggleState (true, juce::dontSendNotification);
              EXPECT_TRUE (testsupport::isBlank (rig.paint()));
              EXPECT_TRUE (rig.laf.getDrawArea().isEmpty());
          } },
        { "setState 1 shows the off frame on a switch that is on, 0 brings the lit frame back, -1 only repaints",
          []
          {
              Rig rig (2);
              rig.button.setToggleState (true, juce::dontSendNotification);
              auto& repaints = testsupport::RepaintCounter::installOn (rig.button);
              rig.paint(); // attaches the look-and-feel
              rig.laf.setState (1);
              EXPECT_TRUE (shows (rig, rig.frame (0)));
              // The switch stays dimmed, which shows that -1 leaves the stored state as it was.
              rig.laf.setState (-1);
              EXPECT_TRUE (shows (rig, rig.frame (0)));
              rig.laf.setState (0);
              EXPECT_TRUE (shows (rig, rig.frame (1)));
              // Read just before the call, so that repaints caused by the earlier states and
              // paints do not count.
              const int before = repaints.count;
              rig.laf.setState (-1);
              EXPECT_EQ (repaints.count, before + 1);
              EXPECT_TRUE (shows (rig, rig.frame (1)));
              rig.laf.setState (7); // any other value dims as 1 does
              EXPECT_TRUE (shows (rig, rig.frame (0)));
          } },
        { "a momentary button turns off 300 ms after the release without any listener hearing it",
          []
          {
              testsupport::PreparedProcessor processor;
              auto* polarity = processor->getParameterTree().getParameter ("qx_r573_pol_btn");
              ASSERT_NE (polarity, nullptr);
              Rig rig (21, false, true);
              // The attachment writes the parameter when the button reports a click. If the timed
              // release notified listeners, the parameter would fall back to 0, and the checks
              // after the release would catch it.
              juce::ButtonParameterAttachment attachment (*polarity, rig.button);
              rig.paint();
              rig.click();
              EXPECT_TRUE (rig.button.getToggleState());
              EXPECT_EQ (rig.listener.clicks, 1);
              EXPECT_EQ (polarity->getValue(), 1.0f);
              EXPECT_TRUE (rig.laf.isTimerRunning (LAFs::ButtonLAF::releaseTimer));
              EXPECT_EQ (rig.laf.getTimerInterval (LAFs::ButtonLAF::releaseTimer), 300);
              testsupport::fireTimer (rig.laf, LAFs::ButtonLAF::releaseTimer);
              // Lets queued updates arrive first, so a late change to the button or the parameter
              // would be seen by the checks below.
              testsupport::dispatchMessages();
              EXPECT_FALSE (rig.button.getToggleState());
              EXPECT_FALSE (rig.laf.isTimerRunning (LAFs::ButtonLAF::releaseTimer));
              EXPECT_EQ (rig.listener.clicks, 1);
              EXPECT_EQ (polarity->getValue(), 1.0f);
              EXPECT_TRUE (shows (rig, rig.frame (0)));
          } },
        { "the preset bar's momentary buttons release after 100 ms",
          []
          {
              Rig rig (25, false, true);
              // Set before the click, because the release timer takes its interval from this value
              // when it starts.
              rig.laf.releaseTimeMs = 100;
              rig.paint();
              rig.click();
              EXPECT_EQ (rig.laf.getTimerInterval (LAFs::ButtonLAF::releaseTimer), 100);
              testsupport::fireTimer (rig.laf, LAFs::ButtonLAF::releaseTimer);
              EXPECT_FALSE (rig.button.getToggleState());
              EXPECT_EQ (rig.listener.clicks, 1);
          } },
        { "a button that is neither momentary nor blinking starts no timer",
          []
          {
              Rig rig (5);
              rig.paint();
              rig.click();
              EXPECT_FALSE (rig.laf.isTimerRunning (LAFs::ButtonLAF::releaseTimer));
              EXPECT_FALSE (rig.laf.isTimerRunning (LAFs::ButtonLAF::blinkTimer));
              EXPECT_TRUE (rig.button.getToggleState());
          } },
        { "blinking: 500 ms after the first release the lit frame is frame 0, after 1000 ms frame 1, and so on",
          []
          {
              // Momentary as well as blinking, but the release timer is not fired in this case, so
              // the button stays on and the lit frame can be watched as it changes.
              Rig rig (26, true, true);
              rig.paint();
              rig.click();
              EXPECT_TRUE (rig.laf.isTimerRunning (LAFs::ButtonLAF::blinkTimer));
              EXPECT_EQ (rig.laf.getTimerInterval (LAFs::ButtonLAF::blinkTimer), 500);
              // The on image starts as frame 1 and each tick swaps it with frame 0, so after an
              // odd number of ticks a lit button looks the same as one that is off.
              EXPECT_TRUE (testsupport::samePixels (rig.laf.getOnImage(), rig.frame (1)));
              testsupport::fireTimer (rig.laf, LAFs::ButtonLAF::blinkTimer); // 500 ms
              EXPECT_TRUE (testsupport::samePixels (rig.laf.getOnImage(), rig.frame (0)));
              EXPECT_TRUE (shows (rig, rig.frame (0)));                      // still on: the release has not come yet
              testsupport::fireTimer (rig.laf, LAFs::ButtonLAF::blinkTimer); // 1000 ms
              EXPECT_TRUE (testsupport::samePixels (rig.laf.getOnImage(), rig.frame (1)));
              EXPECT_TRUE (shows (rig, rig.frame (1)));
              testsupport::fireTimer (rig.laf, LAFs::ButtonLAF::blinkTimer); // 1500 ms
              EXPECT_TRUE (testsupport::samePixels (rig.laf.getOnImage(), rig.frame (0)));
              EXPECT_TRUE (rig.laf.isTimerRunning (LAFs::ButtonLAF::blinkTimer));
          } },
        { "the zero overlay shows on a lit shelf switch at 0.004 but not at 0.01 or -0.01, nor while off",
          []
          {
              Rig rig (2);
              rig.button.setToggleState (true, juce::dontSendNotification);
              // The expected picture is built by hand: the lit frame first, then the overlay
              // stretched over 120 by 35 pixels. The inner block ends the drawing before the image
              // is compared.
              auto litWithOverlay = rig.expected (rig.frame (1));
              {
                  juce::Graphics g (litWithOverlay);
                  g.drawImage (rig.laf.getZeroOverlay(), { 0.0f, 0.0f, 120.0f, 35.0f },
                               juce::RectanglePlacement::stretchToFit);
              }
              struct Value
              {
                  double value;
                  bool overlay;
              };
              // The value is cut to hundredths towards zero, so 0.004 and -0.009 both become 0.00
              // and show the overlay. Rounding down would turn -0.009 into -0.01 and hide it.
              for (const auto& v : { Value { 0.004, true }, Value { 0.01, false }, Value { -0.01, false },
                                     Value { 0.0, true }, Value { -0.009, true }, Value { 2.5, false } })
              {
                  SCOPED_TRACE (v.value);
                  rig.laf.setDisplayedValue (v.value);
                  EXPECT_TRUE (shows (rig, v.overlay ? litWithOverlay : rig.frame (1)));
              }
              // Zero would show the overlay on a lit switch, so a plain frame 0 here comes from
              // the switch being off.
              rig.laf.setDisplayedValue (0.0);
              rig.button.setToggleState (false, juce::dontSendNotification);
              EXPECT_TRUE (shows (rig, rig.frame (0)));

              // The knob's value is what counts, truncated to hundredths.
              juce::Slider knob;
              // An interval of 0 leaves the knob continuous, so 0.009 reaches the look-and-feel
              // without being snapped to a step.
              knob.setRange (-10.0, 10.0, 0.0);
              knob.setValue (0.009, juce::dontSendNotification);
              rig.laf.setDisplayedValue (knob);
              // Cutting gives 0 here, where rounding to the nearest hundredth would give 0.01.
              EXPECT_EQ (rig.laf.getDisplayedValue(), 0.0f);
              knob.setValue (-0.01, juce::dontSendNotification);
              rig.laf.setDisplayedValue (knob);
              EXPECT_FLOAT_EQ (rig.laf.getDisplayedValue(), -0.01f);
          } },
        { "alternate frames: style 20 shows frames 2 and 3, other styles are left alone",
          []
          {
              Rig copy (20, false, true);
              // With alternate frames on, the off and on pictures move up by two, from frames 0
              // and 1 to 2 and 3. The frame list itself does not change and still holds all four
              // afterwards.
              copy.laf.setAlternateFrames (true);
              EXPECT_TRUE (shows (copy, copy.frame (2)));
              copy.button.setToggleState (true, juce::dontSendNotification);
              EXPECT_TRUE (shows (copy, copy.frame (3)));
              copy.laf.setAlternateFrames (false);
              EXPECT_TRUE (shows (copy, copy.frame (1)));
              EXPECT_EQ (copy.laf.getFrames().size(), 4);

              Rig bypass (5);
              bypass.laf.setAlternateFrames (true);
              EXPECT_TRUE (shows (bypass, bypass.frame (0)));
              bypass.button.setToggleState (true, juce::dontSendNotification);
              EXPECT_TRUE (shows (bypass, bypass.frame (1)));
          } },
        { "colour-blind on and off, again and again, keeps exactly the current strip's two frames",
          []
          {
              for (int style : { 2, 3 })
              {
                  SCOPED_TRACE (style);
                  Rig rig (style);
                  const auto* art = resources::buttonStyle (style);
                  const auto normal = resources::cutFrames (resources::image (art->strip), 2);
                  const auto colourBlind = resources::cutFrames (resources::image (art->colourBlindStrip), 2);
                  // Repeated because each load has to replace the frames of the one before. If
                  // they were added instead, the second load would already leave four, and the
                  // size check would fail.
                  for (int cycle = 0; cycle < 3; ++cycle)
                  {
                      for (int mode : { 1, 0 })
                      {
                          // The flag is set before loadImages(), which uses it to choose the
                          // strip.
                          rig.laf.colourBlind = mode;
                          rig.laf.loadImages (style);
                          const auto& expected = mode != 0 ? colourBlind : normal;
                          ASSERT_EQ (rig.laf.getFrames().size(), 2);
                          for (int i = 0; i < 2; ++i)
                              EXPECT_TRUE (testsupport::samePixels (rig.frame (i), expected[i]));
                          // On in cycles 0 and 2 and off in cycle 1, so both frames are also seen
                          // through the painted button, in each mode.
                          rig.button.setToggleState (cycle % 2 == 0, juce::dontSendNotification);
                          EXPECT_TRUE (shows (rig, expected[cycle % 2 == 0 ? 1 : 0]));
                      }
                  }
                  // Styles without colour-blind artwork keep their own strip.
                  Rig bypass (5);
                  // Asks for colour-blind artwork where the style has none, and the ordinary
                  // bypass strip is still expected.
                  bypass.laf.colourBlind = 1;
                  bypass.laf.loadImages (5);
                  EXPECT_TRUE (shows (bypass, resources::cutFrames (resources::image (ImageId::buttonBypass), 2)[0]));
              }
          } },
        { "a strip that does not decode draws nothing and the button still works",
          []
          {
              const char garbage[] = "not a picture at all";
              const auto undecodable = juce::ImageCache::getFromMemory (garbage, static_cast<int> (sizeof (garbage)));
              EXPECT_FALSE (undecodable.isValid());
              Rig rig (5, true, true);
              rig.laf.useStrip (undecodable, 2);
              // The list keeps its two entries even though neither holds a picture, so code that
              // picks frame 0 or 1 still has something to index.
              EXPECT_EQ (rig.laf.getFrames().size(), 2);
              EXPECT_TRUE (testsupport::isBlank (rig.paint()));
              rig.click();
              EXPECT_TRUE (rig.button.getToggleState());
              EXPECT_EQ (rig.listener.clicks, 1);
              EXPECT_TRUE (testsupport::isBlank (rig.paint()));
              // Both callbacks run while there is nothing to draw. The blink comes first, while
              // the button is still on, and the release then has to turn it off as usual.
              testsupport::fireTimer (rig.laf, LAFs::ButtonLAF::blinkTimer);
              testsupport::fireTimer (rig.laf, LAFs::ButtonLAF::releaseTimer);
              EXPECT_FALSE (rig.button.getToggleState());
              rig.laf.setState (1);
              rig.laf.setAlternateFrames (true);
              EXPECT_TRUE (testsupport::isBlank (rig.paint()));
          } },
        { "an unknown style loads nothing and draws nothing",
          []
          {
              // No artwork is found for this number, so the rig falls back to 40 by 20 pixels. The
              // frame list again has two entries, but the lit one is not a valid image.
              Rig rig (7);
              EXPECT_EQ (rig.laf.getFrames().size(), 2);
              EXPECT_FALSE (rig.laf.getOnImage().isValid());
              rig.button.setToggleState (true, juce::dontSendNotification);
              EXPECT_TRUE (testsupport::isBlank (rig.paint()));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.check();
    }
}

TEST (ButtonLAF, OffButtonsDoNotRepaintForTheBlink)
{
    // The blink changes only the lit frame; while the button is off nothing it shows changes.
    Rig rig (27, true, true);
    rig.paint();
    rig.click();
    // The release turns the button off but leaves the blink going, which gives the state this test
    // needs: a blinking button that is not lit.
    testsupport::fireTimer (rig.laf, LAFs::ButtonLAF::releaseTimer);
    auto& repaints = testsupport::RepaintCounter::installOn (rig.button);
    // The baseline is read after installing the counter, so anything the installation itself adds
    // is left out.
    const int installed = repaints.count;
    // An even number of ticks, so the lit frame ends up where it began.
    for (int i = 0; i < 4; ++i)
        testsupport::fireTimer (rig.laf, LAFs::ButtonLAF::blinkTimer);
    EXPECT_EQ (repaints.count, installed);
    rig.button.setToggleState (true, juce::dontSendNotification);
    // Toggling repaints the button too, so the count is read again. Only the one repaint from the
    // next tick may then be added.
    const int afterToggle = repaints.count;
    testsupport::fireTimer (rig.laf, LAFs::ButtonLAF::blinkTimer);
    EXPECT_EQ (repaints.count, afterToggle + 1);
}

TEST (ButtonLAF, ColoursComeFromTheLookAndFeelTable)
{
    LAFs::ButtonLAF laf (5, false, false);
    laf.setColour (juce::ToggleButton::textColourId, juce::Colours::red);
    EXPECT_TRUE (laf.isColourSpecified (juce::ToggleButton::textColourId));
    EXPECT_EQ (laf.findColour (juce::ToggleButton::textColourId), juce::Colours::red);
    juce::ToggleButton button;
    button.setLookAndFeel (&laf);
    // The button has no colour of its own and no parent, so JUCE asks its look-and-feel, and red
    // can only come from the table set above.
    EXPECT_EQ (button.findColour (juce::ToggleButton::textColourId), juce::Colours::red);
    // Cleared before both go out of scope, so the button no longer refers to the look-and-feel
    // when it is destroyed.
    button.setLookAndFeel (nullptr);
}
