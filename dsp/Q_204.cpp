#include "dsp/Q_204.h"

#include "dsp/SaturatorAtRest.h"

#include <bit>
#include <cmath>

Q_204::Q_204 (stk::DSPHost& host, double longestDelaySeconds)
    : bb (host, longestDelaySeconds),
      offsetDelayLeft (host, 0.0, 4095),
      offsetDelayRight (host, 0.0, 4095),
      inputGain (std::make_unique<GainRamp>()),
      outputGain (std::make_unique<GainRamp>()),
      saturator (std::make_unique<Q_216> (host)),
      clipper (std::make_unique<MClipper>())
{
    lowPass = design (juce::dsp::IIR::ArrayCoefficients<double>::makeLowPass (44100.0, 20000.0, 1.0));
    highPass = design (juce::dsp::IIR::ArrayCoefficients<double>::makeHighPass (44100.0, 20000.0, 1.0));
    blend.setCurrentAndTargetValue (1.0);
}

Q_204::Biquad Q_204::design (const std::array<double, 6>& raw) noexcept
{
    Biquad b;
    const double a0 = raw[3];
    b.c = { raw[0] / a0, raw[1] / a0, raw[2] / a0, raw[4] / a0, raw[5] / a0 };
    return b;
}

void Q_204::Biquad::process (double* samples, int n, double& s1, double& s2) const noexcept
{
    const double b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[3], a2 = c[4];
    double lv1 = s1, lv2 = s2;
    for (int i = 0; i < n; ++i)
    {
        const double input = samples[i];
        const double output = b0 * input + lv1;
        samples[i] = output;
        lv1 = b1 * input - a1 * output + lv2;
        lv2 = b2 * input - a2 * output;
    }
    juce::dsp::util::snapToZero (lv1);
    juce::dsp::util::snapToZero (lv2);
    s1 = lv1;
    s2 = lv2;
}

std::array<double, 5> Q_204::Biquad::coefficientsAt (const Biquad& from, int done, int steps) const noexcept
{
    const double share = static_cast<double> (done) / static_cast<double> (steps);
    std::array<double, 5> k {};
    for (size_t j = 0; j < k.size(); ++j)
        k[j] = done >= steps ? c[j] : from.c[j] + (c[j] - from.c[j]) * share;
    return k;
}

void Q_204::filterStereo (double* left, double* right, int n) noexcept
{
    // Both sections on both channels in one pass, the channels in the two lanes: per
    // lane the same sums in the same order as Biquad::process run section by section,
    // without waiting on one channel's recursion at a time.
    using lanes::Double2;
    using lanes::splat;
    const auto& lp = lowPass.c;
    const auto& hp = highPass.c;
    const Double2 lb0 = splat<Double2> (lp[0]), lb1 = splat<Double2> (lp[1]), lb2 = splat<Double2> (lp[2]),
                  la1 = splat<Double2> (lp[3]), la2 = splat<Double2> (lp[4]);
    const Double2 hb0 = splat<Double2> (hp[0]), hb1 = splat<Double2> (hp[1]), hb2 = splat<Double2> (hp[2]),
                  ha1 = splat<Double2> (hp[3]), ha2 = splat<Double2> (hp[4]);
    auto& l = filterState[0];
    auto& r = filterState[1];
    Double2 l1 { l[0], r[0] }, l2 { l[1], r[1] }, h1 { l[2], r[2] }, h2 { l[3], r[3] };
    for (int i = 0; i < n; ++i)
    {
        const Double2 input { left[i], right[i] };
        const Double2 low = lb0 * input + l1;
        l1 = lb1 * input - la1 * low + l2;
        l2 = lb2 * input - la2 * low;
        const Double2 out = hb0 * low + h1;
        h1 = hb1 * low - ha1 * out + h2;
        h2 = hb2 * low - ha2 * out;
        left[i] = out[0];
        right[i] = out[1];
    }
    l = { l1[0], l2[0], h1[0], h2[0] };
    r = { l1[1], l2[1], h1[1], h2[1] };
    for (auto* state : { &l, &r })
        for (auto& v : *state)
            juce::dsp::util::snapToZero (v);
}

