#include "dsp/CompressorUnit.h"

#include "dsp/Jitter.h"
#include "dsp/Lanes.h"

#include <algorithm>
#include <cmath>

namespace
{
// The inverse used for a threshold at or below -200 dB: that of -200 dB itself,
// so the arithmetic stays finite (an infinite inverse turns silence into NaN).
constexpr double lowestThresholdInverse = 1.0e10;

// 10^(dB / 20) in single precision, 0 at -100 dB and below.
float decibelsToGainFloat (float dB) noexcept
{
    return dB > -100.0f ? std::pow (10.0f, dB * 0.05f) : 0.0f;
}

// 20 log10 (g) in single precision, never below -100 dB.
float gainToDecibelsFloat (double g) noexcept
{
    return g > 0.0 ? std::max (static_cast<float> (20.0 * std::log10 (g)), -100.0f) : -100.0f;
}
} // namespace

CompressorUnit::CompressorUnit()
{
    update();
}

void CompressorUnit::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    detector.prepare (spec);
    update();
}

double CompressorUnit::effectiveRatio() const noexcept
{
    return ratio > 0.0 ? ratio : 1.0;
}

void CompressorUnit::update() noexcept
{
    thresholdGain = thresholdDb > -200.0 ? std::pow (10.0, thresholdDb * 0.05) : 0.0;
    thresholdInverse = thresholdGain > 0.0 ? 1.0 / thresholdGain : lowestThresholdInverse;
    ratioInverse = 1.0 / effectiveRatio();
    detector.setAttackTime (attackMs);
    detector.setReleaseTime (releaseMs);
}

void CompressorUnit::process (const juce::dsp::ProcessContextReplacing<double>& context) noexcept
{
    const auto& input = context.getInputBlock();
    auto& output = context.getOutputBlock();

    if (context.isBypassed)
    {
        if (input.getChannelPointer (0) != output.getChannelPointer (0))
            output.copyFrom (input);
        return;
    }

    const auto numChannels = static_cast<int> (output.getNumChannels());
    const auto numSamples = static_cast<int> (output.getNumSamples());
    if (numSamples == 0)
        return;

    for (int c = 0; c < numChannels; ++c)
    {
        const double* in = input.getChannelPointer (static_cast<size_t> (c));
        double* out = output.getChannelPointer (static_cast<size_t> (c));

        double g = 1.0;
        for (int i = 0; i < numSamples; ++i)
        {
            const double x = in[i];
            g = hardKneeGain (detector.processSample (c, x));
            out[i] = g * x;
        }
        gain = static_cast<float> (g);
    }
}

void CompressorUnit::processSeries (CompressorUnit& first, CompressorUnit& second,
                                    const juce::dsp::ProcessContextReplacing<double>& context) noexcept
{
    auto& output = context.getOutputBlock();
    const bool stereo = !context.isBypassed && output.getNumChannels() == 2 && first.detector.getNumChannels() >= 2 &&
                        second.detector.getNumChannels() >= 2;
    if (!stereo || output.getNumSamples() == 0)
    {
        first.process (context);
        second.process (context);
        return;
    }

    CompressorUnit* const units[] = { &first, &second };
    const auto& input = context.getInputBlock();
    processStereo<2> (units, input.getChannelPointer (0), input.getChannelPointer (1), output.getChannelPointer (0),
                      output.getChannelPointer (1), static_cast<int> (output.getNumSamples()));
}

template <size_t numUnits>
void CompressorUnit::processStereo (CompressorUnit* const* units, const double* inLeft, const double* inRight,
                                    double* outLeft, double* outRight, int numSamples) noexcept
{
    // The hard-knee block process of the units in series on both channels at once: each
    // unit's envelopes in the lanes of a local, the sample handed from one unit to the
    // next. The channels' envelopes and the units' steps are independent chains, so they
    // overlap in time. Under the threshold the gain is 1 and 1 x is x, so while both lanes
    // stay under it a unit passes the sample on as it is.
    using lanes::Double2;
    Double2 envelope[numUnits], attack[numUnits], release[numUnits], threshold[numUnits];
    double lastGain[numUnits];
    for (size_t u = 0; u < numUnits; ++u)
    {
        const auto& d = units[u]->detector;
        envelope[u] = Double2 { d.getEnvelope (0), d.getEnvelope (1) };
        attack[u] = lanes::splat<Double2> (d.getAttackCoefficient());
        release[u] = lanes::splat<Double2> (d.getReleaseCoefficient());
        threshold[u] = lanes::splat<Double2> (units[u]->thresholdGain);
        lastGain[u] = 1.0;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        Double2 x { inLeft[i], inRight[i] };
        for (size_t u = 0; u < numUnits; ++u)
        {
            const Double2 in = lanes::abs (x);
            const Double2 k = lanes::select (in > envelope[u], attack[u], release[u]);
            envelope[u] = (envelope[u] - in) * k + in;

            if (lanes::allOf (envelope[u] < threshold[u]))
            {
                lastGain[u] = 1.0;
            }
            else
            {
                const Double2 g { units[u]->hardKneeGain (envelope[u][0]), units[u]->hardKneeGain (envelope[u][1]) };
                x = g * x;
                lastGain[u] = g[1];
            }
        }
        outLeft[i] = x[0];
        outRight[i] = x[1];
    }

    for (size_t u = 0; u < numUnits; ++u)
    {
        units[u]->detector.setEnvelope (0, envelope[u][0]);
        units[u]->detector.setEnvelope (1, envelope[u][1]);
        units[u]->gain = static_cast<float> (lastGain[u]);
    }
}

