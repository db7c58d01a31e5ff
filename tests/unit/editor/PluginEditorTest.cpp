/*
 * Exercises the editor without a desktop window: its geometry, the links between controls and
 * parameters, the expand pages, and what is written to the state and the Default preset. Stored
 * entries go in through the rig before the editor opens, and clicks are replaced by synchronous
 * toggles. Timers are fired by hand, so each test decides which periodic work has happened when it
 * checks. The colour-blind option is shared by all instances in the process, and the tests that
 * change it put it back.
 */
#include "editor/PluginEditor.h"
#include "processor/Identifiers.h"
#include "processor/ModuleGlobals.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/PresetTestFolder.h"
#include "tests/unit/editor/EditorTestRig.h"

#include <gtest/gtest.h>

namespace
{
using R = juce::Rectangle<int>;

// The Default preset's document, as the next instance reads it.
std::unique_ptr<juce::XmlElement> defaultPreset (testsupport::EditorRig& rig)
{
    return testsupport::readPreset (rig.documents.presets().getChildFile ("Default.R573Preset"));
}

// Finds one entry of the "EXTRA" section in a preset document. A missing document and a missing
// entry both give an empty string, so a caller's comparison fails instead of crashing.
juce::String extraOf (const juce::XmlElement* document, const char* id)
{
    if (document != nullptr)
        for (const auto* child : document->getChildIterator())
            if (child->getTagName() == ids::extraSection && child->getStringAttribute ("id") == id)
                return child->getStringAttribute ("value");
    return {};
}
} // namespace

TEST (PluginEditor, AFreshInstanceOpensAt784By630WithTheEffectsPageShownAndTheBarHidden)
{
    testsupport::EditorRig rig;
    auto& editor = rig.open();
    EXPECT_EQ (editor.getWidth(), 784);
    EXPECT_EQ (editor.getHeight(), 630);
    EXPECT_TRUE (editor.getContent().getEffectsPageToggle().getToggleState());
    EXPECT_FALSE (editor.getContent().getTapeBarToggle().getToggleState());
    EXPECT_FLOAT_EQ (rig.processor->getSettingValues().get (SettingSlots::designHeightSlot), 630.0f);
    EXPECT_EQ (editor.getContent().getBounds(), R (0, 0, 784, 630));
    // The constrainer holds the proportion of the current design size, so dragging a corner cannot
    // distort the layout.
    EXPECT_NEAR (editor.getConstrainer()->getFixedAspectRatio(), 784.0 / 630.0, 1.0e-6);
    EXPECT_EQ (editor.getConstrainer()->getMinimumWidth(), 784);
    EXPECT_EQ (editor.getConstrainer()->getMinimumHeight(), 630);
}

TEST (PluginEditor, OpeningWritesTheVersion)
{
    testsupport::EditorRig rig;
    rig.open();
    // The rig sets no version entry, so the value must come from opening the editor.
    EXPECT_EQ (rig.extra (ids::version).toString(), "1.2.5");
}

TEST (PluginEditor, TopBarOnTheDesignGrid)
{
    testsupport::EditorRig rig;
    auto& editor = rig.open();
    // Holds references to the live components, so the same table can be checked again after the
    // resize.
    struct Case
    {
        juce::Component& component;
        R at784, at1568;
    };
    // The larger bounds are not simply doubled: Bypass starts at 2 and then at 5, the corner
    // button is 32 wide and then 65. Each size is worked out afresh from fractional design
    // positions and then made whole, so rounding errors do not grow with the window. Hiss Dim has
    // empty bounds because it is a hidden switch that the menu operates.
    const Case cases[] = {
        { editor.getSettingsButton(), { 752, 4, 31, 19 }, { 1504, 8, 62, 38 } },
        { editor.getBypassButton(), { 2, 4, 30, 19 }, { 5, 8, 60, 38 } },
        { editor.getPolarityButton(), { 35, 4, 29, 19 }, { 70, 8, 58, 38 } },
        { editor.getStageFocusSlider(), { 66, 4, 29, 19 }, { 132, 8, 58, 38 } },
        { editor.getCenterButton(), { 97, 4, 29, 19 }, { 194, 8, 58, 38 } },
        { editor.getPresetBar(), { 279, 4, 225, 19 }, { 559, 8, 450, 38 } },
        { editor.getAbSwitchButton(), { 550, 4, 48, 19 }, { 1100, 8, 96, 38 } },
        { editor.getAbCopyButton(), { 600, 4, 32, 19 }, { 1200, 8, 64, 38 } },
        { editor.getCornerButton(), { 749, 614, 32, 16 }, { 1498, 1228, 65, 32 } },
        { editor.getHissDimButton(), { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.component.getName() + " " + c.at784.toString());
        EXPECT_EQ (c.component.getBounds(), c.at784);
        EXPECT_EQ (c.component.getParentComponent(), &editor);
    }

    // Exactly twice the design size, which makes any dependence on already rounded bounds visible.
    editor.setSize (1568, 1260);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.component.getName() + " " + c.at1568.toString());
        EXPECT_EQ (c.component.getBounds(), c.at1568);
    }
    EXPECT_EQ (editor.getContent().getBounds(), R (0, 0, 1568, 1260));
}