void Q_204::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    // No block runs: what was stored before reaches the lines as it was stored, at
    // the rate it was stored for, and the preparation below builds on it.
    applyPendingSettings();
    spec = newSpec;

    bb.prepare (spec);
    bb.setMix (1.0);

    filterState.assign (juce::jmax<size_t> (2, spec.numChannels), { 0.0, 0.0, 0.0, 0.0 });
    appliedLowPass = appliedHighPass = -1.0;
    stepPosition = 0;
    stepMoves = false;
    work.setSize (static_cast<int> (juce::jmax<juce::uint32> (2, spec.numChannels)),
                  static_cast<int> (spec.maximumBlockSize), false, true, false);
    work.clear();

    blend.reset (static_cast<int> (std::floor (spec.sampleRate * static_cast<double> (0.01f))));
    blend.setCurrentAndTargetValue (1.0);
    blendSetting.store (1.0f, std::memory_order_relaxed);

    dryWet.prepare (spec.sampleRate);
    const auto mixedChannels = static_cast<size_t> (juce::jmax<juce::uint32> (2, spec.numChannels));
    dryPointers.assign (mixedChannels, nullptr);
    wetPointers.assign (mixedChannels, nullptr);

    const auto offsetCapacity = static_cast<unsigned long> (std::ceil (spec.sampleRate * maximumOffsetSeconds)) + 1;
    for (auto* line : { &offsetDelayLeft, &offsetDelayRight })
    {
        line->prepare (spec);
        line->setSmoothing (static_cast<double> (0.001f));
        line->setSmoothingEnabled (true);
        line->setMaximumDelay (offsetCapacity);
    }
    const auto given = offsets.load (std::memory_order_relaxed);
    applyOffsets (given.left, given.right);

    saturator->setMode (0);

    // The smoothing is stated per step at 44.1 kHz, where a step of filterStepSamples
    // samples covers that share of cutoffGlideSeconds.
    for (auto* s : { &lowPassSmoother, &highPassSmoother })
    {
        s->setSmoothing (filterStepSamples / (cutoffGlideSeconds * 44100.0));
        s->setCurrentValue (100.0);
        s->prepare (spec);
    }

    clipper->prepare (spec);
    clipper->setThreshold (-3.0);
    clipper->setKnee (3.0);

    snapToTargets();
}

void Q_204::setBlendFixedAtZero() noexcept
{
    setBlend (0.0f);
    blendFixedAtZero.store (true, std::memory_order_relaxed);
}

void Q_204::startFromSilence() noexcept
{
    offsetDelayLeft.clear();
    offsetDelayRight.clear();
    bb.clear();
    for (auto& state : filterState)
        state = { 0.0, 0.0, 0.0, 0.0 };
}

void Q_204::advanceBlend (int numSamples) noexcept
{
    applyPendingSettings();
    blend.skip (numSamples);
}

//==============================================================================
void Q_204::markPending (Setting setting) noexcept
{
    // Released after the value: the audio thread that sees the bit sees the value.
    pendingSettings.fetch_or (std::uint32_t { 1 } << static_cast<int> (setting), std::memory_order_release);
}

void Q_204::setDelayTime (float seconds) noexcept
{
    delayTimeSetting.store (seconds, std::memory_order_relaxed);
    markPending (Setting::delayTime);
}

void Q_204::setFeedback (float amount) noexcept
{
    feedbackSetting.store (amount, std::memory_order_relaxed);
    markPending (Setting::feedback);
}

void Q_204::setDelayOffsets (float left, float right) noexcept
{
    // Both in one slot, so the two lines never take one offset from one call and
    // the other from the next.
    offsets.store ({ left, right }, std::memory_order_relaxed);
    markPending (Setting::offsets);
}

void Q_204::setLowPassFrequency (double hz) noexcept
{
    lowPassFrequency.store (hz, std::memory_order_relaxed);
    markPending (Setting::lowPass);
}

void Q_204::setHighPassFrequency (double hz) noexcept
{
    highPassFrequency.store (hz, std::memory_order_relaxed);
    markPending (Setting::highPass);
}

void Q_204::setBlend (float target) noexcept
{
    blendSetting.store (target, std::memory_order_relaxed);
    markPending (Setting::blend);
}

void Q_204::setSaturationMix (float mix) noexcept
{
    saturationMixSetting.store (mix, std::memory_order_relaxed);
    markPending (Setting::saturationMix);
}

void Q_204::setLfoFrequency (float hz) noexcept
{
    lfoFrequencySetting.store (hz, std::memory_order_relaxed);
    markPending (Setting::lfoFrequency);
}

void Q_204::setDepth (float depth) noexcept
{
    depthSetting.store (depth, std::memory_order_relaxed);
    markPending (Setting::depth);
}

void Q_204::setSnapScale (double scale) noexcept
{
    snapScaleSetting.store (scale, std::memory_order_relaxed);
    markPending (Setting::snapScale);
}

void Q_204::applyPendingSettings() noexcept
{
    // Most blocks find nothing stored: one plain load, no read-modify-write.
    if (pendingSettings.load (std::memory_order_relaxed) == 0)
        return;
    auto pending = pendingSettings.exchange (0, std::memory_order_acquire);
    while (pending != 0)
    {
        const int index = std::countr_zero (pending);
        pending &= pending - 1;
        applySetting (static_cast<Setting> (index));
    }
}

