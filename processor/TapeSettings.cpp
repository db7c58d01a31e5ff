#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// Switch values as the integer slots hold them: truncated towards zero; a value
// that is not a number counts as 0.
int switchPosition (float v) noexcept
{
    return std::isnan (v) ? 0 : static_cast<int> (std::clamp (v, -1.0e6f, 1.0e6f));
}
} // namespace

void PluginProcessor::applyTapeSettings() noexcept
{
    const struct
    {
        int source, destination;
    } switches[] = { { 205, SettingSlots::tapeModeSlot },
                     { 206, SettingSlots::tapeFormulaSlot },
                     { 207, SettingSlots::tapeSpeedSlot } };
    for (const auto& s : switches)
    {
        const int position = switchPosition (settingValues.get (s.source));
        if (settingValues.getInt (s.destination) != position)
            settingValues.setInt (s.destination, position);
    }

    // The audio thread may be averaging the history right now; it restarts it at
    // N zeros before its next calibration.
    levelHistoryResetPending.store (true);

    // Make-up around the tape model: -9 / +9 dB at 30 ips, -4.5 / +4.5 dB at 15 ips.
    const float ips = settingValues.get (207);
    if (ips == 1.0f)
    {
        speedGainIn->setTarget (std::pow (10.0f, -0.45f));
        speedGainOut->setTarget (std::pow (10.0f, 0.45f));
    }
    else if (ips == 0.0f)
    {
        speedGainIn->setTarget (std::pow (10.0f, -0.225f));
        speedGainOut->setTarget (std::pow (10.0f, 0.225f));
    }

    // "456" at 15 ips lifts the top end by 0.138 dB; every other tape is flat here.
    const bool lift = settingValues.getInt (SettingSlots::tapeFormulaSlot) == 0 &&
                      settingValues.getInt (SettingSlots::tapeSpeedSlot) == 0;
    outputShelf.setGain (lift ? 1.01601f : 1.0f);
    outputShelf.updateCoefficients();
}

void PluginProcessor::startDimTransition()
{
    // Timers can only be started without locking the audio thread from the
    // message thread; a change from elsewhere is picked up by timer 8.
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        dimTransitionRequested.store (true);
        return;
    }

    dimTransitionRequested.store (false);
    stopTimer (16);
    startTimer (15, 30);
}

// Timer 15: one step down; at the floor the new tape settings go in and the fade
// turns round.
void PluginProcessor::stepDimmingDown()
{
    const float gain = juce::jmin (1.0f, juce::jmax (0.0f, dimGain.load() - 0.1f));
    dimGain.store (gain);

    const float floor = dimFloorDb > -100.0f ? std::pow (10.0f, dimFloorDb * 0.05f) : 0.0f;
    if (floor >= gain)
    {
        applyTapeSettings();
        stopTimer (15);
        startTimer (16, 30);
    }
}

// Timer 16: one step up, until the gain is back at exactly 1.
void PluginProcessor::stepDimmingUp()
{
    const float gain = juce::jmin (1.0f, juce::jmax (0.0f, dimGain.load() + 0.1f));
    dimGain.store (gain);
    if (gain == 1.0f)
        stopTimer (16);
}
