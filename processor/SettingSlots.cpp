#include "processor/SettingSlots.h"

namespace
{
// Band settings in field order: active, frequency, Q, gain, dynamic mode,
// threshold, release, attack, knee, ratio, side-chain low-pass, side-chain
// high-pass, solo. The bands receive them only through the tape calibration.
constexpr float initialBands[5][13] = {
    { 1.0f, 24.12f, 0.9f, 0.0f, 0.0f, -23.0f, 20.0f, 61.8f, 0.9f, 1.2f, 120.0f, 10.0f, 0.0f },
    { 1.0f, 319.64f, 1.8f, 0.0f, 0.0f, -34.3f, 30.6f, 105.0f, 5.0f, 1.5f, 715.89f, 319.7f, 0.0f },
    { 1.0f, 1090.0f, 3.8f, 0.0f, 1.0f, -33.2f, 60.0f, 30.0f, 0.9f, 2.1f, 1640.0f, 336.72f, 0.0f },
    { 1.0f, 1560.0f, 2.5f, 0.0f, 0.0f, -28.2f, 61.9f, 4.0f, 4.0f, 2.6f, 3790.0f, 1010.0f, 0.0f },
    { 1.0f, 11006.2f, 1.8f, 0.1999998f, 0.0f, -40.0f, 5.0f, 1.2f, 6.8f, 1.8f, 20000.0f, 5070.0f, 0.0f },
};

struct SlotDefault
{
    int slot;
    float value;
};

// Every slot not listed here (and not a band slot) starts at 0.
constexpr SlotDefault nonZeroDefaults[] = {
    { 103, 2.0f },     // Stage Focus
    { 170, 2.0f },     // reserved
    { 171, 100.0f },   // reserved
    { 172, 1.0f },     // Modulation SW
    { 179, 50.0f },    // DLY Blend
    { 180, 21000.0f }, // DLY LP
    { 181, 1.0f },     // DLY HP
    { 187, 0.35f },    // saturation engine setting 35 source
    { 189, 10.0f },    // tone section base frequency
    { 193, 3.0f },     // limiter release
    { 201, 1.0f },     // LS SW
    { 203, 1.0f },     // HS SW
    { 208, -12.0f },   // reserved
    { 209, -18.0f },   // reserved
    { 210, -24.0f },   // reserved
    { 211, -30.0f },   // reserved
    { 215, 1.0f },     // Bias LO SW
    { 218, 1.0f },     // Bias HI SW
    { 221, 10.0f },    // reference amount of wow and flutter
    { 222, 1.0f },     // Mod. Mode
    { 223, 10.0f },    // Wow
    { 224, 10.0f },    // effective Wow
    { 225, 10.0f },    // Flutter
    { 226, 10.0f },    // effective Flutter
    { 231, 100.0f },   // editor design height
};
} // namespace

float SettingSlots::initialValue (int slot) noexcept
{
    if (slot >= 105 && slot <= 169)
        return initialBands[(slot - 105) / 13][(slot - 105) % 13];

    for (const auto& d : nonZeroDefaults)
        if (d.slot == slot)
            return d.value;

    return 0.0f;
}

SettingSlots::SettingSlots()
{
    for (int slot = firstSlot; slot <= lastSlot; ++slot)
    {
        if (isIntegerSlot (slot))
            word (slot).store (0);
        else
            word (slot).store (std::bit_cast<std::uint32_t> (initialValue (slot)));
    }
}
