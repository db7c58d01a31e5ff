#include "dsp/stk/StereoBBDelay.h"

#include "dsp/MSmootherStep.h"
#include "dsp/stk/BBDelayDesign.h"
#include "dsp/stk/DelayReadPosition.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace stk
{
using namespace bbdelaydesign;

namespace
{
// BBDelay::saturate lane by lane: both limits and the curve are computed and each
// lane picks the one BBDelay's branches would pick.
lanes::Float2 saturate (lanes::Float2 s) noexcept
{
    constexpr float c1 = saturationC1;
    constexpr float c2 = saturationC2;
    const lanes::Float2 curve = s - c1 * s * s - c2 * s * s * s + c1;
    const auto high = lanes::Float2::broadcast (saturationHigh);
    const auto low = lanes::Float2::broadcast (saturationLow);
    return lanes::select (s > 1.0f, high, lanes::select (s < -1.0f, low, curve));
}

// juce::jmax (v, floor) lane by lane: v < floor ? floor : v.
lanes::Double2 atLeast (lanes::Double2 v, double floor) noexcept
{
    const lanes::Double2 f { floor, floor };
    return lanes::select (v < f, f, v);
}
} // namespace

void StereoBBDelay::Line::clear() noexcept
{
    for (auto& s : samples)
        s = lanes::Double2 {};
    cleanLength = samples.size();
}

void StereoBBDelay::Line::clearBehind (std::size_t reach) noexcept
{
    const auto size = samples.size();
    reach = std::min (reach, size);
    // From the oldest clean sample backwards: index inPoint - 1 - k for k from
    // cleanLength up to reach - 1, wrapping below 0.
    for (auto k = cleanLength; k < reach; ++k)
        samples[(inPoint + size - 1 - k) % size] = lanes::Double2 {};
    cleanLength = std::max (cleanLength, reach);
}

void StereoBBDelay::Line::setMaximumDelay (DSPHost& owner, std::size_t maxDelay)
{
    // As DelayL: grows (clearing) when the maximum reaches the length, never shrinks.
    if (maxDelay < samples.size())
        return;
    if (delay > static_cast<double> (maxDelay))
    {
        owner.handleError ("DelayL::setMaximumDelay too large.", StkError::WARNING);
        return;
    }
    // The old line goes first: both at once would double the memory a prepare needs.
    std::vector<lanes::Double2>().swap (samples);
    samples.assign (maxDelay + 1, lanes::Double2 {});
    cleanLength = samples.size();
    length = static_cast<double> (samples.size());
    setDelay (owner, delay);
}

void StereoBBDelay::Line::setDelay (DSPHost& owner, double newDelay) noexcept
{
    const auto placed = placeReadPosition (owner, inPoint, length, newDelay);
    delay = placed.delay;
    outPoint = placed.outPoint;
    alpha = placed.alpha;
    omAlpha = 1.0 - alpha;
}

StereoBBDelay::StereoBBDelay (DSPHost& owner, double longestDelay)
    : host (owner),
      longestDelaySeconds (
          juce::jlimit (static_cast<double> (minDelaySeconds), static_cast<double> (maxDelaySeconds), longestDelay)),
      maxDelaySamples (std::floor (longestDelaySeconds * 44100.0)),
      lfo (owner),
      delayGlide (owner)
{
    // The line is sized in prepare, at the host's rate: a line allocated here for
    // 44.1 kHz and replaced there would leave the allocator holding both at once.
    for (auto* s : { &depthSmoother, &saturationMixSmoother, &feedbackSmoother, &delayTimeSmoother })
        s->setSmoothing (static_cast<double> (smoothingAmount));
    initialise();
}

void StereoBBDelay::initialise()
{
    feedbackSignal = lanes::Double2 {};
    compressed = lanes::splat<lanes::Double2> (1.0);
    saturationMix = 1.0;
    depth = 0.0;
    lfoFrequency = 1.0;
    lfo.setRate (lfoFrequency * SineWave::tableSize / host.getSampleRate());
    mix = 0.5;
    feedback = 0.2;

    maxDelaySamples = std::floor (longestDelaySeconds * sampleRate);
    line.delay = maxDelaySamples;

    initialiseFilters (antiAliasFilter, reconstructionFilter1, reconstructionFilter2, compressorEnvelope,
                       expanderEnvelope);

    // A placeholder that the delay limits turn into 18 s until the owner sets a time.
    delayTime = maxDelaySamples;

    dcState = lanes::Double2 {};
    delayGlide.reset();
    dcCoefficient = static_cast<float> (std::exp (-100.0 * juce::MathConstants<double>::pi / host.getSampleRate()));
    delayGlide.setCoefficient (std::exp (-4.0 * juce::MathConstants<double>::pi / host.getSampleRate()));
}

void StereoBBDelay::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    maxDelaySamples = std::floor (longestDelaySeconds * sampleRate);
    // The first prepare reads the placeholder (the longest delay) at this rate.
    if (line.samples.empty())
        line.delay = maxDelaySamples;
    line.setMaximumDelay (host, static_cast<std::size_t> (maxDelaySamples) + 1);

    lfo.setRate (lfoFrequency * SineWave::tableSize / host.getSampleRate());

    dcCoefficient = static_cast<float> (std::exp (-100.0 * juce::MathConstants<double>::pi / host.getSampleRate()));
    delayGlide.setCoefficient (std::exp (-4.0 * juce::MathConstants<double>::pi / host.getSampleRate()));

    for (auto* s : { &depthSmoother, &saturationMixSmoother, &feedbackSmoother, &delayTimeSmoother })
    {
        s->prepare (spec);
        if (smoothingAmount > 0.0f)
            s->setSmoothing (static_cast<double> (smoothingAmount));
    }
    saturationMixSmoother.setCurrentValue (saturationMix);
    feedbackSmoother.setCurrentValue (feedback);
    delayTimeSmoother.setCurrentValue (delayTime);

    snapToTargets();
}

