#include "editor/controls/MSlider.h"
#include "editor/lookandfeel/SliderLAF.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <functional>

// The knobs and switches in a real window on the X display, driven through the window's own
// mouse path (the peer, JUCE's mouse source, the component's listeners) with real timers:
// the order in which the slider and its look-and-feel hear a press, the hover fade, the
// switches answering at once, fine dragging, and nothing drawn while nothing changes.

namespace
{
int ignoreXError (::Display*, XErrorEvent*)
{
    // As a JUCE application does: without a window manager (Xvfb) some window hints name
    // atoms that do not exist, which is harmless.
    return 0;
}

bool haveDisplay()
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return false;
    static const bool prepared = []
    {
        XSetErrorHandler (ignoreXError);
        return true;
    }();
    juce::ignoreUnused (prepared);
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    XCloseDisplay (display);
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Pumps messages until the condition holds or the time is up; true when it held.
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pump (10);
    }
    return true;
}

// Counts the draws, to see what the window repaints.
struct CountingSliderLAF : LAFs::SliderLAF
{
    using LAFs::SliderLAF::SliderLAF;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int w, int h, float pos, float a0, float a1,
                           juce::Slider& s) override
    {
        ++draws;
        LAFs::SliderLAF::drawRotarySlider (g, x, y, w, h, pos, a0, a1, s);
    }
    int draws = 0;
};

// A page as the editor builds one: look-and-feels first, each installed before its slider
// has a parent, the geometry given after layout.
struct Page : juce::Component
{
    Page()
        : knobLAF (24, LAFs::SliderLAF::knob),
          tapeLAF (18, LAFs::SliderLAF::positionSwitch),
          focusLAF (28, LAFs::SliderLAF::steppingSwitch),
          knob ("qx_r573_wowperc_sldr"),
          tape ("qx_r573_tapemode_sldr"),
          focus ("qx_r573_widener_sldr")
    {
        for (auto [slider, laf] : { std::pair<MSlider*, LAFs::SliderLAF*> { &knob, &knobLAF },
                                    std::pair<MSlider*, LAFs::SliderLAF*> { &tape, &tapeLAF },
                                    std::pair<MSlider*, LAFs::SliderLAF*> { &focus, &focusLAF } })
        {
            slider->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            slider->setLookAndFeel (laf);
            addAndMakeVisible (*slider);
        }
        knob.setRange (0.0, 100.0, 0.1);
        knob.setValue (50.0);
        tape.setRange (0.0, 1.0, 1.0);
        focus.setRange (0.0, 2.0, 1.0);
        setSize (784, 300);
    }

    ~Page() override
    {
        for (auto* s : { &knob, &tape, &focus })
            s->setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff202124)); }

    void resized() override
    {
        knob.setBounds (100, 60, 45, 70);
        knob.setMouseDragSensitivity (140);
        knobLAF.setImageGeometry (45.0f, 70.0f, 0, 0, 0, 0);
        tape.setBounds (300, 40, 59, 95);
        tapeLAF.setImageGeometry (59.0f, 95.0f, 0, 0, 0, 0);
        focus.setBounds (500, 60, 29, 19);
        focusLAF.setImageGeometry (29.0f, 19.0f, 0, 0, 0, 0);
    }

    CountingSliderLAF knobLAF, tapeLAF, focusLAF;
    MSlider knob, tape, focus;
};

struct OnScreen
{
    OnScreen()
    {
        // The X pointer away from where the window opens (a fine drag moves the real
        // pointer back to where the drag began when it ends).
        juce::Desktop::setMousePosition ({ 1800, 1100 });
        pump (50);
        page.setTopLeftPosition (40, 40);
        page.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        page.setVisible (true);
        pump (300);
    }
    ~OnScreen() { page.removeFromDesktop(); }

    // The window's own mouse path, as the X server's events reach it.
    void mouse (juce::Component& on, juce::Point<float> at, juce::ModifierKeys buttons, juce::ModifierKeys keys = {})
    {
        juce::ModifierKeys::currentModifiers = keys.withFlags (buttons.getRawFlags());
        auto* peer = page.getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, page.getLocalPoint (&on, at),
                                keys.withFlags (buttons.getRawFlags()), juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    void click (juce::Component& on, juce::Point<float> at, juce::ModifierKeys button, juce::ModifierKeys keys = {})
    {
        mouse (on, at, {}, keys);
        mouse (on, at, button, keys);
        mouse (on, at, {}, keys);
    }

    Page page;
};

const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
} // namespace

