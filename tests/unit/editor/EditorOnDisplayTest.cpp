/*
 * Runs the real editor against a live X server, and each test skips itself when no display is
 * there. XKeyboard injects key changes over its own X connection, while EditorOnScreen hands mouse
 * events straight to the window's peer. The suspension tests then fire the content's suspension
 * timer by hand, and that tick compares keys and mouse with the parameter's state. The order is
 * always input first, timer second, check last. Sizes are computed from the primary display's user
 * area, so they hold on whatever screen the tests run on.
 */
#include "editor/ModifierKeysNow.h"
#include "editor/PluginEditor.h"
#include "processor/Identifiers.h"
#include "tests/support/DisplayForTests.h"
#include "tests/unit/editor/EditorTestRig.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cmath>

// The editor window on the X display: its size limits from the real display, and parameter
// suspension with the keyboard as the X server has it (keys pressed and released through
// the server's test extension) and the mouse through the window's own event path.

namespace
{
// Holds keys down on the X server as a user's hand would, whichever window has the focus,
// and lets them all go at the end.
class XKeyboard
{
public:
    // A null name makes Xlib take the display from the environment. Failure leaves a null pointer
    // instead of throwing, which ok() reports.
    XKeyboard()
        : display (XOpenDisplay (nullptr))
    {
    }

    ~XKeyboard()
    {
        // Pressed keys are state of the server, not of this connection, so a key left down by a
        // failed assertion would still be held for the next test. This runs before the connection
        // is closed, and set() ignores a null display.
        for (KeySym key : { KeySym (XK_Control_L), KeySym (XK_Alt_L), KeySym (XK_Shift_L) })
            set (key, false);
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool ok() const
    {
        int event = 0, error = 0, major = 0, minor = 0;
        // The null check must come first because the extension query dereferences the display. The
        // four out values are required by the call but not used.
        return display != nullptr && XTestQueryExtension (display, &event, &error, &major, &minor) != False;
    }

    void set (KeySym key, bool down)
    {
        if (display == nullptr)
            return;
        // The test extension takes keycodes, so the key symbol is first mapped through the
        // server's current keyboard layout.
        XTestFakeKeyEvent (display, XKeysymToKeycode (display, key), down ? True : False, CurrentTime);
        // Xlib buffers requests. Waiting for the server here ensures that a reader on another
        // connection already sees the new key state when set() returns.
        XSync (display, False);
    }

private:
    // Owned by this object, and null when the display could not be opened.
    Display* display;
};

// The editor as a window of its own on the desktop.
struct EditorOnScreen
{
    EditorOnScreen()
    {
        // Parks the real pointer away from the window, which covers about (40, 40) to (824, 670),
        // so that genuine pointer events do not mix with those sent through mouse().
        juce::Desktop::setMousePosition ({ 1800, 1100 });
        auto& editor = rig.open();
        editor.setTopLeftPosition (40, 40);
        editor.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor.setVisible (true);
        // The server maps a window asynchronously, so the message loop has to run before the
        // editor counts as showing.
        testsupport::dispatchUntil ([&] { return editor.isShowing(); });
        testsupport::dispatchMessages (100);
    }

    // The body runs before the rig member is destroyed, so the native window goes while the editor
    // still exists. The null check covers a rig that was closed earlier.
    ~EditorOnScreen()
    {
        if (rig.editor != nullptr)
            rig.editor->removeFromDesktop();
    }

