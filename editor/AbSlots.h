#pragma once

class PluginProcessor;

// The A/B comparison on the processor's two state slots. Switching keeps the live state in
// the slot it leaves and loads the slot it enters; copying overwrites the slot that is not
// live with the live state. A slot that holds no valid state loads nothing. Loading counts
// as a preset load while it runs, so nothing that follows the user's hand (the input/output
// link) rewrites what the slot brings back. Message thread.
namespace AbSlots
{
// Makes slot B (true) or slot A (false) live; nothing happens when it already is.
void switchTo (PluginProcessor& processor, bool slotB);

// The live state into the slot that is not live; nothing is loaded.
void copyLiveToOther (PluginProcessor& processor);

bool isSlotBLive (const PluginProcessor& processor) noexcept;
} // namespace AbSlots
