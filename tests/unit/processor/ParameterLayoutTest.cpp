/*
 * Pins what a host sees of the plug-in's parameters: their order, identifiers, ranges, defaults
 * and the texts they show and accept. Each test builds its own PluginProcessor and reads the
 * parameters by index or through the parameter tree. JUCE passes values as positions from 0 to 1,
 * so the tests convert them to the parameter's own range before comparing them with readable
 * numbers. The text tests run both ways, from position to text and from typed text back to a
 * position. The last test also changes globalHissDim, which outlives any one processor, and so has
 * to put it back.
 */
#include "processor/PluginProcessor.h"
#include "tests/support/PresetTestFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The processor's list holds base-class pointers; the cast gives access to the range and the
// identifier. It yields null for a parameter of another kind, so callers check before using the
// result.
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
    // An unknown identifier yields a marker text, so the comparison fails with a readable message
    // instead of dereferencing null.
    auto* param = p.getParameterTree().getParameter (id);
    return param != nullptr ? param->getCurrentValueAsText() : juce::String ("<missing>");
}
} // namespace

TEST (ParameterLayout, ThirtyFiveParametersInTableOrder)
{
    PluginProcessor p;

    // Row i describes parameter i, so a parameter added or moved in the layout needs its row at
    // the same place here.
    const struct
    {
        const char* name;
        const char* id;
        bool isSwitch;
        // A skew of 1 is linear. Hiss, with skew 2, reaches 50 at position 0.25, since 100 *
        // 0.25^(1/2) = 50. With symmetric set, the skew bends both halves outward from the centre.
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

    // These assertions stop the test on a wrong count, before the loop can index past the table or
    // the parameter list.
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
        // The processor's own identifier list must run in the same order as the parameters
        // themselves.
        EXPECT_EQ (p.getParameterIDs()[i], row.id);
        EXPECT_EQ (param->getVersionHint(), 1);
        // Units are part of the shown text, as in "21.0 kHz", and the label stays empty, so a host
        // that appends the label does not show a unit twice.
        EXPECT_EQ (param->getLabel(), "");
        EXPECT_EQ (param->getCategory(), juce::AudioProcessorParameter::genericParameter);
        // Together these two checks fix the concrete type: a switch is a bool parameter and the
        // rest are float parameters, including stepped ones such as Stage Focus.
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
        // The current value is checked as well as the declared default: a new instance must start
        // there.
        EXPECT_FLOAT_EQ (valueOf (*param), row.defaultValue);
    }
}

TEST (ParameterLayout, FreshInstanceTexts)
{
    PluginProcessor p;
    // Shown words do not always follow the stored number. Tape SW shows "ON" at its default of 0,
    // Mod. Mode shows "Slow" at 1, and Hiss, although a float, shows "OFF" at 0. InfoDump shows
    // nothing.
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

    // onWord belongs to position 1 and offWord to position 0, whatever the words say: for Tape SW
    // "ON" is the word of position 0.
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
        // A typed switch reads its own words, and a number as its position.
        EXPECT_EQ (param->getValueForText ("1"), 1.0f) << w.id;
        EXPECT_EQ (param->getValueForText ("0"), 0.0f) << w.id;
        // InfoDump has no words, and an empty text names no position, so there is nothing to read
        // back.
        if (*w.onWord != 0)
        {
            EXPECT_EQ (param->getValueForText (w.onWord), 1.0f) << w.id;
            EXPECT_EQ (param->getValueForText (w.offWord), 0.0f) << w.id;
        }
    }

    // Typed numbers are clamped and snapped to the range. A bare "12" for DLY LP means 12 Hz and
    // ends at the 500 Hz minimum, while "12k" gives 12000. DLY Ips takes either a speed or its
    // index, so "15" and "1" both give 1. "12.34" for Wow lands on the 0.1 grid as 12.3, and "nan"
    // gives 0 for Input.
    const struct
    {
        const char* id;
        const char* text;
        float value;
    } typed[] = {
        { ids::delayLowPass, "12k", 12000.0f },
        { ids::delayLowPass, "12", 500.0f },
        { ids::delayLowPass, "2.5 kHz", 2500.0f },
        { ids::delayLowPass, "10.8 kHz", 10800.0f },
        { ids::delayLowPass, "500.0 Hz", 500.0f },
        { ids::delayHighPass, "1.0 kHz", 1000.0f },
        { ids::delayHighPass, "2.5 kHz", 2000.0f },
        { ids::delayRate, "7.5 Ips", 0.0f },
        { ids::delayRate, "15 ips", 1.0f },
        { ids::delayRate, "30 Ips", 2.0f },
        { ids::delayRate, "15", 1.0f },
        { ids::delayRate, "1", 1.0f },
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
        // getValueForText returns a position from 0 to 1, so it is converted back before it is
        // compared with the value in Hz, dB or percent.
        EXPECT_NEAR (param->convertFrom0to1 (param->getValueForText (t.text)), t.value, 1e-3f) << t.id << " " << t.text;
    }
}

