#pragma once

#include "editor/SettingsMenu.h"

class PluginProcessor;

// What the settings menu's option items read and do on the processor. Each option is kept
// in memory where the processor and the editors read it, and written into every preset
// file by an option job on the processor's pool; nothing here waits for the job.
// Message thread.
namespace SettingsOptions
{
// The ticks as they stand now: audio dimming as the processor applies it, hiss dim and
// colour-blind mode from the module-wide values, the meter theme from the state.
SettingsMenu::Ticks ticksFor (PluginProcessor& processor);

// Turns audio dimming over from the value the processor applies: at once for the
// processor, and into every preset file through a job.
void toggleAudioDimming (PluginProcessor& processor);

// Turns colour-blind mode over for every instance in the module (their editors follow
// within one timer tick) and queues its job.
void toggleColourBlindMode (PluginProcessor& processor);

// 0 "Modern", 1 "Classic ": written into the state and, through a job, every preset file.
void storeMeterTheme (PluginProcessor& processor, int theme);

// The state's meter theme: 0 when absent or never set.
int meterThemeOf (PluginProcessor& processor);
} // namespace SettingsOptions
