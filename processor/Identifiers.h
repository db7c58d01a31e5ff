/*
 * Gives each identifier one compile-time constant, so the code that registers, stores or looks up
 * a value shares the same text. The parameter change table compares incoming IDs with these texts
 * exactly, case included, and stores or applies nothing when no row matches. Only the text counts
 * at run time: a constant can be renamed freely, but a changed text no longer matches entries
 * saved under the old one.
 */
#pragma once

#include <string_view>

// Every identifier by which parameters, controls, state entries and files are
// named. Plain constant expressions: usable during static initialisation of any
// translation unit, and comparable with juce::String without allocating.
namespace ids
{
// Host parameters, in the order the parameter layout creates them.
inline constexpr const char* infoDump = "qx_r573_infodump_btn";
inline constexpr const char* bypass = "qx_r573_bypass_btn";
inline constexpr const char* polarity = "qx_r573_pol_btn";
inline constexpr const char* stageFocus = "qx_r573_widener_sldr";
inline constexpr const char* centerSwitch = "qx_r573_widenerstage_sldr";
// The delay texts say "deci", yet the change table sends their values to the tape delay, except
// for this switch, which is stored and updates the latency.
inline constexpr const char* delaySwitch = "qx_r573_deciactv_btn";
inline constexpr const char* delayRate = "qx_r573_decirate_sldr";
inline constexpr const char* delayFeedback = "qx_r573_decifb_sldr";
inline constexpr const char* delayOffset = "qx_r573_decioffset_sldr";
inline constexpr const char* delayBlend = "qx_r573_deciblend_sldr";
inline constexpr const char* delayLowPass = "qx_r573_decilp_sldr";
inline constexpr const char* delayHighPass = "qx_r573_decihp_sldr";
inline constexpr const char* input = "qx_r573_input_sldr";
inline constexpr const char* output = "qx_r573_output_sldr";
inline constexpr const char* hiss = "qx_r573_hiss_sldr";
// Has no settings slot: the value goes to a module-wide atomic and is queued under this ID plus 1,
// so 0 is written as 1.
inline constexpr const char* hissDim = "qx_r573_hissdim_sldr";
inline constexpr const char* shelfPosition = "qx_r573_shelfPos_btn";
inline constexpr const char* lowShelfSwitch = "qx_r573_lsactv_btn";
inline constexpr const char* lowShelfGain = "qx_r573_lsgain_sldr";
inline constexpr const char* highShelfSwitch = "qx_r573_hsactv_btn";
inline constexpr const char* highShelfGain = "qx_r573_hsgain_sldr";
// Speed, formula and mode use slots 207, 206 and 205, the reverse of their order here, so a slot
// cannot be worked out from a position in this list.
inline constexpr const char* tapeSpeed = "qx_r573_tapeips_sldr";
inline constexpr const char* tapeFormula = "qx_r573_tapemodel_sldr";
inline constexpr const char* tapeMode = "qx_r573_tapemode_sldr";
inline constexpr const char* lofiSwitch = "qx_r573_lofi_btn";
inline constexpr const char* lofiRange = "qx_r573_lofirange_sldr";
inline constexpr const char* biasLowSwitch = "qx_r573_lowbiasactv_btn";
inline constexpr const char* biasLow = "qx_r573_lowbias_sldr";
inline constexpr const char* biasHighSwitch = "qx_r573_highbiasactv_btn";
inline constexpr const char* biasHigh = "qx_r573_highbias_sldr";
inline constexpr const char* modulationSwitch = "qx_r573_wfactv_btn";
inline constexpr const char* modulationMode = "qx_r573_modmode_sldr";
// Wow and Flutter keep their raw values in slots 223 and 225 and the effective ones, after
// suspension, in 224 and 226.
inline constexpr const char* wow = "qx_r573_wowperc_sldr";
inline constexpr const char* flutter = "qx_r573_flutterperc_sldr";
inline constexpr const char* flange = "qx_r573_flange_btn";

// Counts the constants from infoDump to flange. It is typed by hand, so it must change whenever
// one is added or removed.
inline constexpr int numHostParameters = 35;

// Options and editor entries of the "EXTRA" section.
inline constexpr const char* audioDimming = "qx_r573_fxdim_btn";
inline constexpr const char* colourBlind = "qx_r573_cblind_btn";
inline constexpr const char* rawInput = "qx_r573_iorawin_btn";
// Unlike the other IDs, this text has no "r573" part, so a prefix test on "qx_r573_" would miss
// it.
inline constexpr const char* meterTheme = "qx_metertheme_btn";
inline constexpr const char* vuScrew = "qx_r573_vuscrew_sldr";
inline constexpr const char* ioLink = "qx_r573_link_btn";
inline constexpr const char* expandFx = "qx_r573_xpndfx_btn";
inline constexpr const char* expandLowerBar = "qx_r573_xpndlowbar_btn";
inline constexpr const char* windowWidth = "qx_r573_wwidth";
inline constexpr const char* version = "qx_r573_version";
inline constexpr const char* presetName = "qx_r573_presetname";
inline constexpr const char* presetIndex = "qx_r573_presetindex";
inline constexpr const char* redDotState = "qx_r573_reddotstate";

// Section names, product constants and file names.
inline constexpr const char* paramSection = "PARAM";
inline constexpr const char* extraSection = "EXTRA";
inline constexpr const char* productCode = "R573";
inline constexpr const char* productName = "R573 KSV Tape";
inline constexpr const char* companyName = "Quorvane";
inline constexpr const char* presetExtension = ".R573Preset";
// The view's size leaves out the terminating null: the dot, 4 characters of code and 6 of "Preset"
// give 11.
inline constexpr int presetExtensionLength = static_cast<int> (std::string_view (presetExtension).size());
static_assert (presetExtensionLength == 11);
} // namespace ids
