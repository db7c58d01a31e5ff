#include "editor/PluginEditor.h"
#include "processor/Identifiers.h"
#include "tests/support/DisplayForTests.h"
#include "tests/unit/editor/EditorTestRig.h"

#include <gtest/gtest.h>

// The tape-effects bar in the editor's own window on the X display: clicks arrive through the
// window's mouse path, and the veil runs on the real message loop's timers.

namespace
{
// The whole editor, with the bar shown, as a window of its own on the desktop.
struct EditorWithBar
{
    EditorWithBar()
    {
        juce::Desktop::setMousePosition ({ 1800, 1100 });
        rig.setExtra (ids::expandLowerBar, 2);
        auto& editor = rig.open();
        editor.setTopLeftPosition (40, 40);
        editor.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor.setVisible (true);
        testsupport::dispatchUntil ([&] { return editor.isShowing(); });
        testsupport::dispatchMessages (100);
    }

    ~EditorWithBar()
    {
        if (rig.editor != nullptr)
            rig.editor->removeFromDesktop();
    }

    BarGUI& bar() { return rig.editor->getContent().getTapeBar(); }

    // A press and a release at a point of a control, through the window's own event path.
    void click (juce::Component& on, juce::Point<float> at)
    {
        auto& editor = *rig.editor;
        auto* peer = editor.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto where = editor.getLocalPoint (&on, at);
        for (const auto buttons : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                    juce::ModifierKeys() })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, buttons,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
        testsupport::dispatchMessages (30);
    }

    float parameter (const char* id) { return testsupport::parameterValue (*rig.processor, id); }

    testsupport::EditorRig rig;
};

// A point across a control at a fraction of its width, half-way down.
juce::Point<float> across (const juce::Component& c, float fraction)
{
    return { static_cast<float> (c.getWidth()) * fraction, static_cast<float> (c.getHeight()) * 0.5f };
}
} // namespace

TEST (TapeBarOnDisplay, ClicksInTheWindowReachTheirParametersAndTheDeadAreasStayDead)
{
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "needs an X display (tools/test.sh runs the *OnDisplay suites under xvfb-run)";
    EditorWithBar screen;
    auto& bar = screen.bar();
    ASSERT_TRUE (bar.isShowing());

    screen.click (bar.getFlangeSwitch(), across (bar.getFlangeSwitch(), 0.5f));
    EXPECT_EQ (screen.parameter (ids::flange), 1.0f);

    // Lo-fi SW answers on its legend window, not over the label beside it.
    screen.click (bar.getLofiSwitch(), across (bar.getLofiSwitch(), 0.85f));
    EXPECT_EQ (screen.parameter (ids::lofiSwitch), 0.0f);
    screen.click (bar.getLofiSwitch(), across (bar.getLofiSwitch(), 0.3f));
    EXPECT_EQ (screen.parameter (ids::lofiSwitch), 1.0f);

    screen.click (bar.getSlowArea(), across (bar.getSlowArea(), 0.5f));
    EXPECT_EQ (screen.parameter (ids::modulationMode), 1.0f); // "Slow"
    screen.click (bar.getFastArea(), across (bar.getFastArea(), 0.5f));
    EXPECT_EQ (screen.parameter (ids::modulationMode), 0.0f); // "Fast"

    // Beside the delay speeds' labels a click does nothing; on the lowest label it picks 30 ips.
    auto& speeds = bar.getDelayRate();
    const float speed = screen.parameter (ids::delayRate);
    ASSERT_NE (speed, 2.0f);
    screen.click (speeds, { static_cast<float> (speeds.getWidth()) * 0.7f,
                            static_cast<float> (speeds.getHeight()) * 5.0f / 6.0f });
    EXPECT_EQ (screen.parameter (ids::delayRate), speed);
    screen.click (speeds, { static_cast<float> (speeds.getWidth()) * 0.1f,
                            static_cast<float> (speeds.getHeight()) * 5.0f / 6.0f });
    EXPECT_EQ (screen.parameter (ids::delayRate), 2.0f);
}

TEST (TapeBarOnDisplay, TheVeilFadesInOnTheMessageLoopAndThenTheBarRestsUntilTheTapeIsBack)
{
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "needs an X display (tools/test.sh runs the *OnDisplay suites under xvfb-run)";
    EditorWithBar screen;
    auto& bar = screen.bar();
    auto& repaints = testsupport::RepaintCounter::installOn (bar);

    testsupport::setParameter (*screen.rig.processor, ids::tapeMode, 1.0f);
    EXPECT_TRUE (testsupport::dispatchUntil ([&] { return bar.getVeilOpacity() == BarGUI::veilOpacityThrough; }));
    // The group looks follow within their next tick; after that, nothing on the bar changes.
    testsupport::dispatchMessages (2 * BarGUI::groupLookIntervalMs);
    repaints.reset();
    testsupport::dispatchMessages (20 * BarGUI::veilIntervalMs);
    EXPECT_EQ (repaints.count, 0);

    testsupport::setParameter (*screen.rig.processor, ids::tapeMode, 0.0f);
    EXPECT_TRUE (testsupport::dispatchUntil ([&] { return bar.getVeilOpacity() == 0.0f; }));
    EXPECT_GT (repaints.count, 0);
}
