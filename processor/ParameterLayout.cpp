/*
 * Builds the plug-in's host parameters: their ranges, defaults and the functions that turn values
 * into text and back. createParameterLayout runs while the constructor initialises its parameters
 * member, so settingValues and parameterIDs have to be constructed before that member. Small
 * factories wrap the paramtext functions, and the two add methods hand the results to each new
 * parameter. The add methods also append to parameterIDs, the list the constructor and destructor
 * walk to attach and detach listeners.
 */
#include "processor/ParameterTexts.h"
#include "processor/PluginProcessor.h"

namespace
{
using ValueText = std::function<juce::String (float, int)>;
using TextValue = std::function<float (const juce::String&)>;
using SwitchText = std::function<juce::String (bool, int)>;
// A typed switch: the text and the switch's current position.
using TextSwitch = std::function<bool (const juce::String&, bool)>;

// The lambda keeps the two pointers, not copies of the words, so both strings must outlive the
// parameter; the literals passed below do.
SwitchText words (const char* onWord, const char* offWord)
{
    return [onWord, offWord] (bool on, int maximumLength)
    { return paramtext::limitLength (paramtext::switchText (on, onWord, offWord), maximumLength); };
}

ValueText decimals (int places)
{
    return [places] (float v, int maximumLength)
    { return paramtext::limitLength (paramtext::decimalsText (v, places), maximumLength); };
}

ValueText shown (juce::String (*format) (float))
{
    return [format] (float v, int maximumLength) { return paramtext::limitLength (format (v), maximumLength); };
}

// Hosts hand the plug-in's own texts back (typed entry, automation lanes): each
// switch reads its own words, and a number as before.
TextSwitch typed (const char* onWord, const char* offWord, const char* unit = nullptr)
{
    // The words are tried before the number rule, which is what lets "15" or "456" mean off
    // although they are not 0. With null words only a number can move the switch.
    return [onWord, offWord, unit] (const juce::String& text, bool current)
    { return paramtext::switchFromText (text, onWord, offWord, current, unit); };
}

const TextValue number = paramtext::numberFromText;
// The plain number parser would read "10.8 kHz" as 10.8, under the 500 Hz minimum of DLY LP; this
// one gives 10800.
const TextValue frequency = paramtext::frequencyFromText;
const TextValue delaySpeed = paramtext::delaySpeedFromText;
} // namespace

// Any default other than 0 starts the switch on. The parser captures self while it still holds
// null, and it is filled once the parameter exists; until then a parse counts the switch as off.
void PluginProcessor::addBoolParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* id,
                                        const char* name, float defaultSource,
                                        std::function<juce::String (bool, int)> valueText,
                                        std::function<bool (const juce::String&, bool)> textValue)
{
    parameterIDs.add (id);

    // A text that names no position leaves the switch where it is, so the parser asks
    // the parameter it belongs to, which exists only once made.
    auto self = std::make_shared<const juce::AudioParameterBool*> (nullptr);
    auto parameter = std::make_unique<juce::AudioParameterBool> (
        juce::ParameterID { id, 1 }, name, defaultSource != 0.0f,
        juce::AudioParameterBoolAttributes()
            .withStringFromValueFunction (std::move (valueText))
            .withValueFromStringFunction ([self, parse = std::move (textValue)] (const juce::String& text)
                                          { return parse (text, *self != nullptr && (*self)->get()); }));
    *self = parameter.get();
    // The move empties the local unique_ptr, so self has to be filled first; the parameter object
    // itself stays at the same address.
    layout.add (std::move (parameter));
}

// Values snap to interval, and skew bends the host's 0..1 position: below 1 with symmetricSkew,
// values near the middle get more travel; above 1 without it, the top of the range does.
void PluginProcessor::addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* id,
                                         const char* name, float defaultSource, float minimum, float maximum,
                                         float interval, float skew, bool symmetricSkew,
                                         std::function<juce::String (float, int)> valueText,
                                         std::function<float (const juce::String&)> textValue)
{
    parameterIDs.add (id);
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, 1 }, name,
        juce::NormalisableRange<float> (minimum, maximum, interval, skew, symmetricSkew), defaultSource,
        juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction (std::move (valueText))
            .withValueFromStringFunction (std::move (textValue))));
}

