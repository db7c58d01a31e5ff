/*
 * Compares a two-channel biquad filter with JUCE's own coefficient designs, both in the targets it
 * computes from its settings and in the audio it puts out. Preparing a filter puts its
 * coefficients at the identity, and from there they glide sample by sample towards the targets
 * while audio is processed. A setter therefore moves the targets at once but the sound only
 * gradually, so tests of the final response run the filter until it has settled, and tests of the
 * glide look at it part way. Each test builds its own filters, so no glide or history passes from
 * one test to another.
 */
#include "dsp/StereoFilter.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FilterMeasurement.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using testsupport::designMagnitudeDb;
using testsupport::measureGainDb;
using testsupport::settle;

namespace
{
using Design = juce::dsp::IIR::ArrayCoefficients<double>;

// Gives the reference design in JUCE's order b0, b1, b2, a0, a1, a2, not yet divided by a0. The
// gain is a linear factor, not decibels, and only the peak and the two shelves use it. A type
// without a case gets b0 = a0 = 1 and zeros elsewhere, which passes its input unchanged.
std::array<double, 6> designFor (int type, double rate, float f, float q, float g)
{
    // Widening the floats keeps their rounding: 0.707f does not become the double 0.707. The
    // targets are compared to within a few units in the last place, so the reference has to start
    // from the same rounded values.
    const auto fd = static_cast<double> (f), qd = static_cast<double> (q), gd = static_cast<double> (g);
    switch (type)
    {
    case 1: return Design::makeLowPass (rate, fd, qd);
    case 3: return Design::makeHighPass (rate, fd, qd);
    case 4: return Design::makePeakFilter (rate, fd, qd, gd);
    case 5: return Design::makeBandPass (rate, fd, qd);
    case 7: return Design::makeLowShelf (rate, fd, qd, gd);
    case 8: return Design::makeHighShelf (rate, fd, qd, gd);
    default: return { 1, 0, 0, 1, 0, 0 };
    }
}

// Turns decibels into the linear factor that the gain setter takes: 6 dB gives about 1.995 and -12
// dB about 0.251.
float dB (float decibels)
{
    return static_cast<float> (std::pow (10.0, decibels / 20.0));
}

// Wraps the filter as the callable that the measuring helpers take. It holds a reference, so
// settling and measuring through separate wrappers advance the same filter, and the filter must
// outlive the wrapper.
auto processor (StereoFilter& f)
{
    return [&f] (juce::AudioBuffer<double>& b) { f.process (b); };
}

// Normalised targets the filter should hold for one channel's design.
void expectTargets (const StereoFilter& f, int channel, const std::array<double, 6>& raw)
{
    // Dividing by a0 makes that coefficient 1, so it is left out and five remain in the order b0,
    // b1, b2, a1, a2. The index k of the biquad's getters follows this order.
    const double expected[] = { raw[0] / raw[3], raw[1] / raw[3], raw[2] / raw[3], raw[4] / raw[3], raw[5] / raw[3] };
    for (int k = 0; k < 5; ++k)
        EXPECT_DOUBLE_EQ (f.getBiquad (channel).getTarget (k), expected[k]) << "coefficient " << k;
}
} // namespace

