/*
 * Tests the delay in two ways: the fixed filters by computing their response from the
 * coefficients, and the whole signal path by ticking samples through it. Fixture joins a host and
 * a delay at one sample rate, and each test makes its own because the delay keeps audio, filter
 * state and its current time between ticks. The tests cover the limits and glide of the delay
 * time, the dry path, a single echo, the noise switch and stability under strong feedback.
 */
#include "dsp/stk/BBDelay.h"

#include <gtest/gtest.h>

#include <complex>

namespace
{
// Evaluates numerator over denominator on the unit circle, with zk running through the powers of
// z^-1. The two coefficient lists may differ in length, so each is guarded by its own size.
template <typename Filter> double magnitudeDb (const Filter& filter, double hz, double rate)
{
    const auto& b = filter.getNumerator();
    const auto& a = filter.getDenominator();
    const std::complex<double> z1 = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz / rate);
    std::complex<double> num = 0.0, den = 0.0, zk = 1.0;
    for (size_t k = 0; k < std::max (b.size(), a.size()); ++k, zk *= z1)
    {
        if (k < b.size())
            num += b[k] * zk;
        if (k < a.size())
            den += a[k] * zk;
    }
    return 20.0 * std::log10 (std::abs (num / den));
}

// Scans in steps of 10 Hz, which is also the precision of atHz. The rate is fixed at 44.1 kHz, so
// only filters designed for that rate may be passed.
template <typename Filter> double peakDb (const Filter& filter, double from, double to, double& atHz)
{
    double best = -1000.0;
    for (double hz = from; hz <= to; hz += 10.0)
        if (const double m = magnitudeDb (filter, hz, 44100.0); m > best)
        {
            best = m;
            atHz = hz;
        }
    return best;
}

struct Fixture
{
    // Declared before the delay, which is constructed with a reference to it: members are built in
    // this order and destroyed in reverse.
    stk::DSPHost host;
    stk::BBDelay bb { host };

    explicit Fixture (double rate = 44100.0)
    {
        host.setSampleRate (rate);
        bb.prepare ({ rate, 512, 1 });
    }
};
} // namespace

TEST (BBDelay, FixedFilterDesignsHaveTheirVoicing)
{
    Fixture f;
    EXPECT_NEAR (magnitudeDb (f.bb.getAntiAliasFilter(), 1000.0, 44100.0), 0.0, 1.0);
    EXPECT_NEAR (magnitudeDb (f.bb.getAntiAliasFilter(), 2000.0, 44100.0), -10.0, 1.5);

    double at = 0.0;
    EXPECT_NEAR (peakDb (f.bb.getFirstReconstructionFilter(), 500.0, 6000.0, at), 6.0, 1.0);
    EXPECT_NEAR (at, 2000.0, 500.0);
    EXPECT_NEAR (peakDb (f.bb.getSecondReconstructionFilter(), 500.0, 8000.0, at), 11.0, 1.5);
    EXPECT_NEAR (at, 3000.0, 500.0);
    // Both fall off above their peaks.
    EXPECT_LT (magnitudeDb (f.bb.getFirstReconstructionFilter(), 8000.0, 44100.0), 0.0);
    EXPECT_LT (magnitudeDb (f.bb.getSecondReconstructionFilter(), 10000.0, 44100.0), 0.0);
}

TEST (BBDelay, SaturatorCurve)
{
    EXPECT_FLOAT_EQ (stk::BBDelay::saturate (0.0f), 0.125f);
    EXPECT_FLOAT_EQ (stk::BBDelay::saturate (1.0f), 1.0f - 1.0f / 18.0f);
    // The curve turns back down after its top: 1.0 gives about 0.944, but 1.5 only about 0.819. It
    // is not symmetric either, as zero comes out as 0.125.
    EXPECT_FLOAT_EQ (stk::BBDelay::saturate (1.5f), 1.0f - 0.125f - 1.0f / 18.0f);
    EXPECT_FLOAT_EQ (stk::BBDelay::saturate (-3.0f), -1.0f - 0.125f + 1.0f / 18.0f);
}