TEST (PluginEditor, TheTopBarControlsAreNamedAfterTheirParameters)
{
    testsupport::EditorRig rig;
    auto& editor = rig.open();
    // The names are the parameter ID strings themselves, so a control and its ID have to change
    // together.
    EXPECT_EQ (editor.getBypassButton().getName(), juce::String (ids::bypass));
    EXPECT_EQ (editor.getBypassButton().getButtonText(), juce::String (ids::bypass));
    EXPECT_EQ (editor.getPolarityButton().getName(), juce::String (ids::polarity));
    EXPECT_EQ (editor.getHissDimButton().getName(), juce::String (ids::hissDim));
    EXPECT_EQ (editor.getStageFocusSlider().getName(), juce::String (ids::stageFocus));
    EXPECT_EQ (editor.getCenterButton().getName(), juce::String (ids::centerSwitch));
    for (auto* unnamed : { &editor.getSettingsButton(), &editor.getAbSwitchButton(), &editor.getAbCopyButton(),
                           &editor.getCornerButton() })
        EXPECT_TRUE (unnamed->getName().isEmpty());
}

TEST (PluginEditor, ControlsFollowTheirParameters)
{
    testsupport::EditorRig rig;
    auto& editor = rig.open();
    auto& processor = *rig.processor;

    // Checks both directions: first a control moves its parameter, then the parameter moves two
    // controls.
    editor.getPolarityButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (testsupport::parameterValue (processor, ids::polarity), 1.0f);
    testsupport::setParameter (processor, ids::centerSwitch, 1.0f);
    EXPECT_TRUE (editor.getCenterButton().getToggleState());
    testsupport::setParameter (processor, ids::stageFocus, 2.0f);
    EXPECT_DOUBLE_EQ (editor.getStageFocusSlider().getValue(), 2.0);
    // The hidden Hiss Dim switch that the settings menu flips.
    editor.getHissDimButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (testsupport::parameterValue (processor, ids::hissDim), 1.0f);
    // Switched off again because this parameter also drives a module-wide value that outlives the
    // rig.
    editor.getHissDimButton().setToggleState (false, juce::sendNotificationSync);
}

TEST (PluginEditor, ControlParameterIndexOfTheControlUnderTheMouse)
{
    testsupport::EditorRig rig;
    auto& editor = rig.open();
    // The literal indices pin the order in which the parameters are registered. Hiss is looked up
    // instead, so its place is left open.
    EXPECT_EQ (editor.getControlParameterIndex (editor.getBypassButton()), 1);
    EXPECT_EQ (editor.getControlParameterIndex (editor.getPolarityButton()), 2);
    EXPECT_EQ (editor.getControlParameterIndex (editor.getStageFocusSlider()), 3);
    EXPECT_EQ (editor.getControlParameterIndex (editor.getContent().getHissKnob()),
               rig.processor->getParameterTree().getParameter (ids::hiss)->getParameterIndex());
    // -1 stands for having no parameter. It applies to the window, its pages and buttons that only
    // operate the editor.
    for (auto* other : std::initializer_list<juce::Component*> {
             &editor, &editor.getContent(), &editor.getSettingsButton(), &editor.getCornerButton(),
             &editor.getAbSwitchButton(), &editor.getContent().getEffectsPageToggle(), &editor.getPresetBar() })
        EXPECT_EQ (editor.getControlParameterIndex (*other), -1);

    // A part of a control (a knob's label) answers for its control.
    juce::Component part;
    // The part has no name of its own, so the answer must come from its parent. It is declared
    // after the rig and is therefore destroyed, and detached, before the slider.
    editor.getStageFocusSlider().addChildComponent (part);
    EXPECT_EQ (editor.getControlParameterIndex (part), 3);
    juce::Component named;
    named.setName ("not a parameter");
    // This component has no parent either, so there is nothing further up that could answer for
    // it.
    EXPECT_EQ (editor.getControlParameterIndex (named), -1);
}