void StereoBBDelay::clear() noexcept
{
    line.cleanLength = 0;
    for (auto* f : { &compressorEnvelope, &expanderEnvelope })
        f->clear();
    antiAliasFilter.clear();
    reconstructionFilter1.clear();
    reconstructionFilter2.clear();
    compressed = lanes::splat<lanes::Double2> (1.0);
    feedbackSignal = lanes::Double2 {};
    dcState = lanes::Double2 {};
}

std::size_t StereoBBDelay::readReach() const noexcept
{
    const auto limited = [this] (double seconds)
    { return juce::jlimit (static_cast<double> (minDelaySeconds), longestDelaySeconds, seconds); };
    const double seconds = juce::jmax (limited (delayTime), limited (delayTimeSmoother.getCurrentValue()),
                                       limited (delayGlide.getState()));
    const double swing = 1.0 + static_cast<double> (delayModulationScale) *
                                   juce::jmax (std::abs (depth), std::abs (depthSmoother.getCurrentValue()));
    // A margin for the single-precision roundings of the delay, and the interpolation's second sample.
    const double samples = seconds * sampleRate * swing * 1.001 + 4.0;
    if (!(samples < static_cast<double> (line.samples.size())))
        return line.samples.size();
    return static_cast<std::size_t> (samples);
}

void StereoBBDelay::setLfoFrequency (float hz) noexcept
{
    lfoFrequency = static_cast<double> (hz);
    lfo.setRate (lfoFrequency * SineWave::tableSize / host.getSampleRate());
}

void StereoBBDelay::setSnapScale (double scale) noexcept
{
    for (auto* s : { &depthSmoother, &saturationMixSmoother, &feedbackSmoother, &delayTimeSmoother })
        s->setSnapScale (scale);
}

lanes::Double2 StereoBBDelay::tick (lanes::Double2 x) noexcept
{
    double left = x[0], right = x[1];
    process (&left, &right, 1);
    const lanes::Double2 out { left, right };
    return out;
}

