/*
 * These tests drive a MainGUI page without a window: a prepared processor is built, a page is
 * opened on it, and presses, timer ticks, parameter changes and paints are delivered by direct
 * calls. The results are read back from the page's controls, the processor's parameters and state
 * entries, the preset options and the painted pixels. Work that finishes later needs a wait before
 * it is checked: preset jobs run on the processor's pool, and the InfoDump flip arrives through
 * the message queue. Stored entries must be in place before a page is constructed, so tests of
 * restoring either write them first or reopen the page.
 */
#include "pages/MainGUI.h"

#include "processor/Identifiers.h"
#include "processor/ModuleGlobals.h"
#include "resources/Artwork.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/PresetTestFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using testsupport::dispatchMessages;
using testsupport::fireTimer;
using testsupport::hostParameterValue;
using testsupport::paintComponent;
using testsupport::setHostParameter;

namespace
{
// Polls at 10 ms intervals for at most 500 rounds, about 5 seconds, and then returns whether or
// not the pool is empty. A caller gets no sign of a timeout; it would show up only in the checks
// that follow.
void waitForIdlePool (PluginProcessor& p)
{
    // prepareToPlay and the page's option writes queue preset jobs; let them finish.
    for (int i = 0; i < 500 && p.getPool().getNumJobs() > 0; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
}

// A page at a size on a prepared processor, its preset jobs done.
struct Page
{
    // The pool is drained before the page is built, so the jobs queued by preparing the processor
    // are not still running while the page constructs itself and queues its own.
    explicit Page (int width = MainGUI::designWidth, int height = MainGUI::designHeight)
    {
        waitForIdlePool (*processor);
        page = std::make_unique<MainGUI> (*processor);
        page->setSize (width, height);
        // Visible, so that presses find what lies under them and repaints are seen.
        page->setVisible (true);
    }

    // Closes the page and opens a new one on the same processor, as reopening the editor does.
    void reopen()
    {
        // The bounds are copied before the old page goes. The explicit reset matters: assigning a
        // new page directly would construct it while the old one still existed, and two pages
        // would be attached to one processor. References to the old page's controls dangle after
        // this call.
        const auto size = page->getBounds();
        page.reset();
        page = std::make_unique<MainGUI> (*processor);
        page->setBounds (size);
        page->setVisible (true);
    }

    PluginProcessor& p() { return *processor; }
    MainGUI& operator*() { return *page; }
    MainGUI* operator->() { return page.get(); }

    // The page writes options into every preset file: each test has a folder of its own.
    testsupport::ScopedDocumentsFolder folder;
    // Declaration order is part of the set-up: the folder exists before the processor is prepared,
    // and destruction runs in reverse, so the page goes first while its processor is alive and the
    // folder goes last.
    testsupport::PreparedProcessor processor;
    std::unique_ptr<MainGUI> page;
};

// Searches direct children only and returns the first whose component name equals the id, or null.
// Controls that are not placed on the page cannot be found this way.
juce::Component* childNamed (juce::Component& page, const juce::String& name)
{
    for (auto* child : page.getChildren())
        if (child->getName() == name)
            return child;
    return nullptr;
}

// A press and release on whatever lies under a point of the page, delivered as the window
// delivers it: to the component under the mouse and then to the page, which listens to all
// of its children's mouse.
juce::Component* pressAt (MainGUI& page, juce::Point<int> at)
{
    // Gives the deepest visible component under the point, the page itself where no child lies, or
    // null for a point outside the page. Tests compare the returned target to prove which
    // component took the press.
    auto* target = page.getComponentAt (at);
    if (target == nullptr)
        return nullptr;
    // The event must carry coordinates relative to its target, not to the page. For example, a
    // press at page point (826, 70) on a meter placed at (796, 50) arrives as (30, 20).
    const auto local = target->getLocalPoint (&page, at).toFloat();
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    // Both events share the position, the time and a click count of 1, with the dragged flag
    // false, so the pair reads as a single click without movement.
    auto event = [&] (juce::ModifierKeys mods)
    {
        return juce::MouseEvent (source, local, mods, juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                 juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, target,
                                 target, now, local, now, 1, false);
    };
    const auto down = event (juce::ModifierKeys::leftButtonModifier);
    target->mouseDown (down);
    // When the press lands on the page itself it has already had the event; sending it again would
    // handle one press twice, and a toggle would flip back.
    if (target != &page)
        page.mouseDown (down);
    const auto up = event ({});
    target->mouseUp (up);
    if (target != &page)
        page.mouseUp (up);
    return target;
}

// Counts the InfoDump parameter's changes as the host hears them.
struct ParameterChanges : juce::AudioProcessorParameter::Listener
{
    // The parameter is dereferenced without a check, so the id must exist in the tree. The
    // listener stays registered for the object's lifetime, so declare it after the page whose
    // processor it watches: it is then destroyed, and deregistered, first.
    ParameterChanges (PluginProcessor& p, const char* id)
        : parameter (*p.getParameterTree().getParameter (id))
    {
        parameter.addListener (this);
    }
    ~ParameterChanges() override { parameter.removeListener (this); }
    void parameterValueChanged (int, float) override { ++count; }
    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessorParameter& parameter;
    int count = 0;
};

// Grid coordinates are those of the doubled page, 1568 by 510, hence the factor 0.5 against 784 by
// 255. Each value is truncated separately: at 1000 by 400, x 188 gives 119.9 and becomes 119,
// while width 67.5 gives 43.04 and becomes 43.
juce::Rectangle<int> scaledGrid (double x, double y, double w, double h, int width, int height)
{
    auto across = [width] (double v) { return static_cast<int> (v * 0.5 * width / 784.0); };
    auto down = [height] (double v) { return static_cast<int> (v * 0.5 * height / 255.0); };
    return { across (x), down (y), across (w), down (h) };
}
} // namespace

//==============================================================================
TEST (MainGUILayout, EveryControlSitsOnTheGridAtBothSizes)
{
    struct Case
    {
        const char* what;
        std::function<juce::Component&(MainGUI&)> control;
        // Expected bounds in page coordinates at 784 by 255 and at 1568 by 510.
        juce::Rectangle<int> atDefault, atDouble;
    };
    // Builds a lookup by id that runs only when the case is checked, against the page passed in.
    // It dereferences the result, so the id must name a direct child of the page.
    auto named = [] (const char* id)
    {
        return [id] (MainGUI& m) -> juce::Component& { return *childNamed (m, id); };
    };
    // The second rectangle is not always twice the first, because both are truncated from the same
    // fractional grid value. PRE is 67.5 grid units wide: 33.75 becomes 33 at the default size and
    // 67.5 becomes 67 at double size.
    const Case cases[] = {
        { "left meter",
          [] (MainGUI& m) -> juce::Component& { return m.getLeftMeter(); },
          { 196, 25, 202, 101 },
          { 392, 50, 404, 203 } },
        { "right meter",
          [] (MainGUI& m) -> juce::Component& { return m.getRightMeter(); },
          { 398, 25, 202, 101 },
          { 796, 50, 404, 203 } },
        { "VU screw", named (ids::vuScrew), { 380, 105, 35, 35 }, { 761, 210, 70, 70 } },
        { "link", named (ids::ioLink), { 382, 231, 33, 20 }, { 764, 463, 66, 40 } },
        { "Input", named (ids::input), { 240, 138, 80, 115 }, { 481, 277, 160, 230 } },
        { "Output", named (ids::output), { 469, 138, 80, 115 }, { 939, 277, 160, 230 } },
        { "PRE",
          [] (MainGUI& m) -> juce::Component& { return m.getPreArea(); },
          { 94, 65, 33, 17 },
          { 188, 130, 67, 35 } },
        { "SHLF Pos SW", named (ids::shelfPosition), { 94, 74, 33, 42 }, { 188, 149, 67, 84 } },
        { "POST",
          [] (MainGUI& m) -> juce::Component& { return m.getPostArea(); },
          { 94, 102, 33, 17 },
          { 188, 205, 67, 35 } },
        { "LS SW", named (ids::lowShelfSwitch), { 30, 42, 60, 17 }, { 60, 85, 120, 34 } },
        { "LS Gain", named (ids::lowShelfGain), { 50, 70, 46, 65 }, { 101, 140, 93, 130 } },
        { "HS SW", named (ids::highShelfSwitch), { 127, 42, 60, 17 }, { 255, 85, 120, 34 } },
        { "HS Gain", named (ids::highShelfGain), { 122, 70, 46, 65 }, { 245, 140, 93, 130 } },
        { "Tape SW", named (ids::tapeMode), { 367, 136, 59, 95 }, { 734, 273, 118, 190 } },
        { "Formula SW", named (ids::tapeFormula), { 633, 69, 102, 50 }, { 1266, 139, 205, 101 } },
        { "IPS SW", named (ids::tapeSpeed), { 633, 160, 102, 50 }, { 1266, 320, 205, 101 } },
        { "Bias LO SW", named (ids::biasLowSwitch), { 30, 134, 60, 17 }, { 60, 268, 120, 34 } },
        { "Bias LO Range", named (ids::biasLow), { 50, 161, 46, 65 }, { 101, 322, 93, 130 } },
        { "Bias HI SW", named (ids::biasHighSwitch), { 127, 134, 60, 17 }, { 255, 268, 120, 34 } },
        { "Bias HI Range", named (ids::biasHigh), { 122, 161, 46, 65 }, { 245, 322, 93, 130 } },
    };

    Page page;
    // One page goes through both sizes, so the second pass also proves that a resize lays out an
    // existing page again.
    for (const auto& [width, height] : { std::pair { 784, 255 }, std::pair { 1568, 510 } })
    {
        page->setSize (width, height);
        paintComponent (*page); // the looks lay out their artwork at the first draw
        for (const auto& c : cases)
        {
            auto& control = c.control (*page);
            EXPECT_EQ (control.getBounds(), width == 784 ? c.atDefault : c.atDouble) << c.what << " at " << width;
            EXPECT_TRUE (control.isVisible()) << c.what;
            EXPECT_EQ (control.getParentComponent(), page.page.get()) << c.what;
        }

        // The lever takes its whole travel over 0.8 of its height; the screw's artwork is
        // 30 grid units square, centred across.
        auto& lever = page->getShelfPositionSwitch();
        // With the lever 42 pixels high at the default size, 33.6 truncates to 33; at 84 pixels,
        // 67.2 truncates to 67.
        EXPECT_EQ (lever.getMouseDragSensitivity(), static_cast<int> (0.8 * lever.getHeight())) << width;
        auto* screwLook = dynamic_cast<LAFs::SliderLAF*> (&page->getVuScrew().getLookAndFeel());
        ASSERT_NE (screwLook, nullptr);
        // The draw area scales with the page's width: 15 pixels at 784 and 30 at 1568. It is only
        // up to date because the page was painted after the resize.
        EXPECT_FLOAT_EQ (screwLook->getDrawArea().getWidth(), 30.0f * 0.5f * static_cast<float> (width) / 784.0f);
    }

    // An odd size truncates each value on its own.
    page->setSize (1000, 400);
    // These two rectangles go through the same per-value truncation as the layout, at a size where
    // hardly any grid value falls on a whole pixel.
    EXPECT_EQ (page->getPreArea().getBounds(), scaledGrid (188, 130, 67.5, 35, 1000, 400));
    EXPECT_EQ (page->getRightMeter().getBounds(), scaledGrid (796, 50, 404, 203, 1000, 400));
}

TEST (MainGUILayout, EveryControlHasItsLookAndTheSwitchesTheirClickWindows)
{
    Page page;
    struct Case
    {
        const char* id;
        int style;
    };
    const Case sliders[] = { { ids::input, 3 },         { ids::output, 2 },         { ids::shelfPosition, 21 },
                             { ids::lowShelfGain, 10 }, { ids::highShelfGain, 11 }, { ids::biasLow, 10 },
                             { ids::biasHigh, 11 },     { ids::tapeMode, 18 },      { ids::tapeFormula, 20 },
                             { ids::tapeSpeed, 19 },    { ids::vuScrew, 29 } };
    for (const auto& c : sliders)
    {
        // A cast from null gives null, so the assertion after it catches both a missing child and
        // a child of the wrong type.
        auto* slider = dynamic_cast<juce::Slider*> (childNamed (*page, c.id));
        ASSERT_NE (slider, nullptr) << c.id;
        auto* look = dynamic_cast<LAFs::SliderLAF*> (&slider->getLookAndFeel());
        ASSERT_NE (look, nullptr) << c.id;
        EXPECT_EQ (look->getStyle(), c.style) << c.id;
        EXPECT_EQ (slider->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag) << c.id;
    }

    struct ButtonCase
    {
        const char* id;
        int style;
        float hitX, hitW;
    };
    // The click window is given in fractions of the button's width. The low switches start at 0.3
    // and run past the right edge (0.3 + 0.8 = 1.1); the high switches mirror them, from the left
    // edge to 0.75.
    const ButtonCase buttons[] = { { ids::lowShelfSwitch, 2, 0.3f, 0.8f },
                                   { ids::highShelfSwitch, 2, 0.0f, 0.75f },
                                   { ids::biasLowSwitch, 2, 0.3f, 0.8f },
                                   { ids::biasHighSwitch, 2, 0.0f, 0.75f } };
    for (const auto& c : buttons)
    {
        auto* button = dynamic_cast<MToggleButton*> (childNamed (*page, c.id));
        ASSERT_NE (button, nullptr) << c.id;
        auto* look = dynamic_cast<LAFs::ButtonLAF*> (&button->getLookAndFeel());
        ASSERT_NE (look, nullptr) << c.id;
        EXPECT_EQ (look->getStyle(), c.style) << c.id;
        EXPECT_EQ (button->hitX, c.hitX) << c.id;
        EXPECT_EQ (button->hitW, c.hitW) << c.id;
        EXPECT_EQ (button->hitY, 0.0f) << c.id;
        EXPECT_EQ (button->hitH, 1.0f) << c.id;
        // The legend window takes the click, the printed label beside it does not.
        const int w = button->getWidth(), h = button->getHeight();
        // The probe lies a tenth of the width inside the window's left edge: on a 60 pixel button,
        // about x = 24 for a window starting at 0.3, and x = 6 for one starting at 0.
        EXPECT_TRUE (button->hitTest (static_cast<int> ((c.hitX + 0.1f) * static_cast<float> (w)), h / 2)) << c.id;
        // The side to miss depends on where the window lies. With 60 pixels, x = 6 is left of a
        // window that starts at 18, and x = 54 is right of one that ends at 45.
        if (c.hitX > 0.0f)
            EXPECT_FALSE (button->hitTest (static_cast<int> (0.1f * static_cast<float> (w)), h / 2)) << c.id;
        else
            EXPECT_FALSE (button->hitTest (static_cast<int> (0.9f * static_cast<float> (w)), h / 2)) << c.id;
    }
    // The cast is to a reference, so a look of another type throws instead of giving null.
    EXPECT_EQ (dynamic_cast<LAFs::ButtonLAF&> (page->getLinkSwitch().getLookAndFeel()).getStyle(), 33);

    // The hidden switches are not on the page.
    EXPECT_EQ (page->getInfoDumpSwitch().getParentComponent(), nullptr);
    // Both switches still exist and work through their getters; they just have no parent, so a
    // search among the page's children does not find them.
    EXPECT_EQ (page->getMeterThemeSwitch().getParentComponent(), nullptr);
}

//==============================================================================
TEST (MainGUIAttachments, EachControlMovesExactlyItsParameter)
{
    // Each control moved as the user moves it; through the host's parameters, only the
    // control's own parameter may change, to the control's new value.
    struct Case
    {
        const char* id;
        double value; // the slider's new value, or for a switch its new state (0 or 1)
    };
    const Case cases[] = {
        { ids::infoDump, 1.0 },        { ids::input, 6.5 },          { ids::output, -3.25 },
        { ids::shelfPosition, 1.0 },   { ids::lowShelfSwitch, 0.0 }, { ids::lowShelfGain, 4.0 },
        { ids::highShelfSwitch, 0.0 }, { ids::highShelfGain, -7.5 }, { ids::tapeSpeed, 1.0 },
        { ids::tapeMode, 1.0 },        { ids::tapeFormula, 1.0 },    { ids::biasLowSwitch, 0.0 },
        { ids::biasLow, 2.5 },         { ids::biasHighSwitch, 0.0 }, { ids::biasHigh, -9.0 },
    };

    // A fresh page and processor for each case, so that a parameter moved by one case cannot hide
    // or cause a difference in the next.
    for (const auto& c : cases)
    {
        Page page;
        auto& p = page.p();
        // The snapshot holds normalised values in the processor's parameter order; the comparison
        // below relies on the same index meaning the same parameter.
        const auto& all = p.getParameters();
        std::vector<float> before;
        for (auto* parameter : all)
            before.push_back (parameter->getValue());

        // The InfoDump switch has no parent, so a lookup by name would return null; it is fetched
        // from the page's getter instead.
        juce::Component* control =
            juce::String (c.id) == ids::infoDump ? &page->getInfoDumpSwitch() : childNamed (*page, c.id);
        ASSERT_NE (control, nullptr) << c.id;
        if (auto* slider = dynamic_cast<juce::Slider*> (control))
        {
            // Wraps the change in a drag start and a drag end, as a real drag would. The scope
            // closes before the checks, so the gesture has ended when the parameters are read.
            const juce::Slider::ScopedDragNotification gesture (*slider);
            slider->setValue (c.value, juce::sendNotificationSync);
        }
        else if (auto* button = dynamic_cast<juce::Button*> (control))
        {
            // The synchronous notification matters: with none sent, the attachment would not hear
            // of the new state. Setting the state a button already has sends nothing.
            button->setToggleState (c.value != 0.0, juce::sendNotificationSync);
        }

        // The tolerance allows for the trip through a normalised float; the other parameters are
        // compared exactly below, since they should not have been written at all.
        EXPECT_NEAR (hostParameterValue (p, c.id), c.value, 1e-4) << c.id;
        for (int i = 0; i < all.size(); ++i)
        {
            // Parameters without an id cannot be matched against the case, so they are left out of
            // the comparison.
            auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (all[i]);
            if (withId != nullptr && withId->paramID != c.id)
            {
                EXPECT_EQ (all[i]->getValue(), before[static_cast<size_t> (i)]) << c.id << " moved " << withId->paramID;
            }
        }
    }
}

TEST (MainGUIAttachments, ControlsFollowTheHostAndTheReadoutsTheirKnobs)
{
    Page page;
    auto& p = page.p();
    setHostParameter (p, ids::lowShelfGain, 3.0f);
    setHostParameter (p, ids::biasHigh, -2.5f);
    setHostParameter (p, ids::tapeFormula, 1.0f);
    // The control is compared with the value in its own units, 3.0, not with the parameter's
    // normalised value.
    EXPECT_EQ (dynamic_cast<juce::Slider*> (childNamed (*page, ids::lowShelfGain))->getValue(), 3.0);
    EXPECT_EQ (page->getFormulaSlider().getValue(), 1.0);

    // Each shelf and bias switch shows whether its knob reads 0.00.
    EXPECT_EQ (page->getLowShelfSwitchLook().getDisplayedValue(), 3.0f);
    EXPECT_EQ (page->getHighShelfSwitchLook().getDisplayedValue(), 0.0f);
    EXPECT_EQ (page->getLowBiasSwitchLook().getDisplayedValue(), 0.0f);
    EXPECT_EQ (page->getHighBiasSwitchLook().getDisplayedValue(), -2.5f);
    setHostParameter (p, ids::lowShelfGain, 0.0f);
    EXPECT_EQ (page->getLowShelfSwitchLook().getDisplayedValue(), 0.0f);

    // A page opened on a changed state shows it at once.
    setHostParameter (p, ids::highShelfGain, -1.5f);
    // No parameter moves after the reopening, so the new page must have fetched the values itself
    // while it was built. The -2.5 was set while the previous page was open and has to be there
    // too.
    page.reopen();
    EXPECT_EQ (page->getHighShelfSwitchLook().getDisplayedValue(), -1.5f);
    EXPECT_EQ (page->getHighBiasSwitchLook().getDisplayedValue(), -2.5f);
}

//==============================================================================
TEST (MainGUIRestore, LinkThemeAndScrewComeFromTheStoredEntries)
{
    struct Case
    {
        juce::var stored; // void: no entry
        bool linked;
        int theme;
        double screw;
    };
    // The same stored value goes into all three entries. For the link, 1 means off, and the other
    // values here leave it on. For the theme, 0 and 1 give 0 while 2 and 9 give 1. The screw takes
    // the number itself, limited to 5, and text counts as 0.
    const Case cases[] = {
        { juce::var(), true, 0, 0.0 }, { 0, true, 0, 0.0 },     { 1, false, 0, 1.0 },
        { 2, true, 1, 2.0 },           { "abc", true, 0, 0.0 }, { 9, true, 1, 5.0 },
    };
    // The numerator of the detectors' exponent for times in milliseconds, about -0.1425. An attack
    // of 0.5 ms gives exp(-0.285), about 0.752, and one of 0.8 ms gives about 0.837.
    const double k = -2.0 * juce::MathConstants<double>::pi * 1000.0 / 44100.0;
    for (const auto& c : cases)
    {
        testsupport::ScopedDocumentsFolder folder;
        testsupport::PreparedProcessor p;
        waitForIdlePool (*p);
        if (!c.stored.isVoid())
            for (const auto* id : { ids::ioLink, ids::meterTheme, ids::vuScrew })
                p->setStateTreeValue (c.stored, id, ids::extraSection);

        // The page is constructed here rather than through the Page helper, which would open it
        // before the entries were written.
        MainGUI page (*p);
        // A void value turns into an empty string, which would leave a failure message without a
        // case name.
        const auto name = c.stored.isVoid() ? juce::String ("absent") : c.stored.toString();
        EXPECT_EQ (page.getLinkSwitch().getToggleState(), c.linked) << name;
        EXPECT_EQ (page.getLinker().isLinked(), c.linked) << name;
        EXPECT_EQ (page.getMeterThemeSwitch().getToggleState(), c.theme != 0) << name;
        EXPECT_EQ (page.getLeftMeter().theme, c.theme) << name;
        EXPECT_EQ (page.getRightMeter().theme, c.theme) << name;
        EXPECT_NEAR (page.getVuScrew().getValue(), c.screw, 1e-6) << name;

        // The meters' ballistics follow the screw: above 0 the times grow by 60 % a unit.
        const double attackMs = 0.5 * (1.0 + 0.6 * c.screw), releaseMs = 0.7 * (1.0 + 0.6 * c.screw);
        for (auto* meter : { &page.getLeftMeter(), &page.getRightMeter() })
        {
            EXPECT_NEAR (meter->getInputDetector().getAttackCoefficient(), std::exp (k / attackMs), 1e-6) << name;
            EXPECT_NEAR (meter->getOutputDetector().getReleaseCoefficient(), std::exp (k / releaseMs), 1e-6) << name;
        }

        // The theme's overlays: unlit faces for the bypassed look, lit VU faces only for
        // "Classic " (the lit dBFS faces are printed on the background).
        const auto unlit = resources::image (c.theme != 0 ? resources::ImageId::mainUnlitClassic
                                                          : resources::ImageId::mainUnlitModern);
        // Comparing two images with == asks whether they share the same pixel data, not whether
        // they look alike, so the overlay must be the very image that the resources hand out.
        EXPECT_TRUE (page.getUnlitOverlay() == unlit) << name;
        EXPECT_EQ (page.getLitOverlay().isValid(), c.theme != 0) << name;

        // Restoring writes nothing back and tells the host nothing.
        EXPECT_FALSE (p->isStateChangedFlagSet()) << name;
    }
}

TEST (MainGUIRestore, AStoredScrewIsSnappedToATenthAndLimited)
{
    // Rounding goes to the nearest tenth on both sides of zero, and the range is -5 to 5: -2.57
    // becomes -2.6, -40 stops at -5, and 5.04 ends at 5.0.
    const std::pair<double, double> cases[] = { { 1.23, 1.2 }, { -2.57, -2.6 }, { -40.0, -5.0 }, { 5.04, 5.0 } };
    for (const auto& [stored, shown] : cases)
    {
        testsupport::ScopedDocumentsFolder folder;
        testsupport::PreparedProcessor p;
        waitForIdlePool (*p);
        p->setStateTreeValue (stored, ids::vuScrew, ids::extraSection);
        MainGUI page (*p);
        EXPECT_NEAR (page.getVuScrew().getValue(), shown, 1e-6) << stored;
    }
}

//==============================================================================
TEST (MainGUIInfoDump, AChangeOfThePagesOwnSettingsFlipsItOnceWithinATick)
{
    Page page;
    auto& p = page.p();
    ParameterChanges infoDump (p, ids::infoDump);
    const float before = hostParameterValue (p, ids::infoDump);

    // The link switch is the page's own setting: its click sets the flag, the next tick
    // clears it and flips InfoDump (asynchronously, as a click does).
    page->getLinkSwitch().setToggleState (false, juce::sendNotificationSync);
    EXPECT_TRUE (p.isStateChangedFlagSet());
    // The entry holds 1 for off and 2 for on, the same coding that restoring reads. A plain 0 or 1
    // would restore the wrong state, since 0 is read as linked.
    EXPECT_EQ (p.getStateTreeValue (ids::ioLink, ids::extraSection), juce::var (1));
    EXPECT_FALSE (page->getLinker().isLinked());
    fireTimer (*page, MainGUI::stateTimer);
    EXPECT_FALSE (p.isStateChangedFlagSet());
    // The flag is cleared within the tick itself, but the flip of the parameter is posted, so the
    // message loop has to run before the count is read.
    dispatchMessages (50);
    EXPECT_EQ (infoDump.count, 1);
    EXPECT_NE (hostParameterValue (p, ids::infoDump), before);

    // Further ticks without a change do nothing.
    for (int i = 0; i < 3; ++i)
        fireTimer (*page, MainGUI::stateTimer);
    // Without this, a flip posted by one of the three ticks would still be waiting in the queue
    // and the count would look right by accident.
    dispatchMessages (50);
    EXPECT_EQ (infoDump.count, 1);

    // Linking again: once more.
    page->getLinkSwitch().setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (p.getStateTreeValue (ids::ioLink, ids::extraSection), juce::var (2));
    fireTimer (*page, MainGUI::stateTimer);
    dispatchMessages (50);
    EXPECT_EQ (infoDump.count, 2);
    // InfoDump carries no meaning in its value, only in its change: two flips bring it back to
    // where it started.
    EXPECT_EQ (hostParameterValue (p, ids::infoDump), before);

    // A theme change by a click on a meter face is an option of every preset, not a
    // change of the project: the host is not told.
    pressAt (*page, page->getLeftMeter().getBounds().getTopLeft() + juce::Point<int> (20, 10));
    // The press lands 20 pixels across and 10 down from the meter's corner. The store it causes
    // must leave the flag clear, or the next tick would flip InfoDump a third time.
    EXPECT_FALSE (p.isStateChangedFlagSet());
    fireTimer (*page, MainGUI::stateTimer);
    dispatchMessages (50);
    EXPECT_EQ (infoDump.count, 2);
    // The theme click queued jobs that write to the preset files; they should finish before the
    // test's folder goes.
    waitForIdlePool (p);
}

//==============================================================================
TEST (MainGUIScrew, EveryKindOfUserChangeIsStoredAndSurvivesReopening)
{
    auto screwOf = [] (Page& page) -> MSlider& { return page->getVuScrew(); };

    // The screw's own mouse and, as the window delivers it, the page's (the page listens to
    // its children's mouse).
    struct Mouse
    {
        MSlider& screw;
        MainGUI& page;
        juce::MouseEvent event (juce::ModifierKeys mods) const { return testsupport::mouseEventOn (screw, mods); }
        void down (juce::ModifierKeys mods) const
        {
            // The screw gets the event first, so that its value has already changed when the
            // page's handler looks at it. The event is built relative to the screw in both calls.
            screw.mouseDown (event (mods));
            page.mouseDown (event (mods));
        }
        void up (juce::ModifierKeys mods = {}) const
        {
            screw.mouseUp (event (mods));
            page.mouseUp (event (mods));
        }
    };
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys alt (juce::ModifierKeys::altModifier);

    struct Case
    {
        const char* what;
        std::function<void (const Mouse&)> change;
        double expected;
    };
    // An expected value of NaN means that the result is not fixed in advance: the size of a wheel
    // step is the slider's own affair, so that case only has to move away from the starting value.
    const Case cases[] = {
        { "mouse wheel",
          [] (const Mouse& m)
          {
              juce::MouseWheelDetails wheel { 0.0f, 0.5f, false, false, false };
              m.screw.mouseWheelMove (m.event ({}), wheel);
              m.page.mouseWheelMove (m.event ({}), wheel);
          },
          std::numeric_limits<double>::quiet_NaN() },
        { "typed value",
          [] (const Mouse& m)
          {
              // The value label's text, as the label's editor hands it over.
              const juce::Slider::ScopedDragNotification typed (m.screw);
              m.screw.setValue (-3.7, juce::sendNotificationSync);
          },
          -3.7 },
        { "double-click",
          [left] (const Mouse& m)
          {
              // The double-click comes between the second press and its release, so the screw has
              // already been reset to 0 when the page hears the last release.
              m.down (left);
              m.up();
              m.down (left);
              m.screw.mouseDoubleClick (m.event (left));
              m.page.mouseDoubleClick (m.event (left));
              m.up();
          },
          0.0 },
        { "Alt-click",
          [left, alt] (const Mouse& m)
          {
              // The press needs the left button and Alt together; the release keeps Alt but has no
              // button down.
              m.down (left.withFlags (alt.getRawFlags()));
              m.up (alt);
          },
          0.0 },
    };

    for (const auto& c : cases)
    {
        Page page;
        auto& p = page.p();
        // The starting value must differ from 0, because two of the changes reset the screw to 0
        // and would otherwise change nothing. The page is open already, so it has to be reopened
        // to pick the entry up.
        p.setStateTreeValue (2.5, ids::vuScrew, ids::extraSection);
        page.reopen();
        auto& screw = screwOf (page);
        ASSERT_NEAR (screw.getValue(), 2.5, 1e-6);

        c.change (Mouse { screw, *page });
        const double now = screw.getValue();
        if (!std::isnan (c.expected))
        {
            EXPECT_NEAR (now, c.expected, 1e-6) << c.what;
        }
        EXPECT_NE (now, 2.5) << c.what << " changed nothing";

        // Stored in the state and in every preset file, and the host is told.
        EXPECT_NEAR (static_cast<double> (p.getStateTreeValue (ids::vuScrew, ids::extraSection)), now, 1e-9) << c.what;
        EXPECT_TRUE (p.isStateChangedFlagSet()) << c.what;
        // The preset files are written by pool jobs; reading the option before they are done could
        // still give the old value.
        waitForIdlePool (p);
        EXPECT_NEAR (static_cast<double> (p.getDefaultPresetOption (ids::vuScrew, ids::extraSection)), now, 1e-6)
            << c.what;

        // The meters follow, and a reopened page shows the same screw.
        const double k = -2.0 * juce::MathConstants<double>::pi * 1000.0 / 44100.0;
        // The times grow by 60 % a unit above 0 but change by only 10 % a unit below it. At -3.7
        // the attack is 0.5 * (1 - 0.37) = 0.315 ms, and after a reset to 0 it is 0.5 ms.
        const double perUnit = now > 0.0 ? 0.6 : 0.1;
        const double attackMs = 0.5 * (1.0 + perUnit * now);
        EXPECT_NEAR (page->getRightMeter().getInputDetector().getAttackCoefficient(), std::exp (k / attackMs), 1e-6)
            << c.what;
        // The reference taken from the old page is dead after this call, so the screw is fetched
        // again from the new page.
        page.reopen();
        EXPECT_NEAR (screwOf (page).getValue(), now, 1e-6) << c.what;
    }
}

TEST (MainGUIScrew, APressThatChangesNothingStoresNothing)
{
    Page page;
    auto& p = page.p();
    auto& screw = page->getVuScrew();
    screw.mouseDown (testsupport::mouseEventOn (screw, juce::ModifierKeys::leftButtonModifier));
    screw.mouseUp (testsupport::mouseEventOn (screw));
    EXPECT_FALSE (p.isStateChangedFlagSet());
    // Still the value that stands for a missing entry: the press and release did not write even
    // the unchanged position.
    EXPECT_EQ (p.getStateTreeValue (ids::vuScrew, ids::extraSection), juce::var (PluginProcessor::missingStateValue));

    // A value the editor restores (an A/B switch) moves the meters without a new store.
    screw.setValue (-5.0, juce::sendNotificationSync);
    // 0.5 * (1 - 0.1 * 5) = 0.25 ms, the shortest attack the screw can set.
    EXPECT_NEAR (page->getLeftMeter().getInputDetector().getAttackTime(), 0.25, 1e-6);
    EXPECT_FALSE (p.isStateChangedFlagSet());
}

//==============================================================================
TEST (MainGUITheme, APressOnAMeterFaceFlipsItAndOneOnTheScrewOrTheKeyDoesNot)
{
    Page page (1568, 510);
    auto& p = page.p();
    auto& left = page->getLeftMeter();
    auto& right = page->getRightMeter();

    // The screw lies over both meters' bounds; the press goes to the screw.
    const auto screwCentre = page->getVuScrew().getBounds().getCentre();
    // The overlap is what gives this test its meaning. At this size the screw's centre is (796,
    // 245), in the first column of the right meter, which spans 796 to 1200 across and 50 to 253
    // down.
    ASSERT_TRUE (left.getBounds().contains (screwCentre) || right.getBounds().contains (screwCentre));
    auto* pressed = pressAt (*page, screwCentre);
    auto& screw = page->getVuScrew();
    // The press may land on a component inside the slider instead of the slider itself; either way
    // it belongs to the screw.
    EXPECT_TRUE (pressed == &screw || screw.isParentOf (pressed));
    EXPECT_FALSE (page->getMeterThemeSwitch().getToggleState()) << "a screw press flipped the theme";

    // The raw-input key sits on the meter: its press does not flip the theme either.
    const auto key = left.getRawInputToggle().getBounds().getCentre() + left.getPosition();
    EXPECT_EQ (pressAt (*page, key), &left.getRawInputToggle());
    EXPECT_FALSE (page->getMeterThemeSwitch().getToggleState()) << "a key press flipped the theme";

    // The face does: at once, stored, written into every preset, the meters told.
    const auto face = right.getBounds().getTopLeft() + juce::Point<int> (30, 20);
    EXPECT_EQ (pressAt (*page, face), &right);
    EXPECT_TRUE (page->getMeterThemeSwitch().getToggleState());
    EXPECT_EQ (left.theme, IOMeter::classicTheme);
    EXPECT_EQ (right.theme, IOMeter::classicTheme);
    EXPECT_TRUE (page->getLitOverlay() == resources::image (resources::ImageId::mainLitClassic));
    // The theme uses the link's coding: 2 for on, here the Classic theme, and 1 for off.
    EXPECT_EQ (p.getStateTreeValue (ids::meterTheme, ids::extraSection), juce::var (2));
    waitForIdlePool (p);
    EXPECT_EQ (static_cast<int> (p.getDefaultPresetOption (ids::meterTheme, ids::extraSection)), 2);

    // And back.
    EXPECT_EQ (pressAt (*page, left.getBounds().getCentre() + juce::Point<int> (0, -40)), &left);
    EXPECT_FALSE (page->getMeterThemeSwitch().getToggleState());
    EXPECT_EQ (left.theme, IOMeter::modernTheme);
    EXPECT_EQ (p.getStateTreeValue (ids::meterTheme, ids::extraSection), juce::var (1));
    waitForIdlePool (p);
}

TEST (MainGUITheme, ASwitchSetFromOutsideAppliesTheThemeAndRepaintsTheMeters)
{
    Page page;
    page->setVisible (true);
    auto& repaints = testsupport::RepaintCounter::installOn (*page);
    // Repaints counted up to here, from opening and showing the page, are dropped, so the areas
    // checked below come from the switch alone.
    repaints.reset();
    page->getMeterThemeSwitch().setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (page->getLeftMeter().theme, IOMeter::classicTheme);
    // The whole bounds of each meter must be covered; a repaint of the moving parts alone would
    // leave the old face on screen.
    EXPECT_TRUE (repaints.areas.containsRectangle (page->getLeftMeter().getBounds()));
    EXPECT_TRUE (repaints.areas.containsRectangle (page->getRightMeter().getBounds()));
    // Not a click of the user's: nothing stored.
    EXPECT_EQ (page.p().getStateTreeValue (ids::meterTheme, ids::extraSection),
               juce::var (PluginProcessor::missingStateValue));
}

//==============================================================================
TEST (MainGUILooks, BypassAndTapeThroughAreShownWithinOneTick)
{
    // Bypassed, the meters go dark in both themes and the five switches show their off
    // frame; tape through or bypassed, the formula and speed switches lose their lit frame.
    struct Case
    {
        bool classic;
        float bypass, tape;
        bool formulaAndSpeedDim, tapeDim, switchesDim;
    };
    // The three flags follow from the inputs: the formula and speed switches dim when bypass or
    // tape through is on, while the tape switch and the five others dim for bypass alone. The
    // theme makes no difference.
    const Case cases[] = {
        { false, 0.0f, 0.0f, false, false, false }, { false, 1.0f, 0.0f, true, true, true },
        { true, 1.0f, 0.0f, true, true, true },     { false, 0.0f, 1.0f, true, false, false },
        { true, 0.0f, 1.0f, true, false, false },   { true, 1.0f, 1.0f, true, true, true },
    };

    for (const auto& c : cases)
    {
        Page page;
        auto& p = page.p();
        page->getMeterThemeSwitch().setToggleState (c.classic, juce::sendNotificationSync);
        page->setVisible (true);
        // The first tick lets the page take up its current state, so that the baseline picture and
        // the later repaints do not include it.
        fireTimer (*page, MainGUI::stateTimer);
        const auto lit = paintComponent (*page);

        auto& repaints = testsupport::RepaintCounter::installOn (*page);
        repaints.reset();
        setHostParameter (p, ids::bypass, c.bypass);
        setHostParameter (p, ids::tapeMode, c.tape);
        fireTimer (*page, MainGUI::stateTimer);

        const auto what = juce::String (c.classic ? "Classic" : "Modern") + " bypass " + juce::String (c.bypass) +
                          " tape " + juce::String (c.tape);
        EXPECT_EQ (page->getFormulaSwitchLook().isInactive(), c.formulaAndSpeedDim) << what;
        EXPECT_EQ (page->getIpsSwitchLook().isInactive(), c.formulaAndSpeedDim) << what;
        EXPECT_EQ (page->getTapeSwitchLook().isInactive(), c.tapeDim) << what;
        for (auto* look : { &page->getLinkLook(), &page->getLowShelfSwitchLook(), &page->getHighShelfSwitchLook(),
                            &page->getLowBiasSwitchLook(), &page->getHighBiasSwitchLook() })
            EXPECT_EQ (look->getOnImage() == look->getOffImage(), c.switchesDim) << what;

        // The page repaints the meters' faces (not only the parts the meters redraw).
        for (auto* meter : { &page->getLeftMeter(), &page->getRightMeter() })
        {
            // Tape through alone must not repaint the whole faces; only a change of bypass does,
            // because the unlit overlay replaces them.
            EXPECT_EQ (repaints.areas.containsRectangle (meter->getBounds()), c.bypass != 0.0f) << what;
            const auto shown = paintComponent (*page);
            // Cutting 20 pixels at the sides and 10 at top and bottom leaves 162 by 81 of the 202
            // by 101 meter, so the brightness is measured on the face and not at its rim.
            const auto face = meter->getBounds().reduced (20, 10);
            const float litLight = testsupport::brightness (lit, face),
                        nowLight = testsupport::brightness (shown, face);
            // Bypass must take away more than 30 % of the light; without it the brightness may
            // drift by no more than 0.02, which leaves room for small moving parts.
            if (c.bypass != 0.0f)
                EXPECT_LT (nowLight, litLight * 0.7f) << what << ": the faces stay lit";
            else
                EXPECT_NEAR (nowLight, litLight, 0.02f) << what;
        }

        // And back: lit again within a tick.
        setHostParameter (p, ids::bypass, 0.0f);
        repaints.reset();
        fireTimer (*page, MainGUI::stateTimer);
        // In the cases that never turned bypass on, setting it to 0 again is no change, so the
        // tick must not repaint the page.
        EXPECT_EQ (repaints.wholeComponent, c.bypass != 0.0f) << what;
        EXPECT_FALSE (page->getLinkLook().getOnImage() == page->getLinkLook().getOffImage()) << what;
    }
}

TEST (MainGUILooks, AnIdlePageRepaintsNothing)
{
    Page page;
    page->setVisible (true);
    // The first tick may still repaint while the page takes up the processor's state; the count
    // starts after it.
    fireTimer (*page, MainGUI::stateTimer);
    auto& repaints = testsupport::RepaintCounter::installOn (*page);
    repaints.reset();
    for (int i = 0; i < 8; ++i)
        fireTimer (*page, MainGUI::stateTimer);
    EXPECT_EQ (repaints.count, 0);
}

TEST (MainGUILooks, BothThemesAreDrawnFromTheirOwnOverlays)
{
    // The Classic faces are lit VU cards laid over the background; Modern shows the
    // background's own dBFS faces.
    Page page;
    fireTimer (*page, MainGUI::stateTimer);
    const auto modern = paintComponent (*page);
    page->getMeterThemeSwitch().setToggleState (true, juce::sendNotificationSync);
    const auto classic = paintComponent (*page);
    const auto face = page->getLeftMeter().getBounds().reduced (20, 10);
    EXPECT_FALSE (testsupport::samePixels (modern.getClippedImage (face), classic.getClippedImage (face)));

    // Away from the meters both look the same.
    const juce::Rectangle<int> knobs (0, 0, 180, 255);
    EXPECT_TRUE (testsupport::samePixels (modern.getClippedImage (knobs), classic.getClippedImage (knobs)));
}

//==============================================================================
TEST (MainGUIShelfPosition, PreAndPostAreasSetTheSwitch)
{
    Page page (1568, 510);
    auto& p = page.p();
    // Starts at post, so the first press on PRE has to change something.
    setHostParameter (p, ids::shelfPosition, 0.0f);

    EXPECT_EQ (pressAt (*page, page->getPreArea().getBounds().getCentre()), &page->getPreArea());
    EXPECT_EQ (hostParameterValue (p, ids::shelfPosition), 1.0f);
    // Again on PRE: still pre (the area's own toggle state means nothing).
    pressAt (*page, page->getPreArea().getBounds().getCentre());
    EXPECT_EQ (hostParameterValue (p, ids::shelfPosition), 1.0f);

    // At this size the middle of POST is (221, 222), inside the lever's own rectangle, which
    // reaches from y = 149 to 233. The press must find the area there and not the lever.
    EXPECT_EQ (pressAt (*page, page->getPostArea().getBounds().getCentre()), &page->getPostArea());
    EXPECT_EQ (hostParameterValue (p, ids::shelfPosition), 0.0f);
    pressAt (*page, page->getPostArea().getBounds().getCentre());
    EXPECT_EQ (hostParameterValue (p, ids::shelfPosition), 0.0f);
}

//==============================================================================
TEST (MainGUIMeters, EachMeterReadsItsChannelAndTheRawInputKeysAgree)
{
    Page page;
    auto& p = page.p();

    // Different levels left and right; the first blocks after preparing read high. The
    // processor works in place, so every block is made afresh.
    juce::AudioBuffer<double> block (2, 512);
    juce::MidiBuffer midi;
    // Refills the buffer before each block, because processing overwrites it. The sine starts at
    // phase 0 every time, so it jumps between blocks: 512 samples hold about 10.7 cycles.
    auto play = [&] (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const double s = std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0);
                // The channels are 20 dB apart. The input check below asks for more than 15 dB and
                // the output check only for more than 10, as the output has been through the
                // processing.
                block.setSample (0, i, 0.5 * s);
                block.setSample (1, i, 0.05 * s);
            }
            p.processBlock (block, midi);
        }
    };
    play (8);
    // This poll takes up the readings of the first eight blocks; the four blocks after it supply
    // the levels that the checks use.
    fireTimer (page->getLeftMeter(), IOMeter::pollTimer);
    fireTimer (page->getRightMeter(), IOMeter::pollTimer);
    play (4);

    fireTimer (page->getLeftMeter(), IOMeter::pollTimer);
    fireTimer (page->getRightMeter(), IOMeter::pollTimer);
    EXPECT_GT (page->getLeftMeter().getInputLevel(), page->getRightMeter().getInputLevel() + 15.0f);
    EXPECT_GT (page->getLeftMeter().getOutputLevel(), page->getRightMeter().getOutputLevel() + 10.0f);

    // A level read is one-shot: with no block in between the same value comes back.
    const auto level = MainGUI::makeMeterSource (p, false, MainGUI::Reading::level, 0);
    play (1);
    const float first = level();
    EXPECT_GT (first, -20.0f);
    EXPECT_EQ (level(), first);
    EXPECT_EQ (level(), first);

    // The keys on the two meters always show the same state.
    auto& leftKey = page->getLeftMeter().getRawInputToggle();
    auto& rightKey = page->getRightMeter().getRawInputToggle();
    // The raw-input state is a global that outlives this page, so the test goes there and back and
    // ends in the state it found. Each direction is driven from a different key.
    const bool was = leftKey.getToggleState();
    leftKey.setToggleState (!was, juce::sendNotificationSync);
    EXPECT_EQ (rightKey.getToggleState(), !was);
    rightKey.setToggleState (was, juce::sendNotificationSync);
    EXPECT_EQ (leftKey.getToggleState(), was);
    EXPECT_EQ (globalRawInput.load(), was ? 1.0f : 0.0f);
    waitForIdlePool (p);
}

