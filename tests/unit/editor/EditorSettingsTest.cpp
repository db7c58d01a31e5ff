// The editor's settings menu, user guides, About window and A/B switch,
// headless.

#include "editor/PluginEditor.h"
#include "editor/SettingsMenu.h"
#include "processor/Identifiers.h"
#include "processor/ModuleGlobals.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/MouseTestEvents.h"
#include "tests/support/PresetTestFolder.h"
#include "tests/unit/editor/EditorTestRig.h"

#include <gtest/gtest.h>

#include <memory>

using namespace testsupport;

namespace
{
// Restores the two module-wide options when a test ends. It is declared ahead of the rig, so it is
// destroyed after the rig and has the last word on both values.
struct ModuleOptionsGuard
{
    ~ModuleOptionsGuard()
    {
        globalColorblindMode.store (colourBlind);
        globalHissDim.store (hissDim);
    }
    // The initialisers read the options when the guard is constructed, so it must exist before the
    // test changes either of them.
    float colourBlind = globalColorblindMode.load();
    float hissDim = globalHissDim.load();
};

// Polls until the processor's pool is empty, for at most 2000 * 5 ms = 10 s. A timeout is not
// reported here; the test simply goes on to its own checks.
void waitForJobs (PluginProcessor& p)
{
    for (int i = 0; i < 2000 && p.getPool().getNumJobs() > 0; ++i)
        juce::Thread::sleep (5);
}

// Gives the complete saved state as bytes, so two calls can be compared to show that nothing, or
// exactly everything, was carried over.
juce::MemoryBlock stateOf (PluginProcessor& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    return blob;
}

bool isTicked (const juce::PopupMenu& menu, int id)
{
    // An item that is not in the menu counts as not ticked.
    const auto* item = SettingsMenu::findItem (menu, id);
    return item != nullptr && item->isTicked;
}

// A click on a child of the window, as the window's mouse listener hears it.
void clickOn (PluginEditor& editor, juce::Component& child)
{
    // Calls the editor's handler directly with an event that originates from the child, at the
    // child's centre. The child's own mouse handling is not run.
    editor.mouseDown (pressOnChild (child, child.getLocalBounds().getCentre().toFloat(), leftButton));
}
} // namespace

TEST (EditorSettings, EachClickAsksForTheEngineDefaultsAndBuildsTheMenuWithTicksAsTheyStand)
{
    // Comes first because the next steps overwrite the module-wide colour-blind option.
    ModuleOptionsGuard guard;
    EditorRig rig;
    auto& editor = rig.open();
    auto& p = *rig.processor;

    globalColorblindMode.store (0.0f);
    editor.prepareSettingsMenu();
    // Preparing the menu only raises a request; it stays pending until the processor runs a block.
    EXPECT_TRUE (p.isEngineDefaultsRequestPending());
    EXPECT_NE (SettingsMenu::findItem (editor.getSettingsMenu(), SettingsMenu::about), nullptr);
    EXPECT_TRUE (isTicked (editor.getSettingsMenu(), SettingsMenu::audioDimming));
    EXPECT_FALSE (isTicked (editor.getSettingsMenu(), SettingsMenu::colourBlindMode));
    EXPECT_TRUE (isTicked (editor.getSettingsMenu(), SettingsMenu::themeModern));

    juce::MidiBuffer midi;
    juce::AudioBuffer<double> block (2, 512);
    // A new AudioBuffer has undefined contents, so it is cleared before it is processed.
    block.clear();
    // Processing a block is what takes the pending request.
    p.processBlock (block, midi);
    EXPECT_FALSE (p.isEngineDefaultsRequestPending());

    // The second click, nothing chosen in between: asked again, ticks read again.
    globalColorblindMode.store (1.0f);
    // The menu has to be built anew: the option was changed behind the editor's back, and a menu
    // kept from the first click would still show the old tick.
    editor.prepareSettingsMenu();
    EXPECT_TRUE (p.isEngineDefaultsRequestPending());
    EXPECT_TRUE (isTicked (editor.getSettingsMenu(), SettingsMenu::colourBlindMode));
}

