/*
 * Checks the conversions between parameter values and their texts in both directions. The first
 * test sends values through the formatters and compares the exact strings. The second sends typed
 * texts to the parsers, then tries the plain number check and the length limit. Both are driven by
 * tables, so a new case is normally a new row.
 */
#include "processor/ParameterTexts.h"

#include <gtest/gtest.h>

#include <functional>

TEST (ParameterTexts, ValueTextsOfEveryFormat)
{
    using paramtext::decimalsText;
    using Format = std::function<juce::String (float)>;
    // Functions and lambdas are wrapped in one std::function type so that a single table can refer
    // to them all.
    const Format gain = paramtext::gainText, hiss = paramtext::hissText, speed = paramtext::delaySpeedText,
                 frequency = paramtext::frequencyText;
    // decimalsText also takes a digit count. These lambdas fix it at 0, 1 and 2 to fit the
    // one-argument signature.
    const Format whole = [] (float v) { return decimalsText (v, 0); };
    const Format one = [] (float v) { return decimalsText (v, 1); };
    const Format two = [] (float v) { return decimalsText (v, 2); };

    const struct
    {
        const char* format;
        // Only a reference is kept, so the named formatters above must outlive the table.
        const Format& fn;
        float value;
        const char* text;
    } cases[] = {
        // Gain texts truncate to thousandths before showing 2 decimals.
        { "gain", gain, 0.0f, "0.00" },
        { "gain", gain, 1.2349f, "1.23" },
        { "gain", gain, -0.0049f, "-0.00" },
        { "gain", gain, -0.0004f, "0.00" },
        { "gain", gain, 0.0199f, "0.02" }, // 0.019, then shown with 2 decimals
        { "gain", gain, 0.0149f, "0.01" },
        { "gain", gain, 18.0f, "18.00" },
        { "gain", gain, -18.0f, "-18.00" },
        { "gain", gain, -6.5f, "-6.50" },
        { "hiss", hiss, 0.0f, "OFF" },
        { "hiss", hiss, 0.5f, "OFF" },
        { "hiss", hiss, 1.0f, "1%" },
        { "hiss", hiss, 37.0f, "37%" },
        { "hiss", hiss, 100.0f, "100%" },
        { "speed", speed, 0.0f, "7.5 Ips" },
        { "speed", speed, 1.0f, "15 Ips" },
        { "speed", speed, 2.0f, "30 Ips" },
        { "speed", speed, 0.5f, "30 Ips" },
        { "speed", speed, 0.999f, "30 Ips" },
        { "frequency", frequency, 1.0f, "1.0 Hz" },
        { "frequency", frequency, 500.0f, "500.0 Hz" },
        { "frequency", frequency, 999.9f, "999.9 Hz" },
        { "frequency", frequency, 1000.0f, "1.0 kHz" },
        { "frequency", frequency, 12345.0f, "12.3 kHz" },
        { "frequency", frequency, 21000.0f, "21.0 kHz" },
        { "whole", whole, 2.0f, "2" },
        { "whole", whole, 0.0f, "0" },
        { "one decimal", one, 10.0f, "10.0" },
        { "one decimal", one, -7.3f, "-7.3" },
        { "two decimals", two, 4.56f, "4.56" },
    };
    // The rows share one assertion, so the label and the value are printed to tell which row
    // failed.
    for (const auto& c : cases)
        EXPECT_EQ (c.fn (c.value), juce::String (c.text)) << c.format << " " << c.value;
}

TEST (ParameterTexts, TypedTexts)
{
    // A k in either case multiplies by 1000, so "2.5k" gives 2500 while "12" stays 12. Text
    // without a usable number gives 0, and "nan" counts as such.
    const std::pair<const char*, float> frequencies[] = {
        { "12k", 12000.0f },    { "12K", 12000.0f },    { "2.5k", 2500.0f },
        { "700", 700.0f },      { "2.5 kHz", 2500.0f }, { "10.8 KHZ", 10800.0f },
        { "500.0 Hz", 500.0f }, { "1.0 kHz", 1000.0f }, { "12", 12.0f },
        { "k", 0.0f },          { "", 0.0f },           { "nan", 0.0f },
        { "nank", 0.0f },
    };
    for (auto [text, value] : frequencies)
        EXPECT_FLOAT_EQ (paramtext::frequencyFromText (text), value) << text;

    // The number of a speed label gives its position: 7.5 is 0, 15 is 1 and 30 is 2. Other numbers
    // come back unchanged and unclamped, as 1.6 and 60 do.
    const std::pair<const char*, float> speeds[] = {
        { "7.5 Ips", 0.0f }, { "15 Ips", 1.0f }, { "30 Ips", 2.0f }, { "7.5", 0.0f }, { "15ips", 1.0f },
        { "0", 0.0f },       { "1", 1.0f },      { "2", 2.0f },      { "1.6", 1.6f }, { "60", 60.0f },
    };
    for (auto [text, value] : speeds)
        EXPECT_FLOAT_EQ (paramtext::delaySpeedFromText (text), value) << text;

    // Words, then numbers; whatever is neither keeps the current position.
    const struct
    {
        const char* text;
        // The words belong to the switch in question: "ON" turns it off where "ON" is the off
        // word. Both may be null, which leaves only numbers to decide.
        const char *onWord, *offWord;
        bool current, on;
    } switches[] = {
        { "1", "ON", "OFF", false, true },        { "0.5", "ON", "OFF", false, true },
        { "-1", "ON", "OFF", false, true },       { "0", "ON", "OFF", true, false },
        { "ON", "ON", "OFF", false, true },       { "off", "ON", "OFF", true, false },
        { "THRU", "ON", "OFF", true, true },      { "THRU", "ON", "OFF", false, false },
        { "ON", "THRU", "ON", true, false },      { "", "ON", "OFF", true, true },
        { "", nullptr, nullptr, false, false },   { "nan", "ON", "OFF", true, true },
        { "1e3", nullptr, nullptr, false, true },
    };
    for (const auto& c : switches)
        EXPECT_EQ (paramtext::switchFromText (c.text, c.onWord, c.offWord, c.current), c.on)
            << c.text << " from " << c.current;

    // Only receives the result. The loops check whether a text is accepted, not the value read.
    double number = 0.0;
    for (const char* text : { "1", " -2.5 ", "+.5", "3.", "1e-3", "-0" })
        EXPECT_TRUE (paramtext::readPlainNumber (text, number)) << text;
    // The whole text has to be a finite decimal number: a unit behind it, an unfinished exponent,
    // hex digits or an overflow such as 1e999 refuse it.
    for (const char* text : { "", ".", "-", "nan", "inf", "1e", "1.2.3", "12k", "0x10", "1e999", "e5" })
        EXPECT_FALSE (paramtext::readPlainNumber (text, number)) << text;

    // A limit of 4 keeps the first four characters, while 0 means no limit.
    EXPECT_EQ (paramtext::limitLength ("21.0 kHz", 4), "21.0");
    EXPECT_EQ (paramtext::limitLength ("21.0 kHz", 0), "21.0 kHz");
}