    // The window's own mouse path, as the X server's pointer events reach it.
    void mouse (juce::Component& on, juce::Point<float> at, juce::ModifierKeys buttons)
    {
        // The buttons argument is the whole set held after the event: going from none to left is a
        // press, left to left at another point is a drag, and left to none is a release.
        auto& editor = *rig.editor;
        auto* peer = editor.getPeer();
        // A fatal assertion leaves only this helper, not the calling test.
        ASSERT_NE (peer, nullptr);
        // The peer expects window coordinates, so the point is converted from the child's own
        // space.
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, editor.getLocalPoint (&on, at), buttons,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    testsupport::EditorRig rig;
};

// Carries no Ctrl or Alt flag, so the mouse events themselves never claim that the keys are held.
const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

// Callers must have checked for a display first, since the primary display pointer is dereferenced
// unchecked.
juce::Rectangle<int> primaryUserArea()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
}
} // namespace

TEST (PluginEditorOnDisplay, OpensAtTheStoredWidthWithinTheDisplaysLimits)
{
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "needs an X display (tools/test.sh runs the *OnDisplay suites under xvfb-run)";

    const auto area = primaryUserArea();
    struct Case
    {
        juce::var width;
        int effects, bar; // stored expand entries, 0 for none
        int designHeight;
    };
    // The stored widths cover an absent entry, a usable number, one above the int range, a
    // negative, text and a huge double. The design heights follow from the expand entries: 300
    // with both pages hidden, 457 with the bar alone, 630 with the effects page alone and 787 with
    // both.
    for (const auto& c :
         { Case { {}, 0, 0, 630 }, Case { 1176, 1, 1, 300 }, Case { 2147483648.0, 0, 0, 630 }, Case { -5, 0, 0, 630 },
           Case { "abc", 0, 0, 630 }, Case { 1.0e300, 2, 2, 787 }, Case { 1000, 1, 2, 457 } })
    {
        SCOPED_TRACE (c.width.toString());
        testsupport::EditorRig rig;
        if (!c.width.isVoid())
            rig.setExtra (ids::windowWidth, c.width);
        if (c.effects != 0)
            rig.setExtra (ids::expandFx, c.effects);
        if (c.bar != 0)
            rig.setExtra (ids::expandLowerBar, c.bar);
        auto& editor = rig.open();

        const int maxWidth = juce::jmax (784, static_cast<int> (0.9 * area.getWidth()));
        const int maxHeight = juce::jmax (c.designHeight, static_cast<int> (0.9 * area.getHeight()));
        // The height limit also bounds the width. On a 1920 by 1200 area with design height 630,
        // maxWidth is 1728 and maxHeight 1080, so widest is min (1728, 1080 * 784 / 630) = 1344.
        // It cannot fall under 784 because maxHeight is at least the design height.
        const int widest = juce::jmin (maxWidth, static_cast<int> (maxHeight * 784.0 / c.designHeight));
        // An absent entry and "abc" both convert to 0 and so take the same default path as -5.
        const double stored = static_cast<double> (c.width);
        // The value is capped as a double before the cast, because converting 1.0e300 or
        // 2147483648.0 to int is undefined.
        const int expectedWidth =
            stored > 0.0 ? juce::jlimit (784, widest, static_cast<int> (juce::jmin (stored, 1.0e6))) : 784;
        EXPECT_EQ (editor.getWidth(), expectedWidth);
        // The height is truncated: width 1000 at design height 457 gives 582.9, hence 582.
        EXPECT_EQ (editor.getHeight(), static_cast<int> (expectedWidth / 784.0 * c.designHeight));
        EXPECT_EQ (editor.getConstrainer()->getMaximumWidth(), maxWidth);
        EXPECT_EQ (editor.getConstrainer()->getMaximumHeight(), maxHeight);
        EXPECT_EQ (editor.getConstrainer()->getMinimumWidth(), 784);
        EXPECT_EQ (editor.getConstrainer()->getMinimumHeight(), c.designHeight);
        EXPECT_TRUE (editor.isResizable());
    }
}

TEST (PluginEditorOnDisplay, A1176WideStateWithBothPagesHiddenOpensAt1176By450)
{
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "needs an X display (tools/test.sh runs the *OnDisplay suites under xvfb-run)";
    // These are the smallest areas whose 90 percent still holds the window: 0.9 * 1307 is 1176.3
    // and 0.9 * 500 is 450.
    if (primaryUserArea().getHeight() < 500 || primaryUserArea().getWidth() < 1307)
        GTEST_SKIP() << "the display is too small for a 1176-wide window";
    testsupport::EditorRig rig;
    rig.setExtra (ids::windowWidth, 1176);
    rig.setExtra (ids::expandFx, 1);
    rig.setExtra (ids::expandLowerBar, 1);
    auto& editor = rig.open();
    // 1176 is 1.5 times the design width of 784, and 1.5 * 300 gives the height of 450.
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1176, 450));
}

TEST (PluginEditorOnDisplay, TheKeyboardIsReadFromTheServer)
{
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "needs an X display (tools/test.sh runs the *OnDisplay suites under xvfb-run)";
    XKeyboard keyboard;
    if (!keyboard.ok())
        GTEST_SKIP() << "the X server has no test extension";
    EditorOnScreen screen; // JUCE's own connection to the display is open

    // Establishes that Ctrl starts released, otherwise the check after the press would prove
    // nothing.
    EXPECT_FALSE (readModifierKeysNow().isCtrlDown());
    // The test dispatches no messages between a key change and its reading, so the answer cannot
    // come from key events delivered to the window.
    keyboard.set (XK_Control_L, true);
    keyboard.set (XK_Alt_L, true);
    EXPECT_TRUE (readModifierKeysNow().isCtrlDown());
    EXPECT_TRUE (readModifierKeysNow().isAltDown());
    // Releasing the keys one at a time shows that each flag is read on its own.
    keyboard.set (XK_Alt_L, false);
    EXPECT_TRUE (readModifierKeysNow().isCtrlDown());
    EXPECT_FALSE (readModifierKeysNow().isAltDown());
    keyboard.set (XK_Control_L, false);
    EXPECT_FALSE (readModifierKeysNow().isCtrlDown());
}

