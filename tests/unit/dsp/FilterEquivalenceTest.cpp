// The filters take shortcuts (settled coefficients, pass-through responses, both channels in one loop).
// These tests hold them to a plain implementation that glides every coefficient on every sample, on
// random settings, block sizes and signals.

#include "dsp/StereoFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
using Design = juce::dsp::IIR::ArrayCoefficients<double>;

// The settled filters sum their products in another order than the plain glide, so the two agree
// to rounding: within about 3e-11 on these signals (the slowest, sharpest designs amplify rounding
// most). A wrong coefficient or a skipped sample is off by far more.
constexpr double tolerance = 1.0e-9;

// One channel: five smoothers stepped on every sample, no settled shortcut. The five land on
// their targets together, once each is within its snap distance.
struct PlainBiquad
{
    double targets[5] = { 1.0, 0.0, 0.0, 0.0, 0.0 };
    MSmoother smoothers[5];
    double s1 = 0.0, s2 = 0.0;

    void assignTargets (const std::array<double, 6>& raw)
    {
        const double normalised[5] = { raw[0], raw[1], raw[2], raw[4], raw[5] };
        for (int i = 0; i < 5; ++i)
            targets[i] = raw[3] != 0.0 ? normalised[i] * (1.0 / raw[3]) : 0.0;
        if (raw[3] != 0.0 && raw[0] == raw[3])
            targets[0] = 1.0;
    }

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        for (int i = 0; i < 5; ++i)
        {
            smoothers[i].prepare (spec);
            smoothers[i].setCurrentValue (i == 0 ? 1.0 : 0.0);
        }
        s1 = s2 = 0.0;
    }

    void process (const double* src, double* dst, int n, const double* c)
    {
        // The filters' glide step, current x (1 - k) + target x k, with its factors taken when the
        // block starts; a value then sitting on its target stays there.
        double keep[5], pull[5];
        for (int j = 0; j < 5; ++j)
        {
            const auto& m = smoothers[j];
            const bool sitting = m.getCurrentValue() == c[j];
            keep[j] = sitting ? 1.0 : 1.0 - m.getCoefficient();
            pull[j] = sitting ? 0.0 : c[j] * m.getCoefficient();
        }
        for (int i = 0; i < n; ++i)
        {
            double k[5];
            bool near = true, sitting = true;
            for (int j = 0; j < 5; ++j)
            {
                auto& m = smoothers[j];
                sitting = sitting && m.getCurrentValue() == c[j];
                k[j] = m.getCurrentValue() * keep[j] + pull[j];
                near = near && std::abs (c[j] - k[j]) < MSmoother::minimum * m.getSnapScale();
            }
            // A set sitting on its targets stays there.
            for (int j = 0; j < 5; ++j)
            {
                if (near || sitting)
                    k[j] = c[j];
                smoothers[j].setCurrentValue (k[j]);
            }
            const double in = src[i];
            const double out = k[0] * in + s1;
            s1 = k[1] * in - k[3] * out + s2;
            s2 = k[2] * in - k[4] * out;
            dst[i] = out;
        }
        if (!std::isfinite (s1) || !std::isfinite (s2))
            s1 = s2 = 0.0;
        for (auto* s : { &s1, &s2 })
            if (*s > -SmoothedBiquad::snapThreshold && *s < SmoothedBiquad::snapThreshold)
                *s = 0.0;
    }

    void process (const double* src, double* dst, int n) { process (src, dst, n, targets); }
};

// Two channels with the same setting rules as StereoFilter, recomputing on every setter call.
struct PlainStereoFilter
{
    int type;
    double rate = 44100.0;
    bool bypassed = false;
    float frequency[2] = { 100.0f, 100.0f }, q[2] = { 0.707f, 0.707f }, gain[2] = { 1.0f, 1.0f };
    float frequencyOffset[2] = {}, qOffset[2] = {}, gainOffset[2] = {};
    PlainBiquad biquad[2];