TEST (ParameterLayout, EveryShownTextReadsBackAsItsOwnValue)
{
    // Hosts offer the plug-in's own texts back to it: a typed entry, an automation lane's
    // value. Every text a parameter shows must read back to the value it shows: the same
    // text again, and a value within the text's last shown digit (the gain text truncates).
    PluginProcessor p;
    // Gives the worth of the last shown digit in the parameter's own unit. "21.0 kHz" has one
    // decimal, so 0.1 * 1000 = 100 Hz; "0.00" gives 0.01. A text without a decimal point,
    // including a word such as "OFF", gives 1.
    const auto shownUnit = [] (const juce::String& text)
    {
        const auto number = text.initialSectionContainingOnly ("+-0123456789.");
        const int point = number.indexOfChar ('.');
        const double unit = point < 0 ? 1.0 : std::pow (10.0, -(number.length() - point - 1));
        return text.endsWith ("kHz") ? unit * 1000.0 : unit;
    };
    // "-0.00" and "0.00" show the same value.
    const auto same = [] (juce::String t) { return t == "-0.00" ? juce::String ("0.00") : t; };

    for (auto* parameter : p.getParameters())
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (param, nullptr);
        const auto id = param->getParameterID();
        const bool isSwitch = dynamic_cast<juce::AudioParameterBool*> (param) != nullptr;

        // 0, 0.25, 0.5, 0.75, 1 and every step of the parameter's range.
        std::vector<float> positions { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f };
        const auto& range = param->getNormalisableRange();
        // Rounding matters because the float division can land just under a whole number, and a
        // plain cast would lose a step. The extra 1 counts the end of the range: Input has 36 /
        // 0.01 = 3600 intervals and so 3601 values.
        const int steps = static_cast<int> (std::lround ((range.end - range.start) / range.interval)) + 1;
        for (int k = 0; k < steps; ++k)
            positions.push_back (param->convertTo0to1 (range.start + static_cast<float> (k) * range.interval));

        int failures = 0;
        for (float x : positions)
        {
            // A switch that reads no position from a text (InfoDump shows none) keeps its own.
            if (isSwitch)
                param->setValueNotifyingHost (x);
            // The conversion snaps to the parameter's interval, so a position between two steps is
            // judged by the value it really selects.
            const float value = param->convertFrom0to1 (x);
            // The large length limit keeps the text from being cut, which would spoil the round
            // trip.
            const auto text = param->getText (x, 1024);
            const float back = param->convertFrom0to1 (param->getValueForText (text));
            const auto textBack = param->getText (param->convertTo0to1 (back), 1024);
            // Both conditions are needed. The text must come back unchanged, and the value may be
            // off by at most one shown unit plus a little float rounding: about 100.03 Hz for
            // 20000 Hz shown as "20.0 kHz". For a switch the unit is 1, as wide as the switch
            // itself, so there the text comparison has to catch a flipped position.
            const bool ok = same (textBack) == same (text) &&
                            std::abs (back - value) <= shownUnit (text) * 1.0001 + 1.0e-6 * std::abs (value);
            // The counter rises on each failure, but only the first three are printed. DLY LP
            // alone has more than 200000 positions, so one broken conversion could flood the log;
            // the check after the loop reports the total.
            if (!ok && ++failures <= 3)
                ADD_FAILURE() << id << ": " << value << " shows \"" << text << "\", which reads back as " << back
                              << " (\"" << textBack << "\")";
        }
        EXPECT_EQ (failures, 0) << id << " of " << positions.size() << " positions";
    }
}

