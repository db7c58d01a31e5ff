#pragma once

#include <juce_core/juce_core.h>

// The texts hosts show for parameter values and the parsers for what users type.
// Float parameters receive their value in its own range, never normalised.
namespace paramtext
{
// Switches: the on-word or the off-word.
juce::String switchText (bool on, const char* onWord, const char* offWord);

// A typed switch: its own words (either case, the unit optional) give their
// positions; a number gives on when it is not 0; anything else ("nan", "inf", an
// empty or unknown text) leaves the switch as it is. Words may be null (a switch
// without words), unit null (none).
bool switchFromText (const juce::String& text, const char* onWord, const char* offWord, bool current,
                     const char* unit = nullptr);

// The whole text (spaces around it aside) is a finite decimal number, read into value.
bool readPlainNumber (const juce::String& text, double& value);

// The value with a fixed number of decimals; 0 places shows no decimal point.
juce::String decimalsText (float value, int places);

// Truncated to thousandths first, then shown with 2 decimals: -0.0049 reads "-0.00".
juce::String gainText (float value);

// "500.0 Hz" below 1 kHz, "21.0 kHz" from 1 kHz on.
juce::String frequencyText (float value);

// A frequency as shown ("500.0 Hz", "10.8 kHz") or typed ("12k", "700"): the unit
// "Hz" is optional, a "k" before it (either case) multiplies by 1000.
float frequencyFromText (const juce::String& text);

// "OFF" below 1, else the whole percentage.
juce::String hissText (float value);

// The tape delay's speed positions.
juce::String delaySpeedText (float value);

// A speed as shown ("7.5 Ips", "15 Ips", "30 Ips", the unit optional) gives its
// position 0, 1 or 2; any other text is read as a position number.
float delaySpeedFromText (const juce::String& text);

// Every float parameter that has no parser of its own. A text that reads as
// NaN gives 0, like a text without a number.
float numberFromText (const juce::String& text);

// Hosts pass the longest text they can show; 0 or less means no limit.
juce::String limitLength (const juce::String& text, int maximumLength);
} // namespace paramtext