    explicit PlainStereoFilter (int t)
        : type (t)
    {
    }

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        if (spec.sampleRate > 0.0)
            rate = spec.sampleRate;
        for (auto& b : biquad)
            b.prepare ({ rate, spec.maximumBlockSize, spec.numChannels });
        update();
    }

    void update()
    {
        for (int c = 0; c < 2; ++c)
        {
            float f = frequency[c] * (1.0f + frequencyOffset[c]);
            float fq = q[c] * (1.0f + qOffset[c]);
            float g = gain[c] * (1.0f + gainOffset[c]);
            if (static_cast<double> (f) >= StereoFilter::maximumFrequencyRatio * rate)
                f = static_cast<float> (StereoFilter::maximumFrequencyRatio * rate);
            if (!(f >= StereoFilter::minimumFrequency))
                f = StereoFilter::minimumFrequency;
            if (!(fq >= StereoFilter::minimumQ))
                fq = StereoFilter::minimumQ;
            if (!(g >= StereoFilter::minimumGain))
                g = StereoFilter::minimumGain;
            const auto fd = static_cast<double> (f), qd = static_cast<double> (fq), gd = static_cast<double> (g);

            std::array<double, 6> raw {};
            switch (type)
            {
            case StereoFilter::lowPass: raw = Design::makeLowPass (rate, fd, qd); break;
            case StereoFilter::highPass: raw = Design::makeHighPass (rate, fd, qd); break;
            case StereoFilter::peak: raw = Design::makePeakFilter (rate, fd, qd, gd); break;
            case StereoFilter::bandPass: raw = Design::makeBandPass (rate, fd, qd); break;
            case StereoFilter::lowShelf: raw = Design::makeLowShelf (rate, fd, qd, gd); break;
            case StereoFilter::highShelf: raw = Design::makeHighShelf (rate, fd, qd, gd); break;
            default: return;
            }
            bool finite = true;
            for (auto v : raw)
                finite = finite && std::isfinite (v);
            if (finite)
                biquad[c].assignTargets (raw);
        }
    }

    void process (juce::AudioBuffer<double>& buffer)
    {
        if (bypassed)
            return;
        for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
            biquad[c].process (buffer.getReadPointer (c), buffer.getWritePointer (c), buffer.getNumSamples());
    }
};

// Signals that exercise the recursion: noise, a loud sine, silence (so the state decays and
// flushes to zero) and a lone impulse in silence.
void fillSignal (std::mt19937& rng, double* data, int n, int kind)
{
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    const double hz = std::uniform_real_distribution<double> (10.0, 15000.0) (rng);
    for (int i = 0; i < n; ++i)
    {
        switch (kind)
        {
        case 0: data[i] = noise (rng); break;
        case 1: data[i] = 0.9 * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / 48000.0); break;
        case 2: data[i] = 0.0; break;
        default: data[i] = i == 0 ? 0.5 : 0.0;
        }
    }
}

std::array<double, 6> randomDesign (std::mt19937& rng, double rate)
{
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    const double f = 5.0 * std::pow (0.45 * rate / 5.0, unit (rng));
    const double q = 0.1 + 5.0 * unit (rng);
    // A third of the gain-bearing designs are at exactly unity, which makes them pass-throughs.
    const double g = unit (rng) < 0.33 ? 1.0 : std::pow (10.0, (unit (rng) - 0.5) * 24.0 / 20.0);
    switch (static_cast<int> (unit (rng) * 6.0))
    {
    case 0: return Design::makeLowPass (rate, f, q);
    case 1: return Design::makeHighPass (rate, f, q);
    case 2: return Design::makeBandPass (rate, f, q);
    case 3: return Design::makeLowShelf (rate, f, q, g);
    case 4: return Design::makeHighShelf (rate, f, q, g);
    default: return Design::makePeakFilter (rate, f, q, g);
    }
}

// Moves every target a hair, as the drifting and metering owners do between blocks.
std::array<double, 6> nudge (std::mt19937& rng, std::array<double, 6> raw)
{
    std::uniform_real_distribution<double> hair (-1.0e-7, 1.0e-7);
    for (auto& v : raw)
        v *= 1.0 + hair (rng);
    return raw;
}

