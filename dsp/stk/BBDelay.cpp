/*
 * Runs a modulated delay one sample per tick. The input is scaled, joined by the feedback and
 * compressed, then filtered, saturated and written to a delay line whose length follows a gliding
 * time and an LFO; what comes out is filtered again, expanded, fed back and mixed with the dry
 * signal. The compressed sample, the feedback and the last output carry over between ticks, so the
 * order of steps inside tick matters. Setters store targets that smoothers approach, and prepare
 * refits everything that depends on the sample rate.
 */
#include "dsp/stk/BBDelay.h"

#include "dsp/MSmootherStep.h"
#include "dsp/stk/BBDelayDesign.h"

#include <cmath>

namespace stk
{
using namespace bbdelaydesign;

// Sizes assume 44.1 kHz until prepare runs: 18 s is 793800 samples, plus one for the line's
// length.
BBDelay::BBDelay (DSPHost& owner)
    : host (owner),
      maxDelaySamples (std::floor (static_cast<double> (maxDelaySeconds) * 44100.0)),
      delayLine (owner, 10000.0, static_cast<unsigned long> (std::floor (18.0 * 44100.0)) + 1),
      noise (owner),
      lfo (owner),
      dcBlocker (owner),
      delayGlide (owner)
{
    noiseFilter.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    noiseFilter.setCutoffFrequency (100.0);
    noiseFilter.setResonance (0.707);
    for (auto* s : { &depthSmoother, &saturationMixSmoother, &feedbackSmoother, &delayTimeSmoother })
        s->setSmoothing (static_cast<double> (smoothingAmount));
    initialise();
}

void BBDelay::initialise()
{
    scaledInput = outputMix = filtered = delayed = expanded = feedbackSignal = 0.0;
    // Starts at 1 because the first tick feeds this value to the compressor's envelope before
    // computing a new one.
    compressed = 1.0;
    saturationMix = 1.0;
    depth = 0.0;
    lfoFrequency = 1.0;
    // The rate is in table positions per sample, so at 1 Hz the LFO crosses the whole table once
    // per second.
    lfo.setRate (lfoFrequency * SineWave::tableSize / host.getSampleRate());
    mix = 0.5;
    feedback = 0.2;

    maxDelaySamples = std::floor (static_cast<double> (maxDelaySeconds) * sampleRate);
    delayLine.clear();
    // The maximum is raised before the delay is set, as the delay chosen next is the longest one
    // permitted.
    delayLine.setMaximumDelay (static_cast<unsigned long> (maxDelaySamples) + 1);
    delayLine.setDelay (maxDelaySamples);

    initialiseFilters (antiAliasFilter, reconstructionFilter1, reconstructionFilter2, compressorEnvelope,
                       expanderEnvelope);

    // A placeholder that the delay limits turn into 18 s until the owner sets a time.
    delayTime = maxDelaySamples;

    dcBlocker.reset();
    delayGlide.reset();
    // One-pole coefficients of the form exp(-2 pi f / rate): 50 Hz for the DC blocker and 2 Hz for
    // the delay glide, about 0.9929 and 0.99972 at 44.1 kHz.
    dcBlocker.setCoefficient (
        static_cast<float> (std::exp (-100.0 * juce::MathConstants<double>::pi / host.getSampleRate())));
    delayGlide.setCoefficient (std::exp (-4.0 * juce::MathConstants<double>::pi / host.getSampleRate()));
}

// The delay length uses the rate in spec, but the LFO and both one-pole coefficients ask the host,
// so the host must already report the same rate when this is called.
void BBDelay::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    maxDelaySamples = std::floor (static_cast<double> (maxDelaySeconds) * sampleRate);
    delayLine.setMaximumDelay (static_cast<unsigned long> (maxDelaySamples) + 1);

    lfo.setRate (lfoFrequency * SineWave::tableSize / host.getSampleRate());

    dcBlocker.setCoefficient (
        static_cast<float> (std::exp (-100.0 * juce::MathConstants<double>::pi / host.getSampleRate())));
    delayGlide.setCoefficient (std::exp (-4.0 * juce::MathConstants<double>::pi / host.getSampleRate()));

    noiseFilter.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    noiseFilter.setCutoffFrequency (100.0);
    noiseFilter.setResonance (0.707);
    // One channel is enough, as tick processes the noise on channel 0.
    noiseFilter.prepare ({ spec.sampleRate, spec.maximumBlockSize, 1 });

    for (auto* s : { &depthSmoother, &saturationMixSmoother, &feedbackSmoother, &delayTimeSmoother })
    {
        s->prepare (spec);
        if (smoothingAmount > 0.0f)
            s->setSmoothing (static_cast<double> (smoothingAmount));
    }
    // Starts these smoothers at their targets, so playback does not open with a glide from older
    // values.
    saturationMixSmoother.setCurrentValue (saturationMix);
    feedbackSmoother.setCurrentValue (feedback);
    delayTimeSmoother.setCurrentValue (delayTime);

    snapToTargets();
}

void BBDelay::setDelayTime (double seconds) noexcept
{
    // Stored without limits; tick applies the shortest and longest delay when it uses the value.
    delayTime = seconds;
}

void BBDelay::setLfoFrequency (float hz) noexcept
{
    lfoRateHz = hz;
    lfoFrequency = static_cast<double> (hz);
    lfo.setRate (lfoFrequency * SineWave::tableSize / host.getSampleRate());
}