TEST (StereoFilter, SettledResponseOfEveryTypeMatchesTheDesignAtSeveralRates)
{
    const struct
    {
        int type;
        float frequency, q, gainDb;
    } cases[] = {
        { 1, 1000.0f, 0.707f, 0.0f }, { 3, 300.0f, 1.2f, 0.0f },    { 4, 2000.0f, 1.5f, 6.0f },
        { 4, 700.0f, 0.85f, -12.0f }, { 5, 800.0f, 2.0f, 0.0f },    { 7, 200.0f, 0.7f, -6.0f },
        { 7, 65.406f, 0.15f, 6.0f },  { 8, 2637.02f, 0.6f, -6.9f }, { 8, 8000.0f, 0.4f, 1.5f },
    };
    // The highest design frequency, 8000 Hz times 1.3 on the right, is 10400 Hz. That stays below
    // the ceiling of 0.476 x rate even at 44.1 kHz, so the designs can be compared without
    // clamping.
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    const double probes[] = { 60.0, 250.0, 1000.0, 4000.0, 12000.0 };

    for (double rate : rates)
        for (const auto& c : cases)
        {
            // The right channel runs a different frequency and Q through its offsets.
            StereoFilter f (c.type);
            f.setFrequency (c.frequency);
            f.setQ (c.q);
            f.setGain (dB (c.gainDb));
            // An offset scales its setting by 1 + offset. For the first case the right channel
            // runs at 1000 x 1.3 = 1300 Hz with a Q of 0.707 x 0.75 = 0.53, while the zeros leave
            // the left as set.
            f.setFrequencyOffsets (0.0f, 0.3f);
            f.setQOffsets (0.0f, -0.25f);
            f.prepare ({ rate, 512, 2 });
            // Without this the first probes would measure a mix of the identity and the design, as
            // the glide starts only when audio runs.
            settle (processor (f), 2, rate);

            const std::array<double, 6> designs[] = {
                designFor (c.type, rate, c.frequency, c.q, dB (c.gainDb)),
                designFor (c.type, rate, c.frequency * 1.3f, c.q * 0.75f, dB (c.gainDb)),
            };
            // Both channels are measured on the one settled filter, each against its own design,
            // so a setting that leaked from one side to the other would show up as a wrong level.
            for (int channel = 0; channel < 2; ++channel)
                for (double hz : probes)
                    EXPECT_NEAR (measureGainDb (processor (f), 2, hz, rate, 0.5, channel),
                                 designMagnitudeDb (designs[channel], hz, rate), 0.01)
                        << "type " << c.type << " at " << c.frequency << " Hz, rate " << rate << ", channel " << channel
                        << ", probe " << hz;
        }
}

// With a gain of 1 the numerator and denominator of these three designs are equal, so the response
// is flat whatever the frequency and Q. The other types take no gain and have no such setting.
TEST (StereoFilter, UnityGainPeakAndShelvesAreFlat)
{
    for (int type : { 4, 7, 8 })
    {
        StereoFilter f (type);
        f.setFrequency (1000.0f);
        f.setQ (0.9f);
        f.setGain (1.0f);
        f.prepare ({ 48000.0, 512, 2 });
        settle (processor (f), 2, 48000.0);
        for (double hz : { 100.0, 1000.0, 10000.0 })
            EXPECT_NEAR (measureGainDb (processor (f), 2, hz, 48000.0), 0.0, 1.0e-6) << type << " " << hz;
    }
}

TEST (StereoFilter, GainAndFrequencyStepsGlideWithTheSameTimeInSecondsAtEveryRate)
{
    // Each pair is a rate and the samples in one time constant there. All three last the same
    // time: 1000 / 44100 = 2000 / 88200 = 500 / 22050, about 22.7 ms.
    const std::pair<double, int> rates[] = { { 44100.0, 1000 }, { 88200.0, 2000 }, { 22050.0, 500 } };
    for (auto [rate, timeConstant] : rates)
    {
        // Step 0 changes the gain and step 1 the frequency, each on a fresh filter, so both start
        // from the same settled -12 dB bell.
        for (int step = 0; step < 2; ++step)
        {
            StereoFilter f (4);
            f.setFrequency (1000.0f);
            f.setGain (dB (-12.0f));
            f.prepare ({ rate, 512, 2 });
            settle (processor (f), 2, rate);

            double before[5];
            for (int k = 0; k < 5; ++k)
                before[k] = f.getBiquad (0).getCurrentCoefficient (k);

            if (step == 0)
                f.setGain (dB (6.0f));
            else
                f.setFrequency (3000.0f);

            // The buffer is exactly one time constant long, so the coefficients advance that many
            // steps. Silence is enough because only the coefficients are read.
            juce::AudioBuffer<double> b (2, timeConstant);
            b.clear();
            f.process (b);
            for (int k = 0; k < 5; ++k)
            {
                const double distance = f.getBiquad (0).getTarget (k) - before[k];
                // A coefficient that hardly moves has no usable ratio: the division below would
                // magnify rounding, or divide by zero if it did not move at all.
                if (std::abs (distance) < 1.0e-3)
                    continue;
                // The share of the way from the old value to the target, which comes out positive
                // whether the coefficient rises or falls. An exponential glide has covered 1 -
                // 1/e, about 0.632, after one time constant.
                const double covered = (f.getBiquad (0).getCurrentCoefficient (k) - before[k]) / distance;
                EXPECT_NEAR (covered, 1.0 - std::exp (-1.0), 0.002)
                    << (step == 0 ? "gain" : "frequency") << " step, rate " << rate << ", coefficient " << k;
            }
        }
    }
}