void expectClose (const std::vector<double>& expected, const std::vector<double>& actual, int block)
{
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR (expected[i], actual[i], tolerance) << "block " << block << " sample " << i;
}
} // namespace

TEST (FilterEquivalence, SmoothedBiquadMatchesAPlainGlideOnRandomTargetsAndSignals)
{
    std::mt19937 rng (20240611);
    std::uniform_int_distribution<int> pick (0, 99);
    const double rates[] = { 44100.0, 48000.0, 96000.0 };

    for (int run = 0; run < 12; ++run)
    {
        const double rate = rates[run % 3];
        SmoothedBiquad fast;
        PlainBiquad plain;
        auto design = randomDesign (rng, rate);
        fast.assignTargets (design);
        plain.assignTargets (design);
        fast.prepare ({ rate, 1024, 1 });
        plain.prepare ({ rate, 1024, 1 });
        // Quicker glides in most runs, so that blocks often start, end or settle in mid-glide.
        const double smoothing = run % 4 == 0 ? 0.001 : 0.01 * (1 + run % 4);
        for (int k = 0; k < 5; ++k)
        {
            fast.getSmoother (k).setSmoothing (smoothing);
            plain.smoothers[k].setSmoothing (smoothing);
        }
        std::array<double, 6> external = randomDesign (rng, rate);

        for (int block = 0; block < 400; ++block)
        {
            const int change = pick (rng);
            if (change < 2)
                design = randomDesign (rng, rate);
            else if (change < 40)
                design = nudge (rng, design);
            if (change < 40)
            {
                fast.assignTargets (design);
                plain.assignTargets (design);
            }

            const int n = pick (rng) < 10 ? pick (rng) % 4 : 1 + pick (rng) * 7;
            std::vector<double> in (static_cast<size_t> (n)), expected (in.size()), actual (in.size());
            fillSignal (rng, in.data(), n, pick (rng) % 4);

            const int mode = pick (rng) % 3;
            if (mode == 0) // in place, own targets
            {
                plain.process (in.data(), expected.data(), n);
                actual = in;
                fast.process (actual.data(), actual.data(), n);
            }
            else if (mode == 1) // separate output, own targets
            {
                plain.process (in.data(), expected.data(), n);
                fast.process (in.data(), actual.data(), n);
            }
            else // targets handed in by the caller
            {
                if (pick (rng) < 20)
                    external = nudge (rng, external);
                double c[5];
                for (int i = 0; i < 5; ++i)
                    c[i] = external[static_cast<size_t> (i < 3 ? i : i + 1)] / external[3];
                plain.process (in.data(), expected.data(), n, c);
                fast.process (in.data(), actual.data(), n, c);
            }
            expectClose (expected, actual, block);
            for (int k = 0; k < 5; ++k)
                ASSERT_EQ (fast.getCurrentCoefficient (k), plain.smoothers[k].getCurrentValue()) << block;
            ASSERT_NEAR (fast.getState (0), plain.s1, tolerance) << block;
            ASSERT_NEAR (fast.getState (1), plain.s2, tolerance) << block;
        }
    }
}

TEST (FilterEquivalence, GlideOntoAPassThroughKeepsTheStateItCarries)
{
    // A loud low-pass is switched to a unity-gain bell: while the state left by the low-pass decays,
    // the settled filter is not yet a pass-through.
    const double rate = 48000.0;
    SmoothedBiquad fast;
    PlainBiquad plain;
    const auto lowPass = Design::makeLowPass (rate, 200.0, 4.0);
    const auto flat = Design::makePeakFilter (rate, 60.0, 8.0, 1.0);
    fast.assignTargets (lowPass);
    plain.assignTargets (lowPass);
    fast.prepare ({ rate, 512, 1 });
    plain.prepare ({ rate, 512, 1 });

    std::mt19937 rng (3);
    bool sawStateAtPassThrough = false;
    for (int block = 0; block < 200; ++block)
    {
        if (block == 40)
        {
            fast.assignTargets (flat);
            plain.assignTargets (flat);
        }
        std::vector<double> in (512), expected (512), actual (512);
        fillSignal (rng, in.data(), 512, block < 75 ? 0 : 2);
        plain.process (in.data(), expected.data(), 512);
        fast.process (in.data(), actual.data(), 512);
        expectClose (expected, actual, block);

        bool settled = true;
        for (int k = 0; k < 5; ++k)
            settled = settled && plain.smoothers[k].getCurrentValue() == plain.targets[k];
        sawStateAtPassThrough = sawStateAtPassThrough || (settled && plain.s1 != 0.0);
    }
    EXPECT_TRUE (sawStateAtPassThrough);
}

