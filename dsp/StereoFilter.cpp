/*
 * Runs a two-channel second-order filter whose settings are a base value and a relative offset per
 * channel. A setter stores its pair and, when that reports a change, updateCoefficients designs
 * both channels again and hands the results to the two biquads as targets. The processing calls
 * never design anything; they run the biquads, which glide towards whatever targets they find.
 * Because the design depends on the sample rate, prepare has to run with a valid rate before the
 * response is right.
 */
#include "dsp/StereoFilter.h"

#include <algorithm>
#include <cmath>

StereoFilter::StereoFilter (int filterType) noexcept
    : type (filterType)
{
    // Only settings are stored here; coefficients are first designed when prepare or a setter
    // calls updateCoefficients. A gain of 1 leaves the peak and shelf types flat.
    store (frequency, 100.0f, 100.0f);
    store (q, 0.707f, 0.707f);
    store (gain, 1.0f, 1.0f);
    // Offsets are fractions of the base value, so zero multiplies it by 1 and changes nothing.
    store (frequencyOffset, 0.0f, 0.0f);
    store (qOffset, 0.0f, 0.0f);
    store (gainOffset, 0.0f, 0.0f);
}

void StereoFilter::prepare (const juce::dsp::ProcessSpec& newSpec) noexcept
{
    // A rate of zero or less keeps the previous spec, since the designs divide by the rate.
    if (newSpec.sampleRate > 0.0)
        spec = newSpec;
    for (auto& b : biquad)
        b.prepare (spec);
    // Must follow the spec change, as both the designs and the frequency ceiling use the new rate.
    updateCoefficients();
    for (auto& b : biquad)
        b.reset();
}

void StereoFilter::process (juce::AudioBuffer<double>& buffer) noexcept
{
    // Returning here leaves the audio untouched and the filter state where it stood.
    if (bypassed.load (std::memory_order_relaxed) || buffer.getNumChannels() <= 0)
        return;

    const int n = buffer.getNumSamples();
    // Channels past the second pass through unfiltered; with a single channel the right biquad
    // does not advance.
    if (buffer.getNumChannels() >= 2)
        SmoothedBiquad::processPair (biquad[0], biquad[1], buffer.getWritePointer (0), buffer.getWritePointer (1), n);
    else
        biquad[0].process (buffer.getWritePointer (0), buffer.getWritePointer (0), n);
}

void StereoFilter::processSeries (StereoFilter* const* filters, int count, juce::AudioBuffer<double>& buffer) noexcept
{
    if (buffer.getNumChannels() < 2)
    {
        // Without a second channel there are no pairs to run, so each filter goes through process,
        // which does its own bypass check.
        for (int k = 0; k < count; ++k)
            filters[k]->process (buffer);
        return;
    }

    // Taken in batches so the lists stay on the stack; the batches still run in order.
    constexpr int batch = 8;
    // A count of 19 runs as batches of 8, 8 and 3.
    for (int first = 0; first < count; first += batch)
    {
        SmoothedBiquad* left[batch];
        SmoothedBiquad* right[batch];
        int active = 0;
        // Bypassed filters are left out and the rest packed without gaps, so only the first active
        // entries of each list are set and the order is kept.
        for (int k = first; k < std::min (count, first + batch); ++k)
            if (!filters[k]->isBypassed())
            {
                left[active] = &filters[k]->biquad[0];
                right[active] = &filters[k]->biquad[1];
                ++active;
            }
        if (active > 0)
            SmoothedBiquad::processPairSeries (left, right, active, buffer.getWritePointer (0),
                                               buffer.getWritePointer (1), buffer.getNumSamples());
    }
}