TEST (StereoFilter, LowFiltersMovedAHairEveryFewMillisecondsKeepTheirResponseAtEveryRate)
{
    // Owners move their settings a little every block (the dynamic bands, the calibration). A glide
    // is then always in flight; it has to stay a blend of the two responses. For a low filter at a
    // high rate the response near DC hangs on sums of coefficients far below the glide's snap
    // distance, so the five coefficients must land together: one landing alone turns the set
    // into another filter, which swings the level and adds low tones that were never there.
    const struct
    {
        const char* name;
        int type;
        float frequency, q, gain;
    } filters[] = {
        { "2 Hz high-pass", StereoFilter::highPass, 2.0f, 0.707f, 1.0f },
        { "20 Hz bell", StereoFilter::peak, 20.0f, 1.0f, 1.5f },
        { "30 Hz low shelf", StereoFilter::lowShelf, 30.0f, 0.7f, 1.5f },
    };
    constexpr double tone = 20.0, amplitude = 0.1, pi = juce::MathConstants<double>::pi;
    // The four factors repeat every 40 ms, which is 25 times a second. Mixed with the 20 Hz tone,
    // that gives a difference of 5 Hz, one of the tones looked for below, so a small residue there
    // is expected.
    constexpr float nudges[] = { 1.001f, 0.999f, 1.0005f, 0.9995f };

    for (const auto& filter : filters)
        for (double rate : { 48000.0, 96000.0, 192000.0, 384000.0 })
        {
            SCOPED_TRACE (juce::String (filter.name) + " at " + juce::String (rate));
            StereoFilter f (filter.type);
            f.setQ (filter.q);
            f.prepare ({ rate, 512, 2 });

            // Blocks of 10 ms; 1 s to settle, then 2 s measured, a whole number of periods of the
            // tone and of each tone below it that is looked for.
            const int block = static_cast<int> (rate / 100.0);
            // Samples before first belong to the settling second and are left out of the
            // measurement. At 48 kHz the block is 480 samples, first is 48000 and total is 144000.
            const int total = static_cast<int> (3.0 * rate), first = static_cast<int> (rate);
            juce::AudioBuffer<double> b (2, block);
            std::vector<double> out;
            out.reserve (static_cast<size_t> (total));
            for (int start = 0, n = 0; start < total; start += block, ++n)
            {
                const float nudge = nudges[n % 4];
                f.setFrequency (filter.frequency * nudge);
                // The gain moves opposite to the frequency: a nudge of 1.001 raises the frequency
                // by 0.1 % and lowers the gain by 0.1 %.
                f.setGain (filter.gain * (2.0f - nudge));
                // The sine is computed from start + i, so its phase runs on across blocks. A
                // restart in each block would add clicks that look like faults of the glide.
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < block; ++i)
                        b.setSample (c, i, amplitude * std::sin (2.0 * pi * tone * (start + i) / rate));
                f.process (b);
                for (int i = 0; i < block && start + i < total; ++i)
                    out.push_back (b.getSample (0, i));
            }

            const int n = total - first;
            const double* y = out.data() + first;
            // The reference uses the settings without nudges, as these stay within 0.1 % of them
            // and should move the level by less than the 0.05 dB allowed.
            const double expectedDb =
                designMagnitudeDb (designFor (filter.type, rate, filter.frequency, filter.q, filter.gain), tone, rate);
            const double fitted = testsupport::fitAmplitude (y, n, first, tone, rate);
            EXPECT_NEAR (20.0 * std::log10 (fitted / amplitude), expectedDb, 0.05);

            // Whatever is not the tone itself: the nudges alone leave it near -80 dB.
            double peak = 0.0, residual = 0.0;
            const double expected = amplitude * std::pow (10.0, expectedDb / 20.0);
            // The fitted amplitude averages over the two seconds and could hide a short swing, so
            // the largest single sample is checked too. The limit of 0.05 dB is about 0.6 % above
            // the expected amplitude.
            for (int i = 0; i < n; ++i)
                peak = std::max (peak, std::abs (y[i]));
            // Takes the strongest of 10, 5 and 15 Hz. The limit of -60 dB below allows it a
            // thousandth of the tone's amplitude.
            for (double below : { tone / 2.0, tone / 4.0, tone * 0.75 })
                residual = std::max (residual, testsupport::fitAmplitude (y, n, first, below, rate));
            EXPECT_LT (20.0 * std::log10 (peak / expected), 0.05) << "the level swings";
            EXPECT_LT (20.0 * std::log10 (residual / fitted), -60.0) << "tones below the input appear";
        }
}