void StereoBBDelay::process (double* left, double* right, int n) noexcept
{
    // The controls, once for both channels; every step is BBDelay::tick's. A snap is
    // requested on the audio thread before a block, so it is looked for once per block.
    if (snapRequested.load (std::memory_order_relaxed) && snapRequested.exchange (false, std::memory_order_acquire))
    {
        const double snapped = juce::jlimit (static_cast<double> (minDelaySeconds), longestDelaySeconds, delayTime);
        delayTimeSmoother.setCurrentValue (delayTime);
        delayGlide.setState (snapped);
        feedbackSmoother.setCurrentValue (feedback);
        saturationMixSmoother.setCurrentValue (saturationMix);
    }

    // Never prepared, there is no line yet: the block is left as it is.
    if (line.samples.empty())
        return;

    // After a clear, the stretch of old line this block can reach is silenced first.
    if (line.cleanLength < line.samples.size())
        line.clearBehind (readReach());

    // Settings and everything carried from sample to sample, in locals for the block: the
    // stores to the line and the outputs cannot reach them, so what fits stays in registers.
    const double time = delayTime, saturationTarget = saturationMix, depthTarget = depth, feedbackTarget = feedback;
    const double rate = sampleRate, longest = maxDelaySamples, wet = mix, longestSeconds = longestDelaySeconds;
    const auto c = static_cast<double> (dcCoefficient);
    lanes::Double2 comp = compressed, loop = feedbackSignal, dc = dcState;
    double seconds = currentDelaySeconds;
    MSmoother timeSmoother = delayTimeSmoother, saturationSmoother = saturationMixSmoother,
              modDepthSmoother = depthSmoother, loopGainSmoother = feedbackSmoother;
    // The delay glide, OnePoleLP::tick's step on a local state.
    const double glideCoefficient = delayGlide.getCoefficient();
    double glide = delayGlide.getState();
    auto oscillator = lfo.getCursor();
    auto compressorState = compressorEnvelope.getState(), expanderState = expanderEnvelope.getState();
    auto antiAliasState = antiAliasFilter.getState();
    auto reconstruction1State = reconstructionFilter1.getState();
    auto reconstruction2State = reconstructionFilter2.getState();
    // The line's write index; its read position is placed afresh on every sample.
    lanes::Double2* const samples = line.samples.data();
    const auto size = line.samples.size();
    const double length = line.length;
    auto in = line.inPoint;
    DelayReadPosition placed { line.delay, line.outPoint, line.alpha };

    // The controls, as each sample steps them. While the smoothers rest on their targets
    // and the glide on its fixed point, they give the same values on every sample, so
    // they are stepped only while one of them moves; at rest depth 0 leaves the delay
    // unmodulated and the LFO only moves on.
    const auto limitSeconds = [longestSeconds] (double v)
    { return juce::jlimit (static_cast<double> (minDelaySeconds), longestSeconds, v); };
    const auto delayInSamples = [&] (double glided) { return static_cast<float> (limitSeconds (glided) * rate); };
    const bool controlsRest =
        timeSmoother.getCurrentValue() == time && saturationSmoother.getCurrentValue() == saturationTarget &&
        modDepthSmoother.getCurrentValue() == depthTarget && loopGainSmoother.getCurrentValue() == feedbackTarget &&
        (1.0 - glideCoefficient) * limitSeconds (time) + glideCoefficient * glide == glide;
    if (controlsRest && n > 0)
        seconds = limitSeconds (time);
    auto sMix = static_cast<float> (saturationTarget);
    auto delaySamples = delayInSamples (glide);
    double modDepth = depthTarget;
    double loopGain = feedbackTarget * 2.5;
    // The same in every lane, for the signal paths.
    auto saturatedShare = lanes::Float2::broadcast (sMix), cleanShare = lanes::Float2::broadcast (1.0f - sMix);
    const auto dryGain = lanes::splat<lanes::Double2> (1.0 - wet), wetGain = lanes::splat<lanes::Double2> (wet);
    const auto dcInput = lanes::splat<lanes::Double2> (1.0 - c), dcHeld = lanes::splat<lanes::Double2> (c);
    const bool modulates = !controlsRest || modDepth != 0.0;
    // At depth 0 the modulated delay is exactly delaySamples.
    double lineDelay = juce::jlimit (1.0, longest, static_cast<double> (delaySamples));

    for (int i = 0; i < n; ++i)
    {
        if (!controlsRest)
        {
            seconds = limitSeconds (nextSmoothedValue (timeSmoother, time));
            glide = (1.0 - glideCoefficient) * seconds + glideCoefficient * glide;
            sMix = static_cast<float> (nextSmoothedValue (saturationSmoother, saturationTarget));
            saturatedShare = lanes::Float2::broadcast (sMix);
            cleanShare = lanes::Float2::broadcast (1.0f - sMix);
            delaySamples = delayInSamples (glide);
            modDepth = nextSmoothedValue (modDepthSmoother, depthTarget);
            loopGain = nextSmoothedValue (loopGainSmoother, feedbackTarget) * 2.5;
        }
        if (modulates)
        {
            const double modulation = SineWave::tick (oscillator);
            const auto modulatedDelay =
                static_cast<float> (modDepth * (static_cast<double> (delaySamples) * modulation) *
                                        static_cast<double> (delayModulationScale) +
                                    static_cast<double> (delaySamples));
            lineDelay = juce::jlimit (1.0, longest, static_cast<double> (modulatedDelay));
        }
        else
            SineWave::advance (oscillator);
        placed = placeReadPosition (host, in, length, lineDelay);

        // The two signal paths, lane by lane.
        const lanes::Double2 scaledInput = lanes::Double2 { left[i], right[i] } * static_cast<double> (inputScale);

        const lanes::Double2 envelope = compressorEnvelope.tick (lanes::abs (comp), compressorState);
        comp = (scaledInput * 0.5 + loop) / (atLeast (envelope, 0.0001) + 0.01);

        const lanes::Double2 filtered = antiAliasFilter.tick (comp, antiAliasState);

        // BBDelay adds its noise term, 0 with the noise off, in single precision.
        const lanes::Float2 s = lanes::toFloat (filtered);
        const lanes::Float2 shaped = saturate (s) + 0.0f;
        // The line: write, then read at the position just placed, as DelayL::tick does.
        samples[in] = lanes::toDouble (shaped * saturatedShare + cleanShare * s);
        if (++in == size)
            in = 0;
        const auto read = placed.outPoint;
        const auto next = read + 1 < size ? read + 1 : 0;
        const lanes::Double2 delayed = samples[read] * (1.0 - placed.alpha) + samples[next] * placed.alpha;

        lanes::Double2 expanded = reconstructionFilter2.tick (
            reconstructionFilter1.tick (delayed, reconstruction1State), reconstruction2State);
        expanded = expanderEnvelope.tick (lanes::abs (expanded), expanderState) * expanded;

        // The DC blocker keeps its low-pass state in single precision, as OnePoleHP does.
        dc = lanes::toDouble (lanes::toFloat (dcInput * expanded + dcHeld * dc));
        const lanes::Double2 outputMix = expanded - dc;

        loop = loopGain * expanded;

        const lanes::Double2 out = (dryGain * scaledInput + wetGain * outputMix) / static_cast<double> (inputScale);
        left[i] = out[0];
        right[i] = out[1];
    }

    line.inPoint = in;
    line.cleanLength = std::min (size, line.cleanLength + static_cast<std::size_t> (juce::jmax (0, n)));
    if (n > 0)
    {
        line.delay = placed.delay;
        line.outPoint = placed.outPoint + 1 < size ? placed.outPoint + 1 : 0;
        line.alpha = placed.alpha;
        line.omAlpha = 1.0 - placed.alpha;
    }
    compressed = comp;
    feedbackSignal = loop;
    dcState = dc;
    currentDelaySeconds = seconds;
    delayTimeSmoother = timeSmoother;
    saturationMixSmoother = saturationSmoother;
    depthSmoother = modDepthSmoother;
    feedbackSmoother = loopGainSmoother;
    delayGlide.setState (glide);
    lfo.setCursor (oscillator);
    compressorEnvelope.setState (compressorState);
    expanderEnvelope.setState (expanderState);
    antiAliasFilter.setState (antiAliasState);
    reconstructionFilter1.setState (reconstruction1State);
    reconstructionFilter2.setState (reconstruction2State);
}
} // namespace stk
