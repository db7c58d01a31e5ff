#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>

// The processor's shared settings: 132 atomic 32-bit slots indexed 100 to 231.
// Slots hold single-precision floats, except the tape mode, formula and speed
// slots (228 to 230), which hold integers. Any thread may read or write; every
// float write is an atomic exchange, so readers see the old or the new value.
class SettingSlots
{
public:
    static constexpr int firstSlot = 100;
    static constexpr int lastSlot = 231;
    static constexpr int numSlots = lastSlot - firstSlot + 1;

    static constexpr int tapeModeSlot = 228;
    static constexpr int tapeFormulaSlot = 229;
    static constexpr int tapeSpeedSlot = 230;
    // The editor's design height (787, 630, 457 or 300), written by the editor window and
    // read by its content and pages.
    static constexpr int designHeightSlot = 231;

    // Slots of the host parameters that the editor's pages read in their timers.
    static constexpr int bypassSlot = 101;
    static constexpr int modulationSwitchSlot = 172;
    static constexpr int delaySwitchSlot = 175;
    static constexpr int tapeSwitchSlot = 205;    // Tape SW: 0 tape on, 1 switched through
    static constexpr int formulaSwitchSlot = 206; // Formula SW: 0 "456", 1 "900"
    static constexpr int ipsSwitchSlot = 207;     // IPS SW: 0 15 ips, 1 30 ips

    SettingSlots();

    static constexpr bool isValid (int slot) noexcept { return slot >= firstSlot && slot <= lastSlot; }
    static constexpr bool isIntegerSlot (int slot) noexcept { return slot >= tapeModeSlot && slot <= tapeSpeedSlot; }

    float get (int slot) const noexcept { return std::bit_cast<float> (word (slot).load (std::memory_order_relaxed)); }

    void set (int slot, float value) noexcept
    {
        word (slot).exchange (std::bit_cast<std::uint32_t> (value), std::memory_order_relaxed);
    }

    int getInt (int slot) const noexcept { return static_cast<int> (word (slot).load (std::memory_order_relaxed)); }

    // The integer slots are written with plain stores.
    void setInt (int slot, int value) noexcept
    {
        word (slot).store (static_cast<std::uint32_t> (value), std::memory_order_relaxed);
    }

    // The value every slot holds after construction (floats; the integer slots 0).
    static float initialValue (int slot) noexcept;

    // Initial band settings: band (1 to 5), field (0 to 12).
    static constexpr int bandSlot (int band, int field) noexcept { return 105 + 13 * (band - 1) + field; }

private:
    std::atomic<std::uint32_t>& word (int slot) noexcept { return words[static_cast<size_t> (index (slot))]; }
    const std::atomic<std::uint32_t>& word (int slot) const noexcept
    {
        return words[static_cast<size_t> (index (slot))];
    }

    static int index (int slot) noexcept
    {
        // Out-of-range indices are a programming error; clamp so a release build stays in bounds.
        return (slot < firstSlot ? firstSlot : (slot > lastSlot ? lastSlot : slot)) - firstSlot;
    }

    std::array<std::atomic<std::uint32_t>, numSlots> words;
};
