/*
 * Builds a BarGUI on a prepared processor and checks its layout, hit areas, parameter links,
 * fading veil and dimmed looks. Rig owns both objects; the tests write host parameters through it,
 * fire the bar's two timers by hand and then read back controls, looks, repaint counts or painted
 * images. Since the timers are stepped explicitly, a state that depends on a tick can be checked
 * both before and after it. Host parameters live in the processor, so they survive when a test
 * rebuilds the bar to see how it opens in a given state.
 */
#include "pages/BarGUI.h"
#include "pages/ParameterAttachments.h"
#include "resources/Artwork.h"
#include "tests/support/ChainTestUtils.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{
using testsupport::fireTimer;
using testsupport::hostParameterValue;
using testsupport::setHostParameter;

// Holds one processor and the bar attached to it. Each test makes its own, so no parameter value
// or look carries over from one test to another.
struct Rig
{
    explicit Rig (int width = BarGUI::designWidth)
    {
        // Comes before make() so that the bar is built on a processor already set up this way.
        testsupport::switchOffAudioDimming (*processor);
        make (width);
    }

    // The bar refers to the processor, so it has to go first. The member order below gives the
    // same result, because members are destroyed in reverse order of declaration.
    ~Rig() { bar.reset(); }

    // Replaces the bar while keeping the processor and its parameter values, which lets a test set
    // parameters first and then see what a newly built bar makes of them.
    void make (int width)
    {
        // Without this reset the new bar would be constructed before the assignment destroyed the
        // old one, and for a moment two bars would be attached to the same parameters.
        bar.reset();
        bar = std::make_unique<BarGUI> (*processor);
        // The height follows from the width in integer arithmetic, multiplying before dividing: at
        // 1000 wide, 1000 x 177 / 784 gives 225, with the fraction dropped.
        bar->setSize (width, width * BarGUI::designHeight / BarGUI::designWidth);
        bar->setVisible (true);
    }

    void set (const char* id, float value) { setHostParameter (*processor, id, value); }
    float parameter (const char* id) { return hostParameterValue (*processor, id); }
    // Runs one look tick directly, with no waiting for real time. The group switches and their
    // dependent looks take up tape and bypass changes here.
    void looks() { fireTimer (*bar, BarGUI::groupLookTimer); }
    // Runs one veil tick, which moves the opacity by at most 0.05, so a full fade takes eight
    // calls.
    void veil() { fireTimer (*bar, BarGUI::veilTimer); }

    // Declared before the bar because the bar is constructed from it and must not outlive it.
    testsupport::PreparedProcessor processor;
    std::unique_ptr<BarGUI> bar;
};

// A switch look shows dimmed when its lit frame is the off frame.
bool dimmed (LAFs::ButtonLAF& look)
{
    // Compares the image the look would draw when on with its first frame, so the answer reflects
    // the look's current state and needs no painting.
    return look.getOnImage() == look.getFrames()[0];
}

// Pairs a parameter id with a getter. The getter takes the bar as an argument because the table is
// shared by tests whose bars come and go, so it cannot hold references to controls.
struct Control
{
    const char* id;
    std::function<juce::Component&(BarGUI&)> get;
};

// Every control of the bar with the host parameter it acts on, in attachment order.
const Control controls[] = {
    { ids::modulationSwitch, [] (BarGUI& b) -> juce::Component& { return b.getModulationSwitch(); } },
    { ids::modulationMode, [] (BarGUI& b) -> juce::Component& { return b.getModulationMode(); } },
    { ids::wow, [] (BarGUI& b) -> juce::Component& { return b.getWow(); } },
    { ids::flutter, [] (BarGUI& b) -> juce::Component& { return b.getFlutter(); } },
    { ids::flange, [] (BarGUI& b) -> juce::Component& { return b.getFlangeSwitch(); } },
    { ids::lofiSwitch, [] (BarGUI& b) -> juce::Component& { return b.getLofiSwitch(); } },
    { ids::lofiRange, [] (BarGUI& b) -> juce::Component& { return b.getLofiRange(); } },
    { ids::delaySwitch, [] (BarGUI& b) -> juce::Component& { return b.getDelaySwitch(); } },
    { ids::delayFeedback, [] (BarGUI& b) -> juce::Component& { return b.getDelayFeedback(); } },
    { ids::delayOffset, [] (BarGUI& b) -> juce::Component& { return b.getDelayOffset(); } },
    { ids::delayBlend, [] (BarGUI& b) -> juce::Component& { return b.getDelayBlend(); } },
    { ids::delayRate, [] (BarGUI& b) -> juce::Component& { return b.getDelayRate(); } },
    { ids::delayLowPass, [] (BarGUI& b) -> juce::Component& { return b.getDelayLowPass(); } },
    { ids::delayHighPass, [] (BarGUI& b) -> juce::Component& { return b.getDelayHighPass(); } },
};
} // namespace