double CompressorUnit::hardKneeGain (double e) const noexcept
{
    // Silence under a -200 dB threshold gives a base of 0: unity, not NaN.
    const double g = e < thresholdGain ? 1.0 : std::pow (std::max (1.0, e * thresholdInverse), ratioInverse - 1.0);
    return std::min (g, maximumGain);
}

void CompressorUnit::processChannel (int channel, const double* sideChain, double* samples, float* gains,
                                     int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    if (channel < 0 || channel >= detector.getNumChannels())
    {
        for (int i = 0; i < numSamples; ++i)
        {
            int limited = 0;
            samples[i] = processSample (channel, sideChain[i], samples[i], limited);
            gains[i] = gain;
        }
        return;
    }

    // EnvelopeBallistics::follow on a local envelope, with the coefficients read again
    // after each full computation (a turn of the level may shorten the times).
    double envelope = detector.getEnvelope (channel);
    double attack = detector.getAttackCoefficient();
    double release = detector.getReleaseCoefficient();
    UnityRange unity = unityRange();
    for (int i = 0; i < numSamples; ++i)
    {
        const double in = std::abs (sideChain[i]);
        envelope = (envelope - in) * (in > envelope ? attack : release) + in;
        if (unity.contains (envelope))
        {
            gains[i] = 1.0f;
            continue;
        }
        int limited = 0;
        samples[i] = processLevel (envelope, samples[i], limited);
        gains[i] = gain;
        attack = detector.getAttackCoefficient();
        release = detector.getReleaseCoefficient();
        unity = unityRange();
    }
    gain = gains[numSamples - 1];
    detector.setEnvelope (channel, envelope);
}

double CompressorUnit::processLevel (double e, double input, int& limited) noexcept
{
    const double levelDb = e > 0.0 ? std::max (20.0 * std::log10 (e), -100.0) : -100.0;
    const double r = effectiveRatio();

    // Soft knee, whose top is held at 0 dB. A knee that this leaves empty (its lower
    // edge at or above 0 dB) is treated as hard, and the share never leaves 0..1, so
    // the knee can neither divide by zero nor turn into a boost.
    const float t = static_cast<float> (thresholdDb);
    const float k = static_cast<float> (kneeDb);
    bool inKnee = r > 1.0 && k > 0.0f && static_cast<double> (t - k / 2.0f) < levelDb &&
                  levelDb < static_cast<double> (t + k / 2.0f);
    const float lo = t - k / 2.0f;
    const float hi = t + k / 2.0f;
    const float top = std::min (0.0f, hi);
    float share = 0.0f;
    if (inKnee)
    {
        if (top - lo > 0.0f)
            share = std::clamp ((t - lo) / (top - lo), 0.0f, 1.0f);
        else
            inKnee = false;
    }

    double g = 1.0;
    if (expander == 1)
    {
        const float slope = static_cast<float> (1.0 - 1.0 / r);
        if (inKnee)
        {
            const float gHi = decibelsToGainFloat (hi);
            if (static_cast<double> (gHi) > e)
                g = std::pow (e / static_cast<double> (gHi), static_cast<double> (share * slope));
        }
        else if (thresholdGain > e)
        {
            g = std::pow (e * thresholdInverse, static_cast<double> (slope));
        }
    }
    else
    {
        const float slope = static_cast<float> (1.0 / r - 1.0);
        if (inKnee)
        {
            const float gLo = decibelsToGainFloat (lo);
            // A lower knee edge under the detector's -100 dB floor uses the floor's inverse.
            const float inverseLo = gLo > 0.0f ? 1.0f / gLo : 100000.0f;
            if (!(static_cast<double> (gLo) > e))
                g = std::pow (std::max (1.0, e * static_cast<double> (inverseLo)), static_cast<double> (share * slope));
        }
        else if (!(thresholdGain > e))
        {
            g = std::pow (std::max (1.0, e * thresholdInverse), static_cast<double> (slope));
        }
    }
    g = std::min (g, maximumGain);

    // A gain of exactly 1 is exactly 0 dB and back (log10 (1) is 0 and 10^0 is 1), which
    // spares both for a level that moves under the threshold.
    const float gainDb = g == 1.0 ? 0.0f : gainToDecibelsFloat (g);
    shortenTimes (levelDb, gainDb);

    float newGain;
    if (-rangeDb > static_cast<double> (gainDb))
    {
        newGain = -rangeDb > -100.0 ? static_cast<float> (std::pow (10.0, -rangeDb * 0.05)) : 0.0f;
        limited = 1;
    }
    else
    {
        newGain = gainDb == 0.0f ? 1.0f : decibelsToGainFloat (gainDb);
        limited = 0;
    }

    gain = newGain;
    return static_cast<double> (newGain) * input;
}

