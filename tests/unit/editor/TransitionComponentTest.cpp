/*
 * Takes the black fade overlay through its phases without waiting for real time. Starting it lays
 * it over a parent and runs a fade-in timer, which hands over to a one-shot callback timer and
 * that to a fade-out timer. The tests fire whichever timer is running by hand and watch the alpha,
 * the callback count and the timer order. Other tests restart it in mid-phase, paint it, look for
 * the component under a point and enlarge the parent.
 */
#include "editor/TransitionComponent.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
using T = TransitionComponent;

// Runs the overlay's timers by hand in the order they would fire, one 5 ms step at a time,
// until none runs; returns the alpha after each step and counts the callbacks.
struct Run
{
    // Both lists grow together: alphas[i] is the alpha just after the callback of timers[i].
    std::vector<float> alphas;
    std::vector<int> timers;
};

// The step limit keeps a timer that never stops from hanging the test; a full run takes 21 steps.
Run runToTheEnd (TransitionComponent& overlay, int maxSteps = 100)
{
    Run run;
    for (int i = 0; i < maxSteps; ++i)
    {
        int timer = -1;
        // One timer is fired per step. Should several run at once, the last in this list is taken.
        for (int id : { T::fadeInTimer, T::callbackTimer, T::fadeOutTimer })
            if (overlay.isTimerRunning (id))
                timer = id;
        if (timer < 0)
            break;
        // An EXPECT, since ASSERT can't be used in a function that returns a value.
        EXPECT_EQ (overlay.getTimerInterval (timer), T::stepIntervalMs);
        testsupport::fireTimer (overlay, timer);
        run.timers.push_back (timer);
        run.alphas.push_back (overlay.getAlpha());
    }
    return run;
}

int count (const std::vector<int>& timers, int id)
{
    return static_cast<int> (std::count (timers.begin(), timers.end(), id));
}

// A parent with one control and the overlay, none of it on the desktop, so no display is needed.
struct Editor
{
    Editor()
    {
        // The position is off the origin, so bounds taken from the parent's position instead of
        // its own corner would show up as 30, 40.
        window.setBounds (30, 40, 784, 630);
        window.setVisible (true);
        window.addAndMakeVisible (control);
        control.setBounds (100, 100, 60, 38);
        // Captures this, so the rig has to stay where it was built.
        overlay.callback = [this] { ++callbacks; };
    }
    // Declared before the overlay and so destroyed after it: the overlay goes while its parent
    // still exists.
    juce::Component window;
    juce::Component control;
    TransitionComponent overlay;
    int callbacks = 0;
};
} // namespace

TEST (TransitionComponent, TenStepsInOneForTheCallbackTenOut)
{
    Editor editor;
    editor.overlay.start (editor.window);
    EXPECT_TRUE (editor.overlay.isVisible());
    EXPECT_EQ (editor.overlay.getParentComponent(), &editor.window);
    // The overlay is three times as high as its parent, here 1890 for 630.
    EXPECT_EQ (editor.overlay.getBounds(), juce::Rectangle<int> (0, 0, 784, 3 * 630));

    // No alpha is negative, so this value left over would mean the callback never ran.
    float alphaAtCallback = -1.0f;
    // Replaces the rig's callback, so it has to do the counting as well.
    editor.overlay.callback = [&]
    {
        ++editor.callbacks;
        alphaAtCallback = editor.overlay.getAlpha();
    };
    const auto run = runToTheEnd (editor.overlay);
    // Stops on a wrong count, because entries 9 and 10 are read below.
    ASSERT_EQ (run.timers.size(), 21u);
    EXPECT_EQ (count (run.timers, T::fadeInTimer), 10);
    EXPECT_EQ (count (run.timers, T::callbackTimer), 1);
    EXPECT_EQ (count (run.timers, T::fadeOutTimer), 10);
    EXPECT_EQ (run.timers[10], T::callbackTimer);
    // Compared exactly, unlike the steps before it: the tenth step has to land on full opacity
    // despite the rounding of the sums.
    EXPECT_EQ (run.alphas[9], 1.0f);
    EXPECT_EQ (alphaAtCallback, 1.0f) << "the callback runs while the overlay is opaque";
    EXPECT_EQ (editor.callbacks, 1);
    EXPECT_EQ (run.alphas.back(), 0.0f);
    // Entry 0 is 0.1 and entry 8 is 0.9, within a tolerance for the repeated float additions.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR (run.alphas[static_cast<size_t> (i)], 0.1f * static_cast<float> (i + 1), 1.0e-5f);
    EXPECT_TRUE (editor.overlay.isVisible()) << "it stays a visible child, drawing nothing";
}