TEST (ControlsOnDisplay, SwitchesAnswerAClickAtOnce)
{
    if (!haveDisplay())
        GTEST_SKIP() << "needs an X display (tools/test.sh runs the *OnDisplay suites under xvfb-run)";
    OnScreen window;
    auto& page = window.page;

    // Tape SW: the lower key, then the upper key, then a right click toggles. Each value is
    // there when the press returns, before any message runs.
    window.mouse (page.tape, { 30, 70 }, {});
    window.mouse (page.tape, { 30, 70 }, left);
    EXPECT_EQ (page.tape.getValue(), 1.0);
    window.mouse (page.tape, { 30, 70 }, {});
    EXPECT_FALSE (page.tape.isEnabled()) << "its own dragging is off after the first press";
    window.click (page.tape, { 30, 10 }, left);
    EXPECT_EQ (page.tape.getValue(), 0.0);
    window.click (page.tape, { 30, 10 }, right);
    EXPECT_EQ (page.tape.getValue(), 1.0);
    // A drag across the switch moves nothing.
    window.mouse (page.tape, { 30, 10 }, left);
    window.mouse (page.tape, { 30, 90 }, left);
    window.mouse (page.tape, { 30, 90 }, {});
    EXPECT_EQ (page.tape.getValue(), 0.0) << "the press on the upper key, nothing from the drag";

    // Stage Focus steps up with the left button and down with the right, wrapping.
    window.click (page.focus, { 10, 10 }, left);
    window.click (page.focus, { 10, 10 }, left);
    window.click (page.focus, { 10, 10 }, left);
    EXPECT_EQ (page.focus.getValue(), 0.0);
    window.click (page.focus, { 10, 10 }, right);
    EXPECT_EQ (page.focus.getValue(), 2.0);
}

TEST (ControlsOnDisplay, KnobsFollowTheMouseAndGoFineWithCtrlOrTheRightButton)
{
    if (!haveDisplay())
        GTEST_SKIP() << "needs an X display (tools/test.sh runs the *OnDisplay suites under xvfb-run)";
    OnScreen window;
    auto& knob = window.page.knob;

    const auto drag = [&] (juce::ModifierKeys button, juce::ModifierKeys keys)
    {
        knob.setValue (50.0);
        const juce::Point<float> start (22, 30);
        window.mouse (knob, start, {}, keys);
        window.mouse (knob, start, button, keys);
        for (int i = 1; i <= 14; ++i)
            window.mouse (knob, start.translated (0, static_cast<float> (-i)), button, keys);
        window.mouse (knob, start.translated (0, -14), {}, keys);
        juce::ModifierKeys::currentModifiers = {};
        return knob.getValue() - 50.0;
    };

    // 14 of 140 pixels: a tenth of the range.
    EXPECT_NEAR (drag (left, {}), 10.0, 0.11);
    const double fine = drag (left, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    EXPECT_GT (fine, 0.0);
    EXPECT_LT (fine, 1.0);
    const double rightFine = drag (right, {});
    EXPECT_GT (rightFine, 0.0);
    EXPECT_LT (rightFine, 1.0);
    EXPECT_TRUE (knob.isEnabled());
}

TEST (ControlsOnDisplay, ValueLabelFadesInOnHoverAndOutAfterTheMouseLeft)
{
    if (!haveDisplay())
        GTEST_SKIP() << "needs an X display (tools/test.sh runs the *OnDisplay suites under xvfb-run)";
    OnScreen window;
    auto& page = window.page;
    auto* label = page.knobLAF.getValueLabel();
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getAlpha(), 0.0f);

    window.mouse (page, { 700, 250 }, {});
    window.mouse (page.knob, { 22, 20 }, {});
    EXPECT_TRUE (pumpUntil ([&] { return label->getAlpha() == 1.0f; }, 3000)) << "shown while the mouse is over it";
    EXPECT_TRUE (label->isEditableOnSingleClick());

    // The mouse moves onto the label itself (a child of the knob): still over the knob.
    window.mouse (*label, label->getLocalBounds().getCentre().toFloat(), {});
    pump (1300);
    EXPECT_EQ (label->getAlpha(), 1.0f);

    // Away: it stays for a second, then fades out.
    window.mouse (page, { 700, 250 }, {});
    const auto leftAt = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (pumpUntil ([&] { return label->getAlpha() < 1.0f; }, 4000));
    EXPECT_GE (juce::Time::getMillisecondCounter() - leftAt, 1000u) << "no fade before the second is up";
    EXPECT_TRUE (pumpUntil ([&] { return label->getAlpha() == 0.0f; }, 4000));
    pump (100);
    EXPECT_FALSE (label->isEditableOnSingleClick());
}

TEST (ControlsOnDisplay, NothingIsDrawnWhileNothingChanges)
{
    if (!haveDisplay())
        GTEST_SKIP() << "needs an X display (tools/test.sh runs the *OnDisplay suites under xvfb-run)";
    OnScreen window;
    auto& page = window.page;
    ASSERT_TRUE (pumpUntil ([&] { return page.knobLAF.draws > 0 && page.tapeLAF.draws > 0; }, 3000));

    // Polled every 250 ms by the pages, an unchanged inactive flag draws nothing.
    const int before = page.knobLAF.draws + page.tapeLAF.draws + page.focusLAF.draws;
    for (int i = 0; i < 6; ++i)
    {
        page.tapeLAF.setActive (false);
        page.knobLAF.setActive (false);
        pump (250);
    }
    EXPECT_EQ (page.knobLAF.draws + page.tapeLAF.draws + page.focusLAF.draws, before);
    for (int timer : { 0, 1, 2 })
        EXPECT_FALSE (page.knobLAF.isTimerRunning (timer));

    // A change draws the switch again, once it is shown.
    page.tapeLAF.setActive (true);
    EXPECT_TRUE (pumpUntil (
        [&]
        { return page.tapeLAF.draws > 0 && page.knobLAF.draws + page.tapeLAF.draws + page.focusLAF.draws > before; },
        3000));
}
