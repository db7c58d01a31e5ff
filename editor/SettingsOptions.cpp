#include "editor/SettingsOptions.h"

#include "processor/Identifiers.h"
#include "processor/ModuleGlobals.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
// A module-wide option as an on/off switch: its whole part, not a number counting as off.
bool isOn (float value)
{
    return std::isfinite (value) && std::trunc (value) != 0.0f;
}
} // namespace

namespace SettingsOptions
{
SettingsMenu::Ticks ticksFor (PluginProcessor& processor)
{
    SettingsMenu::Ticks ticks;
    ticks.audioDimming = processor.getAudioDimming() != 0.0f;
    ticks.hissDim = isOn (globalHissDim.load());
    ticks.colourBlindMode = isOn (globalColorblindMode.load());
    ticks.meterTheme = meterThemeOf (processor);
    return ticks;
}

void toggleAudioDimming (PluginProcessor& processor)
{
    // The processor's own value, not the preset files': those follow a job that may not
    // have run yet, or may never succeed when the folder cannot be written.
    const bool wasOn = processor.getAudioDimming() != 0.0f;
    processor.queueGlobalOptionJob (wasOn ? 1 : 2, ids::audioDimming);
    processor.parameterChanged (ids::audioDimming, wasOn ? 0.0f : 1.0f);
    processor.setStateChangedFlag (true);
}

void toggleColourBlindMode (PluginProcessor& processor)
{
    const double newMode = globalColorblindMode.load() == 0.0f ? 1.0 : 0.0;
    globalColorblindMode.exchange (static_cast<float> (newMode));
    processor.queueGlobalOptionJob (newMode + 1.0, ids::colourBlind);
}

void storeMeterTheme (PluginProcessor& processor, int theme)
{
    const int stored = (theme != 0 ? 1 : 0) + 1;
    processor.setStateTreeValue (stored, ids::meterTheme, ids::extraSection);
    processor.queueGlobalOptionJob (stored, ids::meterTheme);
}

int meterThemeOf (PluginProcessor& processor)
{
    const auto number = static_cast<double> (processor.getStateTreeValue (ids::meterTheme, ids::extraSection));
    if (!std::isfinite (number) || number > 1.0e9 || number < 1.0)
        return 0;
    return static_cast<int> (number) - 1;
}
} // namespace SettingsOptions