TEST (BarGUI, LayoutAtTheDesignSizeWithSinglePrecisionRows)
{
    Rig rig;
    auto& b = *rig.bar;
    // Checked with ASSERT because the table below holds only for this exact size; at another size
    // all its rows would fail for the same reason.
    ASSERT_EQ (b.getBounds(), juce::Rectangle<int> (0, 0, 784, 177));
    struct Case
    {
        const char* name;
        juce::Component& control;
        juce::Rectangle<int> bounds;
    };
    // Grid values halved and truncated toward zero: x and w across, y and h down.
    const Case cases[] = {
        { "Lo-fi SW", b.getLofiSwitch(), { 69, 24, 100, 17 } },
        { "Lo-fi Range", b.getLofiRange(), { 74, 77, 45, 70 } },
        { "Modulation SW", b.getModulationSwitch(), { 203, 24, 100, 17 } },
        { "Mod. Mode", b.getModulationMode(), { 272, 83, 33, 42 } },
        { "SLOW", b.getSlowArea(), { 270, 77, 33, 16 } },
        { "FAST", b.getFastArea(), { 270, 109, 33, 16 } },
        { "Wow", b.getWow(), { 220, 77, 45, 70 } },
        { "Flutter", b.getFlutter(), { 307, 77, 45, 70 } },
        { "Flange SW", b.getFlangeSwitch(), { 146, 75, 51, 51 } },
        { "DLY SW", b.getDelaySwitch(), { 527, 24, 100, 17 } },
        { "DLY FB", b.getDelayFeedback(), { 438, 77, 44, 70 } },
        { "DLY Offset", b.getDelayOffset(), { 517, 77, 44, 70 } },
        { "DLY Blend", b.getDelayBlend(), { 594, 77, 45, 70 } },
        { "DLY Ips", b.getDelayRate(), { 672, 74, 114, 60 } },
        { "DLY HP", b.getDelayHighPass(), { 417, 24, 60, 35 } },
        { "DLY LP", b.getDelayLowPass(), { 669, 24, 60, 35 } },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.control.getBounds(), c.bounds) << c.name;
        // Bounds are relative to the parent, so the rectangles above mean positions in the bar
        // only if the bar is the direct parent.
        EXPECT_EQ (c.control.getParentComponent(), &b) << c.name;
        EXPECT_TRUE (c.control.isVisible()) << c.name;
    }
    // The click areas lie over the mode switch's lever ends.
    EXPECT_GT (b.getIndexOfChildComponent (&b.getSlowArea()), b.getIndexOfChildComponent (&b.getModulationMode()));
    // A higher child index is nearer the front and gets the click first. The areas really do
    // overlap: FAST covers rows 109 to 124 and the mode switch rows 83 to 124, so with the order
    // reversed the slider would take clicks in the shared part.
    EXPECT_GT (b.getIndexOfChildComponent (&b.getFastArea()), b.getIndexOfChildComponent (&b.getModulationMode()));
}