// Follows the level of a sine at the bell's centre, where the settled gain is the full -12 dB,
// while the filter glides there from the identity.
TEST (StereoFilter, PreparedCutFadesInRatherThanCuttingAtOnce)
{
    const double rate = 44100.0;
    StereoFilter f (4);
    f.setFrequency (1000.0f);
    f.setQ (1.0f);
    f.setGain (dB (-12.0f));
    f.prepare ({ rate, 512, 1 });

    juce::AudioBuffer<double> b (1, 20000);
    for (int i = 0; i < 20000; ++i)
        b.setSample (0, i, std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate));
    f.process (b);
    // Fits the sine over 441 samples, which is 10 ms and ten whole periods of 1000 Hz. The window
    // is short against the 1000-sample time constant, so it reads nearly a momentary level.
    const auto levelAt = [&] (int start)
    { return 20.0 * std::log10 (testsupport::fitAmplitude (b.getReadPointer (0) + start, 441, start, 1000.0, rate)); };
    EXPECT_GT (levelAt (0), -1.0);
    // After 19 time constants the remaining distance is e^-19 of the whole, far too little to
    // measure.
    EXPECT_LT (levelAt (19000), -11.9);
    // One time constant in (1000 samples) the cut has begun but is far from complete.
    const double mid = levelAt (1000);
    EXPECT_LT (mid, -0.01);
    EXPECT_GT (mid, -11.0);
    // Five time constants in it is nearly there.
    EXPECT_LT (levelAt (5000), -10.0);
}

TEST (StereoFilter, FrequencyRules)
{
    const double rate = 44100.0;
    StereoFilter f (1);
    f.prepare ({ rate, 512, 2 });

    // A left frequency of zero or less becomes 5 Hz. A right one of zero or less takes the left's
    // value, so 100 and -1 give 100 on both sides, and 0 and 0 give 5 on both.
    const struct
    {
        float left, right, expectedLeft, expectedRight;
    } cases[] = {
        { 0.0f, 0.0f, 5.0f, 5.0f },       { -3.0f, 200.0f, 5.0f, 200.0f },    { 100.0f, -1.0f, 100.0f, 100.0f },
        { 100.0f, 0.0f, 100.0f, 100.0f }, { 100.0f, 300.0f, 100.0f, 300.0f },
    };
    for (const auto& c : cases)
    {
        f.setFrequency (c.left, c.right);
        EXPECT_EQ (f.getFrequency (0), c.expectedLeft);
        EXPECT_EQ (f.getFrequency (1), c.expectedRight);
        EXPECT_EQ (f.getFrequency (7), c.expectedLeft); // any other channel reads the left
        // The Q was never set here, so these targets also pin its default of 0.707 on both
        // channels.
        expectTargets (f, 0, Design::makeLowPass (rate, c.expectedLeft, static_cast<double> (0.707f)));
        expectTargets (f, 1, Design::makeLowPass (rate, c.expectedRight, static_cast<double> (0.707f)));
    }

    // At or above 0.476 x rate the design uses 0.476 x rate (20991.6 Hz at 44.1 kHz); the setting keeps its
    // value.
    const double ceiling = static_cast<double> (static_cast<float> (0.476 * rate));
    // The limit is rounded to float and widened again, because the targets are compared almost to
    // the last bit and the plain double product would differ. The check only confirms that the
    // rounding stays within 0.01 Hz.
    EXPECT_NEAR (ceiling, 20991.6, 0.01);
    for (float hz : { 20991.6f, 22000.0f, 100000.0f })
    {
        f.setFrequency (hz);
        EXPECT_EQ (f.getFrequency (0), hz);
        expectTargets (f, 0, Design::makeLowPass (rate, ceiling, static_cast<double> (0.707f)));
    }
    // Going back below the limit must give the design of the new frequency, so the clamp leaves
    // nothing behind.
    f.setFrequency (20000.0f);
    expectTargets (f, 0, Design::makeLowPass (rate, 20000.0, static_cast<double> (0.707f)));
}