TEST (PluginGUIOnDisplay, CtrlAltPressSuspendsAndLettingGoOfTheKeysRestores)
{
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "needs an X display (tools/test.sh runs the *OnDisplay suites under xvfb-run)";
    XKeyboard keyboard;
    if (!keyboard.ok())
        GTEST_SKIP() << "the X server has no test extension";
    EditorOnScreen screen;
    auto& processor = *screen.rig.processor;
    auto& gui = screen.rig.editor->getContent();
    auto& knob = gui.getHissKnob();
    testsupport::setParameter (processor, ids::hiss, 30.0f);
    const auto value = knob.getValue();
    const juce::Point<float> at (static_cast<float> (knob.getWidth()) * 0.5f,
                                 static_cast<float> (knob.getHeight()) * 0.3f);

    // Nothing without a press, whatever the keys.
    keyboard.set (XK_Control_L, true);
    keyboard.set (XK_Alt_L, true);
    testsupport::fireTimer (gui, PluginGUI::suspensionTimer);
    EXPECT_TRUE (processor.getParameterState (ids::hiss));

    // The event without buttons first brings the pointer over the knob, and the next one is then
    // seen as a press there.
    screen.mouse (knob, at, {});
    screen.mouse (knob, at, left);
    // Passing false asks about the knob itself and not its children. Without a registered press
    // the suspension checks below would be meaningless.
    ASSERT_TRUE (knob.isMouseButtonDown (false));
    testsupport::fireTimer (gui, PluginGUI::suspensionTimer);
    EXPECT_FALSE (processor.getParameterState (ids::hiss));
    // Slot 196 reads 0 while hiss is suspended and the parameter's 30 again once it is restored.
    EXPECT_FLOAT_EQ (processor.getSettingValues().get (196), 0.0f);
    EXPECT_FALSE (knob.isEnabled());

    // The drag goes on but the knob no longer follows it.
    screen.mouse (knob, at.translated (0.0f, -50.0f), left);
    // The button goes up here while the keys stay down. The later checks still find hiss
    // suspended, so it is the keys that hold the suspension.
    screen.mouse (knob, at.translated (0.0f, -50.0f), {});
    EXPECT_EQ (knob.getValue(), value);

    keyboard.set (XK_Alt_L, false);
    testsupport::fireTimer (gui, PluginGUI::suspensionTimer);
    EXPECT_FALSE (processor.getParameterState (ids::hiss)) << "Ctrl still held";
    keyboard.set (XK_Control_L, false);
    testsupport::fireTimer (gui, PluginGUI::suspensionTimer);
    EXPECT_TRUE (processor.getParameterState (ids::hiss));
    EXPECT_FLOAT_EQ (processor.getSettingValues().get (196), 30.0f);
    EXPECT_TRUE (knob.isEnabled());
}

TEST (PluginGUIOnDisplay, KeysLetGoOverAnotherWindowEndTheSuspension)
{
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "needs an X display (tools/test.sh runs the *OnDisplay suites under xvfb-run)";
    EditorOnScreen screen;
    auto& processor = *screen.rig.processor;
    auto& gui = screen.rig.editor->getContent();

    // Suspended while Ctrl and Alt were held; the keys then went up while another
    // application had the focus, so the window's last-known keys still say held.
    processor.setParameterState (ids::hiss, 0);
    gui.getHissKnob().setEnabled (false);
    // Fakes JUCE's process-wide record of the modifiers. No key is pressed on the server, so the
    // tick can restore hiss only by looking past this record.
    juce::ModifierKeys::currentModifiers =
        juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier);

    testsupport::fireTimer (gui, PluginGUI::suspensionTimer);
    EXPECT_TRUE (processor.getParameterState (ids::hiss));
    EXPECT_TRUE (gui.getHissKnob().isEnabled());
    // The record is static and would otherwise leak into later tests in the same process.
    juce::ModifierKeys::currentModifiers = {};
}