// Guards the truncation at sizes where rounding would differ. The Lo-fi Range height is 140 on the
// grid, and at 1000 x 225 it becomes 140 x 0.5 x 225 / 177 = 88.98, which must give 88 and not 89.
TEST (BarGUI, RowsScaleInSinglePrecisionAtOtherSizes)
{
    struct Case
    {
        int width;
        juce::Rectangle<int> lofiRange, modulationMode, delayRate;
    };
    // 1568 x 354 is the grid itself; 1000 x 225 is between (y' = trunc (y x 0.5f x 225 / 177)).
    const Case cases[] = {
        { 1568, { 148, 155, 90, 140 }, { 545, 167, 67, 84 }, { 1345, 148, 228, 120 } },
        { 1000, { 94, 98, 57, 88 }, { 347, 106, 43, 53 }, { 857, 94, 145, 76 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        Rig rig (c.width);
        EXPECT_EQ (rig.bar->getLofiRange().getBounds(), c.lofiRange);
        EXPECT_EQ (rig.bar->getModulationMode().getBounds(), c.modulationMode);
        EXPECT_EQ (rig.bar->getDelayRate().getBounds(), c.delayRate);
        // A knob's full range takes two heights of mouse travel, the mode lever 0.8 of one.
        EXPECT_EQ (rig.bar->getLofiRange().getMouseDragSensitivity(), 2 * c.lofiRange.getHeight());
        // The product is truncated as well: a lever 53 high gives 42.4 and so 42 pixels, and one
        // 84 high gives 67.2 and so 67.
        EXPECT_EQ (rig.bar->getModulationMode().getMouseDragSensitivity(),
                   static_cast<int> (0.8 * c.modulationMode.getHeight()));
    }
}

TEST (BarGUI, EachOfTheFourteenControlsMovesExactlyItsParameter)
{
    Rig rig;
    // Matches the number of rows in the controls table. A control added to the bar needs a row
    // there too, or the loop below will not exercise it.
    EXPECT_EQ (rig.bar->attachmentCount(), 14);
    for (const auto& c : controls)
    {
        SCOPED_TRACE (c.id);
        auto& control = c.get (*rig.bar);
        EXPECT_EQ (control.getName(), c.id);

        // A snapshot of all the table's parameters before the move, used both to choose a value
        // that differs and to prove that the others stayed put.
        std::map<juce::String, float> before;
        for (const auto& other : controls)
            before[other.id] = rig.parameter (other.id);

        auto* parameter = rig.processor->getParameterTree().getParameter (c.id);
        ASSERT_NE (parameter, nullptr);
        float wanted = 0.0f;
        if (auto* button = dynamic_cast<juce::Button*> (&control))
        {
            wanted = button->getToggleState() ? 0.0f : 1.0f;
            // The synchronous notification makes the attachment write the parameter before this
            // call returns, so it can be read without running the message loop.
            button->setToggleState (!button->getToggleState(), juce::sendNotificationSync);
        }
        else if (auto* slider = dynamic_cast<juce::Slider*> (&control))
        {
            // A quarter or three quarters along the range (whichever is not where it stands),
            // as the parameter snaps it.
            auto along = [&] (double fraction)
            {
                // Goes through the parameter's normalised range and back, so a stepped parameter
                // yields a value it can really hold and not a point between two steps.
                const auto v = slider->getMinimum() + fraction * (slider->getMaximum() - slider->getMinimum());
                return parameter->convertFrom0to1 (parameter->convertTo0to1 (static_cast<float> (v)));
            };
            // If the three-quarter point is already the current value, moving there would prove
            // nothing, so the quarter point is used instead.
            wanted = along (0.75) != before[c.id] ? along (0.75) : along (0.25);
            slider->setValue (wanted, juce::sendNotificationSync);
            // Read back because the slider may apply its own limits and step to the value; the
            // parameter is compared with what the slider ended up showing.
            wanted = static_cast<float> (slider->getValue());
        }
        // Also catches a control that is neither a button nor a slider, unless its parameter stood
        // away from 0: wanted would still be 0 and nothing would have been moved.
        EXPECT_NE (wanted, before[c.id]);
        EXPECT_NEAR (rig.parameter (c.id), wanted, 1.0e-4f);
        for (const auto& other : controls)
        {
            // Wrapping one side in a juce::String compares the text of the ids; two bare char
            // pointers would be compared by address.
            if (juce::String (other.id) != c.id)
            {
                EXPECT_EQ (rig.parameter (other.id), before[other.id]) << other.id;
            }
        }
    }
}

TEST (BarGUI, HostChangesMoveTheControls)
{
    Rig rig;
    rig.set (ids::delayRate, 2.0f);
    rig.set (ids::flange, 1.0f);
    rig.set (ids::wow, 40.0f);
    // Lets queued messages run before the controls are read, so the checks do not depend on
    // whether an update arrives at once or through the message loop.
    testsupport::dispatchMessages();
    EXPECT_EQ (rig.bar->getDelayRate().getValue(), 2.0);
    EXPECT_TRUE (rig.bar->getFlangeSwitch().getToggleState());
    EXPECT_NEAR (rig.bar->getWow().getValue(), 40.0, 1.0e-3);
}

TEST (BarGUI, AttachmentsAreMadeOnlyForParametersThatExist)
{
    // A missing parameter leaves its control inert instead of binding it to nothing.
    testsupport::PreparedProcessor processor;
    juce::Slider slider;
    juce::ToggleButton button;
    EXPECT_EQ (makeSliderAttachment (*processor, "qx_r573_nothing_sldr", slider), nullptr);
    EXPECT_EQ (makeButtonAttachment (*processor, "qx_r573_nothing_btn", button), nullptr);
    // Moving the unattached controls must simply work, with no attachment behind them to react.
    slider.setValue (0.5, juce::sendNotificationSync);
    button.setToggleState (true, juce::sendNotificationSync);

    // The same slider now gets a real parameter. A plain JUCE slider runs from 0 to 10, so the
    // value 25 set below can only get through if the attachment has given it the parameter's
    // range.
    auto attachment = makeSliderAttachment (*processor, ids::wow, slider);
    ASSERT_NE (attachment, nullptr);
    slider.setValue (25.0, juce::sendNotificationSync);
    EXPECT_NEAR (hostParameterValue (*processor, ids::wow), 25.0f, 1.0e-3f);
}

// Two controls answer on only part of their width: the lo-fi switch up to somewhere between 59 and
// 65 %, and the delay speeds up to between 34 and 36 %. The other two group switches answer right
// up to their ends, which shows that the limit is not shared.
TEST (BarGUI, HitAreas)
{
    Rig rig;
    auto& b = *rig.bar;
    struct Case
    {
        const char* name;
        juce::Component& control;
        float fraction; // across the control, at half its height
        bool hits;
    };
    const Case cases[] = {
        { "Lo-fi SW on its legend window", b.getLofiSwitch(), 0.3f, true },
        { "Lo-fi SW at 59 %", b.getLofiSwitch(), 0.59f, true },
        { "Lo-fi SW over its printed label", b.getLofiSwitch(), 0.65f, false },
        { "Lo-fi SW at its right end", b.getLofiSwitch(), 0.95f, false },
        { "DLY Ips on the labels", b.getDelayRate(), 0.1f, true },
        { "DLY Ips at 34 %", b.getDelayRate(), 0.34f, true },
        { "DLY Ips at 36 %", b.getDelayRate(), 0.36f, false },
        { "DLY Ips at 60 %", b.getDelayRate(), 0.6f, false },
        { "DLY Ips at its right end", b.getDelayRate(), 0.99f, false },
        { "Modulation SW at its right end", b.getModulationSwitch(), 0.95f, true },
        { "DLY SW at its right end", b.getDelaySwitch(), 0.95f, true },
    };
    for (const auto& c : cases)
    {
        const auto r = c.control.getBounds().toFloat();
        // Turns the fraction into a whole pixel in the bar's coordinates. For the speeds, at x 672
        // and 114 wide, 34 % falls on pixel 710 and 36 % on pixel 713.
        const juce::Point<int> at (static_cast<int> (r.getX() + r.getWidth() * c.fraction),
                                   static_cast<int> (r.getCentreY()));
        // Asks the bar which component is in front at that point, so both the control's own hit
        // test and the stacking order count.
        EXPECT_EQ (b.getComponentAt (at) == &c.control, c.hits) << c.name;
    }

    // A click beside the speed labels changes nothing; one on a label selects that speed.
    const auto ips = b.getDelayRate().getBounds();
    const float speed = rig.parameter (ids::delayRate);
    // The last check expects 2, which would pass without any click if the speed already stood
    // there.
    ASSERT_NE (speed, 2.0f);
    // Seven tenths across lies beyond the part that answers, but at the same height as the label
    // clicked later, so only the horizontal position differs between the two clicks.
    testsupport::clickAt (b, { ips.getX() + ips.getWidth() * 7 / 10, ips.getY() + ips.getHeight() * 5 / 6 });
    testsupport::dispatchMessages();
    EXPECT_EQ (rig.parameter (ids::delayRate), speed);
    testsupport::paintComponent (b); // the speeds' look-and-feel learns its areas when it draws
    auto* onLabel =
        testsupport::clickAt (b, { ips.getX() + ips.getWidth() / 10, ips.getY() + ips.getHeight() * 5 / 6 });
    ASSERT_EQ (onLabel, &b.getDelayRate());
    // The press reaches the look-and-feel as the slider's mouse listener does.
    b.getDelayRateLook().mouseDown (
        juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                          { static_cast<float> (ips.getWidth() / 10), static_cast<float> (ips.getHeight() * 5 / 6) },
                          juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &b.getDelayRate(),
                          &b.getDelayRate(), juce::Time::getCurrentTime(),
                          { static_cast<float> (ips.getWidth() / 10), static_cast<float> (ips.getHeight() * 5 / 6) },
                          juce::Time::getCurrentTime(), 1, false));
    testsupport::dispatchMessages();
    EXPECT_EQ (rig.parameter (ids::delayRate), 2.0f); // "30 Ips", the lower row
}

// The cases share one rig and depend on their order. The repeated clicks matter because a toggle
// button flips its own state each time, yet the mode must stay where the first click put it.
TEST (BarGUI, SlowAndFastClicksSetTheModulationMode)
{
    Rig rig;
    struct Case
    {
        const char* name;
        std::function<juce::ToggleButton&(BarGUI&)> area;
        float mode;
    };
    const Case cases[] = {
        { "SLOW", [] (BarGUI& b) -> juce::ToggleButton& { return b.getSlowArea(); }, 1.0f },
        { "SLOW again", [] (BarGUI& b) -> juce::ToggleButton& { return b.getSlowArea(); }, 1.0f },
        { "FAST", [] (BarGUI& b) -> juce::ToggleButton& { return b.getFastArea(); }, 0.0f },
        { "FAST again", [] (BarGUI& b) -> juce::ToggleButton& { return b.getFastArea(); }, 0.0f },
        { "SLOW after FAST", [] (BarGUI& b) -> juce::ToggleButton& { return b.getSlowArea(); }, 1.0f },
    };
    for (const auto& c : cases)
    {
        auto& area = c.area (*rig.bar);
        EXPECT_EQ (testsupport::clickAt (*rig.bar, area.getBounds().getCentre()), &area) << c.name;
        testsupport::dispatchMessages(); // the mode slider notifies asynchronously
        EXPECT_EQ (rig.parameter (ids::modulationMode), c.mode) << c.name;
        // The processor's setting values must agree with the host parameter, so the click is seen
        // to reach the processing side as well.
        EXPECT_EQ (rig.processor->getSettingValues().get (222), c.mode) << c.name;
    }
}

TEST (BarGUI, VeilFadesWithTapeSwitchAndThenStopsRepainting)
{
    Rig rig;
    // Counts repaint requests and notes whether one covered the whole bar, so the test can tell a
    // fading veil from one at rest without painting.
    auto& repaints = testsupport::RepaintCounter::installOn (*rig.bar);
    ASSERT_EQ (rig.bar->getVeilOpacity(), 0.0f);

    struct Step
    {
        float tape;
        float expectedAfter[8];
    };
    // Eight steps of 0.05 lead from 0 to 0.4 and eight more lead back. The second row starts from
    // where the first one ended, so the order matters.
    const Step steps[] = {
        { 1.0f, { 0.05f, 0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.35f, 0.4f } },
        { 0.0f, { 0.35f, 0.3f, 0.25f, 0.2f, 0.15f, 0.1f, 0.05f, 0.0f } },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.tape);
        rig.set (ids::tapeMode, s.tape);
        for (int n = 0; n < 8; ++n)
        {
            // Cleared before each tick so that every single step has to ask for its own full
            // repaint.
            repaints.reset();
            rig.veil();
            EXPECT_NEAR (rig.bar->getVeilOpacity(), s.expectedAfter[n], 1.0e-6f) << n;
            EXPECT_TRUE (repaints.wholeComponent) << n;
        }
        // An exact comparison, unlike the one during the fade: adding 0.05f repeatedly can leave a
        // small rounding error, and the fade must still come to rest on the very end value.
        EXPECT_EQ (rig.bar->getVeilOpacity(), s.tape == 1.0f ? 0.4f : 0.0f);
        // At rest the veil asks for nothing more, however long the tape stays where it is.
        repaints.reset();
        for (int n = 0; n < 40; ++n)
            rig.veil();
        EXPECT_EQ (repaints.count, 0);
    }
}