TEST (StereoFilter, MonoFiltersChannelZeroAndExtraChannelsPassUntouched)
{
    const double rate = 48000.0;
    // Builds a fresh filter for each run. Both start from the same identity and zero history,
    // which lets the mono and the three-channel outputs be compared for exact equality.
    auto make = [rate]
    {
        auto f = std::make_unique<StereoFilter> (8);
        f->setFrequency (2000.0f, 500.0f);
        f->setGain (dB (-9.0f));
        f->prepare ({ rate, 512, 2 });
        return f;
    };
    auto input = testsupport::makeSine<double> (3, 512, 3000.0, rate);
    // The third channel gets a ramp far from the sine on the other two, so any filtering or
    // copying into it would be noticed.
    for (int i = 0; i < 512; ++i)
        input.setSample (2, i, 0.125 * i);

    auto stereoFilter = make();
    auto three = input;
    stereoFilter->process (three);

    auto monoFilter = make();
    juce::AudioBuffer<double> mono (1, 512);
    mono.copyFrom (0, 0, input, 0, 0, 512);
    monoFilter->process (mono);

    for (int i = 0; i < 512; ++i)
    {
        EXPECT_EQ (mono.getSample (0, i), three.getSample (0, i));
        EXPECT_EQ (three.getSample (2, i), input.getSample (2, i));
    }
    // Shows that the second channel was filtered, well into the block where its glide has had time
    // to move.
    EXPECT_NE (three.getSample (1, 400), input.getSample (1, 400));
    // The right biquad never ran on the mono buffer.
    EXPECT_EQ (monoFilter->getBiquad (1).getState (0), 0.0);
    EXPECT_EQ (monoFilter->getBiquad (1).getCurrentCoefficient (0), 1.0);
}

TEST (StereoFilter, BypassLeavesAudioAndFreezesTheGlide)
{
    const double rate = 44100.0;
    StereoFilter f (7);
    f.setFrequency (300.0f);
    f.setGain (dB (9.0f));
    f.prepare ({ rate, 512, 2 });

    // 300 samples are less than a third of a time constant, so the glide has covered about 26 % of
    // its way. The two checks after it make sure it really is between start and target, as a
    // finished glide could not show freezing.
    juce::AudioBuffer<double> b (2, 300);
    b.clear();
    f.process (b);
    const double frozen = f.getBiquad (0).getCurrentCoefficient (0);
    EXPECT_NE (frozen, 1.0);
    EXPECT_NE (frozen, f.getBiquad (0).getTarget (0));

    f.setBypassed (true);
    EXPECT_TRUE (f.isBypassed());
    auto sine = testsupport::makeSine<double> (2, 5000, 100.0, rate);
    auto copy = sine;
    f.process (sine);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 5000; ++i)
            ASSERT_EQ (sine.getSample (c, i), copy.getSample (c, i));
    EXPECT_EQ (f.getBiquad (0).getCurrentCoefficient (0), frozen);

    // Cleared: the glide continues from where it stopped.
    f.setBypassed (false);
    // A single sample advances the glide by one step, so the new value can be computed exactly.
    juce::AudioBuffer<double> one (2, 1);
    one.clear();
    f.process (one);
    // The smoother's coefficient is the share of the remaining distance covered per sample, about
    // 0.001 for a time constant of 1000 samples. Had the glide run on during bypass, it would
    // start from a later value than frozen and the sum would not match.
    const double c = f.getBiquad (0).getSmoother (0).getCoefficient();
    EXPECT_DOUBLE_EQ (f.getBiquad (0).getCurrentCoefficient (0), frozen + (f.getBiquad (0).getTarget (0) - frozen) * c);
}

