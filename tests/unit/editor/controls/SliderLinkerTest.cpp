/*
 * Checks how a linker makes one slider follow another: user gestures move the follower, while
 * host, state and preset changes leave it alone. LinkRig joins a processor, two sliders bound to
 * its parameters and a linker that reads modifier keys from the rig instead of the keyboard. A
 * test calls start() for the opening values, then moves a knob through Gesture or userSets(),
 * which also dispatch messages so the parameters catch up. The expected numbers follow one rule:
 * the follower moves by the dragged knob's distance from the last recorded start, and a change of
 * keys records a new start.
 */
#include "editor/controls/SliderLinker.h"
#include "editor/controls/MSlider.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/MouseTestEvents.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Attachment = juce::AudioProcessorValueTreeState::SliderAttachment;

// Each id both names a slider and looks up its parameter, so it has to match an id in the
// processor's parameter tree.
constexpr const char* inputId = "qx_r573_input_sldr";
constexpr const char* outputId = "qx_r573_output_sldr";

// Counts the host-facing writes of one parameter.
struct WriteCounter : juce::AudioProcessorParameter::Listener
{
    explicit WriteCounter (juce::AudioProcessorParameter& p)
        : parameter (p)
    {
        // Counting begins here, so tests create the counter after start() to keep the set-up
        // writes out of the total.
        parameter.addListener (this);
    }
    ~WriteCounter() override { parameter.removeListener (this); }
    // Counts calls, not distinct values, so a follower echoing its value back to the dragged
    // knob's parameter would show up as an extra write.
    void parameterValueChanged (int, float) override { ++writes; }
    void parameterGestureChanged (int, bool) override {}
    juce::AudioProcessorParameter& parameter;
    int writes = 0;
};

// The main page's pair: the input and output knobs bound to their parameters and linked, with
// a keyboard the test holds.
struct LinkRig
{
    LinkRig()
        : input (inputId),
          output (outputId),
          linker (*processor, input, output)
    {
        for (auto* s : { &input, &output })
            s->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        // The attachment gives the slider its parameter's range and current value, so start() can
        // set real values only after this.
        inputAttachment = std::make_unique<Attachment> (processor->getParameterTree(), inputId, input);
        outputAttachment = std::make_unique<Attachment> (processor->getParameterTree(), outputId, output);
        // The lambda reads the rig's keys at each call, so a test can change them in the middle of
        // a drag. It captures this, so a rig must stay where it was built.
        linker.readModifierKeys = [this] { return keys; };
    }

    ~LinkRig()
    {
        // The attachments hold references to the sliders and the parameters, so they go before
        // either.
        outputAttachment.reset();
        inputAttachment.reset();
    }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor->getParameterTree().getParameter (id); }
    float hostValue (const char* id)
    {
        auto& p = parameter (id);
        // The parameter stores a float from 0 to 1. Converting it back to dB can lose a little,
        // which is why host values are compared with a tolerance and slider values mostly exactly.
        return p.convertFrom0to1 (p.getValue());
    }

    // The user's hand: JUCE brackets a drag, a wheel move or a typed value with the drag
    // notifications, and sets the value synchronously in between.
    struct Gesture
    {
        // Opening the scope reports the start of a drag and its destructor reports the end, so all
        // to() calls on one Gesture belong to a single drag.
        explicit Gesture (juce::Slider& s)
            : slider (s),
              scope (s)
        {
        }
        void to (double value)
        {
            slider.setValue (value, juce::sendNotificationSync);
            testsupport::dispatchMessages (5); // the follower's attachment hears it asynchronously
        }
        juce::Slider& slider;
        juce::Slider::ScopedDragNotification scope;
    };

    // The temporary lives until the end of the statement, so the drag ends only after to() has set
    // the value and dispatched the messages.
    void userSets (juce::Slider& s, double value) { Gesture (s).to (value); }

    // The values are set outside a gesture, so neither knob drives the other. Linking comes last,
    // so the linker takes its starts from these values: start (2, -3, false) leaves starts of 2
    // and -3.
    void start (double in, double out, bool linked)
    {
        input.setValue (in, juce::sendNotificationSync);
        output.setValue (out, juce::sendNotificationSync);
        linker.setLinked (linked);
        testsupport::dispatchMessages (5);
    }

    // The order matters: the linker is built from the processor and both sliders, so they have to
    // be declared, and thus constructed, before it.
    testsupport::PreparedProcessor processor;
    MSlider input, output;
    SliderLinker linker;
    std::unique_ptr<Attachment> inputAttachment, outputAttachment;
    juce::ModifierKeys keys;
};

const juce::ModifierKeys noKeys;
const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys shiftAlt (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier);
const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);
const juce::ModifierKeys shiftCtrl (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier);
const juce::ModifierKeys shiftAltCtrl (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier |
                                       juce::ModifierKeys::ctrlModifier);
} // namespace