TEST (BarGUI, VeilDarkensTheGroupsAndLeavesTheRail)
{
    Rig rig;
    // Taken while the tape is on and the veil is at 0. Only veil ticks follow before the second
    // picture, with no look tick, so dimmed switches do not mix into the brightness comparison.
    const auto clear = testsupport::paintComponent (*rig.bar);
    rig.set (ids::tapeMode, 1.0f);
    for (int n = 0; n < 8; ++n)
        rig.veil();
    const auto veiled = testsupport::paintComponent (*rig.bar);

    const auto area = rig.bar->veilArea();
    // These are fractions of 784 x 177: a left edge at 5 %, 90 % of the width and 88 % of the
    // height. The area is kept in floats, so its edges may fall inside a pixel.
    EXPECT_EQ (area, juce::Rectangle<float> (39.2f, 0.0f, 705.6f, 155.76f));
    // The groups rectangle lies wholly inside the veil. The rail starts at row 160, below the
    // veil's end at 155.76, and the cheek ends before column 38, left of its edge at 39.2.
    const juce::Rectangle<int> groups (60, 10, 660, 130), rail (0, 160, 784, 17), cheek (0, 20, 38, 100);
    // At full strength the veil has opacity 0.4, so 0.6 of the original brightness shows through.
    EXPECT_NEAR (testsupport::brightness (veiled, groups), 0.6f * testsupport::brightness (clear, groups), 0.01f);
    EXPECT_TRUE (testsupport::samePixels (veiled.getClippedImage (rail), clear.getClippedImage (rail)));
    EXPECT_TRUE (testsupport::samePixels (veiled.getClippedImage (cheek), clear.getClippedImage (cheek)));
}

