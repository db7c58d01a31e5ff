#include "dsp/API5500.h"

#include "dsp/Lanes.h"

#include <cmath>

template <typename SampleType>
API5500<SampleType>::API5500 (const juce::String& sectionName)
    : name (sectionName)
{
    gain.reset (rampSteps);
    gain.setCurrentAndTargetValue (0.0);

    // The first coefficients use a Butterworth Q; the stored Q then becomes 0.5.
    Q.store (juce::MathConstants<double>::sqrt2 / 2.0);
    updateCoefficients();
    Q.store (0.5);
}

template <typename SampleType> void API5500<SampleType>::prepare (const juce::dsp::ProcessSpec& spec)
{
    if (spec.sampleRate > 0.0)
        sampleRate = spec.sampleRate;
    stepsPerFrame = juce::jmax (1, static_cast<int> (std::floor (sampleRate * 0.00001)));
    s1.assign (spec.numChannels, SampleType (0));
    s2.assign (spec.numChannels, SampleType (0));
    updateCoefficients();
    glidingGSet = false;
    glideCoefficient = 1.0 - std::exp (-1.0 / (frequencyGlideSeconds * sampleRate));
}

template <typename SampleType> bool API5500<SampleType>::isGliding (const Coefficients& k) noexcept
{
    if (!glidingGSet)
    {
        glidingG = k.g;
        glidingGSet = true;
    }
    return glidingG != k.g;
}

template <typename SampleType>
void API5500<SampleType>::processGliding (juce::AudioBuffer<SampleType>& buffer, int channels, Coefficients k,
                                          bool followRamp, double fixedGain, double dry, int sectionType) noexcept
{
    // The state-variable filter takes a coefficient that moves every sample in its stride;
    // h follows g (and R) on each one, so every sample runs a consistent filter. Close
    // enough, g lands on its target and the block-wise paths take over again.
    const double target = k.g;
    const double landing = 1.0e-12 * std::abs (target);
    auto* const* data = buffer.getArrayOfWritePointers();
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        glidingG += (target - glidingG) * glideCoefficient;
        if (std::abs (target - glidingG) <= landing)
            glidingG = target;
        k.g = glidingG;
        k.h = 1.0 / (1.0 + k.R * glidingG + glidingG * glidingG);

        gain.skip (stepsPerFrame);
        const double G = followRamp ? gain.getCurrentValue() : fixedGain;
        for (int c = 0; c < channels; ++c)
            data[c][i] = tick (static_cast<size_t> (c), data[c][i], k, G, dry, sectionType);
    }
}

template <typename SampleType> void API5500<SampleType>::updateCoefficients() noexcept
{
    // Written as negations so a NaN setting also falls back to the limit.
    double f = frequency.load();
    if (!(f < maximumFrequencyRatio * sampleRate))
        f = maximumFrequencyRatio * sampleRate;
    if (!(f >= minimumFrequency))
        f = minimumFrequency;
    double q = Q.load();
    if (!(q >= minimumQ))
        q = minimumQ;

    const double newG = std::tan (juce::MathConstants<double>::pi * f / sampleRate);
    const double newR = 1.0 / q;
    g.store (newG);
    R.store (newR);
    h.store (1.0 / (1.0 + newR * newG + newG * newG));
}

template <typename SampleType> void API5500<SampleType>::setGain (double newGain) noexcept
{
    gain.setTargetValue (newGain);
    plainGain.store (newGain);
    updateCoefficients();
}

template <typename SampleType>
SampleType API5500<SampleType>::tick (size_t c, SampleType x, const Coefficients& k, double G, double dry,
                                      int sectionType) noexcept
{
    const double in = static_cast<double> (x);
    const double hp = (in - (k.g + k.R) * s1[c] - s2[c]) * k.h;
    const double bp = hp * k.g + s1[c];
    s1[c] = static_cast<SampleType> (bp + hp * k.g);
    const double lp = bp * k.g + s2[c];
    s2[c] = static_cast<SampleType> (lp + bp * k.g);

    // k.R is 1/Q of the last coefficient update.
    const double d = in * dry;
    switch (sectionType)
    {
    case lowPass: return static_cast<SampleType> (G * lp);
    case highPass: return static_cast<SampleType> (G * hp);
    case lowShelf: return static_cast<SampleType> (d + G * lp * k.R);
    case highShelf: return static_cast<SampleType> (d + G * hp * k.R);
    case bandPass: return static_cast<SampleType> (G * bp);
    default:
        // Cuts are three times gentler than boosts of the same size.
        return static_cast<SampleType> (G >= 0.0 ? d + G * bp * k.R : d + G * bp * k.R / 3.0);
    }
}

template <typename SampleType> SampleType API5500<SampleType>::processSample (int channel, SampleType x) noexcept
{
    if (!enabled.load() || channel < 0 || static_cast<size_t> (channel) >= s1.size())
        return x;

    const Coefficients k { g.load(), h.load(), R.load() };
    const double G = useSmoothedGain.load() ? gain.getCurrentValue() : plainGain.load();
    return tick (static_cast<size_t> (channel), x, k, G, dryGain.load(), type.load());
}

namespace
{
// tick's section output for one sample of both channels, the same expressions lane by lane.
template <int sectionType>
lanes::Double2 sectionOutput (lanes::Double2 d, lanes::Double2 hp, lanes::Double2 bp, lanes::Double2 lp, double G,
                              double r) noexcept
{
    using Section = API5500<double>;
    if constexpr (sectionType == Section::lowPass)
        return G * lp;
    else if constexpr (sectionType == Section::highPass)
        return G * hp;
    else if constexpr (sectionType == Section::lowShelf)
        return d + G * lp * r;
    else if constexpr (sectionType == Section::highShelf)
        return d + G * hp * r;
    else if constexpr (sectionType == Section::bandPass)
        return G * bp;
    else
        return G >= 0.0 ? d + G * bp * r : d + G * bp * r / 3.0;
}
} // namespace