TEST (FilterEquivalence, StereoFilterMatchesAPlainFilterUnderRandomSettingChanges)
{
    std::mt19937 rng (7);
    std::uniform_int_distribution<int> pick (0, 99);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const int types[] = { StereoFilter::lowPass,  StereoFilter::highPass, StereoFilter::peak,
                          StereoFilter::bandPass, StereoFilter::lowShelf, StereoFilter::highShelf };
    const double rates[] = { 44100.0, 48000.0, 96000.0 };

    for (int run = 0; run < 36; ++run)
    {
        const int type = types[run % 6];
        double rate = rates[(run / 6) % 3];
        StereoFilter fast (type);
        PlainStereoFilter plain (type);

        // Both filters see the same calls; equal repeated values are common on purpose.
        auto set = [&] (int what, float left, float right)
        {
            switch (what)
            {
            case 0:
                fast.setFrequency (left, right);
                if (!(left > 0.0f))
                    left = 5.0f;
                if (!(right > 0.0f))
                    right = left;
                plain.frequency[0] = left, plain.frequency[1] = right;
                break;
            case 1:
                fast.setQ (left, right);
                plain.q[0] = left, plain.q[1] = right;
                break;
            case 2:
                fast.setGain (left, right);
                plain.gain[0] = left, plain.gain[1] = right;
                break;
            case 3:
                fast.setFrequencyOffsets (left, right);
                plain.frequencyOffset[0] = left, plain.frequencyOffset[1] = right;
                break;
            case 4:
                fast.setQOffsets (left, right);
                plain.qOffset[0] = left, plain.qOffset[1] = right;
                break;
            default: fast.setGainOffsets (left, right); plain.gainOffset[0] = left, plain.gainOffset[1] = right;
            }
            plain.update();
        };
        auto randomValue = [&] (int what)
        {
            switch (what)
            {
            case 0: return 5.0f * std::pow (4000.0f, unit (rng));
            case 1: return 0.2f + 4.0f * unit (rng);
            case 2: return unit (rng) < 0.4f ? 1.0f : std::pow (10.0f, (unit (rng) - 0.5f) * 1.2f);
            default: return unit (rng) < 0.5f ? 0.0f : (unit (rng) - 0.5f) * 0.01f;
            }
        };

        set (0, randomValue (0), randomValue (0));
        set (1, randomValue (1), randomValue (1));
        auto prepareBoth = [&]
        {
            fast.prepare ({ rate, 1024, 2 });
            plain.prepare ({ rate, 1024, 2 });
            // Quicker glides in most runs, so that the channels often settle inside a block.
            const double smoothing = run % 3 == 0 ? 0.001 : 0.02;
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < 5; ++k)
                {
                    fast.getBiquad (c).getSmoother (k).setSmoothing (smoothing);
                    plain.biquad[c].smoothers[k].setSmoothing (smoothing);
                }
        };
        prepareBoth();

        for (int block = 0; block < 400; ++block)
        {
            const int change = pick (rng);
            if (change < 1)
            {
                rate = rates[static_cast<size_t> (pick (rng) % 3)];
                prepareBoth();
            }
            else if (change < 3)
            {
                const bool b = pick (rng) < 70;
                fast.setBypassed (b);
                plain.bypassed = b;
            }
            else if (change < 5)
            {
                const int what = pick (rng) % 6;
                const float left = randomValue (what);
                const bool same = pick (rng) < 50;
                set (what, left, same ? left : randomValue (what));
            }
            else if (change < 80)
            {
                // The same value again, as owners do when they refresh every block.
                set (2, fast.getGain (0), fast.getGain (1));
                set (0, fast.getFrequency (0), fast.getFrequency (1));
            }
            else if (change < 90)
            {
                // Drifts from a hair (the glide snaps within a few samples) to a clear step, often on
                // one channel only, so the channels settle at different points of a block.
                auto drift = [&]
                { return (unit (rng) < 0.5f ? -1.0f : 1.0f) * std::pow (10.0f, -8.0f + 5.0f * unit (rng)); };
                const float left = drift();
                set (3 + pick (rng) % 3, left, pick (rng) < 50 ? 0.0f : drift());
            }

            const int n = pick (rng) < 5 ? pick (rng) % 3 : 1 + pick (rng) * 7;
            const int channels = 1 + pick (rng) % 3;
            juce::AudioBuffer<double> a (channels, n);
            for (int c = 0; c < channels; ++c)
                fillSignal (rng, a.getWritePointer (c), n, pick (rng) % 4);
            juce::AudioBuffer<double> b (a);

            plain.process (a);
            fast.process (b);
            for (int c = 0; c < channels; ++c)
            {
                const std::vector<double> expected (a.getReadPointer (c), a.getReadPointer (c) + n);
                const std::vector<double> actual (b.getReadPointer (c), b.getReadPointer (c) + n);
                expectClose (expected, actual, block);
            }
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < 5; ++k)
                {
                    ASSERT_EQ (fast.getBiquad (c).getTarget (k), plain.biquad[c].targets[k]) << block;
                    ASSERT_EQ (fast.getBiquad (c).getCurrentCoefficient (k),
                               plain.biquad[c].smoothers[k].getCurrentValue())
                        << block;
                }
        }
    }
}

