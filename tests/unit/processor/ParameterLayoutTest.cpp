#include "processor/PluginProcessor.h"
#include "tests/support/PresetTestFolder.h"

#include <gtest/gtest.h>

namespace
{
juce::RangedAudioParameter* ranged (PluginProcessor& p, int index)
{
    return dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[index]);
}

// The value in the parameter's own range.
float valueOf (juce::RangedAudioParameter& param)
{
    return param.convertFrom0to1 (param.getValue());
}

juce::String textOf (PluginProcessor& p, const char* id)
{
    auto* param = p.getParameterTree().getParameter (id);
    return param != nullptr ? param->getCurrentValueAsText() : juce::String ("<missing>");
}
} // namespace

TEST (ParameterLayout, ThirtyFiveParametersInTableOrder)
{
    PluginProcessor p;

    const struct
    {
        const char* name;
        const char* id;
        bool isSwitch;
        float minimum, maximum, interval, skew;
        bool symmetric;
        float defaultValue;
    } table[] = {
        { "InfoDump", ids::infoDump, true, 0, 1, 1, 1, false, 0 },
        { "Bypass", ids::bypass, true, 0, 1, 1, 1, false, 0 },
        { "Polarity Flip", ids::polarity, true, 0, 1, 1, 1, false, 0 },
        { "Stage Focus", ids::stageFocus, false, 0, 2, 1, 1, false, 2 },
        { "Center SW", ids::centerSwitch, true, 0, 1, 1, 1, false, 0 },
        { "DLY SW", ids::delaySwitch, true, 0, 1, 1, 1, false, 0 },
        { "DLY Ips", ids::delayRate, false, 0, 2, 1, 1, false, 0 },
        { "DLY FB", ids::delayFeedback, false, 0, 100, 0.1f, 1, false, 0 },
        { "DLY Offset", ids::delayOffset, false, 0, 10, 0.01f, 1, false, 0 },
        { "DLY Blend", ids::delayBlend, false, 0, 100, 0.1f, 1, false, 50 },
        { "DLY LP", ids::delayLowPass, false, 500, 21000, 0.1f, 1, false, 21000 },
        { "DLY HP", ids::delayHighPass, false, 1, 2000, 0.1f, 1, false, 1 },
        { "Input", ids::input, false, -18, 18, 0.01f, 0.8f, true, 0 },
        { "Output", ids::output, false, -18, 18, 0.01f, 0.8f, true, 0 },
        { "Hiss", ids::hiss, false, 0, 100, 1, 2, false, 0 },
        { "Hiss Dim", ids::hissDim, true, 0, 1, 1, 1, false, 0 },
        { "SHLF Pos SW", ids::shelfPosition, true, 0, 1, 1, 1, false, 0 },
        { "LS SW", ids::lowShelfSwitch, true, 0, 1, 1, 1, false, 1 },
        { "LS Gain", ids::lowShelfGain, false, -10, 10, 0.01f, 1, false, 0 },
        { "HS SW", ids::highShelfSwitch, true, 0, 1, 1, 1, false, 1 },
        { "HS Gain", ids::highShelfGain, false, -10, 10, 0.01f, 1, false, 0 },
        { "IPS SW", ids::tapeSpeed, true, 0, 1, 1, 1, false, 0 },
        { "Formula SW", ids::tapeFormula, true, 0, 1, 1, 1, false, 0 },
        { "Tape SW", ids::tapeMode, true, 0, 1, 1, 1, false, 0 },
        { "Lo-fi SW", ids::lofiSwitch, true, 0, 1, 1, 1, false, 0 },
        { "Lo-fi Range", ids::lofiRange, false, -10, 10, 0.1f, 1, false, 0 },
        { "Bias LO SW", ids::biasLowSwitch, true, 0, 1, 1, 1, false, 1 },
        { "Bias LO Range", ids::biasLow, false, -10, 10, 0.1f, 1, false, 0 },
        { "Bias HI SW", ids::biasHighSwitch, true, 0, 1, 1, 1, false, 1 },
        { "Bias HI Range", ids::biasHigh, false, -10, 10, 0.1f, 1, false, 0 },
        { "Modulation SW", ids::modulationSwitch, true, 0, 1, 1, 1, false, 1 },
        { "Mod. Mode", ids::modulationMode, true, 0, 1, 1, 1, false, 1 },
        { "Wow", ids::wow, false, 0, 100, 0.1f, 1, false, 10 },
        { "Flutter", ids::flutter, false, 0, 100, 0.1f, 1, false, 10 },
        { "Flange SW", ids::flange, true, 0, 1, 1, 1, false, 0 },
    };

    ASSERT_EQ (p.getParameters().size(), 35);
    ASSERT_EQ (p.getParameterIDs().size(), 35);
    for (int i = 0; i < 35; ++i)
    {
        const auto& row = table[i];
        auto* param = ranged (p, i);
        ASSERT_NE (param, nullptr) << i;
        SCOPED_TRACE (row.name);

        EXPECT_EQ (param->getName (100), row.name);
        EXPECT_EQ (param->paramID, row.id);
        EXPECT_EQ (p.getParameterIDs()[i], row.id);
        EXPECT_EQ (param->getVersionHint(), 1);
        EXPECT_EQ (param->getLabel(), "");
        EXPECT_EQ (param->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_EQ (dynamic_cast<juce::AudioParameterBool*> (param) != nullptr, row.isSwitch);
        EXPECT_EQ (dynamic_cast<juce::AudioParameterFloat*> (param) != nullptr, !row.isSwitch);

        const auto& range = param->getNormalisableRange();
        EXPECT_EQ (range.start, row.minimum);
        EXPECT_EQ (range.end, row.maximum);
        EXPECT_FLOAT_EQ (range.interval, row.interval);
        EXPECT_FLOAT_EQ (range.skew, row.skew);
        EXPECT_EQ (range.symmetricSkew, row.symmetric);

        // Only the constructed default matters here: no preset has been loaded.
        EXPECT_FLOAT_EQ (param->convertFrom0to1 (param->getDefaultValue()), row.defaultValue);
        EXPECT_FLOAT_EQ (valueOf (*param), row.defaultValue);
    }
}

TEST (ParameterLayout, FreshInstanceTexts)
{
    PluginProcessor p;
    const std::pair<const char*, const char*> texts[] = {
        { ids::infoDump, "" },
        { ids::bypass, "OFF" },
        { ids::tapeMode, "ON" },
        { ids::tapeSpeed, "15" },
        { ids::tapeFormula, "456" },
        { ids::modulationMode, "Slow" },
        { ids::lowShelfSwitch, "ON" },
        { ids::stageFocus, "2" },
        { ids::delayRate, "7.5 Ips" },
        { ids::delayLowPass, "21.0 kHz" },
        { ids::delayHighPass, "1.0 Hz" },
        { ids::hiss, "OFF" },
        { ids::wow, "10.0" },
        { ids::flutter, "10.0" },
        { ids::input, "0.00" },
        { ids::output, "0.00" },
        { ids::delayOffset, "0.00" },
        { ids::delayBlend, "50.0" },
        { ids::lofiRange, "0.0" },
        { ids::lowShelfGain, "0.00" },
        { ids::hissDim, "OFF" },
    };
    for (auto [id, text] : texts)
        EXPECT_EQ (textOf (p, id), text) << id;
}

TEST (ParameterLayout, SwitchWordsAndTypedValues)
{
    PluginProcessor p;
    auto& tree = p.getParameterTree();

    const struct
    {
        const char* id;
        const char* onWord;
        const char* offWord;
    } words[] = {
        { ids::bypass, "ON", "OFF" },    { ids::tapeSpeed, "30", "15" },          { ids::tapeFormula, "900", "456" },
        { ids::tapeMode, "THRU", "ON" }, { ids::modulationMode, "Slow", "Fast" }, { ids::flange, "ON", "OFF" },
        { ids::infoDump, "", "" },
    };
    for (const auto& w : words)
    {
        auto* param = tree.getParameter (w.id);
        EXPECT_EQ (param->getText (1.0f, 100), w.onWord) << w.id;
        EXPECT_EQ (param->getText (0.0f, 100), w.offWord) << w.id;
        // A typed switch reads the text's number: the words themselves switch off.
        EXPECT_EQ (param->getValueForText ("1"), 1.0f) << w.id;
        EXPECT_EQ (param->getValueForText (w.onWord), juce::String (w.onWord).getFloatValue() != 0.0f ? 1.0f : 0.0f)
            << w.id;
        EXPECT_EQ (param->getValueForText ("THRU"), 0.0f) << w.id;
    }

    const struct
    {
        const char* id;
        const char* text;
        float value;
    } typed[] = {
        { ids::delayLowPass, "12k", 12000.0f },
        { ids::delayLowPass, "12", 500.0f },
        { ids::delayLowPass, "2.5 kHz", 500.0f },
        { ids::delayLowPass, "99k", 21000.0f },
        { ids::delayHighPass, "1.5k", 1500.0f },
        { ids::delayHighPass, "700", 700.0f },
        { ids::input, "-6.5", -6.5f },
        { ids::input, "40", 18.0f },
        { ids::input, "nan", 0.0f },
        { ids::hiss, "-nan", 0.0f },
        { ids::hiss, "37", 37.0f },
        { ids::stageFocus, "1.4", 1.0f },
        { ids::delayRate, "1.6", 2.0f },
        { ids::wow, "12.34", 12.3f },
    };
    for (const auto& t : typed)
    {
        auto* param = tree.getParameter (t.id);
        EXPECT_NEAR (param->convertFrom0to1 (param->getValueForText (t.text)), t.value, 1e-3f) << t.id << " " << t.text;
    }
}

TEST (ParameterLayout, SteppedAndCentredRanges)
{
    PluginProcessor p;
    auto& tree = p.getParameterTree();

    // Stage Focus and DLY Ips move in whole steps.
    for (const char* id : { ids::stageFocus, ids::delayRate })
    {
        auto* param = tree.getParameter (id);
        EXPECT_EQ (param->convertFrom0to1 (0.3f), 1.0f) << id;
        EXPECT_EQ (param->convertFrom0to1 (0.8f), 2.0f) << id;
    }

    // Input and Output centre their skew at 0 dB, symmetrically.
    for (const char* id : { ids::input, ids::output })
    {
        auto* param = tree.getParameter (id);
        EXPECT_EQ (param->convertFrom0to1 (0.5f), 0.0f) << id;
        EXPECT_NEAR (param->convertFrom0to1 (0.25f), -param->convertFrom0to1 (0.75f), 1e-4f) << id;
        // Skew 0.8 gives the centre more travel: three quarters is 7.57 dB, not 9.
        EXPECT_NEAR (param->convertFrom0to1 (0.75f), 18.0f * std::pow (0.5f, 1.0f / 0.8f), 0.01f) << id;
    }

    // DLY Ips reads "15 Ips" only at exactly 1.
    auto* rate = tree.getParameter (ids::delayRate);
    EXPECT_EQ (rate->getText (0.5f, 100), "15 Ips");
    EXPECT_EQ (rate->getText (1.0f, 100), "30 Ips");
    EXPECT_EQ (rate->getText (0.0f, 100), "7.5 Ips");
}

TEST (ParameterLayout, HissDimDefaultFollowsTheModuleValue)
{
    // A new instance loads the Default preset, whose Hiss Dim value would win
    // over the default: start where no Default exists yet.
    testsupport::ScopedDocumentsFolder docs;
    const float saved = globalHissDim.load();

    globalHissDim.store (1.0f);
    {
        PluginProcessor p;
        auto* param = p.getParameterTree().getParameter (ids::hissDim);
        EXPECT_EQ (param->getDefaultValue(), 1.0f);
        EXPECT_EQ (param->getCurrentValueAsText(), "ON");
    }

    globalHissDim.store (0.0f);
    {
        PluginProcessor p;
        EXPECT_EQ (p.getParameterTree().getParameter (ids::hissDim)->getDefaultValue(), 0.0f);
    }

    globalHissDim.store (saved);
}