TEST (SliderLinker, LinkedKnobsKeepTheirSum)
{
    // Linked at input 0 and output 0: input to +6 sets output to -6; then output to -4 sets
    // input to +4. Each reaches its host parameter.
    LinkRig rig;
    rig.start (0.0, 0.0, true);
    rig.userSets (rig.input, 6.0);
    EXPECT_DOUBLE_EQ (rig.output.getValue(), -6.0);
    EXPECT_NEAR (rig.hostValue (outputId), -6.0f, 1.0e-3f);
    // This drag begins at input 6 and output -6. Output rises by 2, so input falls by 2 to 4 and
    // the sum is still 0.
    rig.userSets (rig.output, -4.0);
    EXPECT_DOUBLE_EQ (rig.input.getValue(), 4.0);
    EXPECT_NEAR (rig.hostValue (inputId), 4.0f, 1.0e-3f);
    EXPECT_NEAR (rig.hostValue (outputId), -4.0f, 1.0e-3f);
}

TEST (SliderLinker, ModifierTable)
{
    struct Case
    {
        const char* name;
        bool linked;
        juce::ModifierKeys keys;
        double outputAfter; // input dragged 0 -> 2 -> 5, output starting at -1
    };
    // With no keys the start stays at input 0 and output -1, so input 5 gives -1 - 5 = -6. With
    // Shift the step to 2 only records a new start, and the step to 5 gives -1 - 3 = -4, or -1 + 3
    // = 2 with Alt added.
    const Case cases[] = {
        { "unlinked, no keys: nothing follows", false, noKeys, -1.0 },
        // The first change after the keys changed only starts again from there (input 2).
        { "unlinked, Shift: the opposite way", false, shift, -4.0 },
        { "unlinked, Shift and Alt: the same way", false, shiftAlt, 2.0 },
        { "unlinked, Ctrl: nothing follows", false, ctrl, -1.0 },
        { "unlinked, Shift and Ctrl: nothing follows", false, shiftCtrl, -1.0 },
        { "unlinked, Shift, Alt and Ctrl: nothing follows", false, shiftAltCtrl, -1.0 },
        { "linked, no keys: the opposite way from the start", true, noKeys, -6.0 },
        { "linked, Shift: the opposite way from input 2", true, shift, -4.0 },
        { "linked, Shift and Alt: the same way from input 2", true, shiftAlt, 2.0 },
        { "linked, Ctrl (a fine drag): the opposite way from the start", true, ctrl, -6.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LinkRig rig;
        rig.start (0.0, -1.0, c.linked);
        // Set after start(), so the linker first meets the new keys on the first step of the drag.
        rig.keys = c.keys;
        LinkRig::Gesture drag (rig.input);
        drag.to (2.0);
        drag.to (5.0);
        EXPECT_DOUBLE_EQ (rig.input.getValue(), 5.0);
        EXPECT_DOUBLE_EQ (rig.output.getValue(), c.outputAfter);
    }
}

TEST (SliderLinker, AKeyPressedMidDragStartsAgainFromThereWithoutAJump)
{
    LinkRig rig;
    rig.start (0.0, 0.0, true);
    LinkRig::Gesture drag (rig.input);
    drag.to (4.0);
    EXPECT_DOUBLE_EQ (rig.output.getValue(), -4.0);

    // Shift pressed: still the opposite way, from input 5 and output -4.
    rig.keys = shift;
    // The step that first sees Shift records 5 and -4 and moves nothing. The next one, to 6, is 1
    // up, so output goes 1 down to -5.
    drag.to (5.0);
    EXPECT_DOUBLE_EQ (rig.output.getValue(), -4.0);
    drag.to (6.0);
    EXPECT_DOUBLE_EQ (rig.output.getValue(), -5.0);

    // Alt added: the same way, from input 7 and output -5.
    rig.keys = shiftAlt;
    // Again the first step only records a start, 7 and -5. Going on to 9 adds 2 to the output: -5
    // + 2 = -3.
    drag.to (7.0);
    EXPECT_DOUBLE_EQ (rig.output.getValue(), -5.0);
    drag.to (9.0);
    EXPECT_DOUBLE_EQ (rig.output.getValue(), -3.0);

    // Released: linked again, the opposite way from input 8.
    rig.keys = noKeys;
    // The start is now 8 and -3, so dropping to 7 lifts the output by 1 to -2. Measured from the
    // first start of the drag it would have jumped to -7.
    drag.to (8.0);
    EXPECT_DOUBLE_EQ (rig.output.getValue(), -3.0);
    drag.to (7.0);
    EXPECT_DOUBLE_EQ (rig.output.getValue(), -2.0);
}

TEST (SliderLinker, NothingFollowsWhileAPresetLoads)
{
    LinkRig rig;
    rig.start (0.0, 0.0, true);
    rig.processor->setPresetLoadPending (true);
    rig.userSets (rig.input, 6.0);
    EXPECT_DOUBLE_EQ (rig.output.getValue(), 0.0);
    rig.processor->setPresetLoadPending (false);
    // The move to 6 was not followed, yet it counts as the new start: 0 - (7 - 6) = -1. Measuring
    // from the old start at 0 would give -7.
    rig.userSets (rig.input, 7.0);
    EXPECT_DOUBLE_EQ (rig.output.getValue(), -1.0);
}

TEST (SliderLinker, HostAndStateChangesNeverDriveTheOtherKnob)
{
    // A state saved with input +3 and output -1.
    juce::MemoryBlock stored;
    {
        // A separate processor writes the state, so the rig's own knobs and linker have no part in
        // making it.
        testsupport::PreparedProcessor other;
        auto& tree = other->getParameterTree();
        for (auto [id, value] : { std::pair { inputId, 3.0f }, std::pair { outputId, -1.0f } })
        {
            auto* p = tree.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (value));
        }
        other->getStateInformation (stored);
    }

    LinkRig rig;
    rig.start (0.0, 0.0, true);

    // Restored (a host reopening the project, an A/B switch or a preset load): both exactly
    // as stored.
    rig.processor->setStateInformation (stored.getData(), static_cast<int> (stored.getSize()));
    testsupport::dispatchMessages (30);
    auto& inputParameter = rig.parameter (inputId);
    auto& outputParameter = rig.parameter (outputId);
    // Exact equality is meant here: the expected value goes through the same conversion as the
    // stored one, so even a small write back from a slider would show.
    EXPECT_EQ (inputParameter.getValue(), inputParameter.convertTo0to1 (3.0f));
    EXPECT_EQ (outputParameter.getValue(), outputParameter.convertTo0to1 (-1.0f));
    EXPECT_DOUBLE_EQ (rig.input.getValue(), 3.0);
    EXPECT_DOUBLE_EQ (rig.output.getValue(), -1.0);

    // Host automation of one of them moves only that one.
    inputParameter.setValueNotifyingHost (inputParameter.convertTo0to1 (5.0f));
    // The slider hears of a host change through the message queue, so the messages have to run
    // before its value is read.
    testsupport::dispatchMessages (30);
    EXPECT_NEAR (rig.input.getValue(), 5.0, 1.0e-4);
    EXPECT_EQ (outputParameter.getValue(), outputParameter.convertTo0to1 (-1.0f));

    // The user's next move starts from where they are now: no jump.
    rig.userSets (rig.input, 6.0);
    // Input goes from 5 to 6, so output goes from -1 to -2. A start left at the restored input of
    // 3 would give -4 instead.
    EXPECT_NEAR (rig.output.getValue(), -2.0, 1.0e-4);
}