juce::AudioProcessorValueTreeState::ParameterLayout PluginProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Defaults come from numbered slots, whose numbers are independent of the parameter order.
    const auto slot = [this] (int index) { return settingValues.get (index); };
    const auto onOff = words ("ON", "OFF");
    const auto onOffTyped = typed ("ON", "OFF");

    // Hosts address the parameters by index as well as by ID: this order is fixed.
    addBoolParameter (
        layout, ids::infoDump, "InfoDump", slot (100), [] (bool, int) { return juce::String(); },
        typed (nullptr, nullptr));
    addBoolParameter (layout, ids::bypass, "Bypass", slot (101), onOff, onOffTyped);
    addBoolParameter (layout, ids::polarity, "Polarity Flip", slot (102), onOff, onOffTyped);
    addFloatParameter (layout, ids::stageFocus, "Stage Focus", slot (103), 0.0f, 2.0f, 1.0f, 1.0f, false, decimals (0),
                       number);
    addBoolParameter (layout, ids::centerSwitch, "Center SW", slot (104), onOff, onOffTyped);
    addBoolParameter (layout, ids::delaySwitch, "DLY SW", slot (175), onOff, onOffTyped);
    // The value is a position, not a speed: 1 shows "15 Ips", and typing "15" gives 1. Typing "2"
    // matches no speed, so it is taken as position 2, "30 Ips".
    addFloatParameter (layout, ids::delayRate, "DLY Ips", slot (176), 0.0f, 2.0f, 1.0f, 1.0f, false,
                       shown (paramtext::delaySpeedText), delaySpeed);
    addFloatParameter (layout, ids::delayFeedback, "DLY FB", slot (177), 0.0f, 100.0f, 0.1f, 1.0f, false, decimals (1),
                       number);
    addFloatParameter (layout, ids::delayOffset, "DLY Offset", slot (178), 0.0f, 10.0f, 0.01f, 1.0f, false,
                       decimals (2), number);
    addFloatParameter (layout, ids::delayBlend, "DLY Blend", slot (179), 0.0f, 100.0f, 0.1f, 1.0f, false, decimals (1),
                       number);
    addFloatParameter (layout, ids::delayLowPass, "DLY LP", slot (180), 500.0f, 21000.0f, 0.1f, 1.0f, false,
                       shown (paramtext::frequencyText), frequency);
    addFloatParameter (layout, ids::delayHighPass, "DLY HP", slot (181), 1.0f, 2000.0f, 0.1f, 1.0f, false,
                       shown (paramtext::frequencyText), frequency);
    // Skewed around 0: host position 0.75 is halfway up the upper half, and 0.5 to the power 1 /
    // 0.8 is about 0.42, so it gives about 7.57 rather than 9.
    addFloatParameter (layout, ids::input, "Input", slot (182), -18.0f, 18.0f, 0.01f, 0.8f, true,
                       shown (paramtext::gainText), number);
    addFloatParameter (layout, ids::output, "Output", slot (183), -18.0f, 18.0f, 0.01f, 0.8f, true,
                       shown (paramtext::gainText), number);
    // Skew 2 without symmetry: host position 0.5 becomes its square root, 0.707, so about 71. With
    // step 1, only 0 shows "OFF".
    addFloatParameter (layout, ids::hiss, "Hiss", slot (195), 0.0f, 100.0f, 1.0f, 2.0f, false,
                       shown (paramtext::hissText), number);
    // Hiss Dim has no slot: it follows the module-wide value, so a new instance
    // starts with whatever another instance last set.
    addBoolParameter (layout, ids::hissDim, "Hiss Dim", globalHissDim.load(), onOff, onOffTyped);
    addBoolParameter (layout, ids::shelfPosition, "SHLF Pos SW", slot (200), onOff, onOffTyped);
    addBoolParameter (layout, ids::lowShelfSwitch, "LS SW", slot (201), onOff, onOffTyped);
    // The number shown is a control position, not decibels: 5 becomes (5 + 10) * 12 / 20 - 6 = 3
    // dB in paramconv::lowShelfGain.
    addFloatParameter (layout, ids::lowShelfGain, "LS Gain", slot (202), -10.0f, 10.0f, 0.01f, 1.0f, false,
                       shown (paramtext::gainText), number);
    addBoolParameter (layout, ids::highShelfSwitch, "HS SW", slot (203), onOff, onOffTyped);
    addFloatParameter (layout, ids::highShelfGain, "HS Gain", slot (204), -10.0f, 10.0f, 0.01f, 1.0f, false,
                       shown (paramtext::gainText), number);
    addBoolParameter (layout, ids::tapeSpeed, "IPS SW", slot (207), words ("30", "15"), typed ("30", "15", "ips"));
    addBoolParameter (layout, ids::tapeFormula, "Formula SW", slot (206), words ("900", "456"), typed ("900", "456"));
    // True is "THRU" here, so typing "ON" gives false, while typing "1" gives true.
    addBoolParameter (layout, ids::tapeMode, "Tape SW", slot (205), words ("THRU", "ON"), typed ("THRU", "ON"));
    addBoolParameter (layout, ids::lofiSwitch, "Lo-fi SW", slot (212), onOff, onOffTyped);
    addFloatParameter (layout, ids::lofiRange, "Lo-fi Range", slot (213), -10.0f, 10.0f, 0.1f, 1.0f, false,
                       decimals (1), number);
    addBoolParameter (layout, ids::biasLowSwitch, "Bias LO SW", slot (215), onOff, onOffTyped);
    addFloatParameter (layout, ids::biasLow, "Bias LO Range", slot (216), -10.0f, 10.0f, 0.1f, 1.0f, false,
                       decimals (1), number);
    addBoolParameter (layout, ids::biasHighSwitch, "Bias HI SW", slot (218), onOff, onOffTyped);
    addFloatParameter (layout, ids::biasHigh, "Bias HI Range", slot (219), -10.0f, 10.0f, 0.1f, 1.0f, false,
                       decimals (1), number);
    addBoolParameter (layout, ids::modulationSwitch, "Modulation SW", slot (172), onOff, onOffTyped);
    // "Slow" is the on position: a typed "fast" gives false, and any number but 0 selects Slow.
    addBoolParameter (layout, ids::modulationMode, "Mod. Mode", slot (222), words ("Slow", "Fast"),
                      typed ("Slow", "Fast"));
    addFloatParameter (layout, ids::wow, "Wow", slot (223), 0.0f, 100.0f, 0.1f, 1.0f, false, decimals (1), number);
    addFloatParameter (layout, ids::flutter, "Flutter", slot (225), 0.0f, 100.0f, 0.1f, 1.0f, false, decimals (1),
                       number);
    addBoolParameter (layout, ids::flange, "Flange SW", slot (227), onOff, onOffTyped);

    // Each add call appends one ID, so a parameter added or removed without changing
    // numHostParameters stops a debug build here; release builds skip the check.
    jassert (parameterIDs.size() == ids::numHostParameters);
    return layout;
}