TEST (FilterEquivalence, FiltersInSeriesMatchPlainFiltersOneAfterAnother)
{
    std::mt19937 rng (11);
    std::uniform_int_distribution<int> pick (0, 99);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const int types[] = { StereoFilter::lowPass,  StereoFilter::highPass, StereoFilter::peak,
                          StereoFilter::bandPass, StereoFilter::lowShelf, StereoFilter::highShelf };

    for (int run = 0; run < 12; ++run)
    {
        const double rate = run % 2 == 0 ? 48000.0 : 96000.0;
        const int count = 1 + run % 10;
        std::vector<std::unique_ptr<StereoFilter>> fast;
        std::vector<std::unique_ptr<PlainStereoFilter>> plain;
        for (int k = 0; k < count; ++k)
        {
            const int type = types[pick (rng) % 6];
            fast.push_back (std::make_unique<StereoFilter> (type));
            plain.push_back (std::make_unique<PlainStereoFilter> (type));
        }

        // Settings for stage k; a quarter are unity-gain bells and shelves, which settle as pass-throughs.
        auto configure = [&] (int k, bool small)
        {
            auto& f = *fast[static_cast<size_t> (k)];
            auto& p = *plain[static_cast<size_t> (k)];
            const float hz = small ? f.getFrequency (0) * (1.0f + (unit (rng) - 0.5f) * 1.0e-5f)
                                   : 20.0f * std::pow (1000.0f, unit (rng));
            const float q = small ? f.getQ (0) : 0.3f + 3.0f * unit (rng);
            const float g = small ? f.getGain (0) : (pick (rng) < 25 ? 1.0f : std::pow (10.0f, unit (rng) - 0.5f));
            f.setFrequency (hz, hz);
            f.setQ (q, q);
            f.setGain (g, g);
            p.frequency[0] = p.frequency[1] = hz;
            p.q[0] = p.q[1] = q;
            p.gain[0] = p.gain[1] = g;
            p.update();
        };
        for (int k = 0; k < count; ++k)
            configure (k, false);
        for (size_t k = 0; k < fast.size(); ++k)
        {
            fast[k]->prepare ({ rate, 1024, 2 });
            plain[k]->prepare ({ rate, 1024, 2 });
            for (int c = 0; c < 2; ++c)
                for (int j = 0; j < 5; ++j)
                {
                    fast[k]->getBiquad (c).getSmoother (j).setSmoothing (0.05);
                    plain[k]->biquad[c].smoothers[j].setSmoothing (0.05);
                }
        }

        std::vector<StereoFilter*> list;
        for (auto& f : fast)
            list.push_back (f.get());

        for (int block = 0; block < 300; ++block)
        {
            const int change = pick (rng);
            const int k = pick (rng) % count;
            if (change < 4)
                configure (k, false);
            else if (change < 20)
                configure (k, true);
            else if (change < 23)
            {
                const bool b = pick (rng) < 50;
                fast[static_cast<size_t> (k)]->setBypassed (b);
                plain[static_cast<size_t> (k)]->bypassed = b;
            }

            const int n = 1 + pick (rng) * 6;
            const int channels = pick (rng) < 10 ? 1 : 2;
            juce::AudioBuffer<double> a (channels, n);
            for (int c = 0; c < channels; ++c)
                fillSignal (rng, a.getWritePointer (c), n, block > 200 ? 2 : pick (rng) % 4);
            juce::AudioBuffer<double> b (a);

            for (auto& p : plain)
                p->process (a);
            StereoFilter::processSeries (list.data(), count, b);
            for (int c = 0; c < channels; ++c)
            {
                const std::vector<double> expected (a.getReadPointer (c), a.getReadPointer (c) + n);
                const std::vector<double> actual (b.getReadPointer (c), b.getReadPointer (c) + n);
                expectClose (expected, actual, block);
            }
        }
    }
}