void BBDelay::setSnapScale (double scale) noexcept
{
    for (auto* s : { &depthSmoother, &saturationMixSmoother, &feedbackSmoother, &delayTimeSmoother })
        s->setSnapScale (scale);
}

// Cubic curve between -1 and 1, constant beyond. An input of 0 gives c1, an offset that the DC
// blocker later removes from the wet output.
float BBDelay::saturate (float s) noexcept
{
    constexpr float c1 = saturationC1;
    constexpr float c2 = saturationC2;
    if (s > 1.0f)
        return saturationHigh;
    if (s < -1.0f)
        return saturationLow;
    return s - c1 * s * s - c2 * s * s * s + c1;
}

double BBDelay::tick (double x) noexcept
{
    // The plain load keeps the usual tick cheap; the exchange clears the flag, so a request is
    // served once. Its acquire order makes values written before a releasing store of the flag
    // visible here.
    if (snapRequested.load (std::memory_order_relaxed) && snapRequested.exchange (false, std::memory_order_acquire))
    {
        const double snapped =
            juce::jlimit (static_cast<double> (minDelaySeconds), static_cast<double> (maxDelaySeconds), delayTime);
        delayTimeSmoother.setCurrentValue (delayTime);
        // The glide gets the limited time because that is what it is fed below; the raw one would
        // start it outside the range and cause a slide.
        delayGlide.setState (snapped);
        feedbackSmoother.setCurrentValue (feedback);
        saturationMixSmoother.setCurrentValue (saturationMix);
    }

    const double d = juce::jlimit (static_cast<double> (minDelaySeconds), static_cast<double> (maxDelaySeconds),
                                   nextSmoothedValue (delayTimeSmoother, delayTime));
    currentDelaySeconds = d;

    scaledInput = x * static_cast<double> (inputScale);

    // The envelope follows the previous compressed sample, so this must run before the next line
    // replaces it. Dividing by its own level leaves roughly the square root of the input level,
    // and the two small constants cap the gain at about 99 in silence.
    const double envelope = compressorEnvelope.tick (std::abs (compressed));
    compressed = (scaledInput * 0.5 + feedbackSignal) / (juce::jmax (envelope, 0.0001) + 0.01);

    filtered = antiAliasFilter.tick (compressed);

    const double modulation = lfo.tick();

    // A second stage of smoothing on top of the smoother, which turns a jump in delay time into a
    // gradual slide.
    const double glided = delayGlide.tick (currentDelaySeconds);

    lastOutput = juce::jlimit (-0.99, 0.99, lastOutput);

    // The noise path is skipped while disabled: it would contribute nothing.
    float noiseTerm = 0.0f;
    if (noiseEnabled != 0.0)
    {
        const auto noiseGain = static_cast<float> (std::pow (10.0f, noiseLevelDb / 20.0f));
        const double n = noise.tick();
        // Scaled by the input and the last output, so the noise rises with the signal and gets no
        // excitation while either is 0.
        const auto excitation = static_cast<float> (static_cast<double> (noiseGain) * n * x * lastOutput);
        const double shapedNoise = noiseFilter.processSample (0, static_cast<double> (excitation));
        noiseTerm = static_cast<float> (shapedNoise) * noiseScale;
    }

    const auto sMix = static_cast<float> (nextSmoothedValue (saturationMixSmoother, saturationMix));
    const auto s = static_cast<float> (filtered);
    const float shaped = saturate (s) + noiseTerm;
    // The noise belongs to the saturated share: at a mix of 0 the filtered sample passes with
    // neither saturation nor noise.
    filtered = static_cast<double> (shaped * sMix + (1.0f - sMix) * s);

    const auto delaySamples = static_cast<float> (
        juce::jlimit (static_cast<double> (minDelaySeconds), static_cast<double> (maxDelaySeconds), glided) *
        sampleRate);
    const double modDepth = nextSmoothedValue (depthSmoother, depth);
    // The LFO moves the delay by a share of its own length, so a longer delay swings by more
    // samples; a depth of 0 leaves it still.
    auto modulatedDelay = static_cast<float> (modDepth * (static_cast<double> (delaySamples) * modulation) *
                                                  static_cast<double> (delayModulationScale) +
                                              static_cast<double> (delaySamples));
    // Modulation can push past the limits applied above, so the final length is held between one
    // sample and the line's maximum.
    delayLine.setDelay (juce::jlimit (1.0, maxDelaySamples, static_cast<double> (modulatedDelay)));

    delayed = delayLine.tick (filtered);

    expanded = reconstructionFilter2.tick (reconstructionFilter1.tick (delayed));
    // Multiplying by its own envelope squares the level and so undoes the compressor: 0.25 is
    // stored as about 0.5 and returns as about 0.25.
    expanded = expanderEnvelope.tick (std::abs (expanded)) * expanded;

    outputMix = dcBlocker.tick (expanded);

    // Used by the next tick's compressor input. The default feedback of 0.2 becomes a factor of
    // 0.5, the same weight the fresh input gets there.
    feedbackSignal = nextSmoothedValue (feedbackSmoother, feedback) * 2.5 * expanded;

    // Dry and wet both carry the input scale, so one division restores the level of the mix.
    const double out = ((1.0 - mix) * scaledInput + mix * outputMix) / static_cast<double> (inputScale);
    lastOutput = out;
    return out;
}
} // namespace stk