TEST (EditorSettings, SetDefaultSizeWritesTheWidthIntoTheDefaultPresetAndTheState)
{
    EditorRig rig;
    auto& editor = rig.open();
    auto& p = *rig.processor;
    // One and a half times the opening size of 784 by 630, so the stored width cannot be mistaken
    // for the default.
    editor.setSize (1176, 945);
    // Cleared after the resize, so that the flag checked below can only have been raised by the
    // menu choice.
    p.setStateChangedFlag (false);

    editor.handleSettingsMenuResult (SettingsMenu::setDefaultSize);
    EXPECT_EQ (static_cast<int> (rig.extra (ids::windowWidth)), 1176);
    // The same width is kept twice: as a value in this instance's state and as text in the Default
    // preset.
    EXPECT_EQ (p.getDefaultPresetOption (ids::windowWidth, ids::extraSection).toString(), "1176");
    EXPECT_TRUE (p.isStateChangedFlagSet());
}

TEST (EditorSettings, OptionItemsReachTheProcessorTheModuleAndThePresetFiles)
{
    ModuleOptionsGuard guard;
    EditorRig rig;
    auto& editor = rig.open();
    auto& p = *rig.processor;
    globalColorblindMode.store (0.0f);
    // Lets jobs queued while the rig was being set up finish before the options change.
    waitForJobs (p);
    const auto defaultFile = rig.documents.presets().getChildFile ("Default.R573Preset");

    // Dimming starts out ticked, so choosing the item switches it off.
    editor.handleSettingsMenuResult (SettingsMenu::audioDimming);
    EXPECT_EQ (p.getAudioDimming(), 0.0f);
    editor.prepareSettingsMenu();
    EXPECT_FALSE (isTicked (editor.getSettingsMenu(), SettingsMenu::audioDimming));

    // Hiss Dim goes through its host parameter and the hidden switch.
    const bool hissBefore = editor.getHissDimButton().getToggleState();
    // The choice flips whatever state the switch had. The expectations are derived from
    // hissBefore, so they hold for either starting state.
    editor.handleSettingsMenuResult (SettingsMenu::hissDim);
    EXPECT_NE (editor.getHissDimButton().getToggleState(), hissBefore);
    EXPECT_FLOAT_EQ (parameterValue (p, ids::hissDim), hissBefore ? 0.0f : 1.0f);
    // One flip has to arrive in three places: the switch, the host parameter and the module-wide
    // value. The tick in the menu is checked after a rebuild.
    EXPECT_FLOAT_EQ (globalHissDim.load(), hissBefore ? 0.0f : 1.0f);
    editor.prepareSettingsMenu();
    EXPECT_EQ (isTicked (editor.getSettingsMenu(), SettingsMenu::hissDim), !hissBefore);

    // Colour-blind mode: the module-wide value at once, this window's artwork on
    // the next tick.
    editor.handleSettingsMenuResult (SettingsMenu::colourBlindMode);
    EXPECT_EQ (globalColorblindMode.load(), 1.0f);
    fireTimer (editor, PluginEditor::followTimer);
    for (int i = 0; i < PluginEditor::numColourBlindLooks; ++i)
    {
        // Not each of these looks belongs to a button. Those of another type are passed over here.
        if (auto* look = dynamic_cast<LAFs::ButtonLAF*> (editor.getColourBlindLook (i)))
        {
            EXPECT_EQ (look->colourBlind, 1) << i;
        }
    }

    editor.handleSettingsMenuResult (SettingsMenu::themeClassic);
    EXPECT_EQ (static_cast<int> (rig.extra (ids::meterTheme)), 2);
    editor.prepareSettingsMenu();
    EXPECT_TRUE (isTicked (editor.getSettingsMenu(), SettingsMenu::themeClassic));
    EXPECT_FALSE (isTicked (editor.getSettingsMenu(), SettingsMenu::themeModern));

    // The preset file is read only after the pool has drained, since a queued job may still be
    // writing to it.
    waitForJobs (p);
    const auto document = readPreset (defaultFile);
    ASSERT_NE (document, nullptr);
    // Stored options are one higher than the switch value: dimming off (0) is kept as 1 and
    // colour-blind on (1) as 2.
    EXPECT_EQ (entryValue (*document, ids::audioDimming), "1");
    // The expected text is made from a double in the same way as the entry, so the check does not
    // depend on how JUCE spells 2.0.
    EXPECT_EQ (entryValue (*document, ids::colourBlind), juce::var (2.0).toString());
    EXPECT_EQ (entryValue (*document, ids::meterTheme), "2");

    editor.handleSettingsMenuResult (SettingsMenu::themeModern);
    EXPECT_EQ (static_cast<int> (rig.extra (ids::meterTheme)), 1);
    // Waits again so that no write is still under way when the rig removes its documents folder.
    waitForJobs (p);
}

