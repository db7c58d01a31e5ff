/*
 * Tests the editor's content component without a host window: its layout, its Hiss LED, and the
 * suspending of knobs by a press with Ctrl and Alt held. Content builds a prepared processor and a
 * PluginGUI at a chosen size, and Hands replaces the real keyboard and mouse with values the test
 * sets. Suspension is polled, so a test changes Hands, fires the suspension timer by hand and then
 * reads the result from the processor, its setting slots and the knob. Layout is checked twice, as
 * plain rectangles from the static layoutFor and as the bounds the live components take.
 */
#include "editor/PluginGUI.h"
#include "processor/Identifiers.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/MouseTestEvents.h"
#include "tests/support/PresetTestFolder.h"
#include "tests/unit/editor/EditorTestRig.h"

#include <gtest/gtest.h>

namespace
{
using R = juce::Rectangle<int>;
using RF = juce::Rectangle<float>;

// The content alone at a window size, with the expand states and the design height the
// editor would give it.
struct Content
{
    // The toggles and the design height are stored before setBounds, because the layout runs when
    // the size changes and has to find them in place. The toggles change without notification, so
    // no listener reacts to them and the given width and height stand.
    Content (bool effectsShown, bool barShown, int width, int height)
    {
        gui.getEffectsPageToggle().setToggleState (effectsShown, juce::dontSendNotification);
        gui.getTapeBarToggle().setToggleState (barShown, juce::dontSendNotification);
        // The height must match the two toggles: the layout scales by it, so 787 stored with the
        // bar hidden would place everything for the wrong window shape.
        processor->getSettingValues().set (SettingSlots::designHeightSlot,
                                           static_cast<float> (PluginGUI::designHeightFor (effectsShown, barShown)));
        gui.setBounds (0, 0, width, height);
        gui.setVisible (true);
    }

    // Members are built in this order and destroyed in reverse. The documents folder is therefore
    // in place before the processor starts and outlasts it, and the gui, which refers to the
    // processor, goes first.
    testsupport::ScopedDocumentsFolder documents;
    testsupport::PreparedProcessor processor;
    PluginGUI gui { *processor };
};

// A keyboard and a mouse for suspension, set by the test.
struct Hands
{
    // Both callbacks capture this, so a Hands has to stay alive and at the same address for as
    // long as the test fires ticks on the gui.
    void install (PluginGUI& gui)
    {
        gui.readModifierKeys = [this]
        {
            ++keyReads;
            return keys;
        };
        // Compares addresses, so exactly one component can be pressed at a time, and a null
        // pointer means that none is.
        gui.isPressed = [this] (const juce::Component& c) { return &c == pressed; };
    }
    juce::ModifierKeys keys;
    const juce::Component* pressed = nullptr;
    // Counts how often the gui asks for the modifier keys, which lets a test prove that it did not
    // ask at all.
    int keyReads = 0;
};

// Kept as a plain int so that it fits in a case table and can be combined with further flags;
// tests wrap it in juce::ModifierKeys when they hand it to Hands.
const int ctrlAlt = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier;
} // namespace

// Hiding the effects page takes away its 330 units (787 to 457, 630 to 300). Hiding the bar takes
// away only 157, because its 177 units give way to a footer strip of 20.
TEST (PluginGUI, DesignHeightOfTheFourExpandStates)
{
    EXPECT_EQ (PluginGUI::designHeightFor (true, true), 787);
    EXPECT_EQ (PluginGUI::designHeightFor (true, false), 630);
    EXPECT_EQ (PluginGUI::designHeightFor (false, true), 457);
    EXPECT_EQ (PluginGUI::designHeightFor (false, false), 300);
}