void Q_204::applySetting (Setting setting) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    switch (setting)
    {
    case Setting::delayTime: bb.setDelayTime (static_cast<double> (delayTimeSetting.load (relaxed))); break;
    // The bucket-brigade delay scales the amount by 0.25 itself.
    case Setting::feedback: bb.setFeedback (static_cast<double> (feedbackSetting.load (relaxed))); break;
    case Setting::offsets:
    {
        const auto given = offsets.load (relaxed);
        applyOffsets (given.left, given.right);
        break;
    }
    case Setting::lowPass: lowPassTarget = lowPassFrequency.load (relaxed); break;
    case Setting::highPass: highPassTarget = highPassFrequency.load (relaxed); break;
    case Setting::blend: blend.setTargetValue (static_cast<double> (blendSetting.load (relaxed))); break;
    case Setting::saturationMix: bb.setSaturationMix (static_cast<double> (saturationMixSetting.load (relaxed))); break;
    case Setting::lfoFrequency: bb.setLfoFrequency (lfoFrequencySetting.load (relaxed)); break;
    case Setting::depth: bb.setDepth (static_cast<double> (depthSetting.load (relaxed))); break;
    case Setting::snapScale: bb.setSnapScale (snapScaleSetting.load (relaxed)); break;
    case Setting::count: break;
    }
}

void Q_204::applyOffsets (float left, float right) noexcept
{
    const double rate = spec.sampleRate;
    const auto samples = [rate] (float offset)
    { return juce::jmax (1.0, juce::jmin (rate, static_cast<double> (offset) * rate)); };
    offsetDelayLeft.setDelayTarget (samples (left));
    offsetDelayRight.setDelayTarget (samples (right));
}

bool Q_204::updateFilters() noexcept
{
    const double limit = maximumCutoffRatio * spec.sampleRate;
    const auto limited = [limit] (double c) { return c < 1.0 ? 1.0 : juce::jmin (c, limit); };

    const double lpTarget = lowPassTarget, hpTarget = highPassTarget;
    const double lp = limited (lowPassSmoother.getNextValue (lpTarget));
    const double hp = limited (highPassSmoother.getNextValue (hpTarget));

    // Same cutoff, same coefficients: recompute only on a change.
    if (lp != appliedLowPass)
    {
        lowPass = design (juce::dsp::IIR::ArrayCoefficients<double>::makeLowPass (spec.sampleRate, lp));
        appliedLowPass = lp;
    }
    if (hp != appliedHighPass)
    {
        highPass = design (juce::dsp::IIR::ArrayCoefficients<double>::makeHighPass (spec.sampleRate, hp));
        appliedHighPass = hp;
    }
    return lowPassSmoother.getCurrentValue() != lpTarget || highPassSmoother.getCurrentValue() != hpTarget;
}

void Q_204::filterChannelsFrom (int start, int n, int channels) noexcept
{
    // The coefficients move on every sample of the step: they are worked out once per
    // sample for every channel, then each channel runs through both sections.
    jassert (n <= filterStepSamples - stepPosition);
    n = juce::jmin (n, filterStepSamples - stepPosition);
    std::array<std::array<double, 5>, filterStepSamples> low, high;
    for (int i = 0; i < n; ++i)
    {
        const int done = stepPosition + i + 1;
        low[static_cast<size_t> (i)] = lowPass.coefficientsAt (lowPassFrom, done, filterStepSamples);
        high[static_cast<size_t> (i)] = highPass.coefficientsAt (highPassFrom, done, filterStepSamples);
    }
    for (int c = 0; c < channels; ++c)
    {
        auto& state = filterState[static_cast<size_t> (c)];
        double* data = work.getWritePointer (c, start);
        double l1 = state[0], l2 = state[1], h1 = state[2], h2 = state[3];
        for (int i = 0; i < n; ++i)
        {
            const auto& kl = low[static_cast<size_t> (i)];
            const auto& kh = high[static_cast<size_t> (i)];
            const double input = data[i];
            const double lowOut = kl[0] * input + l1;
            l1 = kl[1] * input - kl[3] * lowOut + l2;
            l2 = kl[2] * input - kl[4] * lowOut;
            const double output = kh[0] * lowOut + h1;
            h1 = kh[1] * lowOut - kh[3] * output + h2;
            h2 = kh[2] * lowOut - kh[4] * output;
            data[i] = output;
        }
        state = { l1, l2, h1, h2 };
        for (auto& v : state)
            juce::dsp::util::snapToZero (v);
    }
}

void Q_204::filterChannels (int start, int n, int channels) noexcept
{
    const int firstSingle = channels >= 2 ? 2 : 0;
    if (channels >= 2)
        filterStereo (work.getWritePointer (0, start), work.getWritePointer (1, start), n);
    for (int c = firstSingle; c < channels; ++c)
    {
        auto& state = filterState[static_cast<size_t> (c)];
        double* data = work.getWritePointer (c, start);
        lowPass.process (data, n, state[0], state[1]);
        highPass.process (data, n, state[2], state[3]);
    }
}