TEST (FilterEquivalence, RepeatedFiltersAndSharedChannelBuffersRunStrictlyInTurn)
{
    std::mt19937 rng (5);
    for (bool shared : { false, true })
    {
        StereoFilter a (StereoFilter::peak), b (StereoFilter::lowPass);
        PlainStereoFilter pa (StereoFilter::peak), pb (StereoFilter::lowPass);
        a.setGain (2.0f);
        pa.gain[0] = pa.gain[1] = 2.0f;
        a.setFrequency (300.0f);
        pa.frequency[0] = pa.frequency[1] = 300.0f;
        b.setFrequency (3000.0f);
        pb.frequency[0] = pb.frequency[1] = 3000.0f;
        for (auto* f : { &a, &b })
            f->prepare ({ 48000.0, 512, 2 });
        for (auto* f : { &pa, &pb })
            f->prepare ({ 48000.0, 512, 2 });

        for (int block = 0; block < 100; ++block)
        {
            std::vector<double> left (512), right (512);
            fillSignal (rng, left.data(), 512, 0);
            fillSignal (rng, right.data(), 512, 0);
            double* fastChannels[] = { left.data(), shared ? left.data() : right.data() };
            std::vector<double> plainLeft (left), plainRight (right);
            double* plainChannels[] = { plainLeft.data(), shared ? plainLeft.data() : plainRight.data() };
            juce::AudioBuffer<double> fastBuffer (fastChannels, 2, 512), plainBuffer (plainChannels, 2, 512);

            // Separate channels: the series lists a twice, around b. One buffer for both: a, then b.
            if (shared)
                StereoFilter::processSeries ({ &a, &b }, fastBuffer);
            else
                StereoFilter::processSeries ({ &a, &b, &a }, fastBuffer);
            pa.process (plainBuffer);
            pb.process (plainBuffer);
            if (!shared)
                pa.process (plainBuffer);
            expectClose (plainLeft, left, block);
            expectClose (plainRight, right, block);
        }
    }
}