template <typename SampleType> void API5500<SampleType>::processBlock (juce::AudioBuffer<SampleType>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    if (!enabled.load())
    {
        // Passed through, but the gain keeps moving so it is where it should be when re-enabled.
        for (int i = 0; i < n; ++i)
            gain.skip (stepsPerFrame);
        return;
    }

    const Coefficients k { g.load(), h.load(), R.load() };
    const bool followRamp = useSmoothedGain.load();
    const double fixedGain = plainGain.load();
    const double dry = dryGain.load();
    const int sectionType = type.load();
    const int channels = juce::jmin (buffer.getNumChannels(), static_cast<int> (s1.size()));
    auto* const* data = buffer.getArrayOfWritePointers();

    if (isGliding (k))
    {
        processGliding (buffer, channels, k, followRamp, fixedGain, dry, sectionType);
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            gain.skip (stepsPerFrame);
            const double G = followRamp ? gain.getCurrentValue() : fixedGain;
            for (int c = 0; c < channels; ++c)
                data[c][i] = tick (static_cast<size_t> (c), data[c][i], k, G, dry, sectionType);
        }
    }

    snapTinyStates (channels);
}

template <typename SampleType> void API5500<SampleType>::snapTinyStates (int channels) noexcept
{
    const auto threshold = static_cast<SampleType> (1.0e-8f);
    for (int c = 0; c < channels; ++c)
        for (auto* s : { &s1[static_cast<size_t> (c)], &s2[static_cast<size_t> (c)] })
            if (*s > -threshold && *s < threshold)
                *s = SampleType (0);
}

template <typename SampleType>
void API5500<SampleType>::processSeries (std::initializer_list<API5500*> sections,
                                         juce::AudioBuffer<SampleType>& buffer) noexcept
{
    // One pass needs two channels and every section enabled, prepared for two channels
    // and at a still gain; anything else takes the sections one after another.
    bool onePass = buffer.getNumChannels() == 2 && sections.size() == onePassSections;
    for (auto* section : sections)
        onePass = onePass && section->enabled.load() && section->s1.size() >= 2 && !section->gain.isSmoothing() &&
                  !section->isGliding ({ section->g.load(), section->h.load(), section->R.load() });
    if (!onePass)
    {
        for (auto* section : sections)
            section->processBlock (buffer);
        return;
    }

    runSeries<onePassSections> (sections.begin(), buffer.getWritePointer (0), buffer.getWritePointer (1),
                                buffer.getNumSamples());
    for (auto* section : sections)
        section->snapTinyStates (2);
}

template <typename SampleType>
template <size_t count>
void API5500<SampleType>::runSeries (API5500* const* sections, SampleType* left, SampleType* right, int n) noexcept
{
    // Each section's tick on both channels at once (the two states in the lanes of locals)
    // and in turn on every sample, the sample handed from one section to the next: the
    // sections' chains of dependent steps overlap in time. A still ramp
    // steps to where it is, so no section's gain moves within the block.
    using lanes::Double2;
    Double2 kg[count], kgPlusR[count], kh[count], a[count], b[count];
    double G[count], r[count], dry[count];
    int type[count];
    for (size_t s = 0; s < count; ++s)
    {
        // The coefficient each section checked as settled, with h as updateCoefficients forms it.
        auto& section = *sections[s];
        const double settledR = section.R.load(), settledG = section.glidingG;
        const Coefficients k { settledG, 1.0 / (1.0 + settledR * settledG + settledG * settledG), settledR };
        kg[s] = lanes::splat<Double2> (k.g);
        kgPlusR[s] = lanes::splat<Double2> (k.g + k.R);
        kh[s] = lanes::splat<Double2> (k.h);
        a[s] = Double2 { section.s1[0], section.s1[1] };
        b[s] = Double2 { section.s2[0], section.s2[1] };
        G[s] = section.useSmoothedGain.load() ? section.gain.getCurrentValue() : section.plainGain.load();
        r[s] = k.R;
        dry[s] = section.dryGain.load();
        type[s] = section.type.load();
    }

    for (int i = 0; i < n; ++i)
    {
        Double2 x { left[i], right[i] };
        for (size_t s = 0; s < count; ++s)
        {
            const Double2 hp = (x - kgPlusR[s] * a[s] - b[s]) * kh[s];
            const Double2 bp = hp * kg[s] + a[s];
            a[s] = bp + hp * kg[s];
            const Double2 lp = bp * kg[s] + b[s];
            b[s] = lp + bp * kg[s];
            const Double2 d = x * dry[s];
            switch (type[s])
            {
            case lowPass: x = sectionOutput<lowPass> (d, hp, bp, lp, G[s], r[s]); break;
            case highPass: x = sectionOutput<highPass> (d, hp, bp, lp, G[s], r[s]); break;
            case lowShelf: x = sectionOutput<lowShelf> (d, hp, bp, lp, G[s], r[s]); break;
            case highShelf: x = sectionOutput<highShelf> (d, hp, bp, lp, G[s], r[s]); break;
            case bandPass: x = sectionOutput<bandPass> (d, hp, bp, lp, G[s], r[s]); break;
            default: x = sectionOutput<peak> (d, hp, bp, lp, G[s], r[s]); break;
            }
        }
        left[i] = x[0];
        right[i] = x[1];
    }

    for (size_t s = 0; s < count; ++s)
    {
        auto& section = *sections[s];
        section.s1[0] = a[s][0];
        section.s1[1] = a[s][1];
        section.s2[0] = b[s][0];
        section.s2[1] = b[s][1];
    }
}

template class API5500<double>;
