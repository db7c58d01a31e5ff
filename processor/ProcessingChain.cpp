#include "dsp/BlockCopy.h"
#include "processor/AudioBufferCopies.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
// Constant gains of the chain, computed once in double precision.
const double minus0p3dB = std::pow (10.0, -0.015);
const double minus0p9dB = std::pow (10.0, -0.045);
const double plus0p45dB = std::pow (10.0, 0.0225);

// Hiss colours by formula and speed ("456" at 15 ips is the reference).
const double hissColourQuiet = std::pow (10.0, -0.5); // "456" at 30 ips
const double hissColourBright = std::pow (10.0, 0.1); // "900" at 15 ips
const double hissColourSoft = std::pow (10.0, -0.1);  // "900" at 30 ips

// Whether any sample of the channel is not 0 (its magnitude is above 0): the scan mostly stops
// at the first sample, where the magnitude reads the whole block.
bool carriesSignal (const juce::AudioBuffer<double>& buffer, int channel) noexcept
{
    if (buffer.hasBeenCleared())
        return false;
    const double* samples = buffer.getReadPointer (channel);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (samples[i] != 0.0)
            return true;
    return false;
}
} // namespace

void PluginProcessor::processShelves (juce::AudioBuffer<double>& block) noexcept
{
    StereoFilter* shelves[2];
    int count = 0;
    if (settingValues.get (201) != 0.0f)
        shelves[count++] = &lowShelfFilter;
    if (settingValues.get (203) != 0.0f)
        shelves[count++] = &highShelfFilter;
    StereoFilter::processSeries (shelves, count, block);
}

void PluginProcessor::processHiss (juce::AudioBuffer<double>& block) noexcept
{
    const float formula = settingValues.get (206);
    const float speed = settingValues.get (207);

    // Colour by formula and speed; other values leave the colour as it was.
    double colour = -1.0;
    if (formula == 0.0f && speed == 0.0f)
        colour = 1.0;
    else if (formula == 0.0f && speed == 1.0f)
        colour = hissColourQuiet;
    else if (formula == 1.0f && speed == 0.0f)
        colour = hissColourBright;
    else if (formula == 1.0f && speed == 1.0f)
        colour = hissColourSoft;
    if (colour >= 0.0 && colour != hiss.getColourFactor())
        hiss.setColourFactor (colour);

    if (formula == 0.0f)
        hiss.setFormulaFlag (false);
    else if (formula == 1.0f)
        hiss.setFormulaFlag (true);

    // With Hiss Dim on the hiss follows the host's transport.
    const double effective = static_cast<double> (settingValues.get (196));
    const double level = globalHissDim.load() == 0.0f
                             ? effective
                             : effective * (hostIsPlaying.load (std::memory_order_relaxed) ? 1.0 : 0.0);
    hiss.setLevel (level);
    hiss.process (block);
}

