// The settings menu and the missing-guide warning in real windows: these need
// an X display (tools/test.sh gives the gui-labelled tests one) and skip
// without.

#include "editor/PluginEditor.h"
#include "editor/SettingsMenu.h"
#include "tests/support/DisplayForTests.h"
#include "tests/unit/editor/EditorTestRig.h"

#include <gtest/gtest.h>

namespace
{
// The editor in a window of its own on the display, as a host shows it.
struct WindowRig
{
    WindowRig()
    {
        auto& editor = rig.open();
        window = std::make_unique<juce::DocumentWindow> ("editor", juce::Colours::black, 0, true);
        window->setUsingNativeTitleBar (true);
        window->setContentNonOwned (&editor, true);
        window->setTopLeftPosition (100, 100);
        window->setVisible (true);
        // A popup closes itself while no window of the process has the focus, which
        // a bare X server hands out only when asked.
        window->toFront (true);
        testsupport::dispatchUntil ([] { return juce::Process::isForegroundProcess(); });
    }

    ~WindowRig()
    {
        closeEditor();
        window.reset();
        testsupport::dispatchMessages (50);
    }

    void closeEditor()
    {
        if (window != nullptr)
            window->clearContentComponent();
        rig.close();
    }

    testsupport::EditorRig rig;
    std::unique_ptr<juce::DocumentWindow> window;
};
} // namespace

TEST (SettingsMenuOnDisplay, TheButtonOpensTheMenuAndClosingTheEditorWithItOpenIsSafe)
{
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "no display";

    WindowRig w;
    auto& editor = *w.rig.editor;
    editor.getSettingsButton().triggerClick();
    juce::Component* menu = nullptr;
    testsupport::dispatchUntil (
        [&]
        {
            menu = testsupport::otherShowingWindow (*w.window);
            return menu != nullptr;
        });
    ASSERT_NE (menu, nullptr);
    EXPECT_TRUE (w.rig.processor->isEngineDefaultsRequestPending());
    EXPECT_NE (SettingsMenu::findItem (editor.getSettingsMenu(), SettingsMenu::themeClassic), nullptr);

    // The host closes the editor while the menu is open: the menu goes with it,
    // and its answer reaches nothing.
    w.closeEditor();
    testsupport::dispatchUntil ([&] { return testsupport::otherShowingWindow (*w.window) == nullptr; });
    EXPECT_EQ (testsupport::otherShowingWindow (*w.window), nullptr);
}

TEST (SettingsMenuOnDisplay, AMissingGuideShowsTheWarningWhichGoesWithTheEditor)
{
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "no display";

    WindowRig w;
    auto& editor = *w.rig.editor;
    bool opened = false;
    editor.openDocument = [&] (const juce::File&) { return opened = true; };
    ASSERT_FALSE (juce::File (editor.getUserGuidePaths()[4]).exists());

    editor.handleSettingsMenuResult (SettingsMenu::guideDarkGerman);
    EXPECT_FALSE (opened);
    juce::Component::SafePointer<juce::DialogWindow> warning (editor.getMissingFileWarning());
    ASSERT_NE (warning, nullptr);
    testsupport::dispatchUntil ([&] { return warning != nullptr && warning->isShowing(); });
    EXPECT_TRUE (warning->isShowing());
    EXPECT_EQ (warning->getName(), "WARNING");
    auto* label = dynamic_cast<juce::Label*> (warning->getContentComponent());
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "File does not exist!");

    // A second missing guide brings the same warning forward.
    editor.handleSettingsMenuResult (SettingsMenu::guidePrintEnglish);
    EXPECT_EQ (editor.getMissingFileWarning(), warning.getComponent());

    w.closeEditor();
    EXPECT_EQ (warning, nullptr);
    testsupport::dispatchMessages (50);
}