TEST (PluginEditor, TheCornerButtonKeepsTheWidthAndMarksTheStateChanged)
{
    testsupport::EditorRig rig;
    auto& editor = rig.open();
    auto& processor = *rig.processor;
    // Both flags are cleared first, so that finding them set later can only be due to the button.
    processor.setStateChangedFlag (false);
    processor.setRedDotPending (false);
    editor.setSize (1000, 803);

    editor.getCornerButton().setToggleState (true, juce::sendNotificationSync);
    // The type matters as well as the value: the width must be stored as a whole number, not as
    // text or a double.
    EXPECT_TRUE (rig.extra (ids::windowWidth).isInt());
    EXPECT_EQ (static_cast<int> (rig.extra (ids::windowWidth)), 1000);
    EXPECT_TRUE (processor.isStateChangedFlagSet());
    EXPECT_TRUE (processor.isRedDotPending());

    // The window's resize corner shares the button's grip: letting go of it keeps the width
    // the drag gave the window.
    ASSERT_NE (editor.resizableCorner, nullptr);
    // The two grips overlap, so a user may get hold of either one, and both have to keep the
    // width.
    EXPECT_TRUE (editor.resizableCorner->getBounds().intersects (editor.getCornerButton().getBounds()));
    processor.setStateChangedFlag (false);
    processor.setRedDotPending (false);
    editor.setSize (1100, 884);
    // The editor's handler is called directly with an event that originates from the resize
    // corner, which is how it tells this release from any other.
    editor.mouseUp (testsupport::mouseEventOn (*editor.resizableCorner));
    EXPECT_EQ (static_cast<int> (rig.extra (ids::windowWidth)), 1100);
    EXPECT_TRUE (processor.isStateChangedFlagSet());
    EXPECT_TRUE (processor.isRedDotPending());

    // Anywhere else, a release keeps nothing.
    editor.setSize (1200, 964);
    editor.mouseUp (testsupport::mouseEventOn (editor.getContent()));
    // The window is 1200 wide by now, but the entry still holds the 1100 from the last release on
    // the corner.
    EXPECT_EQ (static_cast<int> (rig.extra (ids::windowWidth)), 1100);
}

TEST (PluginEditor, TimersAndTheirIntervals)
{
    testsupport::EditorRig rig;
    auto& editor = rig.open();
    // The intervals are in milliseconds. The repaint ramp is not part of opening; applying an
    // expanded size starts it.
    EXPECT_EQ (editor.getTimerInterval (PluginEditor::visibilityTimer), 100);
    EXPECT_EQ (editor.getTimerInterval (PluginEditor::followTimer), 50);
    EXPECT_FALSE (editor.isTimerRunning (PluginEditor::repaintRampTimer));
}

