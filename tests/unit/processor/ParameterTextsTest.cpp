#include "processor/ParameterTexts.h"

#include <gtest/gtest.h>

#include <functional>

TEST (ParameterTexts, ValueTextsOfEveryFormat)
{
    using paramtext::decimalsText;
    using Format = std::function<juce::String (float)>;
    const Format gain = paramtext::gainText, hiss = paramtext::hissText, speed = paramtext::delaySpeedText,
                 frequency = paramtext::frequencyText;
    const Format whole = [] (float v) { return decimalsText (v, 0); };
    const Format one = [] (float v) { return decimalsText (v, 1); };
    const Format two = [] (float v) { return decimalsText (v, 2); };

    const struct
    {
        const char* format;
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
    for (const auto& c : cases)
        EXPECT_EQ (c.fn (c.value), juce::String (c.text)) << c.format << " " << c.value;
}

TEST (ParameterTexts, TypedTexts)
{
    const std::pair<const char*, float> frequencies[] = {
        { "12k", 12000.0f }, { "12K", 12000.0f }, { "2.5k", 2500.0f }, { "700", 700.0f }, { "2.5 kHz", 2.5f },
        { "12", 12.0f },     { "k", 0.0f },       { "", 0.0f },        { "nan", 0.0f },   { "nank", 0.0f },
    };
    for (auto [text, value] : frequencies)
        EXPECT_FLOAT_EQ (paramtext::frequencyFromText (text), value) << text;

    const std::pair<const char*, bool> switches[] = {
        { "1", true },     { "0.5", true }, { "-1", true }, { "ON", false },
        { "THRU", false }, { "0", false },  { "", false },
    };
    for (auto [text, on] : switches)
        EXPECT_EQ (paramtext::switchFromText (text), on) << text;

    EXPECT_EQ (paramtext::limitLength ("21.0 kHz", 4), "21.0");
    EXPECT_EQ (paramtext::limitLength ("21.0 kHz", 0), "21.0 kHz");
}
