#pragma once

// Every image the editor draws, with its size in pixels and its number of frames.
// The artwork generator (tools/artwork) draws each one at exactly this size, the build
// embeds the PNG files under the stem's name, and resources/Artwork.cpp maps each
// identifier to its embedded data. The build also reads the stems from this list to
// know which files the generator writes, so keep one entry per line in this form:
//
//     X (identifier, file_stem, width, height, frames, family)
//
// A filmstrip holds its frames stacked vertically, frame 0 at the top; a two-position
// switch image holds its unlit frame above its lit one (two frames). The family names
// the generator source that draws the image (tools/artwork/<Family>.cpp).
//
// This header has no dependencies, so the generator can include it without the
// plug-in's code.

// clang-format off
#define R573_ARTWORK_IMAGES(X) \
    X (buttonShelfSwitch,          button_02_shelf,          120,    70,   2, Buttons) \
    X (buttonShelfSwitchCb,        button_02_shelf_cb,       120,    70,   2, Buttons) \
    X (buttonShelfZeroOverlay,     button_02_shelf_zero,     120,    35,   1, Buttons) \
    X (buttonEffectSwitch,         button_03_effect,         200,    70,   2, Buttons) \
    X (buttonEffectSwitchCb,       button_03_effect_cb,      200,    70,   2, Buttons) \
    X (buttonLink,                 button_33_link,            66,    80,   2, Buttons) \
    X (buttonExpandEffectsPage,    button_46_expand_fx,       33,    52,   2, Buttons) \
    X (buttonExpandBar,            button_47_expand_bar,      33,    52,   2, Buttons) \
    X (buttonRawInput,             button_48_raw_input,       50,    70,   2, Buttons) \
    X (buttonFlange,               button_51_flange,         102,   204,   2, Buttons) \
    X (switchDelayIpsInactive,     switch_14_inactive,       200,    35,   1, Buttons) \
    X (buttonBypass,               button_05_bypass,          60,    76,   2, TopBar) \
    X (buttonPolarity,             button_06_polarity,        58,    76,   2, TopBar) \
    X (buttonAbSwitch,             button_19_ab_switch,       96,    76,   2, TopBar) \
    X (buttonAbCopy,               button_20_ab_copy,         64,   152,   4, TopBar) \
    X (buttonSettings,             button_21_settings,        46,    76,   2, TopBar) \
    X (buttonPresetSave,           button_25_save,            70,    76,   2, TopBar) \
    X (buttonPresetSaveAs,         button_26_save_as,         70,    76,   2, TopBar) \
    X (buttonPresetPrevious,       button_27_previous,        22,    76,   2, TopBar) \
    X (buttonPresetNext,           button_28_next,            22,    76,   2, TopBar) \
    X (buttonCorner,               button_29_corner,          50,    48,   2, TopBar) \
    X (buttonCenter,               button_52_center,          58,    76,   2, TopBar) \
    X (switchStageFocus,           switch_28_stage_focus,     58,   114,   3, TopBar) \
    X (headerStrip,                strip_header,            1568,    50,   1, TopBar) \
    X (footerStrip,                strip_footer,            1568,    40,   1, TopBar) \
    X (hissLed,                    led_hiss,                  30,    13,   1, TopBar) \
    X (aboutLogo,                  logo_about,               512,   512,   1, TopBar) \
    X (knobOutput,                 knob_02_output,           160, 24311, 151, Knobs) \
    X (knobInput,                  knob_03_input,            160, 24311, 151, Knobs) \
    X (knobSmall,                  knob_09_small,             34,  4760, 140, Knobs) \
    X (knobSmallZeroMarker,        knob_09_zero,              34,    34,   1, Knobs) \
    X (knobLowShelfBias,           knob_10_low,               93, 11011, 121, Knobs) \
    X (knobHighShelfBias,          knob_11_high,              92, 10890, 121, Knobs) \
    X (leverShelfPosition,         lever_21_shelf_pos,        29,    72,   2, Knobs) \
    X (knobLofi,                   knob_23_lofi,              91, 10890, 121, Knobs) \
    X (knobModulation,             knob_24_modulation,        90, 10890, 121, Knobs) \
    X (knobDelay,                  knob_25_delay,             89, 10890, 121, Knobs) \
    X (knobDelayBlend,             knob_26_blend,             91, 10890, 121, Knobs) \
    X (leverModulationMode,        lever_27_mod_mode,         28,    72,   2, Knobs) \
    X (screwVu,                    screw_29_vu,               30,  2430,  81, Knobs) \
    X (switchTapeOn,               switch_18_tape_on,        118,   186,   2, Knobs) \
    X (switchTapeThru,             switch_18_tape_thru,      118,   186,   2, Knobs) \
    X (switchIps15,                switch_19_ips_15,         101,   202,   2, Knobs) \
    X (switchIps30,                switch_19_ips_30,         102,   202,   2, Knobs) \
    X (switchFormula456,           switch_20_formula_456,    101,   202,   2, Knobs) \
    X (switchFormula900,           switch_20_formula_900,    102,   202,   2, Knobs) \
    X (vuNeedleInput,              vu_needle_input,          269, 17080, 140, VuMeter) \
    X (vuNeedleOutput,             vu_needle_output,         269, 17080, 140, VuMeter) \
    X (vuActivityLeftGlow,         vu_activity_left_glow,    404,   203,   1, VuMeter) \
    X (vuActivityLeftLamp,         vu_activity_left_lamp,    404,   203,   1, VuMeter) \
    X (vuActivityRightGlow,        vu_activity_right_glow,   403,   203,   1, VuMeter) \
    X (vuActivityRightLamp,        vu_activity_right_lamp,   403,   203,   1, VuMeter) \
    X (vuLamp,                     vu_lamp,                   42,    42,   1, VuMeter) \
    X (vuOverloadLamp,             vu_lamp_over,              42,    42,   1, VuMeter) \
    X (mainBackground,             main_background,         1568,   510,   1, MainPage) \
    X (mainUnlitModern,            main_unlit_modern,       1568,   510,   1, MainPage) \
    X (mainUnlitClassic,           main_unlit_classic,      1568,   510,   1, MainPage) \
    X (mainLitClassic,             main_lit_classic,        1568,   510,   1, MainPage) \
    X (barBackground,              bar_background,          1568,   354,   1, TapeBar) \
    X (deckBackground,             deck_background,         1568,   660,   1, EffectsDeck) \
    X (deckLitPower,               deck_lit_power,           136,    75,   1, EffectsDeck) \
    X (deckLit30Ips,               deck_lit_30ips,            99,    42,   1, EffectsDeck) \
    X (deckLitLoad,                deck_lit_load,             91,    41,   1, EffectsDeck) \
    X (deckLitPre,                 deck_lit_pre,              87,    37,   1, EffectsDeck) \
    X (deckLitPlay,                deck_lit_play,            109,    37,   1, EffectsDeck) \
    X (deckLitRecord,              deck_lit_record,          109,    37,   1, EffectsDeck) \
    X (deckLitStop,                deck_lit_stop,             94,    37,   1, EffectsDeck) \
    X (deckLitSync,                deck_lit_sync,             90,    42,   1, EffectsDeck) \
    X (reelLeftBlue,               reel_left_456,            604, 30780,  90, EffectsDeck) \
    X (reelLeftCopper,             reel_left_900,            604, 30780,  90, EffectsDeck) \
    X (reelRightSpoked,            reel_right_456,           605, 20520,  60, EffectsDeck) \
    X (reelRightSlotted,           reel_right_900,           605, 20520,  60, EffectsDeck) \
    X (capstan,                    capstan,                  150, 18090,  90, EffectsDeck) \
    X (headBlock,                  head_block,               281,   265,   1, EffectsDeck) \
    X (deckEmpty,                  deck_empty,              1568,   660,   1, EffectsDeck)
// clang-format on

namespace resources
{
// One identifier per image, in catalogue order; none marks a role without an image.
enum class ImageId : int
{
    none = -1,
#define R573_ARTWORK_ID(id, stem, width, height, frames, family) id,
    R573_ARTWORK_IMAGES (R573_ARTWORK_ID)
#undef R573_ARTWORK_ID
        count
};

inline constexpr int imageCount = static_cast<int> (ImageId::count);
} // namespace resources