void CompressorUnit::shortenTimes (double levelDb, float gainDb) noexcept
{
    const float t = std::clamp ((std::max (gainDb, -20.0f) + 20.0f) / 20.0f, 0.0f, 1.0f);
    const double level = std::round (levelDb);

    // Each shortening starts again from the base time, so the times never drift away.
    if (level > previousLevel)
    {
        if (rising == 0 && levelDb > -60.0)
        {
            rising = 1;
            if (jitterRelease && !detector.autoRelease)
            {
                const float j = static_cast<float> (jitterValue (static_cast<double> (t) * 9.99 + 0.01));
                detector.setReleaseTime (releaseMs * static_cast<double> (1.0f - j));
            }
        }
    }
    else if (previousLevel > level)
    {
        if (rising == 1 && levelDb > -60.0)
        {
            rising = 0;
            if (jitterAttack && !detector.autoAttack)
            {
                const float j = static_cast<float> (jitterValue (static_cast<double> (t) * 0.99 + 0.01));
                detector.setAttackTime (attackMs * static_cast<double> (1.0f - j));
            }
        }
    }

    previousLevel = level;
}

namespace
{
// The comparisons below stand in for log10 in dB: the bounds are moved inward by
// this much, far more than log10 and pow can be off (about 1e-14 dB).
constexpr double boundMarginDb = 1.0e-6;

double envelopeForDb (double dB) noexcept
{
    return std::pow (10.0, dB * 0.05);
}
} // namespace

void CompressorUnit::updateKneeBounds (float t, float k) noexcept
{
    kneeBoundsThreshold = t;
    kneeBoundsWidth = k;

    // The knee is the open range (lo, hi) of the level in dB, which never goes under -100.
    const auto lo = static_cast<double> (t - k / 2.0f);
    const auto hi = static_cast<double> (t + k / 2.0f);
    kneeBelow = lo - boundMarginDb >= -100.0 ? envelopeForDb (lo - boundMarginDb) : -1.0;
    kneeAbove =
        hi + boundMarginDb <= -100.0 ? -std::numeric_limits<double>::infinity() : envelopeForDb (hi + boundMarginDb);
}

void CompressorUnit::updateLevelBracket() noexcept
{
    // The envelopes whose level in dB rounds to previousLevel, with the half-dB edges
    // (where rounding turns) left out.
    bracketLevel = previousLevel;
    const double p = previousLevel;
    if (p == -100.0)
    {
        // Every envelope from 0 up to just under -99.5 dB, the floor included.
        bracketLow = -1.0;
        bracketHigh = envelopeForDb (-99.5 - boundMarginDb);
    }
    else if (p > -100.0 && p < 1000.0)
    {
        bracketLow = envelopeForDb (p - 0.5 + boundMarginDb);
        bracketHigh = envelopeForDb (p + 0.5 - boundMarginDb);
    }
    else
    {
        bracketLow = 0.0;
        bracketHigh = -1.0;
    }
}

CompressorUnit::UnityRange CompressorUnit::unityRange() noexcept
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // A negative range limits even a unity gain.
    if (-rangeDb > 0.0)
        return { infinity, -infinity };

    // Outside the knee the compressor is unity under the threshold, the expander at and
    // over it (the envelope just below the threshold is the open bound).
    UnityRange range = expander == 1 ? UnityRange { std::nextafter (thresholdGain, -infinity), infinity }
                                     : UnityRange { -infinity, thresholdGain };

    // Out of the knee on the side of the range's unity.
    if (effectiveRatio() > 1.0)
    {
        const auto t = static_cast<float> (thresholdDb);
        const auto k = static_cast<float> (kneeDb);
        if (k > 0.0f)
        {
            if (!(t == kneeBoundsThreshold && k == kneeBoundsWidth))
                updateKneeBounds (t, k);
            if (expander == 1)
                range.low = std::max (range.low, kneeAbove);
            else
                range.high = std::min (range.high, kneeBelow);
        }
    }

    // The rounded level must stay, so the level direction does not turn.
    if (!(previousLevel == bracketLevel))
        updateLevelBracket();
    range.low = std::max (range.low, bracketLow);
    range.high = std::min (range.high, bracketHigh);
    return range;
}
