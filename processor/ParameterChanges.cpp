#include "processor/ParameterConversions.h"
#include "processor/PluginProcessor.h"

// Every host-parameter change arrives here, on the thread that made it: the
// audio thread for VST3 automation, the message thread for the editor and state
// restores, the preparing thread for the re-send in prepareToPlay. Rows that only
// store slots or set ramp and filter targets must neither allocate nor lock.
const std::array<PluginProcessor::ParameterChangeRow, 36> PluginProcessor::parameterChangeRows { {
    { ids::infoDump, 100, nullptr },
    { ids::bypass, 101, nullptr },
    { ids::polarity, 102, nullptr },
    { ids::stageFocus, 103, nullptr },
    { ids::centerSwitch, 104, nullptr },
    { ids::modulationSwitch, 172, &PluginProcessor::applyModulationSwitch },
    { ids::delaySwitch, 175, &PluginProcessor::applyDelaySwitch },
    { ids::delayRate, 176, &PluginProcessor::applyDelayRate },
    { ids::delayFeedback, 177, &PluginProcessor::applyDelayFeedback },
    { ids::delayOffset, 178, &PluginProcessor::applyDelayOffset },
    { ids::delayBlend, 179, &PluginProcessor::applyDelayBlend },
    { ids::delayLowPass, 180, &PluginProcessor::applyDelayLowPass },
    { ids::delayHighPass, 181, &PluginProcessor::applyDelayHighPass },
    { ids::input, 182, &PluginProcessor::applyInputGain },
    { ids::output, 183, &PluginProcessor::applyOutputGain },
    { ids::hiss, 195, &PluginProcessor::applyHiss },
    { ids::hissDim, 0, &PluginProcessor::applyHissDim },
    { ids::shelfPosition, 200, nullptr },
    { ids::lowShelfSwitch, 201, nullptr },
    { ids::lowShelfGain, 202, &PluginProcessor::applyLowShelfGain },
    { ids::highShelfSwitch, 203, nullptr },
    { ids::highShelfGain, 204, &PluginProcessor::applyHighShelfGain },
    { ids::tapeSpeed, 207, &PluginProcessor::applyTapeSwitchChange },
    { ids::tapeFormula, 206, &PluginProcessor::applyTapeSwitchChange },
    { ids::tapeMode, 205, &PluginProcessor::applyTapeSwitchChange },
    { ids::lofiSwitch, 212, nullptr },
    { ids::lofiRange, 213, &PluginProcessor::applyLofiRange },
    { ids::audioDimming, 0, &PluginProcessor::applyAudioDimming },
    { ids::biasLowSwitch, 215, &PluginProcessor::applyBiasLowSwitch },
    { ids::biasLow, 216, &PluginProcessor::applyBiasLow },
    { ids::biasHighSwitch, 218, nullptr },
    { ids::biasHigh, 219, &PluginProcessor::applyBiasHigh },
    { ids::modulationMode, 222, nullptr },
    { ids::wow, 223, &PluginProcessor::applyWow },
    { ids::flutter, 225, &PluginProcessor::applyFlutter },
    { ids::flange, 227, &PluginProcessor::applyFlange },
} };

void PluginProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (presetMarkTimerRunning.load())
        redDotPending.store (true);

    // juce::String compares with a C string in place: no temporary is made.
    for (const auto& row : parameterChangeRows)
    {
        if (parameterID == row.id)
        {
            if (row.slot != 0)
                settingValues.set (row.slot, newValue);
            if (row.action != nullptr)
                (this->*row.action) (newValue);
            return;
        }
    }
}

void PluginProcessor::startTimer (int timerID, int intervalInMilliseconds) noexcept
{
    juce::MultiTimer::startTimer (timerID, intervalInMilliseconds);
    if (timerID == 1)
        presetMarkTimerRunning.store (true); // a timer started with 0 ms runs every millisecond
}

void PluginProcessor::stopTimer (int timerID) noexcept
{
    juce::MultiTimer::stopTimer (timerID);
    if (timerID == 1)
        presetMarkTimerRunning.store (false);
}

//==============================================================================
// Suspension: while an entry is 0 its parameter's neutral value applies.
namespace
{
struct SuspendableParameter
{
    const char* id;
    int slot;
};

// In parameterStates order.
constexpr SuspendableParameter suspendableParameters[PluginProcessor::numParameterStates] = {
    { ids::wow, 223 },          { ids::flutter, 225 },       { ids::lofiRange, 213 },   { ids::delayHighPass, 181 },
    { ids::delayLowPass, 180 }, { ids::delayFeedback, 177 }, { ids::delayOffset, 178 }, { ids::delayBlend, 179 },
    { ids::lowShelfGain, 202 }, { ids::highShelfGain, 204 }, { ids::biasLow, 216 },     { ids::biasHigh, 219 },
    { ids::hiss, 195 },
};

int suspendableIndex (const juce::String& parameterID)
{
    for (int i = 0; i < PluginProcessor::numParameterStates; ++i)
        if (parameterID.equalsIgnoreCase (suspendableParameters[i].id))
            return i;
    return -1;
}
} // namespace