TEST (MainGUIMeters, AMonoInputFeedsTheRightMeterFromTheLeft)
{
    testsupport::ScopedDocumentsFolder folder;
    testsupport::PreparedProcessor p;
    // The bus layout may only change while the processor is not prepared, so it is released first
    // and prepared again afterwards with the new layout.
    p->releaseResources();
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (p->setBusesLayout (mono));
    // Outside a host nobody else sets the rate and block size; they have to be in place before
    // prepareToPlay.
    p->setRateAndBufferSizeDetails (48000.0, 512);
    p->prepareToPlay (48000.0, 512);
    waitForIdlePool (*p);

    MainGUI page (*p);
    juce::AudioBuffer<double> block (1, 512);
    for (int i = 0; i < block.getNumSamples(); ++i)
        block.setSample (0, i, 0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 48000.0));
    juce::MidiBuffer midi;
    // The buffer is not refilled between passes, and the processor works in place, so from the
    // second pass on the input is the previous output. The checks below therefore use lower bounds
    // and not exact levels.
    for (int i = 0; i < 8; ++i)
        p->processBlock (block, midi);

    using R = MainGUI::Reading;
    for (const bool output : { false, true })
    {
        const float leftPeak = MainGUI::makeMeterSource (*p, output, R::peak, 0)();
        EXPECT_GT (leftPeak, -40.0f) << output;
        // Exact equality, because channel 1 does not exist here and its source must hand back the
        // left channel's own reading, at the input as well as at the output.
        EXPECT_EQ (MainGUI::makeMeterSource (*p, output, R::peak, 1)(), leftPeak) << output;
    }
    // Checks the same fallback through the meter on the page: its level only changes when the
    // meter polls its source.
    fireTimer (page.getRightMeter(), IOMeter::pollTimer);
    EXPECT_GT (page.getRightMeter().getInputLevel(), -20.0f);
}