TEST (EditorSettings, SixGuidePathsUnderTheDocumentsFolder)
{
    EditorRig rig;
    auto& editor = rig.open();
    const auto folder = rig.documents.documents.getChildFile ("Quorvane/R573 KSV Tape/User Guides");
    // The order is part of the contract: three light guides, then the three dark ones in the same
    // language order. Index 4 is therefore the dark German guide, which the next test relies on.
    const char* endings[] = { "EN.pdf", "DE.pdf", "JA.pdf", "EN_D.pdf", "DE_D.pdf", "JA_D.pdf" };
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ (editor.getUserGuidePaths()[i],
                   folder.getChildFile (juce::String ("R573 KSV Tape User Guide-") + endings[i]).getFullPathName());
}

// An existing guide goes to the opener; an opener that fails changes nothing
// else: no warning, the state as it was.
TEST (EditorSettings, AnExistingGuideGoesToTheOpenerAndAFailingOpenerChangesNothing)
{
    EditorRig rig;
    auto& editor = rig.open();
    auto& p = *rig.processor;
    const juce::File guide (editor.getUserGuidePaths()[4]); // dark German
    ASSERT_TRUE (guide.getFileName().endsWith ("DE_D.pdf"));
    // The guides folder is created here, since the opener is only of interest for a guide that
    // exists.
    guide.getParentDirectory().createDirectory();
    // Plain text without a byte order mark and with unchanged line endings, so the file can be
    // compared literally at the end.
    guide.replaceWithText ("%PDF-1.4\n", false, false, "\n");

    juce::Array<juce::File> opened;
    // Replaces the editor's opener, so no viewer is started. It records the request and reports
    // failure.
    editor.openDocument = [&] (const juce::File& file)
    {
        opened.add (file);
        return false;
    };
    // Taken after the editor has opened, because opening itself writes entries into the state.
    const auto before = stateOf (p);
    editor.handleSettingsMenuResult (SettingsMenu::guideDarkGerman);
    ASSERT_EQ (opened.size(), 1);
    EXPECT_EQ (opened[0], guide);
    // The warning belongs to a missing file. A file that exists but could not be opened must not
    // raise it.
    EXPECT_EQ (editor.getMissingFileWarning(), nullptr);
    EXPECT_EQ (stateOf (p), before);
    EXPECT_EQ (guide.loadFileAsString(), "%PDF-1.4\n");
}

TEST (EditorSettings, TheWarningTellsTheFileDoesNotExist)
{
    juce::DialogWindow::LaunchOptions options;
    // The set-up is a static function that fills in launch options, so the dialog can be checked
    // without an editor or a visible window.
    PluginEditor::setUpMissingFileWarning (options);
    EXPECT_EQ (options.dialogTitle, "WARNING");
    EXPECT_EQ (options.dialogBackgroundColour, juce::Colour (0xff555555));
    EXPECT_TRUE (options.escapeKeyTriggersCloseButton);
    EXPECT_TRUE (options.useNativeTitleBar);
    EXPECT_TRUE (options.resizable);
    EXPECT_FALSE (options.useBottomRightCornerResizer);
    // The options own the content component, so the label is only borrowed here.
    auto* label = dynamic_cast<juce::Label*> (options.content.get());
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "File does not exist!");
    EXPECT_EQ (label->getWidth(), 300);
    EXPECT_EQ (label->getHeight(), 200);
    EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (0xfff5f5f5));
}