void PluginProcessor::setParameterState (const juce::String& parameterID, int state)
{
    const int index = suspendableIndex (parameterID);
    if (index < 0)
        return;

    const auto& p = suspendableParameters[index];
    parameterStates[static_cast<size_t> (index)].store (state);

    // Re-sent with the exact identifier, so it takes effect through the normal path.
    parameterChanged (juce::String (p.id), settingValues.get (p.slot));
}

bool PluginProcessor::getParameterState (const juce::String& parameterID) const
{
    const int index = suspendableIndex (parameterID);
    return index < 0 || parameterStates[static_cast<size_t> (index)].load() != 0;
}

//==============================================================================
// Row actions. Each runs after its slot has been stored.

void PluginProcessor::applyModulationSwitch (float v)
{
    // Both modulation units: bypassed while v is 0, then re-mapped.
    for (auto* unit : { &modulationUnit1, &modulationUnit2 })
    {
        unit->setBypassed (v == 0.0f);
        unit->updateMapping();
    }
    updateLatency();
}

void PluginProcessor::applyDelaySwitch (float)
{
    updateLatency();
}

void PluginProcessor::applyDelayRate (float v)
{
    // The tape speed of tapeDelay1 on both channels; its line is re-timed from it.
    tapeDelay1->setDelayTime (static_cast<float> (paramconv::delaySpeed (v)));
}

void PluginProcessor::applyDelayFeedback (float v)
{
    // The bucket-brigade delays take a quarter of the amount into their loops; the
    // quarter is applied there, once.
    tapeDelay1->setFeedback (paramconv::delayFeedbackAmount (v, isEntryOn (delayFeedbackEntry)));
}

void PluginProcessor::applyDelayOffset (float v)
{
    const float offset = paramconv::delayOffset (v, isEntryOn (delayOffsetEntry));
    tapeDelay1->setDelayOffsets (offset, offset);
}

void PluginProcessor::applyDelayBlend (float v)
{
    tapeDelay1->setBlend (paramconv::delayBlend (v, isEntryOn (delayBlendEntry)));
}

void PluginProcessor::applyDelayLowPass (float v)
{
    tapeDelay1->setLowPassFrequency (paramconv::delayLowPass (v, isEntryOn (delayLowPassEntry)));
}

void PluginProcessor::applyDelayHighPass (float v)
{
    tapeDelay1->setHighPassFrequency (paramconv::delayHighPass (v, isEntryOn (delayHighPassEntry)));
}

void PluginProcessor::applyInputGain (float v)
{
    inputGain->setTarget (GainRamp::decibelsToGain (v));
}

void PluginProcessor::applyOutputGain (float v)
{
    outputGain->setTarget (GainRamp::decibelsToGain (v));
}

void PluginProcessor::applyHiss (float v)
{
    settingValues.set (196, paramconv::effective (v, isEntryOn (hissEntry)));
}

void PluginProcessor::applyHissDim (float v)
{
    globalHissDim.exchange (v);

    // Every preset file learns the new value through the option job, as the stored
    // option (value + 1). The job allocates and the pool locks, and VST3 automation
    // arrives here on the audio thread: off the message thread the change is only
    // posted, and timer 8 queues the job.
    hissDimOptionPending.store (true);
    if (juce::MessageManager::existsAndIsCurrentThread())
        queuePostedHissDimOption();
}

void PluginProcessor::queuePostedHissDimOption()
{
    if (hissDimOptionPending.exchange (false))
        queueGlobalOptionJob (static_cast<double> (globalHissDim.load() + 1.0f), ids::hissDim);
}

void PluginProcessor::applyLowShelfGain (float v)
{
    // Both channels of lowShelfFilter; the setter recomputes its coefficients.
    const double gain = paramconv::lowShelfGain (v, isEntryOn (lowShelfGainEntry));
    lowShelfFilter.setGain (static_cast<float> (gain));
}

void PluginProcessor::applyHighShelfGain (float v)
{
    // Both channels of highShelfFilter; the setter recomputes its coefficients.
    const double gain = paramconv::highShelfGain (v, isEntryOn (highShelfGainEntry));
    highShelfFilter.setGain (static_cast<float> (gain));
}

