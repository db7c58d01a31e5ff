/*
 * Switches and copies the A/B slots by serialising the live state into one slot's block and, on a
 * switch, loading the other's.
 */
#include "editor/AbSlots.h"

#include "processor/PluginProcessor.h"

namespace AbSlots
{
void switchTo (PluginProcessor& processor, bool slotB)
{
    // Without this return, asking for A while A is live would save the live state over B and then
    // load A's older block.
    if (isSlotBLive (processor) == slotB)
        return;

    auto& leaving = slotB ? processor.getAbStateA() : processor.getAbStateB();
    auto& entering = slotB ? processor.getAbStateB() : processor.getAbStateA();

    processor.setAbCurrentSlot (slotB ? 1 : 0);
    processor.getStateInformation (leaving);

    // Put back below rather than cleared: a caller that has already raised the flag keeps it up
    // for its own work after the load.
    const bool wasPending = processor.isPresetLoadPending();
    processor.setPresetLoadPending (true);
    // A copy: the slot's block must not change while the state is read from it.
    const juce::MemoryBlock state (entering);
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    processor.setPresetLoadPending (wasPending);
}

void copyLiveToOther (PluginProcessor& processor)
{
    processor.getStateInformation (isSlotBLive (processor) ? processor.getAbStateA() : processor.getAbStateB());
}

bool isSlotBLive (const PluginProcessor& processor) noexcept
{
    return processor.getAbCurrentSlot() != 0;
}
} // namespace AbSlots
