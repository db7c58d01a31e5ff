#include "processor/ParameterTexts.h"

#include <cmath>

namespace paramtext
{
juce::String switchText (bool on, const char* onWord, const char* offWord)
{
    return juce::String (on ? onWord : offWord);
}

bool switchFromText (const juce::String& text)
{
    return text.getFloatValue() != 0.0f;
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
    if (text.endsWithIgnoreCase ("k"))
        return numberFromText (text.dropLastCharacters (1)) * 1000.0f;
    return numberFromText (text);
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
