/*
 * Exercises the plug-in's parameters as a host does: their order, names and IDs, the conversion
 * between texts and values, bypass, state transfer and latency changes. Values are normalised from
 * 0 to 1 throughout, and parameters are found either by index or by the plug-in's string ID, which
 * HostedPlugin maps to the VST3 ID. A changed value is sent with flushParameters before the test
 * renders, saves state or reads the latency, because setting it on the host side alone need not
 * have reached the plug-in.
 */
#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

using testhost::HostedPlugin;

namespace
{
// Host name and plug-in ID of each parameter, in host order: entry i must describe host parameter
// i. A parameter that is added, removed or moved needs the same change here, and a new total also
// changes the count of 35 below.
const std::pair<const char*, const char*> parameterTable[] = {
    { "InfoDump", "qx_r573_infodump_btn" },
    { "Bypass", "qx_r573_bypass_btn" },
    { "Polarity Flip", "qx_r573_pol_btn" },
    { "Stage Focus", "qx_r573_widener_sldr" },
    { "Center SW", "qx_r573_widenerstage_sldr" },
    { "DLY SW", "qx_r573_deciactv_btn" },
    { "DLY Ips", "qx_r573_decirate_sldr" },
    { "DLY FB", "qx_r573_decifb_sldr" },
    { "DLY Offset", "qx_r573_decioffset_sldr" },
    { "DLY Blend", "qx_r573_deciblend_sldr" },
    { "DLY LP", "qx_r573_decilp_sldr" },
    { "DLY HP", "qx_r573_decihp_sldr" },
    { "Input", "qx_r573_input_sldr" },
    { "Output", "qx_r573_output_sldr" },
    { "Hiss", "qx_r573_hiss_sldr" },
    { "Hiss Dim", "qx_r573_hissdim_sldr" },
    { "SHLF Pos SW", "qx_r573_shelfPos_btn" },
    { "LS SW", "qx_r573_lsactv_btn" },
    { "LS Gain", "qx_r573_lsgain_sldr" },
    { "HS SW", "qx_r573_hsactv_btn" },
    { "HS Gain", "qx_r573_hsgain_sldr" },
    { "IPS SW", "qx_r573_tapeips_sldr" },
    { "Formula SW", "qx_r573_tapemodel_sldr" },
    { "Tape SW", "qx_r573_tapemode_sldr" },
    { "Lo-fi SW", "qx_r573_lofi_btn" },
    { "Lo-fi Range", "qx_r573_lofirange_sldr" },
    { "Bias LO SW", "qx_r573_lowbiasactv_btn" },
    { "Bias LO Range", "qx_r573_lowbias_sldr" },
    { "Bias HI SW", "qx_r573_highbiasactv_btn" },
    { "Bias HI Range", "qx_r573_highbias_sldr" },
    { "Modulation SW", "qx_r573_wfactv_btn" },
    { "Mod. Mode", "qx_r573_modmode_sldr" },
    { "Wow", "qx_r573_wowperc_sldr" },
    { "Flutter", "qx_r573_flutterperc_sldr" },
    { "Flange SW", "qx_r573_flange_btn" },
};
} // namespace

TEST (HostParameters, ThirtyFiveInOrderWithTheirNames)
{
    HostedPlugin host;
    ASSERT_TRUE (host.isLoaded()) << host.getError();
    // An ASSERT because the loop reads parameters 0 to 34 and would run past the end of a shorter
    // list.
    ASSERT_EQ (host.numParameters(), 35);
    for (int i = 0; i < 35; ++i)
    {
        EXPECT_EQ (host.parameter (i)->getName (100), parameterTable[i].first) << i;
        // The host sees a numeric ID derived from the string, so the expected one is derived in
        // the same way. A renamed string ID fails here even if the display name stays.
        EXPECT_EQ (host.parameterID (i), HostedPlugin::vst3ParameterID (parameterTable[i].second)) << i;
    }
}