// The first prepare is followed by settling, so coefficients and history are away from their start
// values. The second must bring back the identity and zero state and also redesign the targets for
// 96 kHz from the stored settings.
TEST (StereoFilter, PrepareRestartsTheGlideAndKeepsTheSettings)
{
    StereoFilter f (4);
    f.setFrequency (1500.0f, 2500.0f);
    f.setQ (2.0f, 3.0f);
    f.setGain (dB (4.0f), dB (-4.0f));
    f.prepare ({ 44100.0, 512, 2 });
    settle (processor (f), 2, 44100.0);
    f.prepare ({ 96000.0, 512, 2 });

    EXPECT_EQ (f.getFrequency (1), 2500.0f);
    EXPECT_EQ (f.getQ (1), 3.0f);
    EXPECT_EQ (f.getGain (1), dB (-4.0f));
    EXPECT_EQ (f.getBiquad (1).getCurrentCoefficient (0), 1.0);
    EXPECT_EQ (f.getBiquad (1).getState (0), 0.0);
    expectTargets (f, 1, designFor (4, 96000.0, 2500.0f, 3.0f, dB (-4.0f)));
}

TEST (StereoFilter, NoSettingProducesNaNOrInfinity)
{
    const float gainsDb[] = { -200.0f, -100.0f, -60.0f, 0.0f, 24.0f };
    const float qs[] = { 0.0f, 1.0e-6f, 0.5f, 100.0f };
    // Covers values below the 5 Hz floor, half the rate, where the tangent in the designs has its
    // pole, and values beyond it.
    const float frequencies[] = { -1.0f, 0.0f, 1.0f, 20000.0f, 22050.0f, 30000.0f, 100000.0f };
    // The factor 1 + offset is 1, 0 and -1.5 for these, so the settings are also driven to zero
    // and below after they were accepted.
    const float offsets[] = { 0.0f, -1.0f, -2.5f };
    const double rate = 44100.0;

    juce::Random random (1);
    juce::AudioBuffer<double> noise (2, 2048);

    for (int type : { 1, 3, 4, 5, 7, 8 })
        for (float g : gainsDb)
            for (float q : qs)
                for (float hz : frequencies)
                    for (float offset : offsets)
                    {
                        StereoFilter f (type);
                        f.prepare ({ rate, 512, 2 });
                        // Owners map -100 dB and below to a gain of 0.
                        f.setGain (g > -100.0f ? dB (g) : 0.0f);
                        f.setQ (q);
                        f.setFrequency (hz);
                        // The frequency offset goes to the left, the Q offset to the right and the
                        // gain offset to both, so each channel meets a different pair of extremes.
                        f.setFrequencyOffsets (offset, 0.0f);
                        f.setQOffsets (0.0f, offset);
                        f.setGainOffsets (offset, offset);

                        // The targets are checked before any audio runs, which tells a bad design
                        // apart from a filter that blows up while processing.
                        for (int k = 0; k < 5; ++k)
                            ASSERT_TRUE (std::isfinite (f.getBiquad (0).getTarget (k)) &&
                                         std::isfinite (f.getBiquad (1).getTarget (k)))
                                << type << " " << g << " dB, Q " << q << ", " << hz << " Hz, offset " << offset;

                        // Four blocks make 8192 samples, about eight time constants, so the filter
                        // runs through the glide and close to the final coefficients. The noise is
                        // refilled each time because processing overwrites it.
                        for (int block = 0; block < 4; ++block)
                        {
                            for (int c = 0; c < 2; ++c)
                                for (int i = 0; i < 2048; ++i)
                                    noise.setSample (c, i, random.nextDouble() * 2.0 - 1.0);
                            f.process (noise);
                            ASSERT_TRUE (testsupport::allFinite (noise))
                                << type << " " << g << " dB, Q " << q << ", " << hz << " Hz, offset " << offset;
                        }
                    }
}

