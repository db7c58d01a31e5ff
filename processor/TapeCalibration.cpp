#include "dsp/Jitter.h"
#include "processor/CalibrationConversions.h"
#include "processor/PluginProcessor.h"
#include "processor/TapeCalibrationVectors.h"

#include <algorithm>
#include <cmath>

// Audio thread, once per tape-on block, right after the fifth equaliser band.
// The block's samples go into the window being gathered; when the window is full
// (a host sending blocks of the prepared size fills one per block) its level enters
// the history and the mean of the history is applied.
void PluginProcessor::updateTapeCalibration (const juce::AudioBuffer<double>& buffer) noexcept
{
    const int n = levelHistoryLength;

    // Without a history there is no mean: a maximum block of 32768 samples or more
    // gives none, and before the first prepare the history is not yet sized.
    if (n <= 0 || levelHistory.size() < n)
        return;

    float* history = levelHistory.getRawDataPointer();
    if (levelHistoryResetPending.exchange (false))
    {
        std::fill (history, history + n, 0.0f);
        levelWindowCount = 0;
        levelWindowSumOfSquares = { { 0.0, 0.0 } };
        levelWindowMono = false;
        calibrationAwaitsFirstBlock = true;
    }

    const int numSamples = buffer.getNumSamples();
    const bool stereo = buffer.getNumChannels() > 1;
    const int window = juce::jmax (1, levelWindowLength);
    bool filled = false;

    for (int start = 0; start < numSamples;)
    {
        const int take = juce::jmin (numSamples - start, window - levelWindowCount);
        if (stereo)
        {
            for (int c = 0; c < 2; ++c)
            {
                // In sample order from the window's start, so a full block gives the
                // same sum as measuring the block alone.
                const double* data = buffer.getReadPointer (c, start);
                double sum = levelWindowSumOfSquares[static_cast<size_t> (c)];
                for (int i = 0; i < take; ++i)
                    sum += data[i] * data[i];
                levelWindowSumOfSquares[static_cast<size_t> (c)] = sum;
            }
        }
        else
        {
            levelWindowMono = true;
        }
        levelWindowCount += take;
        start += take;

        if (levelWindowCount < window)
            break;

        std::copy (history + 1, history + n, history);
        history[n - 1] = gatheredWindowLevel();
        levelWindowCount = 0;
        levelWindowSumOfSquares = { { 0.0, 0.0 } };
        levelWindowMono = false;
        filled = true;
    }

    float sum = 0.0f;
    if (filled)
    {
        for (int j = 0; j < n; ++j)
            sum += history[j];
    }
    else if (calibrationAwaitsFirstBlock && levelWindowCount > 0)
    {
        // The first block after a reset is shorter than a window: the window so far
        // stands in for the level it is gathering, without entering the history, so
        // this block already runs the stages its calibration switches on.
        for (int j = 1; j < n; ++j)
            sum += history[j];
        sum += gatheredWindowLevel();
    }
    else
    {
        return;
    }

    calibrationAwaitsFirstBlock = false;
    applyCalibrationForLevel (sum / static_cast<float> (n));
}

float PluginProcessor::gatheredWindowLevel() const noexcept
{
    // A mono window counts as 0 dB, so mono material always gets the hottest vector.
    if (levelWindowMono || levelWindowCount <= 0)
        return 0.0f;
    const double count = static_cast<double> (levelWindowCount);
    const double d0 = calconv::channelLevelDb (std::sqrt (levelWindowSumOfSquares[0] / count));
    const double d1 = calconv::channelLevelDb (std::sqrt (levelWindowSumOfSquares[1] / count));
    return static_cast<float> (d1) > -120.0f ? static_cast<float> ((d0 + d1) * 0.5) : 0.0f;
}