void PluginProcessor::applyTapeSwitchChange (float)
{
    // Tape SW, Formula SW and IPS SW are applied at once while audio dimming is
    // off, otherwise at the bottom of the dimming transition. An offline render
    // takes them at once too: the transition runs on wall-clock timers, which
    // would land at an arbitrary point of the rendered audio, or never.
    if (audioDimming.load() == 0.0f || isNonRealtime())
        applyTapeSettings();
    else
        startDimTransition();
}

void PluginProcessor::applyLofiRange (float v)
{
    // lofiLowShelf and lofiHighShelf take the new frequencies and recompute their
    // coefficients; their gains stay.
    const float r = paramconv::effective (v, isEntryOn (lofiRangeEntry));
    lofiLowShelf.setFrequency (paramconv::lofiLowShelfFrequency (r));
    lofiLowShelf.updateCoefficients();
    lofiHighShelf.setFrequency (paramconv::lofiHighShelfFrequency (r));
    lofiHighShelf.updateCoefficients();
}

void PluginProcessor::applyAudioDimming (float v)
{
    audioDimming.exchange (v);
}

void PluginProcessor::applyBiasLowSwitch (float)
{
    updateToneSection (0.0f, -1.0f);
}

void PluginProcessor::applyBiasLow (float v)
{
    settingValues.set (217, paramconv::effective (v, isEntryOn (biasLowEntry)));
    updateToneSection (0.0f, -1.0f);

    // Both channels of the two Bias LO filters; each setter recomputes the coefficients.
    const float e = settingValues.get (217);
    biasLowFilters[0].setGain (static_cast<float> (paramconv::biasLowFirstGain (e)));
    biasLowFilters[1].setGain (static_cast<float> (paramconv::biasLowSecondGain (e)));
}

void PluginProcessor::applyBiasHigh (float v)
{
    settingValues.set (220, paramconv::effective (v, isEntryOn (biasHighEntry)));

    // Both channels of both Bias HI filters; each setter recomputes the coefficients.
    const auto gain = static_cast<float> (paramconv::biasHighGain (settingValues.get (220)));
    for (auto& f : biasHighFilters)
        f.setGain (gain);
}

void PluginProcessor::applyWow (float v)
{
    // Wow and Flutter drive the second unit only; the slow unit follows the calibration.
    settingValues.set (224, paramconv::effective (v, isEntryOn (wowEntry)));
    modulationUnit2.setDepthPercent (settingValues.get (224));
    modulationUnit2.updateMapping();
}

void PluginProcessor::applyFlutter (float v)
{
    settingValues.set (226, paramconv::effective (v, isEntryOn (flutterEntry)));
    modulationUnit2.setRatePercent (settingValues.get (226));
    modulationUnit2.updateMapping();
}

void PluginProcessor::applyFlange (float v)
{
    // Flange SW mixes the modulated signal half and half with the dry one. It does
    // not select the units' wide range (ModulationUnit::setFlange): that is fixed
    // at preparation, on the second unit only.
    const double mix = paramconv::modulationMix (v);
    modulationUnit1.setMix (mix);
    modulationUnit2.setMix (mix);
    updateLatency();
}

//==============================================================================
void PluginProcessor::updateToneSection (float leftOffset, float rightOffset)
{
    // The tone peak filter, the tone high-pass filter and both tone blocks take
    // these settings; the first block's frequency depends on whether the peak
    // filter is bypassed. Every setter recomputes its filter's targets at once.
    const auto tone =
        paramconv::toneSection (settingValues.get (189), settingValues.get (190), settingValues.get (217),
                                settingValues.get (215) != 0.0f, leftOffset, rightOffset, tonePeakFilter->isBypassed());

    auto& second = *toneBlocks[1];
    second.setBaseFrequency (static_cast<float> (tone.secondBlockFrequency));
    second.update (0.0f, -1.0f);
    second.setQRow (0.0f);
    second.update (0.0f, -1.0f);
    second.setGainStep (0.0f);
    second.update (0.0f, -1.0f);
    second.setGainOffsetDb (static_cast<float> (tone.secondBlockGainOffsetDb));
    second.update (0.0f, -1.0f);

    tonePeakFilter->setFrequency (static_cast<float> (tone.peakFrequency[0]),
                                  static_cast<float> (tone.peakFrequency[1]));
    tonePeakFilter->setQ (static_cast<float> (tone.peakQ[0]), static_cast<float> (tone.peakQ[1]));
    toneHighPass->setFrequency (static_cast<float> (tone.highPassFrequency[0]),
                                static_cast<float> (tone.highPassFrequency[1]));

    toneBlocks[0]->setBaseFrequency (static_cast<float> (tone.firstBlockFrequency));
    toneBlocks[0]->update (0.0f, -1.0f);
}