TEST (PluginEditor, AMonoBusHidesStageFocusAndCenter)
{
    // Built without the rig, because the bus layout has to be chosen before the processor is
    // prepared.
    for (bool mono : { false, true })
    {
        SCOPED_TRACE (mono ? "mono" : "stereo");
        testsupport::ScopedDocumentsFolder documents;
        std::unique_ptr<juce::AudioProcessor> owner (createPluginFilter());
        auto& processor = dynamic_cast<PluginProcessor&> (*owner);
        if (mono)
        {
            ASSERT_TRUE (
                processor.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
        }
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        {
            // The inner scope destroys the editor before the processor's resources are released.
            PluginEditor editor (processor);
            // The two controls are shown or hidden by this tick, so it has to run before their
            // visibility is checked.
            testsupport::fireTimer (editor, PluginEditor::followTimer);
            EXPECT_EQ (editor.getStageFocusSlider().isVisible(), !mono);
            EXPECT_EQ (editor.getCenterButton().isVisible(), !mono);
            EXPECT_TRUE (editor.getBypassButton().isVisible());
            EXPECT_TRUE (editor.getContent().isVisible());

            // Hidden with the rest while the about window covers them, and back as before.
            editor.getVersionWindow().showRequest = 1;
            testsupport::fireTimer (editor, PluginEditor::visibilityTimer);
            EXPECT_FALSE (editor.getStageFocusSlider().isVisible());
            EXPECT_FALSE (editor.getContent().isVisible());
            editor.mouseDown (testsupport::mouseEventOn (editor));
            testsupport::fireTimer (editor, PluginEditor::visibilityTimer);
            // Bringing the controls back must not simply show everything: on a mono bus these two
            // have to stay hidden after the About window closes.
            EXPECT_EQ (editor.getStageFocusSlider().isVisible(), !mono);
            EXPECT_EQ (editor.getCenterButton().isVisible(), !mono);
            EXPECT_TRUE (editor.getContent().isVisible());
        }
        processor.releaseResources();
    }
}

TEST (PluginEditor, AnExpandClickResizesBehindTheOverlayAndWritesTheStateAndTheDefaultPreset)
{
    testsupport::EditorRig rig;
    auto& editor = rig.open();
    auto& processor = *rig.processor;
    auto& barToggle = editor.getContent().getTapeBarToggle();
    auto& overlay = editor.getContent().getTransition();
    // Cleared so that the flag checked at the end is known to come from this click.
    processor.setStateChangedFlag (false);

    barToggle.setToggleState (true, juce::sendNotificationSync);

    // Both entries at once: the state and the Default preset for the next instance.
    EXPECT_EQ (static_cast<int> (rig.extra (ids::expandLowerBar)), 2);
    // Read from the file straight after the click, before any timer has run, so the entry does not
    // wait for the transition.
    EXPECT_EQ (extraOf (defaultPreset (rig).get(), ids::expandLowerBar), "2");

    // Nothing moves until the overlay is opaque.
    EXPECT_EQ (overlay.getParentComponent(), &editor);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (editor.getHeight(), 630);
    int heightWhenOpaque = -1;
    // Ten fade-in ticks are enough to make the overlay opaque. The window must still have its old
    // height then, so that the jump is not seen.
    for (int step = 0; step < 10; ++step)
        testsupport::fireTimer (overlay, TransitionComponent::fadeInTimer);
    ASSERT_FLOAT_EQ (overlay.getAlpha(), 1.0f);
    EXPECT_EQ (editor.getHeight(), 630);
    // The callback step does the actual resize, behind the opaque overlay.
    testsupport::fireTimer (overlay, TransitionComponent::callbackTimer);
    heightWhenOpaque = editor.getHeight();
    // The heights add up from 300 for the header and main page, 330 for the effects page and 157
    // for the bar: 300 + 330 + 157 = 787.
    EXPECT_EQ (heightWhenOpaque, 787);
    EXPECT_EQ (editor.getWidth(), 784);
    // Runs the remaining fade-out until no overlay timer is left.
    rig.runTransition();
    EXPECT_FLOAT_EQ (overlay.getAlpha(), 0.0f);

    EXPECT_FLOAT_EQ (processor.getSettingValues().get (SettingSlots::designHeightSlot), 787.0f);
    EXPECT_EQ (static_cast<int> (rig.extra (ids::windowWidth)), 784);
    EXPECT_EQ (extraOf (defaultPreset (rig).get(), ids::windowWidth), "784");
    EXPECT_TRUE (processor.isStateChangedFlagSet());
    // The proportion and the minimum height must follow the new design height, otherwise the next
    // drag would force the window back into the old shape.
    EXPECT_NEAR (editor.getConstrainer()->getFixedAspectRatio(), 784.0 / 787.0, 1.0e-6);
    EXPECT_EQ (editor.getConstrainer()->getMinimumHeight(), 787);
    EXPECT_TRUE (editor.isTimerRunning (PluginEditor::repaintRampTimer));

    // And back, hiding the effects page too.
    barToggle.setToggleState (false, juce::sendNotificationSync);
    // Each transition is finished before the next click, so the two resizes do not overlap.
    rig.runTransition();
    editor.getContent().getEffectsPageToggle().setToggleState (false, juce::sendNotificationSync);
    rig.runTransition();
    EXPECT_EQ (editor.getHeight(), 300);
    EXPECT_EQ (static_cast<int> (rig.extra (ids::expandFx)), 1);
    EXPECT_EQ (extraOf (defaultPreset (rig).get(), ids::expandFx), "1");
}

TEST (PluginEditor, TheOverlayCoversTheWindowFromItsOwnOrigin)
{
    // Hosts place the editor anywhere in their window; the overlay still covers it exactly.
    testsupport::EditorRig rig;
    auto& editor = rig.open();
    // A position other than zero, so that an overlay placed by the editor's position in its parent
    // would be found out.
    editor.setTopLeftPosition (30, 40);
    editor.getContent().getEffectsPageToggle().setToggleState (false, juce::sendNotificationSync);
    auto& overlay = editor.getContent().getTransition();
    // The overlay is three times the window's height. It therefore still covers the window after
    // the largest growth, from 300 to 787, since 3 * 300 is 900.
    EXPECT_EQ (overlay.getBounds(), R (0, 0, 784, 3 * 630));
    rig.runTransition();
    // The resize changes only the height. The place the host gave the editor is kept.
    EXPECT_EQ (editor.getBounds(), R (30, 40, 784, 300));
    EXPECT_EQ (overlay.getPosition(), juce::Point<int> (0, 0));
}

TEST (PluginEditor, StoredEntriesGiveTheExpandStates)
{
    struct Case
    {
        juce::var effects, bar;
        bool effectsShown, barShown;
        int height;
    };
    // Entry 1 hides a page and 2 or more shows it, so 7 and 3 count as shown. Fractions are cut
    // off: 1.5 acts as 1 and 2.9 as 2. With 0, text or no entry the defaults apply, which are
    // effects page shown and bar hidden.
    for (const auto& c :
         { Case { {}, {}, true, false, 630 }, Case { 2, 2, true, true, 787 }, Case { 1, 2, false, true, 457 },
           Case { 1, 1, false, false, 300 }, Case { 0, 0, true, false, 630 }, Case { "abc", "x", true, false, 630 },
           Case { 7, 3, true, true, 787 }, Case { 1.5, 2.9, false, true, 457 },
           // Beyond any whole number: read as absent.
           Case { 1.0e30, -1.0e30, true, false, 630 } })
    {
        SCOPED_TRACE (c.effects.toString() + " " + c.bar.toString());
        testsupport::EditorRig rig;
        // A void value means that no entry is written at all, which is a different case from a
        // stored 0.
        if (!c.effects.isVoid())
            rig.setExtra (ids::expandFx, c.effects);
        if (!c.bar.isVoid())
            rig.setExtra (ids::expandLowerBar, c.bar);
        auto& editor = rig.open();
        EXPECT_EQ (editor.getContent().getEffectsPageToggle().getToggleState(), c.effectsShown);
        EXPECT_EQ (editor.getContent().getTapeBarToggle().getToggleState(), c.barShown);
        EXPECT_EQ (editor.getWidth(), 784);
        EXPECT_EQ (editor.getHeight(), c.height);
    }
}

TEST (PluginEditor, ClosingRightAfterAPresetLoadLeavesTheLinkWorking)
{
    // The preset bar marks a load pending; timer 8 would clear it 50 ms later. Closing the
    // editor before then must not leave it set.
    testsupport::EditorRig rig;
    rig.open();
    // Recreates the moment between a preset load and the tick that follows it. No timer is fired
    // here, so only the closing itself can clear the mark.
    rig.processor->setPresetLoadPending (true);
    rig.editor->getPresetBar().presetLoaded = 1;
    rig.close();
    EXPECT_FALSE (rig.processor->isPresetLoadPending());
}

TEST (PluginEditor, TimerEightFollowsAPresetLoad)
{
    testsupport::EditorRig rig;
    auto& editor = rig.open();
    auto& processor = *rig.processor;
    editor.setSize (900, 723);
    // The loaded state asks for another width than the window has, so the check at the end shows
    // which of the two wins.
    rig.setExtra (ids::windowWidth, 1500);
    processor.setPresetLoadPending (true);
    editor.getPresetBar().presetLoaded = 1;

    testsupport::fireTimer (editor, PluginEditor::followTimer);
    // The mark is consumed by the tick, so the next tick does not apply the same load again.
    EXPECT_EQ (editor.getPresetBar().presetLoaded, 0);
    EXPECT_FALSE (processor.isPresetLoadPending());
    // The loaded state takes the window's width.
    EXPECT_EQ (static_cast<int> (rig.extra (ids::windowWidth)), 900);
}

TEST (PluginEditor, TheRepaintRampEndsAfter27Ticks)
{
    testsupport::EditorRig rig;
    auto& editor = rig.open();
    // Starts the ramp even though the size stays as it was.
    editor.applyExpandedSize();
    int ticks = 0;
    // The limit of 100 keeps a ramp that never stops from hanging the test.
    while (editor.isTimerRunning (PluginEditor::repaintRampTimer) && ticks < 100)
    {
        // Each tick lengthens the interval by 1 ms, so the 27 ticks wait 100, 101 and so on up to
        // 126 ms, about 3 seconds in all.
        EXPECT_EQ (editor.getTimerInterval (PluginEditor::repaintRampTimer), 100 + ticks);
        testsupport::fireTimer (editor, PluginEditor::repaintRampTimer);
        ++ticks;
    }
    EXPECT_EQ (ticks, 27);
}

TEST (PluginEditor, AnIdleWindowRepaintsNothing)
{
    testsupport::EditorRig rig;
    auto& editor = rig.open();
    // JUCE ignores repaint calls on a component that is not visible, so without this the count
    // would be zero for the wrong reason.
    editor.setVisible (true);
    // The first tick may still have something to settle, so it runs before the counting starts.
    testsupport::fireTimer (editor, PluginEditor::followTimer);
    editor.applyExpandedSize();
    auto& repaints = testsupport::RepaintCounter::installOn (editor);
    // Reset after the counter is in place, so that installing it is not counted.
    repaints.count = 0;
    // Thirty rounds outlast the 27 ticks of the repaint ramp, so its end is covered as well.
    for (int i = 0; i < 30; ++i)
    {
        testsupport::fireTimer (editor, PluginEditor::visibilityTimer);
        testsupport::fireTimer (editor, PluginEditor::followTimer);
        if (editor.isTimerRunning (PluginEditor::repaintRampTimer))
            testsupport::fireTimer (editor, PluginEditor::repaintRampTimer);
    }
    EXPECT_EQ (repaints.count, 0);
}

TEST (PluginEditor, BypassAndTheEffectsPagesPowerKeyFollowEachOther)
{
    // Runs from both starting states. With Bypass off at opening, the click turns it on and POWER
    // off, the click on POWER reverses both, and the host's change turns Bypass on again.
    for (float bypassAtOpen : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (bypassAtOpen);
        testsupport::EditorRig rig;
        auto& processor = *rig.processor;
        // Set before the editor exists, so the first check covers how the power key is initialised
        // and not how it follows a change.
        testsupport::setParameter (processor, ids::bypass, bypassAtOpen);
        auto& editor = rig.open();
        auto& power = editor.getContent().getEffectsPage().getPowerArea();
        EXPECT_EQ (power.getToggleState(), bypassAtOpen == 0.0f);

        // A click on Bypass.
        editor.getBypassButton().setToggleState (bypassAtOpen == 0.0f, juce::sendNotificationSync);
        EXPECT_EQ (testsupport::parameterValue (processor, ids::bypass), bypassAtOpen == 0.0f ? 1.0f : 0.0f);
        // The power key shows the opposite of Bypass throughout: it is lit while the plug-in is
        // processing.
        EXPECT_EQ (power.getToggleState(), bypassAtOpen != 0.0f);

        // A click on POWER.
        power.setToggleState (!power.getToggleState(), juce::sendNotificationSync);
        EXPECT_EQ (testsupport::parameterValue (processor, ids::bypass), bypassAtOpen);
        EXPECT_EQ (editor.getBypassButton().getToggleState(), bypassAtOpen != 0.0f);
        EXPECT_EQ (power.getToggleState(), bypassAtOpen == 0.0f);

        // The host switches Bypass.
        testsupport::setParameter (processor, ids::bypass, 1.0f - bypassAtOpen);
        EXPECT_EQ (editor.getBypassButton().getToggleState(), bypassAtOpen == 0.0f);
        EXPECT_EQ (power.getToggleState(), bypassAtOpen != 0.0f);
    }
}

TEST (PluginEditor, ThePagesStackUnderTheHeader)
{
    struct Case
    {
        int effects, bar; // stored expand entries
        int height;
        bool effectsShown;
        R effectsPage;
        bool barShown;
        R tapeBar;
    };
    // The bar is 177 high but adds only 157 to the window, so it begins 20 above the bottom edge
    // of the window without it: at 610 instead of 630, and at 280 instead of 300.
    for (const auto& c :
         { Case { 2, 2, 787, true, { 0, 25, 784, 330 }, true, { 0, 610, 784, 177 } },
           Case { 1, 2, 457, false, {}, true, { 0, 280, 784, 177 } },
           Case { 2, 1, 630, true, { 0, 25, 784, 330 }, false, {} }, Case { 1, 1, 300, false, {}, false, {} } })
    {
        SCOPED_TRACE (c.height);
        testsupport::EditorRig rig;
        rig.setExtra (ids::expandFx, c.effects);
        rig.setExtra (ids::expandLowerBar, c.bar);
        auto& editor = rig.open();
        ASSERT_EQ (editor.getHeight(), c.height);
        auto& content = editor.getContent();
        EXPECT_EQ (content.getEffectsPage().isVisible(), c.effectsShown);
        // The bounds of a hidden page are left open, so they are compared only while it is shown.
        if (c.effectsShown)
        {
            EXPECT_EQ (content.getEffectsPage().getBounds(), c.effectsPage);
        }
        EXPECT_EQ (content.getTapeBar().isVisible(), c.barShown);
        if (c.barShown)
        {
            EXPECT_EQ (content.getTapeBar().getBounds(), c.tapeBar);
        }
        // The expand toggles, the knob and the top bar lie over the pages.
        EXPECT_GT (content.getIndexOfChildComponent (&content.getEffectsPageToggle()),
                   content.getIndexOfChildComponent (&content.getEffectsPage()));
        // A higher child index is painted later and gets the mouse first, so controls that lie
        // over a page need the larger one.
        EXPECT_GT (editor.getIndexOfChildComponent (&editor.getBypassButton()),
                   editor.getIndexOfChildComponent (&content));
    }
}

TEST (PluginEditor, AColourBlindChangeInAnotherInstanceReachesAllEightLooksWithinOneTick)
{
    // The inner scope ends before the option is put back, so both instances are gone by then.
    const auto before = globalColorblindMode.load();
    {
        testsupport::EditorRig here, there;
        // The bar must be shown, because its picture is compared below and a hidden page would not
        // be painted.
        here.setExtra (ids::expandLowerBar, 2);
        auto& editor = here.open();
        there.open();
        auto& page = editor.getContent().getMainPage();
        auto& bar = editor.getContent().getTapeBar();
        // The main page's shelf and bias switches, then the bar's group switches and its DLY
        // Ips selector.
        juce::LookAndFeel* looks[] = { &page.getLowShelfSwitchLook(), &page.getHighShelfSwitchLook(),
                                       &page.getLowBiasSwitchLook(),  &page.getHighBiasSwitchLook(),
                                       &bar.getLofiSwitchLook(),      &bar.getModulationSwitchLook(),
                                       &bar.getDelaySwitchLook(),     &bar.getDelayRateLook() };
        // The order of the looks is fixed here too, so an index means the same look for every
        // caller.
        for (int i = 0; i < PluginEditor::numColourBlindLooks; ++i)
            EXPECT_EQ (editor.getColourBlindLook (i), looks[i]) << i;

        // The looks come in two unrelated types, each with its own colour-blind field. The -1 for
        // any other type matches neither expected value and so fails the check.
        const auto colourBlindOf = [] (juce::LookAndFeel* look)
        {
            if (auto* button = dynamic_cast<LAFs::ButtonLAF*> (look))
                return button->colourBlind;
            if (auto* slider = dynamic_cast<LAFs::SliderLAF*> (look))
                return slider->colourBlind;
            return -1;
        };
        // Paints the whole window and cuts out the part's area, as the overlapping children would
        // show it. A clipped image still refers to the full one, so a copy is taken to keep it
        // independent.
        const auto picture = [&] (juce::Component& part)
        {
            const auto area = editor.getLocalArea (&part, part.getLocalBounds());
            return testsupport::paintComponent (editor).getClippedImage (area).createCopy();
        };
        const auto normalPage = picture (page), normalBar = picture (bar);

        // The other instance's settings menu turns the option on.
        globalColorblindMode.exchange (1.0f);
        // Only the first editor is ticked, and only once: it has to notice the shared value
        // without being told by the other instance.
        testsupport::fireTimer (editor, PluginEditor::followTimer);
        for (int i = 0; i < PluginEditor::numColourBlindLooks; ++i)
            EXPECT_EQ (colourBlindOf (looks[i]), 1) << i;
        EXPECT_FALSE (testsupport::samePixels (picture (page), normalPage));
        EXPECT_FALSE (testsupport::samePixels (picture (bar), normalBar));

        globalColorblindMode.exchange (0.0f);
        testsupport::fireTimer (editor, PluginEditor::followTimer);
        for (int i = 0; i < PluginEditor::numColourBlindLooks; ++i)
            EXPECT_EQ (colourBlindOf (looks[i]), 0) << i;
        // Switching back must give exactly the pixels of the start, which shows that no
        // colour-blind picture is left behind.
        EXPECT_TRUE (testsupport::samePixels (picture (page), normalPage));
        EXPECT_TRUE (testsupport::samePixels (picture (bar), normalBar));
    }
    globalColorblindMode.store (before);
}

TEST (PluginEditor, SwitchesShownDimmedStayDimmedInTheirColourBlindArtwork)
{
    const auto before = globalColorblindMode.load();
    // The mode is the option's value after the change. Starting from 1 - mode covers both
    // directions.
    for (float mode : { 1.0f, 0.0f })
    {
        SCOPED_TRACE (mode);
        testsupport::EditorRig rig;
        // Set after the instance has read the option from its presets.
        globalColorblindMode.store (1.0f - mode);
        rig.setExtra (ids::expandLowerBar, 2);
        // Bypass is what makes the pages show these switches dimmed.
        testsupport::setParameter (*rig.processor, ids::bypass, 1.0f);
        auto& editor = rig.open();
        auto& bar = editor.getContent().getTapeBar();
        auto& page = editor.getContent().getMainPage();
        // The artwork of the starting option, the switches dimmed as the pages show them
        // while bypassed.
        testsupport::fireTimer (editor, PluginEditor::followTimer);
        // The order matters: the editor's tick has chosen the artwork, and these two ticks then
        // put the dimmed frame of that artwork in place.
        testsupport::fireTimer (bar, BarGUI::groupLookTimer);
        testsupport::fireTimer (page, MainGUI::stateTimer);
        // Seven looks and not eight, because the delay rate selector's look belongs to a slider
        // and has no such frames.
        LAFs::ButtonLAF* looks[] = { &page.getLowShelfSwitchLook(), &page.getHighShelfSwitchLook(),
                                     &page.getLowBiasSwitchLook(),  &page.getHighBiasSwitchLook(),
                                     &bar.getLofiSwitchLook(),      &bar.getModulationSwitchLook(),
                                     &bar.getDelaySwitchLook() };
        for (auto* look : looks)
        {
            ASSERT_EQ (look->colourBlind, static_cast<int> (1.0f - mode));
            // Dimmed means that frame 0 stands in for the on picture too, so the switch looks the
            // same in both positions.
            ASSERT_TRUE (look->getOnImage() == look->getFrames()[0]);
        }

        // The option changes in another instance: the artwork changes, the dimmed look stays
        // without waiting for the page's next look.
        globalColorblindMode.exchange (mode);
        // The pages' own timers are left alone here, so the dimmed look has to be carried over by
        // the artwork change itself.
        testsupport::fireTimer (editor, PluginEditor::followTimer);
        for (auto* look : looks)
        {
            EXPECT_EQ (look->colourBlind, static_cast<int> (mode));
            // JUCE compares images by their shared pixel data and not by their contents, so this
            // holds only if the picture was taken from the present set of frames.
            EXPECT_TRUE (look->getOffImage() == look->getFrames()[0]);
            EXPECT_TRUE (look->getOnImage() == look->getFrames()[0]);
        }
    }
    globalColorblindMode.store (before);
}

TEST (PluginEditor, ALoadedStateBringsItsLinkAndMeterThemeToTheMainPage)
{
    testsupport::EditorRig rig;
    auto& editor = rig.open();
    auto& page = editor.getContent().getMainPage();
    // The starting point is the modern theme with the link on, so the first case has to change
    // both.
    ASSERT_FALSE (page.getMeterThemeSwitch().getToggleState());
    ASSERT_TRUE (page.getLinkSwitch().getToggleState());

    struct Case
    {
        juce::var theme, link;
        bool classic, linked;
    };
    // Theme 2 and the larger 9 give the classic look, while 1 and an empty entry give the modern
    // one. A link of 1 is off and 2 is on, and text that is no number leaves the link on.
    const Case cases[] = {
        { 2, 1, true, false }, { 1, 2, false, true }, { 9, "abc", true, true }, { juce::var(), 1, false, false }
    };
    // One editor goes through all the cases, so each load also has to undo what the previous one
    // set.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.theme.toString() + " / " + c.link.toString());
        // A preset load replaces the state; the editor's timer then re-applies it.
        rig.setExtra (ids::meterTheme, c.theme.isVoid() ? juce::var ("") : c.theme);
        rig.setExtra (ids::ioLink, c.link);
        // A load is recognised by two marks, the processor's pending flag and the preset bar's
        // counter. Both are set by hand because no preset file is involved.
        rig.processor->setPresetLoadPending (true);
        editor.getPresetBar().presetLoaded = 1;
        testsupport::fireTimer (editor, PluginEditor::followTimer);

        EXPECT_EQ (page.getMeterThemeSwitch().getToggleState(), c.classic);
        EXPECT_EQ (page.getLeftMeter().theme, c.classic ? IOMeter::classicTheme : IOMeter::modernTheme);
        // The lit overlay has an image with the classic theme only, so it must be dropped again
        // when the modern one returns.
        EXPECT_EQ (page.getLitOverlay().isValid(), c.classic);
        EXPECT_EQ (page.getLinkSwitch().getToggleState(), c.linked);
        // The switch and the linker behind it are checked separately, since moving the one without
        // the other would leave the display and the behaviour apart.
        EXPECT_EQ (page.getLinker().isLinked(), c.linked);
    }
}