TEST (BarGUI, VeilEndsWithoutAPaleStripeBesideTheWood)
{
    // The veil stops short of the wood cheeks; whatever shows between its side edges and the
    // wood must look the same veiled or not, or a pale stripe stands beside each cheek
    // while the tape is through.
    for (int width : { 784, 1568 })
    {
        SCOPED_TRACE (width);
        Rig rig (width);
        rig.set (ids::tapeMode, 1.0f);
        for (int n = 0; n < 8; ++n)
            rig.veil();
        const auto veiled = testsupport::paintComponent (*rig.bar);
        // Rounded outwards to whole pixels: at 784 wide the veil from 39.2 to 744.8 becomes
        // columns 39 to 745.
        const auto area = rig.bar->veilArea().getSmallestIntegerContainer();
        const int band = width / 392; // 2 pixels at 784 wide
        // Leaves out the top and bottom tenth, so the strips compare only the side edges and not
        // the veil's ends.
        const int top = area.getHeight() / 10, height = area.getHeight() * 8 / 10;
        struct Edge
        {
            const char* name;
            juce::Rectangle<int> outside, inside;
        };
        // Each strip keeps one pixel away from the edge, where a column may be only partly
        // covered. At 784 wide the left pair is columns 36 and 37 against 40 and 41.
        const Edge edges[] = {
            { "left", { area.getX() - 1 - band, top, band, height }, { area.getX() + 1, top, band, height } },
            { "right", { area.getRight() + 1, top, band, height }, { area.getRight() - 1 - band, top, band, height } },
        };
        for (const auto& e : edges)
            EXPECT_NEAR (testsupport::brightness (veiled, e.outside), testsupport::brightness (veiled, e.inside),
                         0.015f)
                << e.name;
    }
}