// Hidden parts keep a rectangle too. With the effects page off its area is still 330 high and the
// main page overlaps it; with the bar off its area runs from 610 to 787, past the window's 630.
// Visibility has to come from the toggles, not from an empty rectangle.
TEST (PluginGUI, LayoutOfThePagesTogglesHissAndStrips)
{
    struct Case
    {
        int width, height;
        bool effects, bar;
        R effectsPage, mainPage, tapeBar, effectsToggle, barToggle, hiss;
        RF led, footer;
    };
    const Case cases[] = {
        // Everything shown at the design size: header 0-25, effects page 25-355, main page
        // from 356, the bar from 610 to 787.
        { 784,
          787,
          true,
          true,
          { 0, 25, 784, 330 },
          { 0, 356, 784, 255 },
          { 0, 610, 784, 177 },
          { 388, 359, 19, 15 },
          { 388, 769, 19, 15 },
          { 606, 588, 46, 35 },
          { 622.0f, 581.0f, 15.0f, 6.5f },
          {} },
        // Effects page hidden: main page at row 26, the bar at 280, Hiss at 258, LED row 251.
        { 784,
          457,
          false,
          true,
          { 0, 25, 784, 330 },
          { 0, 26, 784, 255 },
          { 0, 280, 784, 177 },
          { 388, 29, 19, 15 },
          { 388, 439, 19, 15 },
          { 606, 258, 46, 35 },
          { 622.0f, 251.0f, 15.0f, 6.5f },
          {} },
        // The default window: the bar's place holds the footer strip.
        { 784,
          630,
          true,
          false,
          { 0, 25, 784, 330 },
          { 0, 356, 784, 255 },
          { 0, 610, 784, 177 },
          { 388, 359, 19, 15 },
          { 388, 612, 19, 15 },
          { 606, 588, 46, 35 },
          { 622.0f, 581.0f, 15.0f, 6.5f },
          { 0.0f, 610.0f, 784.0f, 20.0f } },
        // Twice the size.
        { 1568,
          1260,
          true,
          false,
          { 0, 50, 1568, 660 },
          { 0, 712, 1568, 510 },
          { 0, 1220, 1568, 354 },
          { 776, 718, 39, 30 },
          { 776, 1225, 39, 30 },
          { 1212, 1176, 93, 70 },
          { 1244.0f, 1162.0f, 30.0f, 13.0f },
          { 0.0f, 1220.0f, 1568.0f, 40.0f } },
        // Both hidden, one and a half times the design width: 1176 x 450.
        { 1176,
          450,
          false,
          false,
          { 0, 37, 1176, 495 },
          { 0, 39, 1176, 382 },
          { 0, 420, 1176, 265 },
          { 582, 43, 29, 23 },
          { 582, 424, 29, 23 },
          { 909, 387, 69, 52 },
          { 933.0f, 376.5f, 22.5f, 9.75f },
          { 0.0f, 420.0f, 1176.0f, 30.0f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        // The design height comes from the same two flags as the layout, so each case describes a
        // window whose proportions fit its expand states.
        const int dh = PluginGUI::designHeightFor (c.effects, c.bar);
        const auto layout = PluginGUI::layoutFor (c.width, c.height, dh, c.effects, c.bar);
        EXPECT_EQ (layout.effectsPage, c.effectsPage);
        EXPECT_EQ (layout.mainPage, c.mainPage);
        EXPECT_EQ (layout.tapeBar, c.tapeBar);
        EXPECT_EQ (layout.effectsToggle, c.effectsToggle);
        EXPECT_EQ (layout.tapeBarToggle, c.barToggle);
        EXPECT_EQ (layout.hissKnob, c.hiss);
        // The LED keeps fractions of a pixel, such as 376.5 and 9.75 at width 1176, so it is
        // compared with a tolerance, while the integer rectangles above must match exactly.
        EXPECT_NEAR (layout.hissLed.getX(), c.led.getX(), 1.0e-3f);
        EXPECT_NEAR (layout.hissLed.getY(), c.led.getY(), 1.0e-3f);
        EXPECT_NEAR (layout.hissLed.getWidth(), c.led.getWidth(), 1.0e-3f);
        EXPECT_NEAR (layout.hissLed.getHeight(), c.led.getHeight(), 1.0e-3f);
        // The header height is an integer division that drops the fraction: 1176 * 50 / 1568 is
        // 37.5 and becomes 37. The effects page of that case starts at 37 for the same reason.
        EXPECT_EQ (layout.header,
                   RF (0.0f, 0.0f, static_cast<float> (c.width), static_cast<float> (c.width * 50 / 1568)));
        EXPECT_EQ (layout.footer, c.footer);
    }
}

TEST (PluginGUI, ControlsTakeTheirPlacesAtTheWindowSize)
{
    Content content (true, false, 784, 630);
    EXPECT_EQ (content.gui.getEffectsPageToggle().getBounds(), R (388, 359, 19, 15));
    EXPECT_EQ (content.gui.getTapeBarToggle().getBounds(), R (388, 612, 19, 15));
    EXPECT_EQ (content.gui.getHissKnob().getBounds(), R (606, 588, 46, 35));
    EXPECT_EQ (content.gui.getHissKnob().getName(), juce::String (ids::hiss));
    // The knob's artwork: 17 x 17 design units, centred across, at the top.
    testsupport::paintComponent (content.gui);
    // At width 784 one design unit is one pixel, so the artwork is 17 wide. Its centre at 23 is
    // half the knob's width of 46, in the knob's own coordinates.
    EXPECT_NEAR (content.gui.getHissLAF().getDrawArea().getWidth(), 17.0f, 0.01f);
    EXPECT_NEAR (content.gui.getHissLAF().getDrawArea().getCentreX(), 23.0f, 0.01f);
}

TEST (PluginGUI, TheHissLedShowsOnlyWhileHissIsAboveZero)
{
    Content content (true, false, 784, 630);
    auto& processor = *content.processor;
    auto& gui = content.gui;
    auto& repaints = testsupport::RepaintCounter::installOn (gui);
    // Rounded outwards to whole pixels: the LED's height of 6.5 becomes 7, so the area covers
    // every pixel the LED can touch.
    const auto led = gui.getHissLedArea().getSmallestIntegerContainer();
    ASSERT_FALSE (led.isEmpty());

    // Dark, the LED shows only the main page's panel under it.
    const auto dark = testsupport::paintComponent (gui);
    const float panel = testsupport::brightness (dark, led);
    EXPECT_LT (panel, 0.2f);

    // The first rise above 0 repaints the LED, though it was never drawn before.
    repaints.reset();
    // The counter is cleared just before this change, so what it holds afterwards comes from the
    // change and not from the painting above.
    testsupport::setParameter (processor, ids::hiss, 30.0f);
    EXPECT_GT (repaints.count, 0);
    // A repaint count above 0 could come from the knob alone; the collected areas must cover the
    // LED itself, or it would stay dark on screen.
    EXPECT_TRUE (repaints.areas.containsRectangle (led)) << repaints.areas.getBounds().toString();
    const auto lit = testsupport::paintComponent (gui);
    EXPECT_GT (testsupport::brightness (lit, led), panel + 0.15f);

    testsupport::setParameter (processor, ids::hiss, 0.0f);
    const auto off = testsupport::paintComponent (gui);
    // Compares the whole picture with the first one, so both the LED and the knob must be back
    // exactly where they began.
    EXPECT_TRUE (testsupport::samePixels (off, dark));
}

// The other tests fire the timer themselves and would pass with any interval. The interval is held
// here because it limits how long a press or a release can go unnoticed.
TEST (PluginGUI, SuspensionTimerRunsEvery20Ms)
{
    Content content (true, false, 784, 630);
    EXPECT_TRUE (content.gui.isTimerRunning (PluginGUI::suspensionTimer));
    EXPECT_EQ (content.gui.getTimerInterval (PluginGUI::suspensionTimer), 20);
}

TEST (PluginGUI, CtrlAltPressSuspendsTheKnobUntilBothKeysAreUp)
{
    Content content (true, false, 784, 630);
    auto& processor = *content.processor;
    auto& gui = content.gui;
    auto& knob = gui.getHissKnob();
    // Hiss is index 12, after the eight knobs of the tape bar (0 to 7) and the four of the main
    // page (8 to 11).
    ASSERT_EQ (gui.getSuspendableControl (12), &knob);
    Hands hands;
    hands.install (gui);

    testsupport::setParameter (processor, ids::hiss, 40.0f);
    // Slot 195 follows the parameter and slot 196 holds what is applied. They agree while the knob
    // is active and part while it is suspended.
    auto& slots = processor.getSettingValues();
    ASSERT_FLOAT_EQ (slots.get (196), 40.0f);

    hands.keys = juce::ModifierKeys (ctrlAlt);
    hands.pressed = &knob;
    // Setting the keys and the press has no effect by itself; the gui sees them only when the
    // timer's tick polls them.
    testsupport::fireTimer (gui, PluginGUI::suspensionTimer);
    EXPECT_FALSE (processor.getParameterState (ids::hiss));
    // The parameter keeps its value; its neutral value is applied.
    EXPECT_FLOAT_EQ (slots.get (195), 40.0f);
    EXPECT_FLOAT_EQ (slots.get (196), 0.0f);
    // JUCE keeps a component's alpha in eight bits, so 0.5 cannot be stored exactly and comes back
    // up to one step of 1/255 away.
    EXPECT_NEAR (knob.getAlpha(), 0.5f, 1.0f / 255.0f);
    EXPECT_FALSE (knob.isEnabled());

    // The host moves it meanwhile: the value is kept, the neutral value still applied.
    testsupport::setParameter (processor, ids::hiss, 60.0f);
    EXPECT_FLOAT_EQ (slots.get (195), 60.0f);
    EXPECT_FLOAT_EQ (slots.get (196), 0.0f);

    // Letting the mouse go or one of the keys keeps it suspended.
    hands.pressed = nullptr;
    // Starting and ending are not mirror images: it takes both keys and a press to suspend, but
    // either key alone is enough to hold it. Each key is tried alone, so a check of only one of
    // them would fail here.
    hands.keys = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    testsupport::fireTimer (gui, PluginGUI::suspensionTimer);
    EXPECT_FALSE (processor.getParameterState (ids::hiss));
    hands.keys = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    testsupport::fireTimer (gui, PluginGUI::suspensionTimer);
    EXPECT_FALSE (processor.getParameterState (ids::hiss));

    // Both keys up: the next tick (within 20 ms) restores the knob and its value.
    hands.keys = {};
    testsupport::fireTimer (gui, PluginGUI::suspensionTimer);
    EXPECT_TRUE (processor.getParameterState (ids::hiss));
    // The value restored is the 60 set during the suspension, not the 40 from before it, so
    // nothing may save the old value and write it back.
    EXPECT_FLOAT_EQ (slots.get (196), 60.0f);
    EXPECT_FLOAT_EQ (knob.getAlpha(), 1.0f);
    EXPECT_TRUE (knob.isEnabled());
}

// Further modifiers do no harm: Shift on top of Ctrl and Alt still suspends, so the keys are
// tested for containing both flags, not for being equal to them.
TEST (PluginGUI, SuspensionNeedsBothKeysAndAPress)
{
    struct Case
    {
        int keys;
        bool pressed;
        bool suspends;
    };
    const int shift = juce::ModifierKeys::shiftModifier;
    for (const auto& c : { Case { ctrlAlt, false, false }, Case { juce::ModifierKeys::ctrlModifier, true, false },
                           Case { juce::ModifierKeys::altModifier, true, false }, Case { 0, true, false },
                           Case { ctrlAlt | shift, true, true }, Case { ctrlAlt, true, true } })
    {
        SCOPED_TRACE (juce::String (c.keys) + (c.pressed ? " pressed" : " not pressed"));
        // Built anew for each case, since a suspension left over from one case would hide the
        // result of the next.
        Content content (true, false, 784, 630);
        Hands hands;
        hands.install (content.gui);
        hands.keys = juce::ModifierKeys (c.keys);
        hands.pressed = c.pressed ? &content.gui.getHissKnob() : nullptr;
        testsupport::fireTimer (content.gui, PluginGUI::suspensionTimer);
        EXPECT_EQ (!content.processor->getParameterState (ids::hiss), c.suspends);
        EXPECT_EQ (!content.gui.getHissKnob().isEnabled(), c.suspends);
    }
}

// The press is looked for before the keys are read, so a tick with nothing pressed and nothing
// suspended costs no key query. While a knob is suspended the keys must be read even without a
// press, or their release would go unseen.
TEST (PluginGUI, AnIdleContentDoesNotAskForTheKeys)
{
    Content content (true, false, 784, 630);
    Hands hands;
    hands.install (content.gui);
    for (int i = 0; i < 10; ++i)
        testsupport::fireTimer (content.gui, PluginGUI::suspensionTimer);
    EXPECT_EQ (hands.keyReads, 0);

    hands.pressed = &content.gui.getHissKnob();
    testsupport::fireTimer (content.gui, PluginGUI::suspensionTimer);
    EXPECT_EQ (hands.keyReads, 1);
}

TEST (PluginGUI, ASuspendedKnobStopsFollowingItsDrag)
{
    Content content (true, false, 784, 630);
    auto& knob = content.gui.getHissKnob();
    Hands hands;
    hands.install (content.gui);
    testsupport::setParameter (*content.processor, ids::hiss, 20.0f);
    const auto start = knob.getValue();

    const juce::Point<float> at (23.0f, 17.0f);
    // The button goes down before the tick, so the knob is already in a drag when it is disabled.
    // Disabling must stop that running drag, not just prevent a new one.
    knob.mouseDown (testsupport::pressAt (knob, at, testsupport::leftButton));
    hands.keys = juce::ModifierKeys (ctrlAlt);
    hands.pressed = &knob;
    testsupport::fireTimer (content.gui, PluginGUI::suspensionTimer);
    ASSERT_FALSE (knob.isEnabled());

    knob.mouseDrag (testsupport::mouseEventAt (knob, at.translated (0.0f, -60.0f), testsupport::leftButton, at, true));
    EXPECT_EQ (knob.getValue(), start);
    // The release is checked as well, because a value held back during the drag could still be set
    // when the button comes up.
    knob.mouseUp (testsupport::mouseEventAt (knob, at.translated (0.0f, -60.0f), {}, at, true));
    EXPECT_EQ (knob.getValue(), start);
}

TEST (PluginGUI, TheTapeBarLiesBelowTheMainPageWhileItsToggleIsOn)
{
    struct Case
    {
        bool effects, bar;
        int width, height;
    };
    const Case cases[] = {
        { true, true, 784, 787 },
        { false, true, 784, 457 },
        { true, true, 1568, 1574 },
        { true, false, 784, 630 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + (c.bar ? ", bar shown" : ""));
        Content content (c.effects, c.bar, c.width, c.height);
        auto& gui = content.gui;
        auto& bar = gui.getTapeBar();
        // Uses the gui's own design height, so the expected bounds also depend on the height that
        // Content stored; the case of 1568 x 1574 is twice 784 x 787.
        const auto layout = PluginGUI::layoutFor (c.width, c.height, gui.getDesignHeight(), c.effects, c.bar);
        EXPECT_EQ (bar.getParentComponent(), &gui);
        EXPECT_EQ (bar.isVisible(), c.bar);
        EXPECT_EQ (bar.getBounds(), layout.tapeBar);
        // Above the pages in child order, below the toggle that lies over its bottom edge.
        EXPECT_GT (gui.getIndexOfChildComponent (&bar), gui.getIndexOfChildComponent (&gui.getEffectsPage()));
        EXPECT_LT (gui.getIndexOfChildComponent (&bar), gui.getIndexOfChildComponent (&gui.getTapeBarToggle()));
        if (c.bar)
        {
            // At 784 x 787 the toggle covers rows 769 to 784, inside the bar's 610 to 787. Only
            // the toggle's higher place in the child order lets a click reach it.
            EXPECT_EQ (gui.getComponentAt (layout.tapeBarToggle.getCentre()), &gui.getTapeBarToggle());
            // The switch's bounds are relative to the bar; adding the bar's position gives the
            // point in the gui's coordinates that getComponentAt expects.
            const auto flange = bar.getFlangeSwitch().getBounds().getCentre() + bar.getPosition();
            EXPECT_EQ (gui.getComponentAt (flange), &bar.getFlangeSwitch());
        }
    }
}

TEST (PluginGUI, TheTapeBarsKnobsAreSuspendable)
{
    // The first eight suspendable knobs live on the bar; Ctrl+Alt and a press suspend them
    // as any other.
    Content content (true, true, 784, 787);
    auto& gui = content.gui;
    auto& bar = gui.getTapeBar();
    // The order here is the order of the suspendable indices, so moving an entry in suspendableIds
    // means moving it here too.
    const juce::Slider* barKnobs[] = { &bar.getWow(),           &bar.getFlutter(),      &bar.getLofiRange(),
                                       &bar.getDelayHighPass(), &bar.getDelayLowPass(), &bar.getDelayFeedback(),
                                       &bar.getDelayOffset(),   &bar.getDelayBlend() };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (gui.getSuspendableControl (i), barKnobs[i]) << PluginGUI::suspendableIds[static_cast<size_t> (i)];

    Hands hands;
    hands.install (gui);
    hands.keys = juce::ModifierKeys (ctrlAlt);
    hands.pressed = &bar.getDelayFeedback();
    testsupport::fireTimer (gui, PluginGUI::suspensionTimer);
    EXPECT_FALSE (content.processor->getParameterState (ids::delayFeedback));
    EXPECT_FALSE (bar.getDelayFeedback().isEnabled());
    // Only the pressed knob is suspended; the others on the bar stay active although the same tick
    // looks at them.
    EXPECT_TRUE (content.processor->getParameterState (ids::wow));

    hands.keys = {};
    testsupport::fireTimer (gui, PluginGUI::suspensionTimer);
    EXPECT_TRUE (content.processor->getParameterState (ids::delayFeedback));
    EXPECT_TRUE (bar.getDelayFeedback().isEnabled());
}

// Here the neutral value goes to the delay's filter and not to a slot: slot 180 stays at 3000
// throughout while the filter itself moves to 21000. Hiss differs, as its applied value has a slot
// of its own.
TEST (PluginGUI, CtrlAltPressOnDelayLowPassOpensTheDelayFully)
{
    Content content (true, true, 784, 787);
    auto& processor = *content.processor;
    auto& gui = content.gui;
    auto& knob = gui.getTapeBar().getDelayLowPass();
    ASSERT_EQ (gui.getSuspendableControl (4), &knob);
    Hands hands;
    hands.install (gui);

    testsupport::setParameter (processor, ids::delayLowPass, 3000.0f);
    auto& slots = processor.getSettingValues();
    ASSERT_FLOAT_EQ (slots.get (180), 3000.0f);
    // Holds the filter's frequency from before the press, read back from the delay so that the end
    // of the test can demand exactly the same number.
    const auto open = processor.getTapeDelay1().getLowPassFrequency();
    // Makes sure that 21000 is a real change; otherwise the check after the tick could pass
    // without the suspension doing anything.
    ASSERT_LT (open, 20000.0);
    const auto start = knob.getValue();

    // The press, with Ctrl and Alt held.
    const juce::Point<float> at (static_cast<float> (knob.getWidth()) * 0.5f,
                                 static_cast<float> (knob.getHeight()) * 0.5f);
    knob.mouseDown (testsupport::pressAt (knob, at, testsupport::leftButton));
    hands.keys = juce::ModifierKeys (ctrlAlt);
    hands.pressed = &knob;
    testsupport::fireTimer (gui, PluginGUI::suspensionTimer);

    EXPECT_FALSE (processor.getParameterState (ids::delayLowPass));
    EXPECT_EQ (processor.getTapeDelay1().getLowPassFrequency(), 21000.0);
    EXPECT_FLOAT_EQ (slots.get (180), 3000.0f);
    EXPECT_NEAR (knob.getAlpha(), 0.5f, 1.0f / 255.0f);
    EXPECT_FALSE (knob.isEnabled());

    // The drag goes on, the knob stays.
    knob.mouseDrag (testsupport::mouseEventAt (knob, at.translated (0.0f, -60.0f), testsupport::leftButton, at, true));
    knob.mouseUp (testsupport::mouseEventAt (knob, at.translated (0.0f, -60.0f), {}, at, true));
    // With the mouse released, the keys alone have to carry the suspension through the ticks that
    // follow.
    hands.pressed = nullptr;
    EXPECT_EQ (knob.getValue(), start);
    EXPECT_FLOAT_EQ (slots.get (180), 3000.0f);

    // Alt let go: still suspended. Ctrl too: the next tick restores the knob and the filter.
    hands.keys = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    testsupport::fireTimer (gui, PluginGUI::suspensionTimer);
    EXPECT_EQ (processor.getTapeDelay1().getLowPassFrequency(), 21000.0);
    hands.keys = {};
    testsupport::fireTimer (gui, PluginGUI::suspensionTimer);
    EXPECT_TRUE (processor.getParameterState (ids::delayLowPass));
    EXPECT_EQ (processor.getTapeDelay1().getLowPassFrequency(), open);
    EXPECT_FLOAT_EQ (knob.getAlpha(), 1.0f);
    EXPECT_TRUE (knob.isEnabled());
}

TEST (PluginGUI, TheMainPageSitsBetweenTheEffectsPageAndTheBarAndWorksTheTapeKeys)
{
    Content content (true, false, 784, 630);
    auto& gui = content.gui;
    auto& p = *content.processor;
    auto& page = gui.getMainPage();
    EXPECT_EQ (page.getBounds(), R (0, 356, 784, 255));
    EXPECT_EQ (page.getParentComponent(), &gui);
    EXPECT_GT (gui.getIndexOfChildComponent (&page), gui.getIndexOfChildComponent (&gui.getEffectsPage()));
    EXPECT_GT (gui.getIndexOfChildComponent (&gui.getEffectsPageToggle()), gui.getIndexOfChildComponent (&page));

    // Without the effects page the main page moves up under the header.
    gui.getEffectsPageToggle().setToggleState (false, juce::dontSendNotification);
    p.getSettingValues().set (SettingSlots::designHeightSlot, 300.0f);
    gui.setBounds (0, 0, 784, 300);
    EXPECT_EQ (page.getBounds(), R (0, 26, 784, 255));

    // The effects page's 30 IPS key follows IPS SW, whoever changes it, and works it.
    auto& thirtyIps = gui.getEffectsPage().getThirtyIpsArea();
    EXPECT_TRUE (thirtyIps.getToggleState());
    // The key is on at parameter value 0 and off at 1, the reverse of what a toggle bound directly
    // to the parameter would show.
    testsupport::setParameter (p, ids::tapeSpeed, 1.0f);
    EXPECT_FALSE (thirtyIps.getToggleState());
    // Sent synchronously, so the parameter and the main page's slider have already followed when
    // the next lines read them.
    thirtyIps.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (testsupport::parameterValue (p, ids::tapeSpeed), 0.0f);
    EXPECT_EQ (page.getTapeSpeedSlider().getValue(), 0.0);

    // PRE switches the tape through and SYNC on, through the main page's Tape SW.
    auto& pre = gui.getEffectsPage().getPreArea();
    // Flipped rather than set to true, because JUCE notifies only when the state changes, and
    // setting the state it already has would do nothing. PRE comes first so that SYNC then has a
    // value of 1 to bring back to 0.
    pre.setToggleState (!pre.getToggleState(), juce::sendNotificationSync);
    EXPECT_EQ (testsupport::parameterValue (p, ids::tapeMode), 1.0f);
    auto& sync = gui.getEffectsPage().getSyncArea();
    sync.setToggleState (!sync.getToggleState(), juce::sendNotificationSync);
    EXPECT_EQ (testsupport::parameterValue (p, ids::tapeMode), 0.0f);

    // The main page's four suspendable knobs are found by their names.
    for (int i = 8; i < 12; ++i)
    {
        auto* knob = gui.getSuspendableControl (i);
        // Asserted, not just expected, because the lines below dereference the pointer; an index
        // whose name is not found must end the test here.
        ASSERT_NE (knob, nullptr) << i;
        EXPECT_TRUE (page.isParentOf (knob)) << i;
        EXPECT_EQ (knob->getName(), PluginGUI::suspendableIds[static_cast<size_t> (i)]);
    }
}
