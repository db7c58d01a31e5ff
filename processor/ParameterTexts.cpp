#include "processor/ParameterTexts.h"

#include <cmath>

namespace paramtext
{
juce::String switchText (bool on, const char* onWord, const char* offWord)
{
    return juce::String (on ? onWord : offWord);
}

namespace
{
// The text without a trailing unit (either case, spaces before it allowed), trimmed.
juce::String withoutUnit (const juce::String& text, const char* unit)
{
    auto t = text.trim();
    if (unit != nullptr && t.endsWithIgnoreCase (unit))
        t = t.dropLastCharacters (juce::String (unit).length()).trimEnd();
    return t;
}

bool isWord (const juce::String& text, const char* word)
{
    return word != nullptr && *word != 0 && text.equalsIgnoreCase (word);
}
} // namespace

bool readPlainNumber (const juce::String& text, double& value)
{
    // Digits with at most one point, an optional sign and an optional exponent; "nan",
    // "inf", hexadecimal and trailing words are not numbers here.
    const auto t = text.trim();
    auto p = t.getCharPointer();
    if (*p == '+' || *p == '-')
        ++p;
    int digits = 0;
    bool point = false;
    for (; !p.isEmpty(); ++p)
    {
        if (juce::CharacterFunctions::isDigit (*p))
            ++digits;
        else if (*p == '.' && !point)
            point = true;
        else
            break;
    }
    if (digits == 0)
        return false;
    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (!juce::CharacterFunctions::isDigit (*p))
            return false;
        while (juce::CharacterFunctions::isDigit (*p))
            ++p;
    }
    if (!p.isEmpty())
        return false;
    value = t.getDoubleValue();
    return std::isfinite (value);
}

bool switchFromText (const juce::String& text, const char* onWord, const char* offWord, bool current, const char* unit)
{
    const auto t = withoutUnit (text, unit);
    if (isWord (t, onWord))
        return true;
    if (isWord (t, offWord))
        return false;
    double number = 0.0;
    if (readPlainNumber (t, number))
        return number != 0.0;
    return current;
}

juce::String decimalsText (float value, int places)
{
    return juce::String (static_cast<double> (value), places);
}

juce::String gainText (float value)
{
    // Truncating (not rounding) keeps a knob just below a step from showing the step.
    const auto thousandths = static_cast<int> (value * 1000.0f);
    return juce::String (static_cast<double> (static_cast<float> (thousandths) / 1000.0f), 2);
}

juce::String frequencyText (float value)
{
    if (value < 1000.0f)
        return juce::String (static_cast<double> (value), 1) + " Hz";
    return juce::String (static_cast<double> (value / 1000.0f), 1) + " kHz";
}

float frequencyFromText (const juce::String& text)
{
    const auto t = withoutUnit (text, "Hz");
    if (t.endsWithIgnoreCase ("k"))
        return numberFromText (t.dropLastCharacters (1)) * 1000.0f;
    return numberFromText (t);
}

juce::String hissText (float value)
{
    if (value < 1.0f)
        return "OFF";
    return juce::String (static_cast<double> (value), 0) + "%";
}

juce::String delaySpeedText (float value)
{
    if (value == 0.0f)
        return "7.5 Ips";
    if (value == 1.0f)
        return "15 Ips";
    return "30 Ips";
}

float delaySpeedFromText (const juce::String& text)
{
    // The speeds are read before the positions: "15" is 15 Ips, never position 15.
    double speed = 0.0;
    if (readPlainNumber (withoutUnit (text, "Ips"), speed))
    {
        if (speed == 7.5)
            return 0.0f;
        if (speed == 15.0)
            return 1.0f;
        if (speed == 30.0)
            return 2.0f;
    }
    return numberFromText (text);
}

float numberFromText (const juce::String& text)
{
    // "nan" parses as NaN, which no range can limit: it counts as no number.
    const float v = text.getFloatValue();
    return std::isnan (v) ? 0.0f : v;
}

juce::String limitLength (const juce::String& text, int maximumLength)
{
    return maximumLength > 0 ? text.substring (0, maximumLength) : text;
}
} // namespace paramtext