TEST (HostParameters, FreshInstanceShowsTheDefaultTexts)
{
    HostedPlugin host;
    ASSERT_TRUE (host.isLoaded()) << host.getError();
    const std::pair<const char*, const char*> texts[] = {
        { "qx_r573_bypass_btn", "OFF" },       { "qx_r573_tapemode_sldr", "ON" },
        { "qx_r573_tapeips_sldr", "15" },      { "qx_r573_tapemodel_sldr", "456" },
        { "qx_r573_modmode_sldr", "Slow" },    { "qx_r573_lsactv_btn", "ON" },
        { "qx_r573_widener_sldr", "2" },       { "qx_r573_decirate_sldr", "7.5 Ips" },
        { "qx_r573_decilp_sldr", "21.0 kHz" }, { "qx_r573_decihp_sldr", "1.0 Hz" },
        { "qx_r573_hiss_sldr", "OFF" },        { "qx_r573_wowperc_sldr", "10.0" },
        { "qx_r573_input_sldr", "0.00" },
    };
    // A missing parameter ends the test, while a wrong text is only recorded and the remaining
    // ones are still checked.
    for (auto [id, text] : texts)
    {
        ASSERT_NE (host.parameter (id), nullptr) << id;
        EXPECT_EQ (host.text (id), text) << id;
    }
}

TEST (HostParameters, TypedTextsBecomeValues)
{
    HostedPlugin host;
    ASSERT_TRUE (host.isLoaded()) << host.getError();

    // DLY LP runs from 500 Hz to 21 kHz without skew.
    EXPECT_NEAR (host.valueForText ("qx_r573_decilp_sldr", "12k"), (12000.0f - 500.0f) / 20500.0f, 1e-5f);
    // Without the k the text means 12 Hz, which lies below the 500 Hz end of the range and is held
    // at 0.
    EXPECT_NEAR (host.valueForText ("qx_r573_decilp_sldr", "12"), 0.0f, 1e-6f);
    // A capital K multiplies by a thousand too. DLY HP spans 1 Hz to 2000 Hz, so 1500 Hz gives
    // 1499 / 1999, about 0.75.
    EXPECT_NEAR (host.valueForText ("qx_r573_decihp_sldr", "1.5K"), (1500.0f - 1.0f) / 1999.0f, 1e-5f);

    // Switches read their own words and the text's number; other words leave them off,
    // where a fresh instance has them.
    for (const char* id : { "qx_r573_bypass_btn", "qx_r573_tapemode_sldr", "qx_r573_flange_btn" })
    {
        // The tape switch runs the other way round: ON is 0 and THRU is 1. For the two buttons ON
        // is 1, and THRU is a foreign word that gives 0.
        const bool tape = juce::String (id) == "qx_r573_tapemode_sldr";
        EXPECT_EQ (host.valueForText (id, "1"), 1.0f) << id;
        EXPECT_EQ (host.valueForText (id, "ON"), tape ? 0.0f : 1.0f) << id;
        EXPECT_EQ (host.valueForText (id, "THRU"), tape ? 1.0f : 0.0f) << id;
    }
    // The texts of these two switches look like numbers but name positions: "15" is the lower one,
    // at 0, and "900" the upper one, at 1. Neither is taken as a plain number.
    EXPECT_EQ (host.valueForText ("qx_r573_tapeips_sldr", "15"), 0.0f);
    EXPECT_EQ (host.valueForText ("qx_r573_tapemodel_sldr", "900"), 1.0f);
    EXPECT_NEAR (host.valueForText ("qx_r573_decirate_sldr", "15 Ips"), 0.5f, 1e-6f);
    EXPECT_NEAR (host.valueForText ("qx_r573_decilp_sldr", "10.8 kHz"), (10800.0f - 500.0f) / 20500.0f, 1e-5f);

    // Texts of other values, as the host shows them while automating.
    EXPECT_EQ (host.textFor ("qx_r573_decilp_sldr", 0.0f), "500.0 Hz");
    EXPECT_EQ (host.textFor ("qx_r573_hiss_sldr", 1.0f), "100%");
    EXPECT_EQ (host.textFor ("qx_r573_tapemode_sldr", 1.0f), "THRU");
    EXPECT_EQ (host.textFor ("qx_r573_decirate_sldr", 0.5f), "15 Ips");
}