TEST (SliderLinker, AtARangeLimitTheDraggedKnobKeepsItsValueAndTheFollowerStops)
{
    // Range -18 .. +18 dB: from input 10 and output -15, input to 18 asks output for -23.
    LinkRig rig;
    rig.start (10.0, -15.0, true);
    WriteCounter inputWrites (rig.parameter (inputId)), outputWrites (rig.parameter (outputId));

    rig.userSets (rig.input, 18.0);
    testsupport::dispatchMessages (30);
    EXPECT_DOUBLE_EQ (rig.input.getValue(), 18.0);
    EXPECT_DOUBLE_EQ (rig.output.getValue(), -18.0);
    EXPECT_NEAR (rig.hostValue (inputId), 18.0f, 1.0e-3f);
    EXPECT_NEAR (rig.hostValue (outputId), -18.0f, 1.0e-3f);
    // One write each shows that the follower's limited value does not come back as a second write
    // to either parameter.
    EXPECT_EQ (inputWrites.writes, 1);
    EXPECT_EQ (outputWrites.writes, 1);

    // Back down, the follower comes off its limit as the dragged knob moves.
    rig.userSets (rig.input, 16.0);
    // The start has moved to 18 and -18, so 2 down on the input gives 2 up on the output. From the
    // old start of 10 and -15 the request would be -21, and the output would still sit at -18.
    EXPECT_DOUBLE_EQ (rig.output.getValue(), -16.0);
}