// The menu answers after the editor may have gone (the host closed it with the
// menu open): then the answer must do nothing.
TEST (EditorSettings, TheMenuCallbackDoesNothingOnceTheEditorIsGone)
{
    EditorRig rig;
    rig.open();
    // The callback is made while the editor lives and is called after it has been destroyed, so it
    // must notice that the editor is gone before touching it.
    auto callback = rig.editor->makeSettingsMenuCallback();
    rig.close();
    // The 0 is what JUCE passes when a menu is dismissed without a choice.
    for (int result : { 1, 4, 17, 18, 19, 20, 21, 22, 0 })
        callback (result);
    // There is no value to check: the test passes if none of the calls touches the destroyed
    // editor and crashes.
    SUCCEED();
}

TEST (EditorSettings, AboutShowsOverABlurredPictureAndAnyClickButOnTheLinkHidesIt)
{
    EditorRig rig;
    auto& editor = rig.open();
    // One tick with no request pending, to show that the About window does not appear by itself.
    fireTimer (editor, PluginEditor::followTimer);
    auto& about = editor.getVersionWindow();
    EXPECT_EQ (about.getParentComponent(), &editor);
    EXPECT_FALSE (about.isVisible());

    // Half the main page's width and its height, in the middle of the window.
    const auto mainPage = PluginGUI::layoutFor (784, 630, 630, true, false).mainPage;
    // The layout is asked for a window of 784 by 630 at design height 630, with the effects page
    // shown and the bar hidden, which is how a fresh editor opens.
    EXPECT_EQ (about.getWidth(), mainPage.getWidth() / 2);
    EXPECT_EQ (about.getHeight(), mainPage.getHeight());
    EXPECT_EQ (about.getX(), (784 - about.getWidth()) / 2);
    EXPECT_EQ (about.getY(), (630 - about.getHeight()) / 2);

    editor.handleSettingsMenuResult (SettingsMenu::about);
    // The menu choice only leaves a request and takes the snapshot. The windows are swapped on the
    // next tick, so the picture is taken while the content is still visible.
    EXPECT_EQ (about.showRequest, 1);
    EXPECT_EQ (editor.getAboutSnapshot().getBounds(), editor.getLocalBounds());
    fireTimer (editor, PluginEditor::followTimer); // within 50 ms
    EXPECT_TRUE (about.isVisible());
    EXPECT_FALSE (editor.getContent().isVisible());
    EXPECT_FALSE (editor.getSettingsButton().isVisible());
    EXPECT_FALSE (editor.getAbSwitchButton().isVisible());

    // The window shows the picture, veiled; the About window over it.
    const auto shown = paintComponent (editor);
    // With the content hidden, any brightness outside the About window has to come from the
    // snapshot the editor paints.
    EXPECT_GT (brightness (shown, about.getBounds()), 0.01f);
    EXPECT_GT (brightness (shown, { 0, 0, 784, 40 }), 0.0f);

    // The link is a child of the About window, and a click on it must not count as a click to
    // dismiss.
    clickOn (editor, about.getLink());
    fireTimer (editor, PluginEditor::followTimer);
    EXPECT_TRUE (about.isVisible());

    // As with showing, the click leaves a request and the following tick acts on it.
    clickOn (editor, about);
    fireTimer (editor, PluginEditor::followTimer);
    EXPECT_FALSE (about.isVisible());
    EXPECT_TRUE (editor.getContent().isVisible());
    EXPECT_TRUE (editor.getSettingsButton().isVisible());

    // A click on the content closes it too.
    editor.handleSettingsMenuResult (SettingsMenu::about);
    // The other timer is used on purpose here: either one of the two carries out a pending
    // request.
    fireTimer (editor, PluginEditor::visibilityTimer);
    ASSERT_TRUE (about.isVisible());
    clickOn (editor, editor.getContent());
    fireTimer (editor, PluginEditor::followTimer);
    EXPECT_FALSE (about.isVisible());
}