TEST (TransitionComponent, PaintsBlackAtItsAlpha)
{
    Editor editor;
    editor.overlay.start (editor.window);
    // Paints afresh on each call and samples the middle pixel, so it reflects the alpha of that
    // moment.
    const auto blackness = [&]
    {
        const auto image = testsupport::paintComponent (editor.overlay, 50, 50);
        return image.getPixelAt (25, 25);
    };
    EXPECT_EQ (blackness().getAlpha(), 0);
    for (int i = 0; i < 5; ++i)
        testsupport::fireTimer (editor.overlay, T::fadeInTimer);
    EXPECT_EQ (blackness().getAlpha(), juce::roundToInt (editor.overlay.getAlpha() * 255.0f));
    // Five steps give about 0.5, and 0.5 * 255 is 127.5, so rounding may fall on either side.
    EXPECT_NEAR (blackness().getAlpha(), 128, 1);
    EXPECT_EQ (blackness().getBrightness(), 0.0f);
    for (int i = 0; i < 5; ++i)
        testsupport::fireTimer (editor.overlay, T::fadeInTimer);
    EXPECT_EQ (blackness().getAlpha(), 255);
}

TEST (TransitionComponent, ClicksPassThroughDuringAndAfter)
{
    Editor editor;
    editor.overlay.start (editor.window);
    // The control spans 100 to 160 across and 100 to 138 down, so this point is inside it and
    // under the overlay.
    EXPECT_EQ (editor.window.getComponentAt (120, 110), &editor.control);
    for (int i = 0; i < 10; ++i)
        testsupport::fireTimer (editor.overlay, T::fadeInTimer);
    EXPECT_EQ (editor.window.getComponentAt (120, 110), &editor.control) << "opaque";
    runToTheEnd (editor.overlay);
    EXPECT_EQ (editor.window.getComponentAt (120, 110), &editor.control) << "after";
    // Outside the control the window itself is hit, not the overlay that still covers it.
    EXPECT_EQ (editor.window.getComponentAt (400, 300), &editor.window);
}

TEST (TransitionComponent, ARestartDuringTheFadeOutStillEndsAtZero)
{
    Editor editor;
    editor.overlay.start (editor.window);
    for (int i = 0; i < 10; ++i)
        testsupport::fireTimer (editor.overlay, T::fadeInTimer);
    testsupport::fireTimer (editor.overlay, T::callbackTimer);
    for (int i = 0; i < 4; ++i)
        testsupport::fireTimer (editor.overlay, T::fadeOutTimer);
    // Four steps down from 1.0 leave 0.6.
    EXPECT_NEAR (editor.overlay.getAlpha(), 0.6f, 1.0e-5f);
    EXPECT_EQ (editor.callbacks, 1);

    // The user clicks the other expand toggle while the veil lifts.
    editor.overlay.start (editor.window);
    // With both timers running, one would raise the alpha while the other lowered it.
    EXPECT_FALSE (editor.overlay.isTimerRunning (T::fadeOutTimer));
    EXPECT_TRUE (editor.overlay.isTimerRunning (T::fadeInTimer));
    const auto run = runToTheEnd (editor.overlay);
    // It fades in from where it was (0.6: four or five steps, as the float sums fall), then
    // the callback, then the ten steps out.
    EXPECT_GE (count (run.timers, T::fadeInTimer), 4);
    EXPECT_LE (count (run.timers, T::fadeInTimer), 5);
    EXPECT_EQ (count (run.timers, T::callbackTimer), 1);
    EXPECT_EQ (count (run.timers, T::fadeOutTimer), 10);
    // One callback from the first run and one from the restart.
    EXPECT_EQ (editor.callbacks, 2);
    EXPECT_EQ (editor.overlay.getAlpha(), 0.0f);
    EXPECT_TRUE (testsupport::isBlank (testsupport::paintComponent (editor.overlay, 50, 50)));
}

TEST (TransitionComponent, ARestartWithTheCallbackPendingRunsItOnce)
{
    Editor editor;
    editor.overlay.start (editor.window);
    for (int i = 0; i < 10; ++i)
        testsupport::fireTimer (editor.overlay, T::fadeInTimer);
    // The tenth step has started the callback timer, but it hasn't fired yet.
    ASSERT_TRUE (editor.overlay.isTimerRunning (T::callbackTimer));
    editor.overlay.start (editor.window);
    // The restart drops the pending callback; the new run brings its own, which makes one in
    // total.
    EXPECT_FALSE (editor.overlay.isTimerRunning (T::callbackTimer));
    const auto run = runToTheEnd (editor.overlay);
    EXPECT_EQ (count (run.timers, T::callbackTimer), 1);
    EXPECT_EQ (editor.callbacks, 1);
    EXPECT_EQ (editor.overlay.getAlpha(), 0.0f);
}

TEST (TransitionComponent, CoversAGrownParentFromItsOwnCorner)
{
    Editor editor;
    editor.overlay.start (editor.window);
    runToTheEnd (editor.overlay);
    // Twice the size in both directions; the overlay is measured after the next start.
    editor.window.setSize (1568, 1260);
    editor.overlay.start (editor.window);
    EXPECT_EQ (editor.overlay.getBounds(), juce::Rectangle<int> (0, 0, 1568, 3 * 1260));
    // The control and the overlay: a second start must not add another child.
    EXPECT_EQ (editor.window.getNumChildComponents(), 2) << "added once";
    // Started without a callback, it fades in and out all the same.
    editor.overlay.callback = nullptr;
    runToTheEnd (editor.overlay);
    EXPECT_EQ (editor.overlay.getAlpha(), 0.0f);
}