TEST (SliderLinker, EachMoveWritesEachParameterOnce)
{
    LinkRig rig;
    rig.start (0.0, 0.0, true);
    WriteCounter inputWrites (rig.parameter (inputId)), outputWrites (rig.parameter (outputId));
    // The gesture stays open through the loop and the checks, so the five steps form one drag, and
    // its start notification adds no write to the counts.
    LinkRig::Gesture drag (rig.input);
    for (int step = 1; step <= 5; ++step)
        drag.to (step);
    testsupport::dispatchMessages (30);
    EXPECT_EQ (inputWrites.writes, 5);
    EXPECT_EQ (outputWrites.writes, 5);
    EXPECT_DOUBLE_EQ (rig.output.getValue(), -5.0);
}

TEST (SliderLinker, RealMouseDragsAndTheWheelAreGestures)
{
    LinkRig rig;
    rig.start (0.0, 0.0, true);
    rig.input.setSize (80, 115);
    rig.input.setMouseDragSensitivity (360); // 36 dB over 360 pixels: 0.1 dB per pixel, before the skew

    const juce::Point<float> at (40, 50);
    const auto down = testsupport::pressAt (rig.input, at, testsupport::leftButton);
    rig.input.mouseDown (down);
    // The event lies 40 pixels above the press, and dragging a rotary slider of this style upwards
    // raises its value.
    rig.input.mouseDrag (testsupport::mouseEventAt (rig.input, at.translated (0, -40), down.mods, at, true));
    rig.input.mouseUp (down);
    testsupport::dispatchMessages (10);
    // A loose lower bound, because the skew decides how far 40 pixels really go. The next check
    // ties the output to whatever value was reached.
    EXPECT_GT (rig.input.getValue(), 0.5);
    EXPECT_NEAR (rig.output.getValue(), -rig.input.getValue(), 1.0e-5);

    const double before = rig.input.getValue();
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.1f;
    // The event carries no pressed button, since a JUCE slider ignores the wheel while a mouse
    // button is down.
    rig.input.mouseWheelMove (testsupport::pressAt (rig.input, at, {}), wheel);
    testsupport::dispatchMessages (10);
    EXPECT_GT (rig.input.getValue(), before);
    EXPECT_NEAR (rig.output.getValue(), -rig.input.getValue(), 1.0e-5);
}

TEST (SliderLinker, RebasingAndDirections)
{
    {
        SCOPED_TRACE ("setLinked and a Shift press start again from the current values");
        LinkRig rig;
        rig.start (2.0, -3.0, false);
        EXPECT_EQ (rig.linker.getStartA(), 2.0f);
        EXPECT_EQ (rig.linker.getStartB(), -3.0f);
        // Changed on purpose, so that the check below can tell that setLinked() puts it back to
        // sendNotification.
        rig.linker.notification = juce::dontSendNotification;
        rig.linker.setLinked (true);
        EXPECT_EQ (rig.linker.notification, juce::sendNotification);

        rig.input.setValue (4.0, juce::sendNotificationSync); // not a gesture: nothing follows
        // The press goes straight to the linker, so the slider does not react to it and only the
        // recorded start can change, from 2 to 4.
        rig.linker.mouseDown (testsupport::pressAt (
            rig.input, { 1, 1 }, testsupport::withKeys (testsupport::leftButton, juce::ModifierKeys::shiftModifier)));
        EXPECT_EQ (rig.linker.getStartA(), 4.0f);
        rig.input.setValue (5.0, juce::sendNotificationSync);
        rig.linker.mouseDown (testsupport::pressAt (
            rig.input, { 1, 1 },
            testsupport::withKeys (testsupport::leftButton,
                                   juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier)));
        EXPECT_EQ (rig.linker.getStartA(), 4.0f) << "Shift with Ctrl does not";
    }
    {
        SCOPED_TRACE ("moving the output does not move the input when B does not drive A");
        LinkRig rig;
        rig.start (0.0, 0.0, true);
        rig.linker.bDrivesA = false;
        rig.userSets (rig.output, 3.0);
        EXPECT_DOUBLE_EQ (rig.input.getValue(), 0.0);
        // Output was moved alone to 3, and that became the start: 3 - 1 = 2. A start still at 0
        // and 0 would give -1.
        rig.userSets (rig.input, 1.0);
        EXPECT_DOUBLE_EQ (rig.output.getValue(), 2.0);
    }
    {
        SCOPED_TRACE ("linked without reversing: the same way");
        LinkRig rig;
        rig.start (0.0, 0.0, true);
        rig.linker.reverseWhenLinked = false;
        rig.userSets (rig.input, 3.0);
        EXPECT_DOUBLE_EQ (rig.output.getValue(), 3.0);
        rig.keys = shift; // Shift still means the opposite way
        LinkRig::Gesture drag (rig.input);
        // Shift makes this step the new start at 4 and 3, so the step to 5 takes the output down
        // by 1 to 2.
        drag.to (4.0);
        drag.to (5.0);
        EXPECT_DOUBLE_EQ (rig.output.getValue(), 2.0);
    }
}