TEST (StereoFilter, AllOffsetsAtOnceGiveTheTargetsOfTheThreeSetters)
{
    // The drift sets the same offset on frequency, Q and gain: one update must land on the
    // targets the three setters give one after the other, for every type, on both channels,
    // for offsets that change, stay, or return to 0, and then filter the same.
    const float offsets[][2] = {
        { 0.0015f, 0.0f }, { -0.0015f, 0.0f }, { -0.0015f, 0.0f }, { 0.1f, -0.2f }, { 0.0f, 0.0f }
    };
    for (int type : { 1, 3, 4, 5, 7, 8 })
    {
        StereoFilter together (type), apart (type);
        for (auto* f : { &together, &apart })
        {
            f->prepare ({ 48000.0, 512, 2 });
            f->setFrequency (1200.0f, 900.0f);
            f->setQ (0.8f, 2.0f);
            f->setGain (1.6f, 0.7f);
        }
        // Both buffers are filtered in place again for every row of offsets, so a difference in
        // state or glide would carry on into the later comparisons.
        auto a = testsupport::makeSine<double> (2, 512, 700.0, 48000.0);
        auto b = a;
        for (const auto& offset : offsets)
        {
            together.setAllOffsets (offset[0], offset[1]);
            apart.setFrequencyOffsets (offset[0], offset[1]);
            apart.setQOffsets (offset[0], offset[1]);
            apart.setGainOffsets (offset[0], offset[1]);
            for (int c = 0; c < 2; ++c)
            {
                EXPECT_EQ (together.getFrequencyOffset (c), apart.getFrequencyOffset (c));
                EXPECT_EQ (together.getQOffset (c), apart.getQOffset (c));
                EXPECT_EQ (together.getGainOffset (c), apart.getGainOffset (c));
                // Equality is exact here, not approximate: the combined update has to reach the
                // very same bits as the three separate ones.
                for (int k = 0; k < 5; ++k)
                    ASSERT_EQ (together.getBiquad (c).getTarget (k), apart.getBiquad (c).getTarget (k))
                        << "type " << type << " channel " << c << " coefficient " << k << " offset " << offset[0];
            }
            together.process (a);
            apart.process (b);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "type " << type;
        }
    }
}

// Type 2 has no design, so its targets equal the identity that prepare starts from. The glide has
// no distance to cover, and the output equals the input from the first sample despite the 12 dB
// gain.
TEST (StereoFilter, UnknownTypeStaysTheIdentity)
{
    StereoFilter f (2);
    f.setFrequency (1000.0f);
    f.setGain (dB (12.0f));
    f.prepare ({ 44100.0, 512, 2 });
    auto b = testsupport::makeSine<double> (2, 512, 440.0, 44100.0);
    auto copy = b;
    f.process (b);
    for (int i = 0; i < 512; ++i)
        EXPECT_EQ (b.getSample (0, i), copy.getSample (0, i));
}

TEST (StereoFilter, ProcessingAndSettingsDoNotAllocateAfterPrepare)
{
    // With counting switched off the count would prove nothing, so the test is skipped rather than
    // passed.
    if (!testsupport::AllocationCounter::isActive())
        GTEST_SKIP() << "allocation counting unavailable in this build";

    StereoFilter f (4);
    f.prepare ({ 48000.0, 512, 2 });
    juce::AudioBuffer<double> b (3, 512);
    b.clear();

    // Created only after the filter and buffer exist, so their own allocations stay out of the
    // count. The loop holds no test macros, as those could allocate as well.
    testsupport::AllocationCounter counter;
    for (int i = 0; i < 20; ++i)
    {
        // The left frequency climbs from 100 to 2000 Hz while the right, set to 0, follows it.
        // Each pass thus brings new designs and a glide in flight, and the third channel of the
        // buffer exercises the untouched path.
        f.setFrequency (100.0f * static_cast<float> (i + 1), 0.0f);
        f.setQ (0.5f + static_cast<float> (i), 1.0f);
        f.setGain (dB (static_cast<float> (i - 10)));
        f.setFrequencyOffsets (0.1f, -0.1f);
        f.setQOffsets (0.0f, 0.2f);
        f.setGainOffsets (0.0f, 0.0f);
        f.process (b);
    }
    EXPECT_EQ (counter.count(), 0u);
}
