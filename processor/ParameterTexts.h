#pragma once

#include <juce_core/juce_core.h>

// The texts hosts show for parameter values and the parsers for what users type.
// Float parameters receive their value in its own range, never normalised.
namespace paramtext
{
// Switches: the on-word or the off-word.
juce::String switchText (bool on, const char* onWord, const char* offWord);

// A typed switch is on when its number is not 0: "1" switches on, "ON" off.
bool switchFromText (const juce::String& text);

// The value with a fixed number of decimals; 0 places shows no decimal point.
juce::String decimalsText (float value, int places);

// Truncated to thousandths first, then shown with 2 decimals: -0.0049 reads "-0.00".
juce::String gainText (float value);

// "500.0 Hz" below 1 kHz, "21.0 kHz" from 1 kHz on.
juce::String frequencyText (float value);

// A trailing "k" (either case) multiplies by 1000; "2.5 kHz" is just 2.5.
float frequencyFromText (const juce::String& text);

// "OFF" below 1, else the whole percentage.
juce::String hissText (float value);

// The tape delay's speed positions.
juce::String delaySpeedText (float value);

// Every float parameter that has no parser of its own. A text that reads as
// NaN gives 0, like a text without a number.
float numberFromText (const juce::String& text);

// Hosts pass the longest text they can show; 0 or less means no limit.
juce::String limitLength (const juce::String& text, int maximumLength);
} // namespace paramtext