// No veil tick is fired after the rebuild, so the opacity must be right from construction; a bar
// that opened at 0 and faded in would fail with the tape through.
TEST (BarGUI, OpensWithTheVeilWhereTapeSwitchStands)
{
    for (float tape : { 0.0f, 1.0f })
    {
        Rig rig;
        rig.set (ids::tapeMode, tape);
        rig.make (784);
        EXPECT_EQ (rig.bar->getVeilOpacity(), tape == 1.0f ? 0.4f : 0.0f) << tape;
    }
}

TEST (BarGUI, NoVeilWhileBypassedWithTheTapeOnButTheSwitchesDim)
{
    Rig rig;
    rig.set (ids::bypass, 1.0f);
    // Ten ticks are more than the eight a full fade needs, so a veil that wrongly followed Bypass
    // would have had time to show.
    for (int n = 0; n < 10; ++n)
        rig.veil();
    rig.looks();
    EXPECT_EQ (rig.bar->getVeilOpacity(), 0.0f);
    EXPECT_TRUE (dimmed (rig.bar->getLofiSwitchLook()));
    EXPECT_TRUE (dimmed (rig.bar->getModulationSwitchLook()));
    EXPECT_TRUE (dimmed (rig.bar->getDelaySwitchLook()));
}

TEST (BarGUI, GroupLookTruthTable)
{
    // Modulation SW x DLY SW x Tape SW x Bypass, each group look after a look tick. The group
    // switches dim with the tape through or Bypass on; Flange and the delay speeds' lit frame
    // follow only while their group's switch is on.
    for (int state = 0; state < 16; ++state)
    {
        const bool modulation = (state & 1) != 0;
        const bool delay = (state & 2) != 0;
        const float tape = (state & 4) != 0 ? 1.0f : 0.0f;
        const bool bypass = (state & 8) != 0;
        SCOPED_TRACE (juce::String ("Modulation SW ") + (modulation ? "on" : "off") + ", DLY SW " +
                      (delay ? "on" : "off") + ", Tape SW " + juce::String (tape) + ", Bypass " +
                      (bypass ? "on" : "off"));
        Rig rig;
        rig.set (ids::modulationSwitch, modulation ? 1.0f : 0.0f);
        rig.set (ids::delaySwitch, delay ? 1.0f : 0.0f);
        rig.set (ids::tapeMode, tape);
        rig.set (ids::bypass, bypass ? 1.0f : 0.0f);
        rig.make (784); // the switches announce their state at construction
        // Read between construction and the look tick, because a group that is switched off must
        // keep exactly this look through the tick.
        const bool flangeBefore = dimmed (rig.bar->getFlangeLook());
        const bool ipsBefore = rig.bar->getDelayRateLook().isInactive();
        rig.looks();

        const bool dim = tape != 0.0f || bypass;
        EXPECT_EQ (dimmed (rig.bar->getLofiSwitchLook()), dim);
        EXPECT_EQ (dimmed (rig.bar->getModulationSwitchLook()), dim);
        EXPECT_EQ (dimmed (rig.bar->getDelaySwitchLook()), dim);
        EXPECT_EQ (dimmed (rig.bar->getFlangeLook()), modulation ? dim : flangeBefore);
        EXPECT_EQ (rig.bar->getDelayRateLook().isInactive(), delay ? dim : ipsBefore);
        // Switched off at opening: the dependent look dims with the tape on (the Flange
        // button and the speeds have nothing to do), and stays normal with the tape through.
        if (!modulation)
        {
            // Bypass plays no part in the opening look: state 8, with only Bypass on, still opens
            // with Flange dimmed because the tape is on.
            EXPECT_EQ (flangeBefore, tape == 0.0f);
        }
        if (!delay)
        {
            EXPECT_EQ (ipsBefore, tape == 0.0f);
        }
    }
}

