/*
 * Two tests run the complete editor as a real desktop window and compare what the effects page
 * shows with the processor's state. The fixture opens the window and waits until it is showing.
 * One test feeds mouse events to the window's peer and reads the result from the parameter, the
 * Bypass button and the lit key. The other changes the simulated transport and lets the message
 * loop run until the page and its reels have caught up. Both skip when there is no display.
 */
#include "editor/PluginEditor.h"
#include "processor/Identifiers.h"
#include "tests/support/DisplayForTests.h"
#include "tests/unit/editor/EditorTestRig.h"

#include <gtest/gtest.h>

// The effects page in the editor's own window on the X display: POWER clicked through the
// window's mouse path switches Bypass, and the deck follows the host's transport on the real
// message loop's timers.

namespace
{
struct EditorOnScreen
{
    EditorOnScreen()
    {
        juce::Desktop::setMousePosition ({ 1800, 1100 });
        auto& editor = rig.open();
        editor.setTopLeftPosition (40, 40);
        editor.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor.setVisible (true);
        testsupport::dispatchUntil ([&] { return editor.isShowing(); });
        testsupport::dispatchMessages (100);
    }

    // The body runs before the members are destroyed, so the window leaves the desktop while the
    // rig still holds the editor.
    ~EditorOnScreen()
    {
        if (rig.editor != nullptr)
            rig.editor->removeFromDesktop();
    }

    FXGUI& page() { return rig.editor->getContent().getEffectsPage(); }

    void click (juce::Component& on)
    {
        auto& editor = *rig.editor;
        auto* peer = editor.getPeer();
        // A failed assertion here returns from click() only; the calling test carries on.
        ASSERT_NE (peer, nullptr);
        // The peer takes positions relative to the editor, so the control's centre is converted
        // from its own coordinates first.
        const auto where = editor.getLocalPoint (&on, on.getLocalBounds().getCentre().toFloat());
        // No button, left button, no button: the pointer arrives, presses and releases, which
        // together make one click.
        for (const auto buttons : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                    juce::ModifierKeys() })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, buttons,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
        testsupport::dispatchMessages (30);
    }

    testsupport::EditorRig rig;
    // Must stay declared after rig, because its initialiser dereferences rig.processor.
    testsupport::HostTransport transport { *rig.processor };
};
} // namespace

TEST (EffectsPageOnDisplay, PowerClickedInTheWindowSwitchesBypassBothWays)
{
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "needs an X display (tools/test.sh runs the *OnDisplay suites under xvfb-run)";
    EditorOnScreen screen;
    auto& page = screen.page();
    ASSERT_TRUE (page.isShowing());

    // Bypass starts at 0, so the first click gives 1 with POWER dark, the second 0 with POWER lit,
    // and the third 1 again.
    for (float bypass : { 1.0f, 0.0f, 1.0f })
    {
        screen.click (page.getPowerArea());
        EXPECT_EQ (testsupport::parameterValue (*screen.rig.processor, ids::bypass), bypass);
        EXPECT_EQ (screen.rig.editor->getBypassButton().getToggleState(), bypass == 1.0f);
        EXPECT_EQ (page.isLit (FXGUI::powerKey), bypass == 0.0f);
    }
}

TEST (EffectsPageOnDisplay, TheDeckFollowsTheHostsTransportOnTheMessageLoop)
{
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "needs an X display (tools/test.sh runs the *OnDisplay suites under xvfb-run)";
    EditorOnScreen screen;
    auto& page = screen.page();
    auto& deck = page.getAnimation();
    auto& repaints = testsupport::RepaintCounter::installOn (page);
    const auto playKey = page.litKeyArea (FXGUI::playKey).getSmallestIntegerContainer();
    auto turning = [&]
    {
        return deck.isTimerRunning (TapeFXAnimation::leftReelTimer) &&
               deck.isTimerRunning (TapeFXAnimation::rightReelTimer);
    };
    EXPECT_FALSE (turning());

    // The host starts: PLAY lights, the reels spin up to 15 ips and turn.
    repaints.reset();
    screen.transport.setPlaying (true);
    EXPECT_TRUE (testsupport::dispatchUntil ([&] { return repaints.areas.containsRectangle (playKey); }));
    // Running timers alone are not enough: the speed is compared below only once the spin-up has
    // ended.
    EXPECT_TRUE (testsupport::dispatchUntil ([&] { return turning() && !deck.isSpinningUp(); }));
    EXPECT_NEAR (deck.getSpeed(), 1.02f, 1.0e-4f);
    const float position = deck.getLeftPosition();
    testsupport::dispatchMessages (200);
    EXPECT_NE (deck.getLeftPosition(), position);

    // It stops: the reels run down and stand, and the frame timers end.
    screen.transport.setPlaying (false);
    EXPECT_TRUE (testsupport::dispatchUntil ([&] { return !deck.isTimerRunning (TapeFXAnimation::leftReelTimer); }));
    EXPECT_FALSE (deck.isTimerRunning (TapeFXAnimation::rightReelTimer));
    // The speed rests at 0.432 rather than zero, so a standing deck is recognised by its stopped
    // timers, not by its speed.
    EXPECT_NEAR (deck.getSpeed(), 0.432f, 1.0e-4f);
    EXPECT_FALSE (page.isLit (FXGUI::playKey));
    EXPECT_TRUE (page.isLit (FXGUI::stopKey));
}