TEST (EditorSettings, AboutSizeFollowsTheWindow)
{
    EditorRig rig;
    auto& editor = rig.open();
    // Twice the design size in both directions, while the layout's design height argument stays at
    // 630.
    editor.setSize (1568, 1260);
    const auto mainPage = PluginGUI::layoutFor (1568, 1260, 630, true, false).mainPage;
    auto& about = editor.getVersionWindow();
    EXPECT_EQ (about.getWidth(), mainPage.getWidth() / 2);
    EXPECT_EQ (about.getHeight(), mainPage.getHeight());
    // Comparing the centres checks the position without repeating the rounding of the halves.
    EXPECT_EQ (about.getBounds().getCentre(), editor.getLocalBounds().getCentre());
}

//==============================================================================
TEST (EditorAbSlots, SwitchAndCopyThroughTheButtonsKeepTheWindowWidth)
{
    EditorRig rig;
    auto& editor = rig.open();
    auto& p = *rig.processor;
    // A width unlike the default, so that a slot switch which reset the window would be noticed.
    editor.setSize (1176, 945);
    auto& abSwitch = editor.getAbSwitchButton();
    auto& copy = editor.getAbCopyButton();
    ASSERT_FALSE (abSwitch.getToggleState());
    // Read before the change below, since slot B is expected to hold the untouched defaults.
    const float defaultWow = parameterValue (p, ids::wow);

    setParameter (p, ids::wow, 42.0f);
    abSwitch.setToggleState (true, juce::sendNotificationSync); // to B: the Default state
    EXPECT_EQ (p.getAbCurrentSlot(), 1);
    EXPECT_FLOAT_EQ (parameterValue (p, ids::wow), defaultWow);
    EXPECT_EQ (editor.getWidth(), 1176);
    EXPECT_EQ (static_cast<int> (rig.extra (ids::windowWidth)),
               1176); // written into the loaded state
    // The switch loads a state, so it must also end the pending mark that goes with a load.
    EXPECT_FALSE (p.isPresetLoadPending());

    // Copy while B is live goes into A; the switch stays at B.
    setParameter (p, ids::hiss, 25.0f);
    copy.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (abSwitch.getToggleState());
    // The copy is compared as a whole state, taken while B is live, and not by single parameters.
    EXPECT_EQ (p.getAbStateA(), stateOf (p));

    abSwitch.setToggleState (false, juce::sendNotificationSync); // back to A
    EXPECT_EQ (p.getAbCurrentSlot(), 0);
    // Hiss was set while B was live, so finding 25 in A proves the copy arrived. The tolerance
    // allows for the value's way through the saved state.
    EXPECT_NEAR (parameterValue (p, ids::hiss), 25.0f, 1.0e-3f);
    EXPECT_EQ (editor.getWidth(), 1176);

    // Copy while A is live goes into B.
    setParameter (p, ids::wow, 12.0f);
    // The first copy left the button on, and setting it on again would notify nobody. It is turned
    // off silently first so that the next line is a real change.
    copy.setToggleState (false, juce::dontSendNotification);
    copy.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (p.getAbStateB(), stateOf (p));
}

TEST (EditorAbSlots, AReopenedEditorShowsTheLiveSlotAndTheCopyButtonsAlternateFrames)
{
    EditorRig rig;
    auto& editor = rig.open();
    auto& p = *rig.processor;
    auto& look = editor.getAbCopyLAF();
    // The off picture at opening, with A live, is the reference for all later comparisons.
    const auto copyToB = look.getOffImage();

    editor.getAbSwitchButton().setToggleState (true, juce::sendNotificationSync);
    ASSERT_FALSE (look.getOffImage().isNull());
    EXPECT_FALSE (samePixels (look.getOffImage(),
                              copyToB)); // the copy-to-A picture while B is live

    // The live slot belongs to the processor and outlasts the window. The editor and look
    // references from before are dead after this call.
    rig.close();
    auto& reopened = rig.open();
    EXPECT_EQ (p.getAbCurrentSlot(), 1);
    EXPECT_TRUE (reopened.getAbSwitchButton().getToggleState());
    EXPECT_FALSE (samePixels (reopened.getAbCopyLAF().getOffImage(), copyToB));

    // Going back to A must bring back the first picture, also in an editor that was opened with B
    // live.
    reopened.getAbSwitchButton().setToggleState (false, juce::sendNotificationSync);
    EXPECT_TRUE (samePixels (reopened.getAbCopyLAF().getOffImage(), copyToB));
}