// Separates what the click does at once from what the next look tick does. A click that switches
// on always clears the dependent look, while one that switches off dims it only with the tape on.
TEST (BarGUI, ModulationAndDelaySwitchClicksSetTheirDependentLooks)
{
    struct Case
    {
        const char* name;
        float tape;
        bool switchOnAfter;
        bool dependentDimmed;
    };
    const Case cases[] = {
        { "off with the tape on", 0.0f, false, true },
        { "off with the tape through", 1.0f, false, false }, // kept as it always was
        { "on with the tape on", 0.0f, true, false },
        { "on with the tape through", 1.0f, true, false }, // until the next look tick
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        // Both switches start opposite to the wanted result, so that one click brings them there.
        rig.set (ids::modulationSwitch, c.switchOnAfter ? 0.0f : 1.0f);
        rig.set (ids::delaySwitch, c.switchOnAfter ? 0.0f : 1.0f);
        rig.set (ids::tapeMode, c.tape);
        // Rebuilt after the parameters are set, so the switches already stand in their starting
        // state when they are clicked.
        rig.make (784);
        auto& b = *rig.bar;
        for (auto* button : { &b.getModulationSwitch(), &b.getDelaySwitch() })
            testsupport::clickAt (b, button->getBounds().getCentre());
        EXPECT_EQ (b.getModulationSwitch().getToggleState(), c.switchOnAfter);
        EXPECT_EQ (rig.parameter (ids::modulationSwitch), c.switchOnAfter ? 1.0f : 0.0f);
        EXPECT_EQ (rig.parameter (ids::delaySwitch), c.switchOnAfter ? 1.0f : 0.0f);
        // Checked before any look tick, so this is the effect of the click alone.
        EXPECT_EQ (dimmed (b.getFlangeLook()), c.dependentDimmed);
        EXPECT_EQ (b.getDelayRateLook().isInactive(), c.dependentDimmed);

        // The next look tick applies the tape state to a switched-on group.
        rig.looks();
        // Groups left switched off are not checked here, since the tick leaves their dependent
        // looks as they were.
        if (c.switchOnAfter)
        {
            EXPECT_EQ (dimmed (b.getFlangeLook()), c.tape != 0.0f);
            EXPECT_EQ (b.getDelayRateLook().isInactive(), c.tape != 0.0f);
        }
    }
}