TEST (BBDelay, DelayTimeIsLimitedAndSettlesToWholeSamples)
{
    // The lower limit is a float, and 0.001f widened to double differs from 0.001 by about 5e-11,
    // too much for EXPECT_DOUBLE_EQ. Requests above 18 seconds end at 18.
    const std::pair<double, double> cases[] = { { 0.0001, static_cast<double> (0.001f) },
                                                { 0.25, 0.25 },
                                                { 30.0, 18.0 } };
    for (auto [requested, expected] : cases)
    {
        // A new fixture per case: only the first time after preparing is taken at once, so a
        // reused one would still be gliding after a single tick.
        Fixture f;
        f.bb.setDelayTime (requested);
        f.bb.tick (0.0);
        EXPECT_DOUBLE_EQ (f.bb.getCurrentDelaySeconds(), expected) << requested;
    }

    // The first time after preparing is taken at once: 0.25 s is 11025 samples at 44.1 kHz.
    Fixture f;
    f.bb.setDelayTime (0.25);
    for (int i = 0; i < 10; ++i)
        f.bb.tick (0.0);
    EXPECT_EQ (f.bb.getDelayLine().getDelay(), 11025.0);

    // A later change glides there exponentially instead of jumping.
    f.bb.setDelayTime (0.5);
    f.bb.tick (0.0);
    // One tick may cover fewer than 75 of the 11025 samples between the old and the new delay.
    EXPECT_LT (f.bb.getDelayLine().getDelay(), 11100.0);
    for (int i = 0; i < 44100 * 6; ++i)
        f.bb.tick (0.0);
    EXPECT_NEAR (f.bb.getDelayLine().getDelay(), 22050.0, 1.0);
}

TEST (BBDelay, MixZeroIsTheInput)
{
    Fixture f;
    f.bb.setMix (0.0);
    f.bb.setDelayTime (0.01);
    juce::Random r (7);
    for (int i = 0; i < 4096; ++i)
    {
        const double x = r.nextDouble() * 2.0 - 1.0;
        // Noise as input, so any leftover of the delayed signal would show. The small tolerance
        // allows for rounding in the mix.
        ASSERT_NEAR (f.bb.tick (x), x, 1e-12) << i;
    }
}

TEST (BBDelay, ImpulseComesBackOnceAfterTheDelayWithoutFeedback)
{
    Fixture f;
    f.bb.setMix (1.0);
    f.bb.setFeedback (0.0);
    f.bb.setSaturationMix (0.0);
    f.bb.setDelayTime (0.1);
    // Let the compressor envelope settle on silence first.
    for (int i = 0; i < 44100; ++i)
        f.bb.tick (0.0);

    std::vector<double> out;
    for (int i = 0; i < 44100 / 2; ++i)
        out.push_back (f.bb.tick (i == 0 ? 1.0 : 0.0));

    // Compared by magnitude, since the filters may turn the strongest sample of the echo negative.
    const auto peak =
        std::max_element (out.begin(), out.end(), [] (double a, double b) { return std::abs (a) < std::abs (b); });
    const auto at = std::distance (out.begin(), peak);
    // 0.1 s is 4410 samples; the 20 samples of slack cover the extra delay and smearing of the
    // filters.
    EXPECT_NEAR (static_cast<double> (at), 4410.0, 20.0);
    // Nothing comes back a second time.
    double late = 0.0;
    // A second echo would arrive near 8820. The search starts 200 samples earlier and allows at
    // most a thousandth of the first echo, -60 dB.
    for (size_t i = 8820 - 200; i < out.size(); ++i)
        late = std::max (late, std::abs (out[i]));
    EXPECT_LT (late, std::abs (*peak) * 1e-3);
}

TEST (BBDelay, DisabledNoiseHasNoEffectWhateverItsLevel)
{
    Fixture quiet, loud;
    for (auto* f : { &quiet, &loud })
    {
        f->bb.setMix (1.0);
        f->bb.setDelayTime (0.02);
        f->bb.setNoiseEnabled (0.0);
    }
    loud.bb.setNoiseLevel (20.0f);
    quiet.bb.setNoiseLevel (-50.0f);
    for (int i = 0; i < 8192; ++i)
    {
        const double x = std::sin (i * 0.05) * 0.5;
        // Exact equality at levels 70 apart: switched off, the noise must add nothing at all to
        // the signal path.
        ASSERT_EQ (quiet.bb.tick (x), loud.bb.tick (x)) << i;
    }
}

TEST (BBDelay, FullScaleWithMaximumFeedbackStaysBoundedAndFinite)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        Fixture f (rate);
        f.bb.setMix (1.0);
        f.bb.setFeedback (0.7); // the feedback parameter's largest amount
        f.bb.setDelayTime (0.0625);
        double largest = 0.0;
        const int n = static_cast<int> (rate * 30.0);
        for (int i = 0; i < n; ++i)
        {
            // A full-scale square wave with a half period of 50 samples, 441 Hz at 44.1 kHz.
            // Thirty seconds make 480 trips through the 62.5 ms delay, enough for a growing loop
            // to run away.
            const double x = ((i / 50) % 2 == 0) ? 1.0 : -1.0;
            const double y = f.bb.tick (x);
            ASSERT_TRUE (std::isfinite (y)) << i;
            largest = std::max (largest, std::abs (y));
        }
        EXPECT_LT (largest, 20.0) << rate;
    }
}