TEST (ParameterLayout, TypedSwitchesReadTheirWordsAndIgnoreWhatIsNoPosition)
{
    PluginProcessor p;
    auto& tree = p.getParameterTree();
    // Words match in any letter case and with spaces around them, and they win over plain numbers:
    // "15" turns IPS SW off although it is not zero. A word counts only for the switch that shows
    // it, so "THRU" leaves Bypass alone and "OFF" leaves Tape SW alone. "1e999" is too large for a
    // finite number and is treated like "inf".
    const struct
    {
        const char* id;
        const char* text;
        int on; // 1 on, 0 off, -1 the switch stays where it is
    } cases[] = {
        { ids::bypass, "on", 1 },
        { ids::bypass, " OFF ", 0 },
        { ids::bypass, "THRU", -1 },
        { ids::tapeMode, "thru", 1 },
        { ids::tapeMode, "ON", 0 },
        { ids::tapeMode, "OFF", -1 },
        { ids::tapeSpeed, "30", 1 },
        { ids::tapeSpeed, "15", 0 },
        { ids::tapeSpeed, "15 ips", 0 },
        { ids::tapeSpeed, "30IPS", 1 },
        { ids::tapeFormula, "900", 1 },
        { ids::tapeFormula, "456", 0 },
        { ids::modulationMode, "SLOW", 1 },
        { ids::modulationMode, "fast", 0 },
        { ids::hissDim, "On", 1 },
        // Numbers keep their meaning: not 0 is on.
        { ids::flange, "1", 1 },
        { ids::flange, "-0.5", 1 },
        { ids::flange, "0", 0 },
        { ids::flange, "-0", 0 },
        { ids::tapeFormula, "1", 1 },
        { ids::tapeSpeed, "0", 0 },
        { ids::polarity, "2e3", 1 },
        // Not a position: nothing changes, in either position.
        { ids::flange, "nan", -1 },
        { ids::flange, "inf", -1 },
        { ids::flange, "-inf", -1 },
        { ids::flange, "1e999", -1 },
        { ids::flange, "", -1 },
        { ids::flange, "junk", -1 },
        { ids::flange, "1 2", -1 },
        { ids::flange, "0x1", -1 },
        { ids::infoDump, "", -1 },
    };
    for (const auto& c : cases)
        for (float current : { 0.0f, 1.0f })
        {
            auto* param = tree.getParameter (c.id);
            // An unreadable text answers with the current position, so that must be set first.
            // Trying both positions tells "stays where it is" apart from a fixed answer of 0 or 1.
            param->setValueNotifyingHost (current);
            const float expected = c.on < 0 ? current : static_cast<float> (c.on);
            // The returned position is what is tested; the text is not applied to the parameter.
            EXPECT_EQ (param->getValueForText (c.text), expected) << c.id << " \"" << c.text << "\" from " << current;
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
        // On a range of 0 to 2 in steps of 1, position 0.3 is 0.6 and snaps to 1, and 0.8 is 1.6
        // and snaps to 2.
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
    // getText takes a position, not a value: 0.5 stands for the value 1 and 1.0 for the value 2.
    EXPECT_EQ (rate->getText (0.5f, 100), "15 Ips");
    EXPECT_EQ (rate->getText (1.0f, 100), "30 Ips");
    EXPECT_EQ (rate->getText (0.0f, 100), "7.5 Ips");
}

TEST (ParameterLayout, HissDimDefaultFollowsTheModuleValue)
{
    // A new instance loads the Default preset, whose Hiss Dim value would win
    // over the default: start where no Default exists yet.
    testsupport::ScopedDocumentsFolder docs;
    // The value is shared by all processors in the test program, so it is saved here and restored
    // at the end; otherwise later tests would build their processors with a different default.
    const float saved = globalHissDim.load();

    // The store has to come before the processor is built, because the default is checked on an
    // instance that starts out with this value.
    globalHissDim.store (1.0f);
    {
        PluginProcessor p;
        auto* param = p.getParameterTree().getParameter (ids::hissDim);
        EXPECT_EQ (param->getDefaultValue(), 1.0f);
        EXPECT_EQ (param->getCurrentValueAsText(), "ON");
    }

    // The opposite value is tried on a second instance, so a default hard-wired to 1 would not
    // pass.
    globalHissDim.store (0.0f);
    {
        PluginProcessor p;
        EXPECT_EQ (p.getParameterTree().getParameter (ids::hissDim)->getDefaultValue(), 0.0f);
    }

    // The EXPECT checks above do not leave the test when they fail, so this restore is still
    // reached.
    globalHissDim.store (saved);
}