TEST (HostParameters, EveryTextTheHostShowsReadsBackAsTheSameText)
{
    // A host shows the plug-in's texts and hands them back (typed entry, automation
    // lanes): through the VST3 every one must come back as itself.
    HostedPlugin host;
    ASSERT_TRUE (host.isLoaded()) << host.getError();
    for (int i = 0; i < host.numParameters(); ++i)
    {
        const auto id = host.parameterID (i);
        for (float x : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
        {
            const auto text = host.textFor (id, x);
            // Goes from value to text to value and to text again. The texts are compared, not the
            // values, because a rounded display loses digits: if DLY LP at 0.25, which is 5625 Hz,
            // shows as 5.6 kHz, it reads back as about 0.2488 and still has to show 5.6 kHz.
            const auto back = host.textFor (id, host.valueForText (id, text));
            // A tiny negative value can round to "-0.00", while the value read back is a plain
            // zero; that pair alone is accepted as equal.
            EXPECT_TRUE (back == text || (text == "-0.00" && back == "0.00"))
                << host.parameter (i)->getName (100) << " at " << x << ": \"" << text << "\" reads back as \"" << back
                << "\"";
        }
    }
}

TEST (HostParameters, BypassParameterDelaysTheBlock)
{
    HostedPlugin host (testhost::builtBundle(), 48000.0, 512);
    ASSERT_TRUE (host.isLoaded()) << host.getError();
    host.prepare (48000.0, 512);

    auto* bypass = host.plugin().getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    // The same object, not merely an equal name: the host's own bypass control and the plug-in's
    // Bypass button must be one parameter.
    EXPECT_EQ (bypass, host.parameter ("qx_r573_bypass_btn"));

    // Bypass is on before the first block is rendered, so no part of the impulse passes through
    // the active chain.
    bypass->setValueNotifyingHost (1.0f);
    host.flushParameters();

    juce::AudioBuffer<float> impulse (2, 512);
    impulse.clear();
    // Different levels and opposite signs on the two channels reveal a swap, a mix or a polarity
    // change. The exact comparisons below also rule out any gain or residue, and the 512 samples
    // leave ample room for the delay of 52.
    impulse.setSample (0, 0, 1.0f);
    impulse.setSample (1, 0, -0.5f);
    host.process (impulse);

    // With Bypass on, the input comes out unchanged, (int) (0.0011 * 48000) samples late.
    for (int i = 0; i < 512; ++i)
    {
        EXPECT_EQ (impulse.getSample (0, i), i == 52 ? 1.0f : 0.0f) << i;
        EXPECT_EQ (impulse.getSample (1, i), i == 52 ? -0.5f : 0.0f) << i;
    }
}

TEST (HostParameters, StateRestoredInAnotherInstanceReproducesEveryParameter)
{
    HostedPlugin first, second;
    ASSERT_TRUE (first.isLoaded() && second.isLoaded()) << first.getError();
    first.prepare (44100.0, 256);
    second.prepare (44100.0, 256);

    // A fixed seed repeats the same values on each run, so a failure can be reproduced.
    juce::Random random (573);
    for (int i = 0; i < first.numParameters(); ++i)
        first.setNormalised (i, random.nextFloat());
    // Without this, the state saved next could still hold the values from before the loop.
    first.flushParameters();

    const auto state = first.saveState();
    second.restoreState (state);

    for (int i = 0; i < first.numParameters(); ++i)
    {
        // The first host still holds the unsnapped values it sent; their texts are those of the snapped values.
        EXPECT_EQ (second.parameter (i)->getCurrentValueAsText(), first.parameter (i)->getCurrentValueAsText())
            << parameterTable[i].first;
    }
    // The texts could hide a difference smaller than their last digit; comparing the saved bytes
    // catches it.
    EXPECT_EQ (second.saveState(), state);
}

TEST (HostParameters, AutomationOfTheModulationSwitchesMovesTheLatency)
{
    HostedPlugin host (testhost::builtBundle(), 48000.0, 512);
    ASSERT_TRUE (host.isLoaded()) << host.getError();
    host.prepare (48000.0, 512);
    EXPECT_EQ (host.latency(), 52);

    // The steps build on each other: each changes one switch and leaves the other in its default,
    // going from 52 to 0 and back twice. Reordering them would change the expected latencies.
    const struct
    {
        const char* id;
        float value;
        int latency;
    } steps[] = {
        { "qx_r573_flange_btn", 1.0f, 0 },
        { "qx_r573_flange_btn", 0.0f, 52 },
        { "qx_r573_wfactv_btn", 0.0f, 0 },
        { "qx_r573_wfactv_btn", 1.0f, 52 },
    };
    for (const auto& s : steps)
    {
        host.setNormalised (s.id, s.value);
        host.flushParameters();
        EXPECT_EQ (host.latency(), s.latency) << s.id << " " << s.value;
    }
}
