#include "editor/AbSlots.h"
#include "editor/controls/MSlider.h"
#include "editor/controls/SliderLinker.h"
#include "processor/Identifiers.h"
#include "processor/PluginProcessor.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/PresetTestFolder.h"

#include <gtest/gtest.h>

#include <memory>

using namespace testsupport;

namespace
{
float valueOf (PluginProcessor& p, const char* id)
{
    auto* parameter = p.getParameterTree().getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

void set (PluginProcessor& p, const char* id, float value)
{
    auto* parameter = p.getParameterTree().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

juce::MemoryBlock stateOf (PluginProcessor& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    return blob;
}

struct Rig
{
    ScopedDocumentsFolder documents;
    PreparedProcessor processor;
    PluginProcessor& p = processor.processor;
};
} // namespace

TEST (AbSlots, AFreshInstanceComparesAChangeWithTheDefaultState)
{
    Rig rig;
    auto& p = rig.p;
    ASSERT_FALSE (AbSlots::isSlotBLive (p));
    ASSERT_GT (p.getAbStateA().getSize(), 0u);
    ASSERT_EQ (p.getAbStateA(), p.getAbStateB());
    const float defaultWow = valueOf (p, ids::wow);

    set (p, ids::wow, 42.0f);
    AbSlots::switchTo (p, true);
    EXPECT_TRUE (AbSlots::isSlotBLive (p));
    EXPECT_EQ (p.getAbCurrentSlot(), 1);
    EXPECT_FLOAT_EQ (valueOf (p, ids::wow), defaultWow);

    AbSlots::switchTo (p, false);
    EXPECT_EQ (p.getAbCurrentSlot(), 0);
    EXPECT_NEAR (valueOf (p, ids::wow), 42.0f, 1.0e-3f);

    // Entering the live slot again does nothing.
    set (p, ids::wow, 10.0f);
    AbSlots::switchTo (p, false);
    EXPECT_NEAR (valueOf (p, ids::wow), 10.0f, 1.0e-3f);
}

TEST (AbSlots, CopyOverwritesTheSlotThatIsNotLiveInBothDirections)
{
    Rig rig;
    auto& p = rig.p;

    // A live: the copy goes into B; switching to B then shows the same settings.
    set (p, ids::hiss, 30.0f);
    AbSlots::copyLiveToOther (p);
    EXPECT_FALSE (AbSlots::isSlotBLive (p));
    EXPECT_NEAR (valueOf (p, ids::hiss), 30.0f, 1.0e-3f); // nothing loaded
    AbSlots::switchTo (p, true);
    EXPECT_NEAR (valueOf (p, ids::hiss), 30.0f, 1.0e-3f);

    // B live: the copy goes into A and the live slot stays B.
    set (p, ids::hiss, 55.0f);
    AbSlots::copyLiveToOther (p);
    EXPECT_TRUE (AbSlots::isSlotBLive (p));
    EXPECT_EQ (p.getAbStateA(), stateOf (p));
    AbSlots::switchTo (p, false);
    EXPECT_NEAR (valueOf (p, ids::hiss), 55.0f, 1.0e-3f);
}

TEST (AbSlots, ASlotWithoutAValidStateLoadsNothing)
{
    Rig rig;
    auto& p = rig.p;
    set (p, ids::wow, 42.0f);
    p.getAbStateB().reset();
    AbSlots::switchTo (p, true);
    EXPECT_EQ (p.getAbCurrentSlot(), 1);
    EXPECT_NEAR (valueOf (p, ids::wow), 42.0f, 1.0e-3f);
    EXPECT_EQ (p.getAbStateA(), stateOf (p)); // the live state was kept as A
}

TEST (AbSlots, AHostRestoreLeavesBothSlotsAndTheLiveSlot)
{
    Rig rig;
    auto& p = rig.p;
    set (p, ids::wow, 42.0f);
    AbSlots::switchTo (p, true);
    set (p, ids::wow, 7.0f);
    const auto a = p.getAbStateA();
    const auto b = p.getAbStateB();

    PluginProcessor other;
    set (other, ids::wow, 80.0f);
    const auto project = stateOf (other);
    p.setStateInformation (project.getData(), static_cast<int> (project.getSize()));

    EXPECT_NEAR (valueOf (p, ids::wow), 80.0f, 1.0e-3f);
    EXPECT_EQ (p.getAbCurrentSlot(), 1);
    EXPECT_EQ (p.getAbStateA(), a);
    EXPECT_EQ (p.getAbStateB(), b);
}

// Loading a slot counts as a preset load while it runs: the input/output link must not
// carry a loaded Input over to Output (or the other way), even while a drag on one of the
// two knobs is under way, as with a second finger on a touch screen.
TEST (AbSlots, ASlotBringsInputAndOutputBackExactlyLinkedAndUnlinked)
{
    for (const bool linked : { false, true })
    {
        for (const int dragged : { -1, 0, 1 }) // no drag, a drag on Input, on Output
        {
            SCOPED_TRACE (juce::String (linked ? "linked" : "unlinked") + ", drag " + juce::String (dragged));
            Rig rig;
            auto& p = rig.p;
            MSlider input (ids::input), output (ids::output);
            SliderLinker linker (p, input, output);
            using Attachment = juce::AudioProcessorValueTreeState::SliderAttachment;
            auto inputAttachment = std::make_unique<Attachment> (p.getParameterTree(), ids::input, input);
            auto outputAttachment = std::make_unique<Attachment> (p.getParameterTree(), ids::output, output);
            linker.setLinked (linked);

            set (p, ids::input, 6.5f);
            set (p, ids::output, -2.25f);
            dispatchMessages (5);
            AbSlots::copyLiveToOther (p); // B: +6.5 / -2.25
            set (p, ids::input, -9.0f);
            set (p, ids::output, 4.0f);
            dispatchMessages (5); // A: -9 / +4

            std::unique_ptr<juce::Slider::ScopedDragNotification> drag;
            if (dragged >= 0)
                drag = std::make_unique<juce::Slider::ScopedDragNotification> (dragged == 0 ? input : output);

            AbSlots::switchTo (p, true);
            dispatchMessages (10);
            EXPECT_FLOAT_EQ (valueOf (p, ids::input), 6.5f);
            EXPECT_FLOAT_EQ (valueOf (p, ids::output), -2.25f);

            AbSlots::switchTo (p, false);
            dispatchMessages (10);
            EXPECT_FLOAT_EQ (valueOf (p, ids::input), -9.0f);
            EXPECT_FLOAT_EQ (valueOf (p, ids::output), 4.0f);
            EXPECT_FALSE (p.isPresetLoadPending());

            drag.reset();
            outputAttachment.reset();
            inputAttachment.reset();
        }
    }
}