TEST (FilterEquivalence, PairGlideMatchesAPlainGlideBitForBitNearTheSnapAndAtTheLimits)
{
    // The two-channel glide skips its snap check where no step can snap; these runs aim at where
    // that decision is close: distances a little above and below the snap, glides that land in one
    // step or overshoot, no snap at all, and coefficients resting on signed zeros. The coefficients
    // must follow the plain glide bit for bit; the samples agree to rounding, since the settled
    // filters sum in another order. (Values are compared as numbers: a settled filter keeps a zero
    // of either sign where the plain glide would take the target's, which changes no sample.)
    std::mt19937 rng (29);
    std::uniform_int_distribution<int> pick (0, 99);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    const double smoothings[] = { 0.001, 0.02, 1.0, 1.5 };
    const double snapScales[] = { 1.0, 0.0, 40.0 };

    for (int run = 0; run < 24; ++run)
    {
        const double rate = run % 2 == 0 ? 48000.0 : 44100.0;
        SmoothedBiquad fast[2];
        PlainBiquad plain[2];
        std::array<double, 6> design[2] = { randomDesign (rng, rate), randomDesign (rng, rate) };
        for (int c = 0; c < 2; ++c)
        {
            fast[c].assignTargets (design[c]);
            plain[c].assignTargets (design[c]);
            fast[c].prepare ({ rate, 1024, 2 });
            plain[c].prepare ({ rate, 1024, 2 });
            for (int k = 0; k < 5; ++k)
                for (auto* s : { &fast[c].getSmoother (k), &plain[c].smoothers[k] })
                {
                    s->setSmoothing (smoothings[run % 4]);
                    s->setSnapScale (snapScales[(run / 4) % 3]);
                }
        }

        double peakLeft = 1.0, peakRight = 1.0;
        for (int block = 0; block < 200; ++block)
        {
            const int change = pick (rng);
            const int c = pick (rng) % 2;
            if (change < 30)
            {
                // Every target moved by a set multiple of the snap distance, up or down.
                const double step = MSmoother::minimum * std::pow (10.0, 3.0 * unit (rng) - 1.0);
                auto& d = design[c];
                for (int k : { 0, 1, 2, 4, 5 })
                    d[static_cast<size_t> (k)] += (pick (rng) < 50 ? -step : step) * d[3];
            }
            else if (change < 33)
                design[c] = randomDesign (rng, rate);
            else if (change < 36)
            {
                // A response with signed-zero coefficients, approached from either zero.
                design[c] = { 1.0, pick (rng) < 50 ? -0.0 : 0.0, -0.0, 1.0, 0.0, pick (rng) < 50 ? -0.0 : 0.0 };
                for (int k = 0; k < 5; ++k)
                    if (fast[c].getCurrentCoefficient (k) == 0.0)
                    {
                        const double zero = pick (rng) < 50 ? -0.0 : 0.0;
                        fast[c].getSmoother (k).setCurrentValue (zero);
                        plain[c].smoothers[k].setCurrentValue (zero);
                    }
            }
            if (change < 36)
            {
                fast[c].assignTargets (design[c]);
                plain[c].assignTargets (design[c]);
            }

            const int n = 1 + pick (rng) * 5;
            std::vector<double> left (static_cast<size_t> (n)), right (left.size());
            fillSignal (rng, left.data(), n, pick (rng) % 4);
            fillSignal (rng, right.data(), n, pick (rng) % 4);
            std::vector<double> plainLeft (left), plainRight (right);
            plain[0].process (plainLeft.data(), plainLeft.data(), n);
            plain[1].process (plainRight.data(), plainRight.data(), n);
            SmoothedBiquad::processPair (fast[0], fast[1], left.data(), right.data(), n);

            // The glides that overshoot can swell the state far above the signal; once settled, the
            // filter's rounding is relative to that, so the samples are held to the largest so far.
            for (size_t i = 0; i < left.size(); ++i)
            {
                peakLeft = std::max (peakLeft, std::abs (plainLeft[i]));
                peakRight = std::max (peakRight, std::abs (plainRight[i]));
                ASSERT_NEAR (plainLeft[i], left[i], tolerance * peakLeft)
                    << "run " << run << " block " << block << " " << i;
                ASSERT_NEAR (plainRight[i], right[i], tolerance * peakRight)
                    << "run " << run << " block " << block << " " << i;
            }
            for (int ch = 0; ch < 2; ++ch)
                for (int k = 0; k < 5; ++k)
                    ASSERT_EQ (fast[ch].getCurrentCoefficient (k), plain[ch].smoothers[k].getCurrentValue())
                        << "run " << run << " block " << block << " channel " << ch << " coefficient " << k;
        }
    }
}