void Q_204::process (juce::AudioBuffer<double>& buffer) noexcept
{
    // A caller that runs blocks without advancing the blend first still hears the
    // settings stored before this one.
    applyPendingSettings();

    // A blend fixed at 0 that has settled, with the mixer on the dry block, makes the
    // mix 1 x input + 0 x processed, the input exactly, so the processed path is not
    // run. (Running it, a processed sample that was not finite would have spoiled the
    // mix.) Should the blend be moved after all, the path starts again from silence
    // rather than from the audio it held when it stopped.
    const bool dryOnly =
        blend.getTargetValue() == 0.0 && blend.getCurrentValue() == 0.0 && !blend.isSmoothing() && dryWet.isDryOnly();
    if (dryOnly && blendFixedAtZero.load (std::memory_order_relaxed))
    {
        processedPathResting = true;
        return;
    }
    if (processedPathResting)
    {
        processedPathResting = false;
        startFromSilence();
    }

    if (snapRequested.load (std::memory_order_relaxed) && snapRequested.exchange (false, std::memory_order_acquire))
    {
        bb.snapToTargets();
        for (auto* line : { &offsetDelayLeft, &offsetDelayRight })
        {
            line->getDelaySmoother().setCurrentValue (line->getDelayTarget());
            line->setDelay (line->getDelayTarget());
        }
    }

    const int numSamples = buffer.getNumSamples();
    const int channels =
        juce::jmin (buffer.getNumChannels(), work.getNumChannels(), static_cast<int> (filterState.size()));
    jassert (numSamples <= static_cast<int> (spec.maximumBlockSize));

    work.makeCopyOf (buffer, true);
    inputGain->process (work);

    // The offset lines feed the bucket-brigade delay and take nothing back, so each
    // runs over the whole block first. Then both channels through the bucket-brigade
    // delay at once; a mono block feeds the right lane silence and keeps only the left.
    if (channels >= 2)
    {
        double* left = work.getWritePointer (0);
        double* right = work.getWritePointer (1);
        stk::DelayL::processPair (offsetDelayLeft, left, offsetDelayRight, right, numSamples);
        bb.process (left, right, numSamples);
    }
    else if (channels == 1)
    {
        double* data = work.getWritePointer (0);
        offsetDelayLeft.process (data, numSamples);
        for (int i = 0; i < numSamples; ++i)
            data[i] = bb.tick (lanes::Double2 { data[i], 0.0 })[0];
    }

    // While a cutoff glides its coefficients follow it every filterStepSamples samples, across
    // block boundaries, moving in a straight line in between: a change never jumps and takes
    // as long whatever the host's blocks. Settled cutoffs filter the rest in one pass.
    for (int start = 0; start < numSamples;)
    {
        if (stepPosition == 0)
        {
            lowPassFrom = lowPass;
            highPassFrom = highPass;
            const bool gliding = updateFilters();
            stepMoves = lowPassFrom.c != lowPass.c || highPassFrom.c != highPass.c;
            if (!gliding && !stepMoves)
            {
                filterChannels (start, numSamples - start, channels);
                break;
            }
        }
        const int n = juce::jmin (filterStepSamples - stepPosition, numSamples - start);
        if (stepMoves)
            filterChannelsFrom (start, n, channels);
        else
            filterChannels (start, n, channels);
        stepPosition = (stepPosition + n) % filterStepSamples;
        start += n;
    }

    // The saturator only shapes channels 0 and 1; its curves are per sample and per
    // channel, so channel-major order gives the same result as sample-major order.
    // A soft clip resting at drive 0 passes the samples unchanged and is not run.
    for (int c = 0; c < juce::jmin (channels, 2); ++c)
    {
        if (isSoftClipAtRest (*saturator, c))
            continue;
        double* data = work.getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
            saturator->processSample (data[i], c);
    }

    outputGain->process (work);
    clipper->process (work);

    // The blend reaches the mixer in single precision.
    dryWet.setWetProportion (
        static_cast<double> (juce::jlimit (0.0f, 1.0f, static_cast<float> (blend.getCurrentValue()))));
    const int mixed =
        juce::jmin (buffer.getNumChannels(), work.getNumChannels(), static_cast<int> (dryPointers.size()));
    for (int c = 0; c < mixed; ++c)
    {
        dryPointers[static_cast<size_t> (c)] = buffer.getWritePointer (c);
        wetPointers[static_cast<size_t> (c)] = work.getReadPointer (c);
    }
    dryWet.mix (dryPointers.data(), wetPointers.data(), dryPointers.data(), mixed, numSamples);
}
