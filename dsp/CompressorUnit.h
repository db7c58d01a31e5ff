#pragma once

#include "dsp/EnvelopeBallistics.h"

#include <juce_dsp/juce_dsp.h>

#include <limits>

// Feed-forward compressor on a peak envelope. The block process is a plain hard
// knee; the per-sample gain computer adds a soft knee, a downward-expander mode,
// a limit on the gain reduction and a slight random shortening of the attack and
// release times whenever the level turns, so repeated material never pumps
// identically.
//
// Owners write the settings below and then call update(); the knee, range,
// expander and jitter flags take effect without one.
class CompressorUnit
{
public:
    CompressorUnit();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void update() noexcept;

    // Hard-knee block process; a bypassed context copies input to output.
    void process (const juce::dsp::ProcessContextReplacing<double>& context) noexcept;
    // first.process (context) and then second.process on its output, in one pass over
    // the samples for a stereo block: the same samples, envelopes and gains. Without the
    // one pass the target case runs 13 % slower (375 against 331 ns per frame, 3 % more
    // instructions).
    static void processSeries (CompressorUnit& first, CompressorUnit& second,
                               const juce::dsp::ProcessContextReplacing<double>& context) noexcept;

    // Full gain computer: gain from the side chain, applied to input. limited is
    // set to 1 when the range limit decided the gain, else 0.
    double processSample (int channel, double sideChain, double input, int& limited) noexcept
    {
        const double e = detector.processSample (channel, sideChain);
        if (unityRange().contains (e))
        {
            limited = 0;
            gain = 1.0f;
            return input;
        }
        return processLevel (e, input, limited);
    }

    // processSample (channel, sideChain[i], samples[i]) on every sample of one channel in
    // order, in place, with gains[i] the gain after sample i. The envelope and the unity
    // range stay in registers while the gain stays 1, and are taken again only after a
    // sample that runs the full computation.
    void processChannel (int channel, const double* sideChain, double* samples, float* gains, int numSamples) noexcept;

    EnvelopeBallistics& getDetector() noexcept { return detector; }
    const EnvelopeBallistics& getDetector() const noexcept { return detector; }
    float getGain() const noexcept { return gain; }
    double getThresholdGain() const noexcept { return thresholdGain; }
    double getThresholdInverse() const noexcept { return thresholdInverse; }
    double getRatioInverse() const noexcept { return ratioInverse; }
    int getRising() const noexcept { return rising; }
    double getSampleRate() const noexcept { return sampleRate; }

    // Settings.
    double thresholdDb = 0.0;
    double ratio = 1.0;
    double attackMs = 1.0;
    double releaseMs = 100.0;
    double kneeDb = 0.0;
    double rangeDb = 50.0;
    int expander = 0;
    bool jitterAttack = false;
    bool jitterRelease = false;

    // Ratios under 1 boost; no setting can make the gain computer boost by more than this (+100 dB).
    static constexpr double maximumGain = 100000.0;

private:
    // Envelopes strictly between low and high give unity gain at an unchanged rounded
    // level: gain 0 dB, no turn of the level direction, no range limit, so the full
    // computation (its log10 and pow) can be skipped. The range may leave out envelopes
    // that would also give unity; those take the full computation, which gives the same.
    // Without the range the target case takes 14 % more instructions (3441 against 3006 per frame).
    struct UnityRange
    {
        double low, high;
        bool contains (double e) const noexcept { return e > low && e < high; }
    };
    // For the settings and the rounded level as they are now.
    UnityRange unityRange() noexcept;

    // The full computation of processSample from the envelope on.
    double processLevel (double e, double input, int& limited) noexcept;

    // The block process's gain for envelope e.
    double hardKneeGain (double e) const noexcept;
    template <size_t numUnits>
    static void processStereo (CompressorUnit* const* units, const double* inLeft, const double* inRight,
                               double* outLeft, double* outRight, int numSamples) noexcept;

    // The ratio the arithmetic uses: a ratio of 0 or less (or not a number) is 1.
    double effectiveRatio() const noexcept;
    void shortenTimes (double levelDb, float gainDb) noexcept;
    void updateKneeBounds (float t, float k) noexcept;
    void updateLevelBracket() noexcept;

    int rising = 0;
    float gain = 0.0f;
    EnvelopeBallistics detector;
    double thresholdGain = 1.0;
    double thresholdInverse = 1.0;
    double ratioInverse = 1.0;
    double sampleRate = 44100.0;
    double previousLevel = -999.0;

    // Envelopes under kneeBelow or over kneeAbove lie surely outside the soft knee of
    // the threshold and knee (in single precision) they were computed for.
    float kneeBoundsThreshold = std::numeric_limits<float>::quiet_NaN();
    float kneeBoundsWidth = std::numeric_limits<float>::quiet_NaN();
    double kneeBelow = -1.0, kneeAbove = std::numeric_limits<double>::infinity();
    // Envelopes strictly between bracketLow and bracketHigh round to bracketLevel dB.
    double bracketLevel = std::numeric_limits<double>::quiet_NaN();
    double bracketLow = 0.0, bracketHigh = -1.0;
};