void PluginProcessor::applyCalibrationForLevel (float meanLevel) noexcept
{
    const int formula = settingValues.getInt (SettingSlots::tapeFormulaSlot);
    const int speed = settingValues.getInt (SettingSlots::tapeSpeedSlot);

    // Only the switch positions 0 and 1 have vectors; anything else keeps what
    // the last calibrated block applied.
    if (!tapecal::isValidSet (formula, speed))
        return;

    calibrationThresholds = calconv::thresholdsFor (formula, speed);
    const auto selection = calconv::select (meanLevel, calibrationThresholds);

    if (selection.kind == calconv::Selection::full)
    {
        const auto& v = tapecal::getVector (formula, speed, selection.upper);
        for (int i = 0; i < tapecal::numEntries; ++i)
            setCalibrationValue (i, v[static_cast<size_t> (i)]);
    }
    else if (selection.kind == calconv::Selection::blend)
    {
        // Entries the two vectors share are not pushed again: their targets keep
        // what the last full vector gave them.
        const auto& upper = tapecal::getVector (formula, speed, selection.upper);
        const auto& lower = tapecal::getVector (formula, speed, selection.lower);
        for (int i = 0; i < tapecal::numEntries; ++i)
        {
            const float a = upper[static_cast<size_t> (i)];
            const float b = lower[static_cast<size_t> (i)];
            if (a != b)
                setCalibrationValue (i, calconv::blend (a, b, selection.fraction));
        }
    }
}

void PluginProcessor::setCalibrationValue (int index, float value) noexcept
{
    if (index < 0 || index >= tapecal::numEntries)
        return;

    // The side gain (78) stores its reduced value below instead.
    if (index != 78)
        settingValues.set (calconv::slotForEntry (index), value);

    if (index < tapecal::numBandEntries)
    {
        const int field = index % tapecal::fieldsPerBand;
        if (field == tapecal::fieldActive)
            updateLatency();
        bands[static_cast<size_t> (index / tapecal::fieldsPerBand)].setParameter (
            calconv::bandFieldParameterIndex[static_cast<size_t> (field)], value);
        return;
    }

    switch (index)
    {
    case 65:
    case 66:
    {
        const bool lofi = settingValues.get (212) != 0.0f;
        const double jitter = lofi ? jitterValue (100.0) : 0.0;
        const float reference = settingValues.get (221);
        if (index == 65)
        {
            modulationUnit1.setDepthPercent (
                calconv::wowAmount (value, settingValues.get (224), reference, lofi, jitter));
        }
        else
        {
            modulationUnit1.setRatePercent (
                calconv::flutterAmount (value, settingValues.get (226), reference, lofi, jitter));
        }
        modulationUnit1.updateMapping();
        break;
    }

    case 69:
        // Modes 3 and 4 also set the layer: mode 3 a golden ratio softer and 2 dB louder.
        if (value == 3.0f)
        {
            layerSaturator->setDrive (static_cast<float> (layerDriveBase / static_cast<double> (1.618f)));
            layerLevelDb = calconv::layerLevelDbMode3;
        }
        else if (value == 4.0f)
        {
            layerSaturator->setDrive (static_cast<float> (layerDriveBase));
            layerLevelDb = calconv::layerLevelDbMode4;
        }
        break;

    case 70:
    {
        // A move of Bias HI (its switch or its range) glides the engine's parallel
        // drives and their compensation; a change of the tape level alone steps them.
        const bool biasHighOn = settingValues.get (218) != 0.0f;
        const float biasHigh = settingValues.get (220);
        const float lift = calconv::biasHighLiftDb (biasHighOn, biasHigh);
        const auto change =
            lift != calibratedBiasHighLift ? SaturationEngine::Change::glide : SaturationEngine::Change::jump;
        calibratedBiasHighLift = lift;
        saturationEngine.setParameter (SaturationEngine::calibratedDriveSetting,
                                       calconv::engineDriveSetting (value, biasHighOn, biasHigh), change);
        break;
    }

    case 71:
    {
        const bool off = settingValues.get (188) == 0.0f;
        tonePeakFilter->setBypassed (off);
        toneHighPass->setBypassed (off);
        updateToneSection (0.0f, -1.0f);
        break;
    }

    case 72:
    case 73: updateToneSection (0.0f, -1.0f); break;

    case 75:
        limiter->thresholdDb = static_cast<double> (value);
        limiter->update();
        break;

    case 76:
        limiter->releaseMs = static_cast<double> (value);
        limiter->update();
        break;

    case 77: saturatorPair.setDrive (value / 100.0f); break;

    case 78:
    {
        float sideDb = 0.0f;
        if (calconv::sideGainDb (value, settingValues.get (103), settingValues.get (104), sideDb))
            settingValues.set (197, sideDb);
        break;
    }

    default: break; // 67, 68, 74, 79, 80: the slot is the setting
    }
}