TEST (BarGUI, SwitchesDimWithin200msOfTheTapeGoingThroughAndLookTicksRepaintOnlyChanges)
{
    Rig rig;
    testsupport::paintComponent (*rig.bar); // the switches' looks attach when they first draw
    auto& repaints = testsupport::RepaintCounter::installOn (*rig.bar);
    // The first tick may still bring the looks into line with the parameters and repaint. Only the
    // second one, with nothing changed in between, has to be silent.
    rig.looks();
    repaints.reset();
    rig.looks();
    EXPECT_EQ (repaints.count, 0);

    rig.set (ids::tapeMode, 1.0f);
    rig.looks(); // at most 200 ms after the change
    EXPECT_TRUE (dimmed (rig.bar->getLofiSwitchLook()));
    EXPECT_TRUE (dimmed (rig.bar->getModulationSwitchLook()));
    EXPECT_TRUE (dimmed (rig.bar->getDelaySwitchLook()));
    // Shows that the counter does see the switches' repaints, without which the zero counts before
    // and after would mean little.
    EXPECT_GT (repaints.count, 0);
    repaints.reset();
    // The tape is still through, but the looks already show it, so a tick must compare with the
    // present state and not repaint just because the switches are dimmed.
    rig.looks();
    EXPECT_EQ (repaints.count, 0);
}