void StereoFilter::updateCoefficients() noexcept
{
    using Design = juce::dsp::IIR::ArrayCoefficients<double>;

    if (type != lowPass && type != highPass && type != peak && type != bandPass && type != lowShelf &&
        type != highShelf)
        return;

    const double rate = spec.sampleRate;
    const auto ceiling = static_cast<float> (maximumFrequencyRatio * rate);

    for (size_t c = 0; c < 2; ++c)
    {
        // Offsets scale: 1000 Hz with an offset of 0.5 gives 1500 Hz, and an offset of -1 gives 0,
        // which the lower limit then raises.
        float f = frequency[c].load (std::memory_order_relaxed) *
                  (1.0f + frequencyOffset[c].load (std::memory_order_relaxed));
        float fq = q[c].load (std::memory_order_relaxed) * (1.0f + qOffset[c].load (std::memory_order_relaxed));
        float g = gain[c].load (std::memory_order_relaxed) * (1.0f + gainOffset[c].load (std::memory_order_relaxed));

        if (static_cast<double> (f) >= maximumFrequencyRatio * rate)
            f = ceiling;
        // Written as negations so a NaN setting also falls back to the limit.
        if (!(f >= minimumFrequency))
            f = minimumFrequency;
        if (!(fq >= minimumQ))
            fq = minimumQ;
        if (!(g >= minimumGain))
            g = minimumGain;

        const auto fd = static_cast<double> (f);
        const auto qd = static_cast<double> (fq);
        const auto gd = static_cast<double> (g);

        // The six values come in the order b0, b1, b2, a0, a1, a2, which is what assignTargets
        // expects.
        std::array<double, 6> raw {};
        switch (type)
        {
        case lowPass: raw = Design::makeLowPass (rate, fd, qd); break;
        case highPass: raw = Design::makeHighPass (rate, fd, qd); break;
        case peak: raw = Design::makePeakFilter (rate, fd, qd, gd); break;
        case bandPass: raw = Design::makeBandPass (rate, fd, qd); break;
        case lowShelf: raw = Design::makeLowShelf (rate, fd, qd, gd); break;
        case highShelf: raw = Design::makeHighShelf (rate, fd, qd, gd); break;
        default: return;
        }

        // Keep the last good response rather than hand the audio thread a NaN it never recovers from.
        bool finite = true;
        for (auto v : raw)
            finite = finite && std::isfinite (v);
        // Decided per channel, so a failed design on one side does not hold back the other.
        if (finite)
            biquad[c].assignTargets (raw);
    }
}

void StereoFilter::setFrequency (float left, float right) noexcept
{
    // The negated test catches NaN as well as zero and negatives. Left is settled first because
    // right may copy it: (800, 0) stores 800 for both.
    if (!(left > 0.0f))
        left = 5.0f;
    if (!(right > 0.0f))
        right = left;
    if (storeIfChanged (frequency, left, right))
        updateCoefficients();
}

void StereoFilter::setQ (float left, float right) noexcept
{
    if (storeIfChanged (q, left, right))
        updateCoefficients();
}

void StereoFilter::setGain (float left, float right) noexcept
{
    if (storeIfChanged (gain, left, right))
        updateCoefficients();
}

void StereoFilter::setFrequencyOffsets (float left, float right) noexcept
{
    if (storeIfChanged (frequencyOffset, left, right))
        updateCoefficients();
}

void StereoFilter::setQOffsets (float left, float right) noexcept
{
    if (storeIfChanged (qOffset, left, right))
        updateCoefficients();
}

void StereoFilter::setGainOffsets (float left, float right) noexcept
{
    if (storeIfChanged (gainOffset, left, right))
        updateCoefficients();
}

void StereoFilter::setAllOffsets (float left, float right) noexcept
{
    // All three stores must happen, so two results are kept in variables and the third is called
    // first in the condition, where short-circuiting cannot skip it. The design then runs once
    // rather than up to three times.
    const bool frequencyChanged = storeIfChanged (frequencyOffset, left, right);
    const bool qChanged = storeIfChanged (qOffset, left, right);
    if (storeIfChanged (gainOffset, left, right) || frequencyChanged || qChanged)
        updateCoefficients();
}
