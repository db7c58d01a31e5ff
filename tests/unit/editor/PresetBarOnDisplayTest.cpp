// The preset bar in a real window, its list a real popup: these need an X display
// (tools/test.sh gives the gui-labelled tests one) and skip without.

#include "tests/support/DisplayForTests.h"
#include "tests/unit/editor/PresetBarTestRig.h"

#include <gtest/gtest.h>

TEST (PresetBarOnDisplay, ChoosingFromTheOpenListLoadsAndClosingWithTheListOpenIsSafe)
{
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "no display";

    testsupport::PresetBarRig rig;
    rig.writePreset ("A", 1.0f);
    rig.writePreset ("b", 2.0f);
    rig.open();

    auto window = std::make_unique<juce::DocumentWindow> ("preset bar", juce::Colours::black, 0, true);
    window->setUsingNativeTitleBar (true);
    juce::Component content;
    content.setSize (600, 400);
    content.addAndMakeVisible (*rig.bar);
    rig.bar->setBounds (75, 8, 450, 38);
    window->setContentNonOwned (&content, true);
    window->setTopLeftPosition (100, 100);
    window->setVisible (true);
    // A popup closes itself while no window of the process has the focus, which a bare X
    // server hands out only when asked.
    window->toFront (true);
    testsupport::dispatchUntil ([] { return juce::Process::isForegroundProcess(); });

    // Opening the list draws its items: from then on a choice loads.
    EXPECT_EQ (rig.bar->getComboLAF().loadArmed, 0);
    rig.box().showPopup();
    juce::Component* popup = nullptr;
    testsupport::dispatchUntil (
        [&]
        {
            popup = testsupport::otherShowingWindow (*window);
            return popup != nullptr && rig.bar->getComboLAF().loadArmed == 1;
        });
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (rig.bar->getComboLAF().loadArmed, 1);

    // Down to the second item ("A") and return, as the keyboard chooses.
    popup->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    popup->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    popup->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    testsupport::dispatchUntil ([&] { return rig.box().getSelectedId() == 2; });
    EXPECT_EQ (rig.box().getSelectedId(), 2);
    EXPECT_FLOAT_EQ (rig.input(), 1.0f);
    rig.waitForOptionJobs();

    // The editor closes while the list is open.
    rig.box().showPopup();
    testsupport::dispatchUntil ([&] { return testsupport::otherShowingWindow (*window) != nullptr; });
    ASSERT_NE (testsupport::otherShowingWindow (*window), nullptr);
    content.removeChildComponent (rig.bar.get());
    rig.bar.reset();
    testsupport::dispatchUntil ([&] { return testsupport::otherShowingWindow (*window) == nullptr; });
    EXPECT_EQ (testsupport::otherShowingWindow (*window), nullptr);

    window->clearContentComponent();
    window.reset();
    testsupport::dispatchMessages (50);
}