void PluginProcessor::processChain (juce::AudioBuffer<double>& block)
{
    // 1-2. The work copy and the input gain.
    copyBlock (block, workBuffer);
    inputGain->process (workBuffer);
    probe (ChainStage::inputGain, workBuffer);

    // 3. The input peaks always follow the input gain.
    updatePeakMeter (workBuffer, 0, peakMeters[0]);
    updatePeakMeter (workBuffer, 1, peakMeters[1]);
    probe (ChainStage::inputPeakMeters, workBuffer);

    // 4. Shelves in the pre position.
    if (settingValues.get (200) == 1.0f)
    {
        processShelves (workBuffer);
        probe (ChainStage::preShelves, workBuffer);
    }

    // 5. Raw-input level meters, after the input gain and the pre shelves.
    if (globalRawInput.load() != 0.0f)
    {
        updateInputLevelMeters (workBuffer);
        probe (ChainStage::rawInputMeters, workBuffer);
    }

    // The tape switches are read again at every step that depends on them: a change
    // made by another thread mid-block takes effect from the next step on.
    const auto tapeOn = [this] { return settingValues.getInt (SettingSlots::tapeModeSlot) == 0; };
    const auto formula = [this] { return settingValues.getInt (SettingSlots::tapeFormulaSlot); };
    const auto speed = [this] { return settingValues.getInt (SettingSlots::tapeSpeedSlot); };
    const bool stereo = getMainBusNumInputChannels() >= 2;

    // 6. Speed make-up before the tape model, for formula "456".
    if (tapeOn() && settingValues.get (206) == 0.0f)
    {
        speedGainIn->process (workBuffer);
        probe (ChainStage::speedGainIn, workBuffer);
    }

    // 7. The bands' detectors all listen to the signal from before the lo-fi section
    // and the bands; the copy lives in storage sized at prepare.
    copyBlock (workBuffer, sideChainBuffer);
    probe (ChainStage::sideChainCopy, workBuffer);

    // Passed through, the block is as late as the tape would make it.
    alignPassedThrough (workBuffer, tapeOn());

    // 8. The tape model.
    if (tapeOn())
    {
        // The lo-fi step ends with its own -3 dB.
        if (settingValues.get (212) != 0.0f)
        {
            processLoFi (workBuffer);
            probe (ChainStage::lofi, workBuffer);
        }

        const int formulaIn = formula();
        const int speedIn = speed();
        if (formulaIn == 1 || speedIn == 1)
        {
            workBuffer.applyGain (formulaIn == 1 && speedIn == 0 ? minus0p3dB : minus0p9dB);
            probe (ChainStage::formulaMakeUpIn, workBuffer);
        }

        // The bands' detectors listen to the side-chain copy, not to the bells before them, so all
        // the gains can be set first and the bells run as one series (settled bells share a pass
        // over the samples). A soloed band replaces the signal, and each band's display asks whether
        // the right channel carries signal (a ringing earlier bell can fill a silent one): those
        // blocks run the bands strictly in turn.
        bool bellsInSeries = workBuffer.getNumChannels() < 2 || carriesSignal (workBuffer, 1);
        for (const auto& band : bands)
            bellsInSeries = bellsInSeries && !band.isSoloed();
        if (bellsInSeries)
        {
            SubProcessor::analyseBands (bands.data(), numBands, workBuffer, sideChainBuffer);
            StereoFilter* bells[numBands];
            for (size_t k = 0; k < bands.size(); ++k)
                bells[k] = &bands[k].getBell();
            StereoFilter::processSeries (bells, numBands, workBuffer);
        }
        else
        {
            for (auto& band : bands)
                band.process (workBuffer, sideChainBuffer);
        }
        probe (ChainStage::bands, workBuffer);

        updateTapeCalibration (workBuffer);
        probe (ChainStage::calibration, workBuffer);

        if (settingValues.get (218) != 0.0f)
        {
            StereoFilter::processSeries ({ &biasHighFilters[0], &biasHighFilters[1] }, workBuffer);
            probe (ChainStage::biasHigh, workBuffer);
        }

        if (settingValues.get (184) != 0.0f)
        {
            saturationEngine.process (workBuffer);
            probe (ChainStage::saturationEngine, workBuffer);
        }

        const float mode = settingValues.get (222);
        if (mode == 1.0f || mode == 0.0f)
        {
            (mode == 1.0f ? modulationUnit1 : modulationUnit2).process (workBuffer);
            probe (ChainStage::modulation, workBuffer);
        }

        const bool delayOn = settingValues.get (175) != 0.0f;
        runTapeDelay1 (workBuffer, delayOn);
        if (delayOn)
            probe (ChainStage::tapeDelay1, workBuffer);
        tapeDelay2->process (workBuffer);
        probe (ChainStage::tapeDelay2, workBuffer);
    }
    else
    {
        // A delay that is not run holds no glide in flight.
        runTapeDelay1 (workBuffer, false);
    }

    // 9. The stages the calibration switched on run whatever the tape state.
    if (settingValues.get (186) > 2.0f)
    {
        processSaturationLayer (workBuffer);
        probe (ChainStage::saturationLayer, workBuffer);
    }
    if (settingValues.get (185) != 0.0f)
    {
        processSideHighPassStage (workBuffer);
        probe (ChainStage::sideHighPass, workBuffer);
    }

    // 10. The rest of the tape model.
    if (tapeOn())
    {
        if (settingValues.get (215) != 0.0f)
        {
            StereoFilter::processSeries ({ &biasLowFilters[0], &biasLowFilters[1] }, workBuffer);
            probe (ChainStage::biasLow, workBuffer);
        }

        processToneSection (workBuffer);
        probe (ChainStage::toneSection, workBuffer);
        saturatorPair.process (workBuffer);
        probe (ChainStage::saturatorPair, workBuffer);
        presenceFilter.process (workBuffer);
        probe (ChainStage::presence, workBuffer);

        updateSideGainTarget();
        if (settingValues.get (198) == 0.0f && stereo)
        {
            processMidSideStage (workBuffer);
            probe (ChainStage::midSide, workBuffer);
        }
    }

    // 11. Passed through, the limiter threshold returns to 0 dB.
    if (settingValues.getInt (SettingSlots::tapeModeSlot) == 1 && settingValues.get (192) != 0.0f)
    {
        setCalibrationValue (75, 0.0f);
        probe (ChainStage::limiterReset, workBuffer);
    }

    // 12. The limiter stage, whatever the tape state.
    if (settingValues.get (191) != 0.0f)
    {
        processLimiterStage (workBuffer);
        probe (ChainStage::limiter, workBuffer);
    }

    // 13. The tape output shelf.
    if (tapeOn())
    {
        outputShelf.process (workBuffer);
        probe (ChainStage::outputShelf, workBuffer);
    }

    // 14. Shelves in the post position.
    if (settingValues.get (200) == 0.0f)
    {
        processShelves (workBuffer);
        probe (ChainStage::postShelves, workBuffer);
    }

    // 15. The width stage after the post shelves, when the calibration puts it there.
    if (tapeOn() && settingValues.get (198) == 1.0f && stereo)
    {
        processMidSideStage (workBuffer);
        probe (ChainStage::midSideAfterShelves, workBuffer);
    }

    // 16. Hiss.
    if (tapeOn() && settingValues.get (196) > 0.0f)
    {
        processHiss (workBuffer);
        probe (ChainStage::hiss, workBuffer);
    }

    // 17. Make-up after the tape model.
    if (tapeOn())
    {
        if (settingValues.get (206) == 0.0f)
        {
            speedGainOut->process (workBuffer);
            probe (ChainStage::speedGainOut, workBuffer);
        }

        workBuffer.applyGain (formula() == 0 && speed() == 1 ? plus0p45dB : minus0p3dB);
        probe (ChainStage::formulaMakeUpOut, workBuffer);
    }

    // 18. Output gain, whatever the tape state.
    outputGain->process (workBuffer);
    probe (ChainStage::outputGain, workBuffer);

    // 19. The final stage's wet proportion stays 1: the block leaves fully processed.
    dryWetStage->setWet (workBuffer);
    dryWetStage->process (block);
    probe (ChainStage::dryWet, block);

    // 20. The dimming gain of a tape-setting change, in real-time rendering only.
    if (tapeOn() && !isNonRealtime())
    {
        block.applyGain (static_cast<double> (dimGain.load()));
        probe (ChainStage::dimming, block);
    }

    // 21. Polarity last, so it covers the dry part of the mix too.
    if (settingValues.get (102) != 0.0f)
    {
        invertPolarity (block);
        probe (ChainStage::polarity, block);
    }
}
