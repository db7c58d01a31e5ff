/*
 * Drives a SaturationEngine through its public interface and compares its getters and output with
 * fixed numbers, with hand-built filters or with a second engine fed the same input. Tests store
 * settings with setParameter after prepare, because prepare loads the default table over earlier
 * values, and the stored settings are derived by applyPendingSettings or by the next process call.
 * The jitter generator and the DC-blocker cutoff are shared by all engines in the process, so
 * exact comparisons and cutoff tests reseed or restore them. Time comes from a clock that the test
 * supplies, so the drifts can be checked without waiting. The later tests store settings from a
 * second thread to check the hand-over to the processing thread.
 */
#include "dsp/SaturationEngine.h"

#include "dsp/Jitter.h"
#include "dsp/StereoFilter.h"
#include "processor/ModuleGlobals.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using testsupport::allFinite;

// The gain is worked out in float and only then widened. Expectations held to 1e-12 need the
// float's rounding in them; a gain computed in double would differ from about the eighth digit on.
double dbToGain (float dB)
{
    return static_cast<double> (saturationmath::decibelsToGain (dB));
}

// An engine with a fixed seed and a clock the test moves, prepared like the processor does.
struct Rig
{
    // The seeds and the clock are in place before reset and prepare, so two rigs built with the
    // same arguments start alike. The jitter generator is not part of the rig: building another
    // rig restarts it for the engines that already exist too.
    Rig (double rate, int block, int channels, juce::uint32 startMs = 0)
        : now (startMs)
    {
        jitterGenerator().setSeed (1);
        engine.setRandomSeed (42);
        // The clock captures this rig's address, so a Rig must stay where it was built; a copy or
        // a moved rig would leave the engine reading the time of the old one.
        engine.setClock ([this] { return now; });
        engine.reset();
        engine.prepare ({ rate, static_cast<juce::uint32> (block), static_cast<juce::uint32> (channels) });
    }

    // Stores a setting and derives it at once, as the next block would.
    void set (int index, float value)
    {
        // setParameter alone leaves the derived values for the next block. Tests that read getters
        // without processing anything need the second call as well.
        engine.setParameter (index, value);
        engine.applyPendingSettings();
    }

    SaturationEngine engine;
    juce::uint32 now;
};

// Values are uniform between -amplitude and +amplitude: with amplitude 0.5, a draw of 0.75 becomes
// 0.5 * (1.5 - 1) = 0.25. Channels are filled one after the other from one generator, so they
// differ from each other, while the same arguments give the same buffer again.
juce::AudioBuffer<double> noise (int channels, int samples, double amplitude, juce::int64 seed)
{
    juce::Random r (seed);
    juce::AudioBuffer<double> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, amplitude * (2.0 * r.nextDouble() - 1.0));
    return b;
}

// Runs the whole signal through the engine in blocks, returning the output.
juce::AudioBuffer<double> run (SaturationEngine& engine, const juce::AudioBuffer<double>& input, int block)
{
    juce::AudioBuffer<double> out;
    // The engine works in place, so it gets a copy and the caller can compare the result with its
    // untouched input or feed that input to another engine.
    out.makeCopyOf (input);
    for (int start = 0; start < out.getNumSamples(); start += block)
    {
        // The piece refers to the memory of out rather than owning samples, which is how the
        // processed blocks end up in the result. The last piece may be short: 4096 samples in
        // blocks of 200 give 20 full blocks and one of 96.
        juce::AudioBuffer<double> piece (out.getArrayOfWritePointers(), out.getNumChannels(), start,
                                         juce::jmin (block, out.getNumSamples() - start));
        engine.process (piece);
    }
    return out;
}

// A NaN is skipped here, because std::max keeps m when the comparison with NaN is false. Tests
// that must notice NaN therefore check allFinite as well. An empty buffer gives 0.
double maxAbs (const juce::AudioBuffer<double>& b)
{
    double m = 0.0;
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            m = std::max (m, std::abs (b.getSample (c, i)));
    return m;
}

// The ASSERT macros return from this helper at the first mismatch, but the calling test goes on. A
// tolerance of 0.0 asks for equal values.
void expectSameBuffers (const juce::AudioBuffer<double>& a, const juce::AudioBuffer<double>& b, double tolerance)
{
    ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_NEAR (a.getSample (c, i), b.getSample (c, i), tolerance) << "channel " << c << " sample " << i;
}
} // namespace

//==============================================================================
TEST (SaturationEngine, PrepareLoadsTheDefaultTableAtEveryRate)
{
    for (double rate : { 44100.0, 96000.0, 192000.0 })
    {
        Rig rig (rate, 512, 2);
        auto& e = rig.engine;
        // Indices without storage are left out, since they have no stored value to compare with
        // the table.
        for (int i = 0; i < SaturationSettings::count; ++i)
        {
            if (SaturationSettings::hasStorage (i))
            {
                EXPECT_EQ (e.getSetting (i), defaultSaturationSettings[static_cast<size_t> (i)]) << i;
            }
        }

        // The loop shows that the table was copied; these fixed numbers pin some entries of the
        // table itself, so a changed default is noticed here.
        EXPECT_EQ (e.getSetting (0), 80.0f);
        EXPECT_EQ (e.getSetting (8), 4.11f);
        EXPECT_EQ (e.getSetting (11), 6.0f);
        EXPECT_EQ (e.getSetting (36), 3.2f);
        EXPECT_EQ (e.getSetting (61), 97.0f);
        EXPECT_EQ (e.getSampleRate(), static_cast<int> (rate));
        EXPECT_EQ (e.getFactorIndex(), 0);
        EXPECT_EQ (e.getDryDelaySamples(), 0);

        const auto& comp = e.getCompressor();
        // The setting is a float widened to double, so the expected value takes the same path. The
        // double literal 4.11 would not compare equal.
        EXPECT_EQ (comp.ratio, static_cast<double> (4.11f));
        EXPECT_EQ (comp.rangeDb, 6.0);
        EXPECT_EQ (comp.kneeDb, static_cast<double> (0.04f));
        // The table holds seconds and the compressor milliseconds: 0.004042 becomes about 4.042 ms
        // and 0.081 becomes 81 ms.
        EXPECT_EQ (comp.attackMs, static_cast<double> (0.004042f) * 1000.0);
        EXPECT_EQ (comp.releaseMs, static_cast<double> (0.081f) * 1000.0);
        EXPECT_TRUE (comp.jitterAttack);
        EXPECT_FALSE (comp.jitterRelease);
        EXPECT_EQ (comp.expander, 0);
        EXPECT_TRUE (comp.getDetector().autoRelease);
        EXPECT_FALSE (comp.getDetector().autoAttack);
        EXPECT_FLOAT_EQ (comp.getDetector().timeScale, 388.0f);

        EXPECT_FLOAT_EQ (e.getSaturator (SaturationEngine::mainSoft).getDrive(), 0.02f);
        EXPECT_FLOAT_EQ (e.getSaturator (SaturationEngine::mainSine).getDrive(), 0.025f);
        EXPECT_EQ (e.getSaturator (SaturationEngine::stageASine).getDrive(), 0.0f);
        EXPECT_EQ (e.getSaturator (SaturationEngine::stageBSoft).getDrive(), 0.0f);
        EXPECT_EQ (e.getSaturator (SaturationEngine::stageBSine).getMode(), 1);
        EXPECT_EQ (e.getSaturator (SaturationEngine::parallelHighSoft).getMode(), 0);
        EXPECT_EQ (globalDcBlockerCutoff, 3.0f);

        // The channel arguments vary between 0 and 1 across these checks, so a value that reached
        // just one channel can show up.
        EXPECT_EQ (e.getDetectorHighPass().getFrequency (0), 80.0f);
        EXPECT_EQ (e.getDetectorHighPass().getQ (1), 0.5f);
        EXPECT_EQ (e.getBankFilter (0, SaturationEngine::shelf).getQ (0), 0.907f);
        EXPECT_EQ (e.getBankFilter (3, SaturationEngine::shelf).getFrequency (1), 949.0f);
        EXPECT_EQ (e.getBankFilter (3, SaturationEngine::shelf).getGain (0), 1.033f);
    }
}

TEST (SaturationEngine, IndicesWithoutStorageChangeNothing)
{
    Rig rig (48000.0, 256, 2);
    auto& e = rig.engine;
    // The range runs from -2 to 69, past both ends of the settings, so getSetting has to cope with
    // indices outside the table. Derived values are added because a stray index could also change
    // a stage without showing in a setting.
    const auto snapshot = [&e]
    {
        std::vector<float> v;
        for (int i = -2; i < 70; ++i)
            v.push_back (e.getSetting (i));
        v.push_back (e.getDriveCompensation());
        v.push_back (e.getSaturator (SaturationEngine::mainSoft).getDrive());
        v.push_back (e.getSaturator (SaturationEngine::parallelHighSine).getDrive());
        v.push_back (static_cast<float> (e.getFactorIndex()));
        return v;
    };

    const auto before = snapshot();
    // The list mixes gaps in the numbering (29, 41), indices from 64 upwards and negative ones, so
    // both bounds and the storage check are exercised.
    for (int index : { 29, 41, 64, 65, 200, -1, -64 })
        e.setParameter (index, 3.0f);
    EXPECT_EQ (snapshot(), before);
}

TEST (SaturationEngine, SetParameterDerivesTheStagesValues)
{
    using U = SaturationEngine;
    struct Case
    {
        const char* name;
        int index;
        float value;
        std::function<void (const SaturationEngine&)> check;
    };

    // The rows run on a fresh engine each, so the settings a row does not name have their
    // defaults. Several expected values lean on that, such as 0.0035 for setting 35 and 0.02 for
    // the main soft drive.
    const Case cases[] = {
        { "main drives follow setting 51", 51, 50.0f,
          [] (const SaturationEngine& e)
          {
              // The sine drive is the setting divided by 1000 here, 50 giving 0.05, and the soft
              // drive is four fifths of that, 0.04.
              EXPECT_FLOAT_EQ (e.getSaturator (U::mainSine).getDrive(), 0.05f);
              EXPECT_FLOAT_EQ (e.getSaturator (U::mainSoft).getDrive(), 0.04f);
              // Setting 35 is re-applied: the parallel units follow the new main drives.
              EXPECT_FLOAT_EQ (e.getSaturator (U::parallelLowSoft).getDrive(), 0.04f);
              EXPECT_FLOAT_EQ (e.getSaturator (U::parallelLowSine).getDrive(), 0.05f);
              // The high parallel drive is the main drive plus 0.22 times setting 35: 0.04 + 0.22
              // * 0.0035 = 0.04077. The low one equals the main drive, so setting 35 decides how
              // far the two are apart.
              EXPECT_NEAR (e.getSaturator (U::parallelHighSoft).getDrive(), 0.04f + 0.22f * 0.0035f, 1.0e-7);
              EXPECT_NEAR (e.getSaturator (U::parallelHighSine).getDrive(), 0.05f + 0.22f * 0.0035f, 1.0e-7);
          } },
        { "drive value sets the parallel drives and compensation", 35, 1.0f,
          [] (const SaturationEngine& e)
          {
              // With setting 35 at 1 the high soft drive becomes 0.02 + 0.22 = 0.24 while the low
              // one stays at 0.02. The compensation takes off 2.5 dB per unit, a gain of about
              // 0.75.
              EXPECT_NEAR (e.getSaturator (U::parallelHighSoft).getDrive(), 0.02f + 0.22f, 1.0e-6);
              EXPECT_FLOAT_EQ (e.getSaturator (U::parallelLowSoft).getDrive(), 0.02f);
              EXPECT_FLOAT_EQ (e.getDriveCompensation(), std::pow (10.0f, -2.5f / 20.0f));
          } },
        { "time scale floor", 36, -20.0f,
          [] (const SaturationEngine& e) { EXPECT_EQ (e.getCompressor().getDetector().timeScale, 10.0f); } },
        { "time scale ceiling", 36, 20.0f,
          [] (const SaturationEngine& e) { EXPECT_EQ (e.getCompressor().getDetector().timeScale, 1000.0f); } },
        { "time scale default", 36, 3.2f,
          [] (const SaturationEngine& e) { EXPECT_FLOAT_EQ (e.getCompressor().getDetector().timeScale, 388.0f); } },
        { "stage A drives", 1, 24.0f,
          [] (const SaturationEngine& e)
          {
              EXPECT_FLOAT_EQ (e.getSaturator (U::stageASine).getDrive(), 0.6f);
              EXPECT_NEAR (e.getSaturator (U::stageASoft).getDrive(), 0.078798f, 1.0e-6);
          } },
        { "negative stage A gain leaves its drives", 1, -3.0f,
          [] (const SaturationEngine& e)
          {
              // The negative value is stored as given, yet both drives stay at the 0 they had from
              // the defaults.
              EXPECT_EQ (e.getSetting (1), -3.0f);
              EXPECT_EQ (e.getSaturator (U::stageASine).getDrive(), 0.0f);
              EXPECT_EQ (e.getSaturator (U::stageASoft).getDrive(), 0.0f);
          } },
        { "stage B drives", 2, 6.0f,
          [] (const SaturationEngine& e)
          {
              EXPECT_FLOAT_EQ (e.getSaturator (U::stageBSine).getDrive(), 0.3f);
              // 6 to the power -0.2 is about 0.6988, so the expected drive is 0.06988 - 0.04082,
              // about 0.0291.
              EXPECT_NEAR (e.getSaturator (U::stageBSoft).getDrive(), std::pow (6.0f, -0.2f) * 0.1f - 0.0408248f,
                           1.0e-7);
          } },
        { "compressor threshold", 7, -12.0f,
          [] (const SaturationEngine& e) { EXPECT_EQ (e.getCompressor().thresholdDb, -12.0); } },
        { "compressor attack", 9, 0.01f,
          [] (const SaturationEngine& e)
          { EXPECT_EQ (e.getCompressor().attackMs, static_cast<double> (0.01f) * 1000.0); } },
        { "compressor knee", 12, 3.0f, [] (const SaturationEngine& e) { EXPECT_EQ (e.getCompressor().kneeDb, 3.0); } },
        { "automatic attack", 20, 1.0f,
          [] (const SaturationEngine& e) { EXPECT_TRUE (e.getCompressor().getDetector().autoAttack); } },
        { "automatic release off restores the release", 19, 0.0f,
          [] (const SaturationEngine& e)
          {
              EXPECT_FALSE (e.getCompressor().getDetector().autoRelease);
              // Switching the automatic release off has to bring back the time from the release
              // setting, 81 ms by default, rather than keep whatever the automatic mode last used.
              EXPECT_EQ (e.getCompressor().getDetector().getReleaseTime(), static_cast<double> (0.081f) * 1000.0);
          } },
        { "expander only at exactly 1", 38, 1.0f,
          [] (const SaturationEngine& e) { EXPECT_EQ (e.getCompressor().expander, 1); } },
        { "expander not at 2", 38, 2.0f,
          [] (const SaturationEngine& e) { EXPECT_EQ (e.getCompressor().expander, 0); } },
        { "automatic attack scale", 52, 10.0f,
          [] (const SaturationEngine& e)
          { EXPECT_FLOAT_EQ (e.getCompressor().getDetector().attackScale, (20.0f * 1.95f / 20.0f + 0.05f) * 0.9f); } },
        { "release jitter", 63, 1.0f,
          [] (const SaturationEngine& e) { EXPECT_TRUE (e.getCompressor().jitterRelease); } },
        { "limiter A threshold", 34, -6.0f,
          [] (const SaturationEngine& e) { EXPECT_EQ (e.getLimiterA().thresholdDb, -6.0); } },
        { "limiter B threshold", 49, -3.0f,
          [] (const SaturationEngine& e) { EXPECT_EQ (e.getLimiterB().thresholdDb, -3.0); } },
        { "detector high-pass floor", 0, 0.0f,
          [] (const SaturationEngine& e) { EXPECT_EQ (e.getDetectorHighPass().getFrequency (1), 5.0f); } },
        { "bank A amount", 15, 0.6f,
          [] (const SaturationEngine& e)
          {
              // An amount of 0.6 is half of 1.2, the divisor in the peak formulas, so those values
              // land midway. The shelf gain is 1 plus the amount, 1.6, while the band-pass gain
              // stays at 1.
              const auto& shelf = e.getBankFilter (0, U::shelf);
              EXPECT_EQ (shelf.getFrequency (0), 60.0f);
              EXPECT_EQ (shelf.getQ (1), 0.907f);
              EXPECT_EQ (shelf.getGain (0), 1.6f);
              const auto& band = e.getBankFilter (0, U::bandPass);
              EXPECT_EQ (band.getQ (0), 0.4f);
              EXPECT_EQ (band.getGain (0), 1.0f);
              const auto& p1 = e.getBankFilter (0, U::firstPeak);
              // Halfway between 0.84945 and 2.002 gives a Q of about 1.4257. It is computed in
              // float so that the exact comparison below holds.
              const float q1 = (2.002f - 0.84945f) * 0.6f / 1.2f + 0.84945f;
              EXPECT_EQ (p1.getQ (0), q1);
              EXPECT_FLOAT_EQ (p1.getGain (1), 0.7f);
              const auto& p2 = e.getBankFilter (0, U::secondPeak);
              // The second peak is twice as narrow as the first, with a Q of about 2.851, and its
              // gain rises only to about 1.1.
              EXPECT_EQ (p2.getQ (0), 2.0f * q1);
              EXPECT_EQ (p2.getGain (0), 0.6f * 0.20000005f / 1.2f + 1.0f);
          } },
        { "bank B frequency at 0 becomes 5 Hz", 18, 0.0f,
          [] (const SaturationEngine& e)
          {
              // All four filters of the bank must get the floor, since they take their frequency
              // from the one setting.
              for (auto f : { U::shelf, U::bandPass, U::firstPeak, U::secondPeak })
                  EXPECT_EQ (e.getBankFilter (1, f).getFrequency (0), 5.0f);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new rig for each row keeps one row's setting from leaking into the next. The change is
        // derived at once, so the getters can be read without running a block.
        Rig rig (44100.0, 256, 2);
        rig.set (c.index, c.value);
        EXPECT_EQ (rig.engine.getSetting (c.index), c.value);
        c.check (rig.engine);
    }
}

TEST (SaturationEngine, Setting60PicksTheDcBlockerCutoff)
{
    // Whole values 0 to 4 pick a cutoff. 2.5 is neither rounded nor truncated: it gives 3 Hz,
    // where truncation would have given the 10 Hz of value 2.
    const std::pair<float, float> cases[] = { { 0.0f, 3.0f },  { 1.0f, 5.0f },  { 2.0f, 10.0f },
                                              { 3.0f, 15.0f }, { 4.0f, 20.0f }, { 2.5f, 3.0f } };
    for (double rate : { 44100.0, 96000.0 })
    {
        Rig rig (rate, 256, 2);
        for (const auto& [value, hz] : cases)
        {
            // A value that no setting yields is put in first, so the check shows that the setting
            // wrote the cutoff even where the result is the same 3 Hz as before.
            globalDcBlockerCutoff = -1.0f;
            rig.set (60, value);
            EXPECT_EQ (globalDcBlockerCutoff, hz) << value;
            // This is the one-pole coefficient exp(-2 pi f / rate): 3 Hz at 44.1 kHz gives about
            // 0.999573. It depends on the rate, which is why two rates are run, and every unit
            // must have taken the new value, not just the global.
            const double a = std::exp (-6.283185307179586 * static_cast<double> (hz) / rate);
            for (int u = 0; u < SaturationEngine::numUnits; ++u)
                EXPECT_DOUBLE_EQ (
                    rig.engine.getSaturator (static_cast<SaturationEngine::Unit> (u)).getDcBlocker (1).getCoefficient(),
                    a);
        }
    }
    // The cutoff outlives the rigs, so it is put back to 3 Hz for the tests that run after this
    // one.
    globalDcBlockerCutoff = 3.0f;
}

TEST (SaturationEngine, FactorIndexAndDryDelayFollowSettings39And40)
{
    struct Case
    {
        double rate;
        float enabled, mode;
        int index, dryDelay;
    };
    // In mode 2 the factor index falls as the rate rises: 3 at 44.1 kHz, 2 at 96 kHz and 1 at 192
    // kHz, with delays of 128, 118 and 98. Index 0 does not mean no delay, since mode 0 still asks
    // for 40 samples. Mode 3 or a 0 in setting 39 asks for none, and 0.3 counts as on.
    const Case cases[] = {
        { 44100.0, 1.0f, 1.0f, 1, 98 },  { 44100.0, 1.0f, 2.0f, 3, 128 }, { 96000.0, 1.0f, 2.0f, 2, 118 },
        { 192000.0, 1.0f, 2.0f, 1, 98 }, { 48000.0, 1.0f, 0.0f, 0, 40 },  { 48000.0, 1.0f, 3.0f, 0, 0 },
        { 48000.0, 0.0f, 2.0f, 0, 0 },   { 44100.0, 0.3f, 1.0f, 1, 98 },
    };
    for (const auto& c : cases)
    {
        Rig rig (c.rate, 256, 2);
        // The mode goes in while the default of setting 39 still holds, and each set call derives
        // at once, so the result must follow from both settings whichever came last.
        rig.set (40, c.mode);
        rig.set (39, c.enabled);
        EXPECT_EQ (rig.engine.getFactorIndex(), c.index) << c.rate << " " << c.mode;
        EXPECT_EQ (rig.engine.getDryDelaySamples(), c.dryDelay) << c.rate << " " << c.mode;
    }

    // Switching the stages back to the base rate drops the delay again.
    Rig rig (44100.0, 256, 2);
    // Setting 40 is left at its default here, which acts like mode 1 in the table above: 98
    // samples.
    rig.set (39, 1.0f);
    EXPECT_EQ (rig.engine.getDryDelaySamples(), 98);
    // A mode outside the known ones has to clear the delay of the previous mode, otherwise the dry
    // signal would stay 98 samples late.
    rig.set (40, 7.0f);
    EXPECT_EQ (rig.engine.getDryDelaySamples(), 0);
}

//==============================================================================
TEST (SaturationEngine, DryOnlyBlendAppliesOnlyTheFixedGains)
{
    struct Case
    {
        int index;
        float value;
        double gain;
    };
    // The trim lies only about 2e-7 above a gain of 1, but that is far more than the tolerance of
    // 1e-12, so it has to be part of the expected products.
    const double in = dbToGain (-1.9f), out = dbToGain (1.9f), trim = dbToGain (1.90735e-6f);
    EXPECT_NEAR (in, 0.803526, 1.0e-6);
    EXPECT_NEAR (out, 1.244515, 1.0e-6);

    // Each row changes one setting on top of the dry-only blend. The row for setting 21 has -6 dB
    // in place of the trim, because the trim is that setting's default. The last row shows the
    // inversion as a negative gain.
    const Case cases[] = {
        { 58, 0.0f, in * trim * out }, // the default gains
        { 54, 0.0f, trim * out },      // no input gain
        { 4, 1.0f, trim * out },       // input gain switched off
        { 55, 0.0f, in * trim },       // no final gain
        { 21, -6.0f, in * dbToGain (-6.0f) * out },
        { 6, 1.0f, -in * trim * out }, // inverted output
    };

    for (const auto& c : cases)
    {
        Rig rig (48000.0, 128, 2);
        // The settings are only stored here. The first block derives them before it produces
        // sound, so the comparison can start at sample 0.
        rig.engine.setParameter (3, 1.0f);
        rig.engine.setParameter (59, 0.0f);
        rig.engine.setParameter (c.index, c.value);

        // 640 samples make five blocks, so the gains are also checked across block borders.
        const auto input = noise (2, 640, 0.5, 7);
        const auto output = run (rig.engine, input, 128);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_NEAR (output.getSample (ch, i), input.getSample (ch, i) * c.gain, 1.0e-12)
                    << c.index << " " << ch << " " << i;
    }
}

TEST (SaturationEngine, KeyOutputIsTheHighPassedAndShelvedInput)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        const juce::dsp::ProcessSpec spec { rate, 256, 2 };
        Rig rig (rate, 256, 2);
        // Setting 13 replaces the output by the signal the detector listens to. The final +1.9 dB
        // gain is not applied to it, so the expected signal has just the input gain and the two
        // filters.
        rig.engine.setParameter (13, 1.0f);

        // The same filters built by hand: the detector high-pass and bank D's high shelf.
        StereoFilter highPass (StereoFilter::highPass), shelf (StereoFilter::highShelf);
        highPass.prepare (spec);
        highPass.setFrequency (80.0f);
        highPass.setQ (0.5f);
        highPass.setGain (1.0f);
        shelf.prepare (spec);
        shelf.setFrequency (949.0f);
        shelf.setQ (0.707f);
        shelf.setGain (1.033f);

        const auto input = noise (2, 1024, 0.7, 3);
        const auto output = run (rig.engine, input, 256);

        juce::AudioBuffer<double> expected;
        expected.makeCopyOf (input);
        // The input gain comes before the filters, as in the engine.
        expected.applyGain (static_cast<double> (dbToGain (-1.9f)));
        for (int start = 0; start < 1024; start += 256)
        {
            // The filters keep their state from block to block, so the reference runs through the
            // same pair of filters in the same blocks of 256 as the engine does.
            juce::AudioBuffer<double> piece (expected.getArrayOfWritePointers(), 2, start, 256);
            highPass.process (piece);
            shelf.process (piece);
        }
        expectSameBuffers (output, expected, 1.0e-12);
    }
}

TEST (SaturationEngine, DifferenceOutputIsTheInputMinusTheProcessedSignal)
{
    const auto input = noise (2, 1024, 0.9, 11);

    Rig plain (44100.0, 256, 2);
    // This run is complete before the second rig is built. Building that rig restarts the jitter
    // generator, so both engines draw the same random numbers and the subtraction can hold to
    // 1e-12.
    const auto processed = run (plain.engine, input, 256);

    Rig difference (44100.0, 256, 2);
    difference.engine.setParameter (42, 1.0f);
    const auto output = run (difference.engine, input, 256);

    // Without this, a silent engine would pass: the difference output would then simply equal the
    // input.
    EXPECT_GT (maxAbs (processed), 0.1);
    const double in = dbToGain (-1.9f);
    // The minuend is the input after the -1.9 dB input gain, not the raw input.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1024; ++i)
            ASSERT_NEAR (output.getSample (c, i), input.getSample (c, i) * in - processed.getSample (c, i), 1.0e-12);
}

TEST (SaturationEngine, MonoEngineHasNoMidSideAndNoKeyLink)
{
    const auto input = noise (1, 1024, 0.8, 5);

    // The reference comes from an engine with the defaults, and each rig below restarts the same
    // random sequence, so an exact match is possible.
    Rig plain (48000.0, 256, 1);
    const auto reference = run (plain.engine, input, 256);
    ASSERT_TRUE (allFinite (reference));

    for (auto [index, value] : { std::pair { 47, 1.0f }, { 47, 2.0f }, { 24, 1.0f } })
    {
        Rig rig (48000.0, 256, 1);
        rig.engine.setParameter (index, value);
        // Solo is on as well. If mono took any notice of the mid/side modes, the solo would change
        // the output plainly.
        rig.engine.setParameter (50, 1.0f);
        expectSameBuffers (run (rig.engine, input, 256), reference, 0.0);
    }
}

TEST (SaturationEngine, MidSoloGivesIdenticalChannelsAndSideSoloOpposite)
{
    const auto input = noise (2, 1024, 0.8, 9);
    for (float mode : { 1.0f, 2.0f })
    {
        Rig rig (44100.0, 256, 2);
        // Mode 1 solos the mid signal, which must come out equal on both channels; mode 2 solos
        // the side signal, which must come out with opposite signs.
        rig.engine.setParameter (47, mode);
        rig.engine.setParameter (50, 1.0f);
        // Equal parallel drives: the parallel stage adds nothing that could break the symmetry.
        rig.engine.setParameter (35, 0.0f);
        const auto output = run (rig.engine, input, 256);
        // Silence would satisfy both the equal and the opposite check, so the output has to be
        // audible first.
        EXPECT_GT (maxAbs (output), 0.01);
        for (int i = 0; i < 1024; ++i)
        {
            ASSERT_EQ (output.getSample (0, i), mode == 1.0f ? output.getSample (1, i) : -output.getSample (1, i)) << i;
        }
    }

    // Without solo, mid processing keeps the side signal: the channels differ.
    Rig rig (44100.0, 256, 2);
    rig.engine.setParameter (47, 1.0f);
    // Solo keeps its default here, so only the mid/side mode itself is active.
    const auto output = run (rig.engine, input, 256);
    double difference = 0.0;
    for (int i = 0; i < 1024; ++i)
        difference = std::max (difference, std::abs (output.getSample (0, i) - output.getSample (1, i)));
    EXPECT_GT (difference, 0.1);
}

TEST (SaturationEngine, StageUnitChoiceIsTruncated)
{
    const auto input = noise (2, 512, 0.8, 13);
    const auto withChoice = [&input] (float choice)
    {
        Rig rig (44100.0, 256, 2);
        // Stage B needs a drive above 0, otherwise its units would have nothing to add and the
        // choices could not be told apart.
        rig.engine.setParameter (2, 6.0f);
        rig.engine.setParameter (22, choice);
        return run (rig.engine, input, 256);
    };

    const auto sine = withChoice (1.0f);
    // 1.9 must act as 1 and 2.7 as 2, so the value is cut off and not rounded. 3 names no unit and
    // gives the same as 0.
    expectSameBuffers (withChoice (1.9f), sine, 0.0);
    expectSameBuffers (withChoice (2.0f), withChoice (2.7f), 0.0);
    expectSameBuffers (withChoice (0.0f), withChoice (3.0f), 0.0);

    double difference = 0.0;
    const auto none = withChoice (0.0f);
    for (int i = 0; i < 512; ++i)
        difference = std::max (difference, std::abs (sine.getSample (0, i) - none.getSample (0, i)));
    // This shows that the choice is heard at all; otherwise the equalities above would hold for
    // any engine that ignored setting 22.
    EXPECT_GT (difference, 0.01);
}

TEST (SaturationEngine, DryDelayMatchesTheRaisedRateForms)
{
    struct Case
    {
        double rate;
        float enabled, mode;
        int delay;
    };
    const Case cases[] = {
        { 44100.0, 1.0f, 1.0f, 98 },  { 44100.0, 1.0f, 2.0f, 128 }, { 96000.0, 1.0f, 2.0f, 118 },
        { 192000.0, 1.0f, 2.0f, 98 }, { 44100.0, 1.0f, 0.0f, 40 },  { 48000.0, 0.5f, 1.0f, 98 },
    };
    for (const auto& c : cases)
    {
        // The dry-only blend turns the engine into a plain delay with a fixed gain, so the dry
        // delay can be read from where an impulse lands.
        Rig rig (c.rate, 128, 2);
        rig.engine.setParameter (3, 1.0f);
        rig.engine.setParameter (59, 0.0f);
        rig.engine.setParameter (40, c.mode);
        rig.engine.setParameter (39, c.enabled);

        juce::AudioBuffer<double> input (2, 512);
        input.clear();
        // The channels get impulses of different size and sign, so swapped or mixed channels would
        // show. With a delay of 128 the impulse arrives at sample 131, in the second block, so the
        // delay line must carry it over the block border.
        input.setSample (0, 3, 1.0);
        input.setSample (1, 3, -0.5);
        const auto output = run (rig.engine, input, 128);

        const double gain = dbToGain (-1.9f) * dbToGain (1.90735e-6f) * dbToGain (1.9f);
        for (int i = 0; i < 512; ++i)
        {
            // Everything but one sample has to be silent, which rules out a fractional or smeared
            // delay. For 98 samples the impulse from sample 3 must be at 101.
            const double expected = i == 3 + c.delay ? gain : 0.0;
            ASSERT_NEAR (output.getSample (0, i), expected, 1.0e-12) << c.rate << " " << c.mode << " " << i;
            ASSERT_NEAR (output.getSample (1, i), -0.5 * expected, 1.0e-12);
        }
    }
}

TEST (SaturationEngine, RaisedRateFormsLineUpWithTheDrySignal)
{
    // With the stages at unity and no unit, the processed signal of every raised-rate
    // form arrives close to the delayed dry signal: a 50/50 blend of a low sine keeps
    // its level.
    for (float mode : { 0.0f, 1.0f, 2.0f })
    {
        // Setting 3 at 0.5 mixes dry and processed sound equally. The other settings keep the
        // stages from colouring the sine, so a loss of level points to the timing between the two
        // paths.
        Rig rig (48000.0, 256, 2);
        for (auto [i, v] : { std::pair { 39, 1.0f },
                             { 40, mode },
                             { 3, 0.5f },
                             { 59, 0.0f },
                             { 14, 0.0f },
                             { 51, 0.0f },
                             { 43, 0.0f },
                             { 44, 0.0f },
                             { 11, 0.0f },
                             { 34, 20.0f } })
            rig.engine.setParameter (i, v);

        const auto input = testsupport::makeSine<double> (2, 48000 / 4, 200.0, 48000.0, 0.25);
        const auto output = run (rig.engine, input, 256);
        double peak = 0.0;
        // The first 6000 of the 12000 samples are left out, so the filters and the delay line have
        // settled. The rest still holds 25 periods of 200 Hz.
        for (int i = 6000; i < output.getNumSamples(); ++i)
            peak = std::max (peak, std::abs (output.getSample (0, i)));
        // The -1.9 and +1.9 dB gains cancel and 0.1 dB remains, about 0.2529 in all. A
        // misalignment of 40 samples would be a phase of 60 degrees at 200 Hz and cost about 1.25
        // dB, well outside the 0.1 dB allowed.
        const double expected = 0.25 * dbToGain (-1.9f) * dbToGain (1.9f) * dbToGain (0.1f);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (peak / expected), 0.0, 0.1) << mode;
    }
}

TEST (SaturationEngine, OutputStaysFiniteAndBoundedForEveryFormAndRate)
{
    struct Form
    {
        float enabled, mode;
    };
    const Form forms[] = { { 0.0f, 1.0f }, { 1.0f, 0.0f }, { 1.0f, 1.0f }, { 1.0f, 2.0f }, { 1.0f, 3.0f } };

    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const auto& form : forms)
            for (int channels : { 1, 2 })
            {
                Rig rig (rate, 256, channels);
                auto& e = rig.engine;
                e.setParameter (40, form.mode);
                e.setParameter (39, form.enabled);
                // Both stages saturate too.
                e.setParameter (1, 6.0f);
                e.setParameter (2, 6.0f);
                e.setParameter (22, 1.0f);
                e.setParameter (23, 2.0f);

                juce::AudioBuffer<double> silence (channels, 1024);
                silence.clear();
                // The sine is turned into a square wave at full scale: samples of 0 or more become
                // 1, the others -1. Its steps stress the filters and the saturators more than the
                // sine would.
                auto fullScale = testsupport::makeSine<double> (channels, 2048, 100.0, rate, 1.0);
                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < 2048; ++i)
                        fullScale.setSample (c, i, fullScale.getSample (c, i) >= 0.0 ? 1.0 : -1.0);

                // Silence, square wave and noise go through the same engine one after the other,
                // so state left by one signal must not upset the next.
                for (const auto* input : { &silence, &fullScale })
                {
                    const auto out = run (e, *input, 256);
                    ASSERT_TRUE (allFinite (out)) << rate << " " << form.mode;
                    EXPECT_LT (maxAbs (out), 10.0) << rate << " " << form.mode;
                }
                // Blocks of 200 are smaller than the prepared 256 and do not divide 4096, so the
                // engine also sees an odd last block of 96 samples.
                const auto out = run (e, noise (channels, 4096, 1.0, 17), 200);
                ASSERT_TRUE (allFinite (out)) << rate << " " << form.mode;
                EXPECT_LT (maxAbs (out), 10.0) << rate << " " << form.mode;
                // Only the noise has a lower bound, since silence is expected to stay quiet. It
                // keeps a muted engine from passing.
                EXPECT_GT (maxAbs (out), 0.1) << rate << " " << form.mode;
            }
}

TEST (SaturationEngine, EmptyBlockChangesNothing)
{
    Rig rig (44100.0, 256, 2);
    juce::AudioBuffer<double> empty (2, 0);
    // The empty block comes first, before any sound, so it is also the block that meets the
    // settings left by prepare. The sine after it shows that the engine still works.
    rig.engine.process (empty);

    auto sine = testsupport::makeSine<double> (2, 256, 440.0, 44100.0);
    rig.engine.process (sine);
    EXPECT_TRUE (allFinite (sine));
    EXPECT_GT (maxAbs (sine), 0.1);
}

TEST (SaturationEngine, LongBlocksRunInPiecesOfThePreparedSize)
{
    const auto input = noise (2, 1024, 0.8, 23);
    Rig a (44100.0, 256, 2), b (44100.0, 256, 2);
    // This hands over 1024 samples at once to an engine prepared for 256, so the split has to
    // happen inside process.
    const auto whole = run (a.engine, input, 1024);
    // Both rigs were built before the first run, and that run used up numbers from the shared
    // jitter generator. Restarting it gives the second engine the same numbers; without this the
    // exact comparison could not be relied on.
    jitterGenerator().setSeed (1);
    const auto pieces = run (b.engine, input, 256);
    expectSameBuffers (whole, pieces, 0.0);
}

TEST (SaturationEngine, ReducedGainDrivesTheReductionUnits)
{
    Rig rig (44100.0, 256, 2);
    // A sine of 0.05 stays below the threshold, so nothing is reduced and the drives must be
    // exactly 0.
    auto quiet = testsupport::makeSine<double> (2, 256, 440.0, 44100.0, 0.05);
    rig.engine.process (quiet);
    EXPECT_EQ (rig.engine.getSaturator (SaturationEngine::reductionSoft).getDrive(), 0.0f);
    EXPECT_EQ (rig.engine.getSaturator (SaturationEngine::reductionSine).getDrive(), 0.0f);

    // 6 dB above the threshold at 4.11:1 the reduction reaches the 6 dB range: the
    // soft unit's drive sits near 0.0075 per dB, varied by 1 %.
    for (int block = 0; block < 8; ++block)
    {
        // The buffer is made anew each time because process overwrites it. Every block therefore
        // starts at phase 0; the jump at the border does not matter, as only the level counts
        // here.
        auto loud = testsupport::makeSine<double> (2, 256, 440.0, 44100.0, 4.0);
        rig.engine.process (loud);
    }
    const float soft = rig.engine.getSaturator (SaturationEngine::reductionSoft).getDrive();
    const float sine = rig.engine.getSaturator (SaturationEngine::reductionSine).getDrive();
    EXPECT_GT (soft, 0.0f);
    // The upper limit is the full 6 dB range with the variation on top: 6 * 0.0075 * 1.01 =
    // 0.04545.
    EXPECT_LE (soft, 6.0f * 0.0075f * 1.01f + 1.0e-6f);
    // The sine unit gets 1.25 where the soft unit gets 0.75, a ratio of about 1.667. The tolerance
    // leaves room for the random variation.
    EXPECT_NEAR (sine / soft, 1.25f / 0.75f, 0.05f);
}

TEST (SaturationEngine, EngineChannelCountFollowsEachPrepare)
{
    // Oversamplers built for two channels must not serve a mono spec, nor mono ones a stereo spec.
    SaturationEngine e;
    e.setClock ([] { return juce::uint32 (0); });
    // One engine goes from two channels to one and back, so what the previous prepare built is
    // still there when the next one runs.
    for (int channels : { 2, 1, 2 })
    {
        e.reset();
        e.prepare ({ 48000.0, 128, static_cast<juce::uint32> (channels) });
        // These settings have to be stored again after each prepare, because it puts the default
        // table back.
        e.setParameter (39, 1.0f);
        e.setParameter (23, 1.0f);
        e.setParameter (1, 12.0f);
        // The raised-rate form changes while the engine is running, without another prepare, so
        // oversamplers for all three modes must fit the current channel count.
        for (float mode : { 1.0f, 2.0f, 0.0f })
        {
            e.setParameter (40, mode);
            auto b = noise (channels, 512, 0.9, 29);
            const auto out = run (e, b, 128);
            ASSERT_TRUE (allFinite (out)) << channels << " " << mode;
            EXPECT_GT (maxAbs (out), 0.1) << channels << " " << mode;
        }
    }
}

TEST (SaturationEngine, NoAllocationWhileProcessingAnyForm)
{
    if (!testsupport::AllocationCounter::isActive())
        GTEST_SKIP() << "allocator replaced by the sanitizer";

    const std::pair<float, float> forms[] = { { 0.0f, 1.0f }, { 1.0f, 0.0f }, { 1.0f, 1.0f }, { 1.0f, 2.0f } };
    for (const auto& [enabled, mode] : forms)
    {
        Rig rig (44100.0, 512, 2);
        auto& e = rig.engine;
        e.setParameter (40, mode);
        e.setParameter (39, enabled);
        // These options switch on additional paths such as mid/side and the difference output, so
        // the allocation check covers more code than the defaults would.
        for (auto [i, v] : { std::pair { 24, 1.0f },
                             { 47, 1.0f },
                             { 20, 1.0f },
                             { 48, 1.0f },
                             { 42, 1.0f },
                             { 57, 1.0f },
                             { 22, 1.0f },
                             { 23, 2.0f },
                             { 56, 1.0f },
                             { 59, 0.0f } })
            e.setParameter (i, v);

        auto input = noise (2, 512, 0.9, 31);
        juce::AudioBuffer<double> block (2, 512), shortBlock (2, 100);
        // The counter starts after the rig and the buffers exist, since setting those up may
        // allocate.
        testsupport::AllocationCounter counter;
        for (int i = 0; i < 40; ++i)
        {
            // The second argument tells JUCE to keep the existing memory. Otherwise this copy
            // could allocate and be counted against the engine.
            block.makeCopyOf (input, true);
            rig.now += 12; // the drift fires now and then
            // A new value before each block makes the engine derive the drives again inside the
            // counted part, from 0 up to 0.039.
            e.setParameter (35, 0.001f * static_cast<float> (i));
            e.process (block);
            e.process (shortBlock);
        }
        EXPECT_EQ (counter.count(), 0u) << enabled << " " << mode;
    }
}

//==============================================================================
TEST (SaturationEngine, SlowDriftMovesDrivesAndLimiterEvery1point2To1point8Seconds)
{
    constexpr double rate = 48000.0;
    constexpr int block = 48; // 1 ms per block
    Rig rig (rate, block, 2, 1000);
    auto& e = rig.engine;
    // The drift is proportional to the threshold, so a value of -6 dB gives it something to move.
    e.setParameter (34, -6.0f);

    juce::AudioBuffer<double> b (2, block);
    std::vector<juce::uint32> changes;
    float lastDrive = e.getSaturator (SaturationEngine::mainSoft).getDrive();
    for (int ms = 0; ms < 20000; ++ms)
    {
        // process writes its result into the buffer, so the silence has to be restored for each
        // block.
        b.clear();
        e.process (b);
        const float drive = e.getSaturator (SaturationEngine::mainSoft).getDrive();
        if (drive != lastDrive)
        {
            changes.push_back (rig.now);
            lastDrive = drive;
            // The drift may move a drive by 0.15 % of its set value at most: 0.02 by 0.00003. The
            // limits are measured from the setting rather than from the last value, so drifts must
            // not add up over time.
            EXPECT_NEAR (drive, 0.02f, 0.02f * 0.0015f + 1.0e-8f);
            EXPECT_NEAR (e.getSaturator (SaturationEngine::mainSine).getDrive(), 0.025f, 0.025f * 0.0015f + 1.0e-8f);
            // The limiter threshold moves by up to 0.5 %, which is 0.03 dB at -6 dB.
            EXPECT_NEAR (e.getLimiterA().thresholdDb, -6.0, 6.0 * 0.005 + 1.0e-9);
            EXPECT_NE (e.getLimiterA().thresholdDb, -6.0);
        }
        // One millisecond passes per block of 48 samples, so the clock and the audio advance
        // together and a change is dated to the millisecond.
        ++rig.now;
    }

    // 20 seconds divided by at most 1.8 seconds leaves room for eleven changes, so ten is a
    // cautious lower bound.
    ASSERT_GE (changes.size(), 10u);
    EXPECT_GE (changes[0], 1200u);
    for (size_t i = 1; i < changes.size(); ++i)
    {
        EXPECT_GE (changes[i] - changes[i - 1], 1200u);
        // The extra millisecond allows for the clock moving in whole blocks: a drift that falls
        // due between two blocks fires at the next one.
        EXPECT_LE (changes[i] - changes[i - 1], 1801u);
    }
    // The drift leaves the level and drive compensations alone.
    EXPECT_FLOAT_EQ (e.getDriveCompensation(), dbToGain (-0.0035f * 2.5f));
}

TEST (SaturationEngine, FastDriftDetunesTheLeftChannelOfEveryColourFilterAbout30msApart)
{
    // The clock starts just before the counter wraps: the drift must carry on past it.
    constexpr juce::uint32 start = 0xffffffffu - 500u;
    Rig rig (48000.0, 48, 2, start);
    auto& e = rig.engine;

    juce::AudioBuffer<double> b (2, 48);
    std::vector<juce::uint32> changes;
    float last = 0.0f;
    for (int ms = 0; ms < 3000; ++ms)
    {
        b.clear();
        e.process (b);
        // One filter serves as the signal for a change. The others need no watching, since they
        // are compared with it whenever it moves.
        const float offset = e.getBankFilter (2, SaturationEngine::secondPeak).getFrequencyOffset (0);
        if (offset != last)
        {
            changes.push_back (rig.now);
            last = offset;
            // The offset stays within 0.15 % either way.
            EXPECT_LE (std::abs (offset), 0.0015f);
            for (int bank = 0; bank < SaturationEngine::numBanks; ++bank)
                for (auto f : { SaturationEngine::shelf, SaturationEngine::bandPass, SaturationEngine::firstPeak,
                                SaturationEngine::secondPeak })
                {
                    const auto& filter = e.getBankFilter (bank, f);
                    // Frequency, Q and gain share a single drawn offset across all banks, so the
                    // left channel moves as a whole. The right channel stays at 0, and the two
                    // drift apart.
                    EXPECT_EQ (filter.getFrequencyOffset (0), offset);
                    EXPECT_EQ (filter.getQOffset (0), offset);
                    EXPECT_EQ (filter.getGainOffset (0), offset);
                    EXPECT_EQ (filter.getFrequencyOffset (1), 0.0f);
                    EXPECT_EQ (filter.getGainOffset (1), 0.0f);
                }
        }
        ++rig.now;
    }

    // 3000 ms with gaps of at most 32 ms make at least about 93 changes, so 80 also proves that
    // the drift did not stop at the wrap.
    ASSERT_GE (changes.size(), 80u);
    for (size_t i = 1; i < changes.size(); ++i)
    {
        // Unsigned subtraction wraps as the clock does, so the gap is right even across the wrap:
        // from 16 ms before it to 14 ms after it comes out as 30.
        const juce::uint32 gap = changes[i] - changes[i - 1];
        EXPECT_GE (gap, 29u);
        EXPECT_LE (gap, 32u);
    }
}

TEST (SaturationEngine, DriftStandsStillWhileTheClockDoes)
{
    Rig rig (48000.0, 64, 2, 5000);
    juce::AudioBuffer<double> b (2, 64);
    b.clear();
    rig.engine.process (b); // the first block may fire both drifts
    const float drive = rig.engine.getSaturator (SaturationEngine::mainSoft).getDrive();
    const float offset = rig.engine.getBankFilter (0, SaturationEngine::shelf).getFrequencyOffset (0);
    // 200 blocks of 64 samples are about 267 ms of audio, many times the spacing of the fast
    // drift. Nothing may move all the same, because the drift goes by the clock and not by the
    // number of samples.
    for (int i = 0; i < 200; ++i)
        rig.engine.process (b);
    EXPECT_EQ (rig.engine.getSaturator (SaturationEngine::mainSoft).getDrive(), drive);
    EXPECT_EQ (rig.engine.getBankFilter (0, SaturationEngine::shelf).getFrequencyOffset (0), offset);
}

//==============================================================================
TEST (SaturationEngine, LatencySettingsFromAnotherThreadWhileProcessingAllocateNothing)
{
    // The settings menu sends the settings from the message thread while blocks run.
    // Settings 4, 22, 23, 37, 39 and 40 choose the oversampling form and the dry
    // delay that lines it up: between them they ask for every delay the engine has.
    const struct
    {
        // The value lists have different lengths (3, 5, 2, 3, 3, 5), so indexing them with the
        // round number shifts the settings against each other and the combination repeats only
        // after 30 rounds.
        int setting;
        std::vector<float> values;
    } changes[] = {
        { 39, { 1.0f, 0.0f, 1.0f } }, { 40, { 0.0f, 1.0f, 2.0f, 3.0f, 2.0f } },
        { 4, { 1.0f, 0.0f } },        { 22, { 1.0f, 2.0f, 0.0f } },
        { 23, { 2.0f, 1.0f, 0.0f } }, { 37, { 0.0f, 1.0f, 2.0f, 3.0f, 7.0f } },
    };
    for (double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        Rig rig (rate, 512, 2);
        std::atomic<bool> done { false };
        std::size_t settingAllocations = 0;
        std::thread settingsThread (
            [&]
            {
                // Each thread makes a counter of its own around its own work, so an allocation
                // while storing settings is reported apart from one while processing.
                testsupport::AllocationCounter counter;
                for (int round = 0; !done.load(); ++round)
                {
                    for (const auto& c : changes)
                        rig.engine.setParameter (c.setting, c.values[static_cast<size_t> (round) % c.values.size()]);
                    // What the settings menu sends on every click: the whole table.
                    if (round % 8 == 0)
                        for (int i = 0; i < SaturationSettings::count; ++i)
                            rig.engine.setParameter (i, defaultSaturationSettings[static_cast<size_t> (i)]);
                }
                // The result is written before the thread ends and read after join, so the plain
                // variable needs no lock.
                settingAllocations = counter.count();
            });

        // The noise and the output copy are made before the second counter starts, which leaves
        // process alone inside the counted part.
        const auto input = noise (2, 512 * 300, 0.7, 3);
        juce::AudioBuffer<double> output;
        output.makeCopyOf (input);
        std::size_t audioAllocations = 0;
        {
            testsupport::AllocationCounter counter;
            for (int start = 0; start < output.getNumSamples(); start += 512)
            {
                juce::AudioBuffer<double> block (output.getArrayOfWritePointers(), 2, start, 512);
                rig.engine.process (block);
            }
            audioAllocations = counter.count();
        }
        // The result is kept and checked after the join. An assertion that left the test earlier
        // would destroy a thread still running, which ends the whole program.
        const bool finite = allFinite (output);
        done.store (true);
        settingsThread.join();

        EXPECT_TRUE (finite);
        // With an inactive counter a count of 0 would prove nothing, so the counts are checked
        // only when it works; the finite check applies either way.
        if (testsupport::AllocationCounter::isActive())
        {
            EXPECT_EQ (settingAllocations, 0u);
            EXPECT_EQ (audioAllocations, 0u);
        }
    }
}

TEST (SaturationEngine, ResendingUnchangedLatencySettingsKeepsTheDrySignal)
{
    // The dry delay starts again from silence only when its length changes: a
    // settings menu that sends every value again leaves the sound untouched.
    const auto render = [] (bool resend)
    {
        Rig rig (44100.0, 256, 2);
        rig.engine.setParameter (39, 1.0f); // 2x oversampling: the dry line delays by 98 samples
        rig.engine.setParameter (3, 0.5f);  // half dry, so the dry line is heard
        const auto input = noise (2, 256 * 40, 0.5, 9);
        juce::AudioBuffer<double> out;
        out.makeCopyOf (input);
        for (int start = 0; start < out.getNumSamples(); start += 256)
        {
            // The first block is left alone, so the resends meet a delay line that already holds
            // sound. If each resend cleared it, the dry part would be missing from the first 98
            // samples of a block.
            if (resend && start > 0)
                for (int i : { 4, 22, 23, 37, 39, 40 })
                    rig.engine.setParameter (i, rig.engine.getSetting (i));
            juce::AudioBuffer<double> piece (out.getArrayOfWritePointers(), 2, start, 256);
            rig.engine.process (piece);
        }
        return out;
    };
    const auto plain = render (false);
    const auto resent = render (true);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < plain.getNumSamples(); ++i)
            ASSERT_EQ (plain.getSample (c, i), resent.getSample (c, i)) << c << " " << i;
}

//==============================================================================
namespace
{
// The phase starts at 0 in every channel, so the channels are identical and the same arguments
// give the same signal.
juce::AudioBuffer<double> sine (int channels, int samples, double rate, double hz, double amplitude)
{
    juce::AudioBuffer<double> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate));
    return b;
}

// The largest second difference of channel 0 over samples [from, to).
double largestSecondDifference (const juce::AudioBuffer<double>& b, int from, int to)
{
    double largest = 0.0;
    // The start is held at 2 because each step reads two samples back. A jump exactly at from is
    // still caught, since the two samples before it are used. A smooth sine gives small values,
    // about 0.00014 for 100 Hz at 0.7 and 44.1 kHz, while a jump of 0.1 gives about 0.1.
    for (int i = juce::jmax (2, from); i < to; ++i)
        largest =
            std::max (largest, std::abs (b.getSample (0, i) - 2.0 * b.getSample (0, i - 1) + b.getSample (0, i - 2)));
    return largest;
}
} // namespace

TEST (SaturationEngine, SettingsFromAnotherThreadReachTheNextBlockAsFromTheAudioThread)
{
    // A setting stored on another thread between two blocks sounds from the next
    // block on, sample for sample as one stored on the audio thread right before it.
    const std::pair<int, float> changes[] = { { 21, -6.0f }, { 3, 0.5f },  { 51, 80.0f }, { 7, -30.0f },
                                              { 39, 1.0f },  { 15, 0.8f }, { 35, 2.0f },  { 14, 0.0f } };
    // The change comes before block 6, which is sample 768. The first difference must therefore
    // lie between 768 and 895.
    constexpr int block = 128, changeBlock = 6, numBlocks = 12;
    const auto input = noise (2, block * numBlocks, 0.6, 5);

    enum class From
    {
        nowhere,
        audioThread,
        otherThread
    };
    for (const auto& [index, value] : changes)
    {
        SCOPED_TRACE (index);
        // The index and the value are captured through new names because a C++17 lambda may not
        // capture structured bindings directly.
        const auto render = [&, index = index, value = value] (From from)
        {
            Rig rig (48000.0, block, 2);
            juce::AudioBuffer<double> out;
            out.makeCopyOf (input);
            for (int b = 0; b < numBlocks; ++b)
            {
                if (b == changeBlock && from == From::audioThread)
                    rig.engine.setParameter (index, value);
                // The thread is joined before the next block starts, so the store is complete by
                // then and the outcome does not depend on timing.
                if (b == changeBlock && from == From::otherThread)
                    std::thread ([&] { rig.engine.setParameter (index, value); }).join();
                juce::AudioBuffer<double> piece (out.getArrayOfWritePointers(), 2, b * block, block);
                rig.engine.process (piece);
            }
            return out;
        };
        // The unchanged render shows where the setting begins to be heard; the other two show that
        // it makes no difference which thread stored it.
        const auto unchanged = render (From::nowhere);
        const auto onAudioThread = render (From::audioThread);
        const auto fromOtherThread = render (From::otherThread);

        int firstDifference = -1;
        // The loop ends at the first sample that differs. If nothing differs, the value stays at
        // -1 and the check below fails, so a setting without effect is noticed too.
        for (int i = 0; i < input.getNumSamples() && firstDifference < 0; ++i)
            if (unchanged.getSample (0, i) != fromOtherThread.getSample (0, i))
                firstDifference = i;
        EXPECT_GE (firstDifference, changeBlock * block);
        EXPECT_LT (firstDifference, (changeBlock + 1) * block);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (onAudioThread.getSample (c, i), fromOtherThread.getSample (c, i)) << c << " " << i;
    }
}

TEST (SaturationEngine, SettingsStoredWhileNoBlockRunsTakeEffect)
{
    // Stored after prepare and before the first block: derived by that block.
    {
        Rig rig (44100.0, 256, 2);
        rig.engine.setParameter (51, 50.0f);
        rig.engine.setParameter (34, -6.0f);
        // Storing marks the settings as pending and the first block takes them over, even though
        // it is silent.
        EXPECT_TRUE (rig.engine.hasPendingSettings());
        juce::AudioBuffer<double> b (2, 256);
        b.clear();
        rig.engine.process (b);
        EXPECT_FALSE (rig.engine.hasPendingSettings());
        EXPECT_FLOAT_EQ (rig.engine.getSaturator (SaturationEngine::mainSoft).getDrive(), 0.04f);
        EXPECT_EQ (rig.engine.getLimiterA().thresholdDb, -6.0);
    }

    // Stored before prepare: prepare loads the default table over it and leaves
    // nothing behind that a later block would derive.
    {
        SaturationEngine engine;
        engine.setParameter (21, -12.0f);
        // A glide is asked for as well, so prepare must drop the request along with the stored
        // value.
        engine.setParameter (35, 3.0f, SaturationEngine::Change::glide);
        engine.reset();
        engine.prepare ({ 48000.0, 256, 2 });
        EXPECT_FALSE (engine.hasPendingSettings());
        EXPECT_EQ (engine.getSetting (21), defaultSaturationSettings[21]);
        EXPECT_EQ (engine.getDriveCompensation(),
                   saturationmath::driveCompensationGain (defaultSaturationSettings[35]));
        // Nothing remains of the glide, so the first block would not start by moving the drive.
        EXPECT_EQ (engine.getDriveGlideRemaining(), 0);
    }
}

TEST (SaturationEngine, DriveValueGlidesWhenAskedAndStepsOtherwise)
{
    using U = SaturationEngine;
    for (double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const int glideLength = juce::roundToInt (SaturationEngine::settingGlideSeconds * rate);
        constexpr int block = 64;
        const int settle = 40 * block;
        // The division and multiplication by block round down to whole blocks. The 20 extra blocks
        // leave a steady stretch after the glide to measure.
        const int total = (settle + glideLength + 20 * block) / block * block;
        const auto input = sine (2, total, rate, 100.0, 0.7);

        const auto render = [&] (SaturationEngine::Change change, std::vector<float>* highDrives)
        {
            Rig rig (rate, block, 2);
            rig.set (51, 100.0f); // hot main drives, so the parallel difference is large
            juce::AudioBuffer<double> out;
            out.makeCopyOf (input);
            for (int start = 0; start < total; start += block)
            {
                // After 40 blocks the filters and the compressor have settled, so what is measured
                // later comes from the change of drive.
                if (start == settle)
                {
                    rig.engine.setParameter (35, 4.0f, change);
                    // Setting 35 comes every block; the same value again keeps the glide going.
                }
                else if (start > settle)
                {
                    // The call without a third argument must not turn a running glide into a step
                    // as long as the value stays the same.
                    rig.engine.setParameter (35, 4.0f);
                }
                juce::AudioBuffer<double> piece (out.getArrayOfWritePointers(), 2, start, block);
                rig.engine.process (piece);
                if (highDrives != nullptr)
                    highDrives->push_back (rig.engine.getSaturator (U::parallelHighSoft).getDrive());
            }
            // Both ways must finish in the same state: no samples of glide left, and drive and
            // compensation as derived from 4.
            EXPECT_EQ (rig.engine.getDriveGlideRemaining(), 0);
            EXPECT_EQ (rig.engine.getDriveCompensation(), saturationmath::driveCompensationGain (4.0f));
            EXPECT_FLOAT_EQ (
                rig.engine.getSaturator (U::parallelHighSoft).getDrive(),
                saturationmath::parallelHighDrive (rig.engine.getSaturator (U::mainSoft).getDrive(), 4.0f));
            return out;
        };

        std::vector<float> glidingDrives, steppingDrives;
        const auto glided = render (SaturationEngine::Change::glide, &glidingDrives);
        const auto stepped = render (SaturationEngine::Change::jump, &steppingDrives);

        // Stepped, the drive is at its new value after the block of the change; glided,
        // it rises block by block and arrives after the glide's length.
        const auto changeBlock = static_cast<size_t> (settle / block);
        const float from = steppingDrives[changeBlock - 1], to = steppingDrives.back();
        EXPECT_EQ (steppingDrives[changeBlock], to);
        // The drive is read after each block, so the arrival shows in the block holding the
        // glide's last sample. A glide of 200 samples in blocks of 64 ends in the fourth block:
        // 199 / 64 = 3. The -1 matters for whole multiples: 128 samples end in the second block,
        // not the third.
        const auto arrival = changeBlock + static_cast<size_t> ((glideLength - 1) / block);
        for (size_t b = changeBlock; b < arrival; ++b)
        {
            // The first gliding block must already have moved away from the old drive, and later
            // blocks must rise above the one before, so the glide neither waits nor stalls.
            EXPECT_GT (glidingDrives[b], b == changeBlock ? from : glidingDrives[b - 1]) << b;
            EXPECT_LT (glidingDrives[b], to) << b;
        }
        EXPECT_EQ (glidingDrives[arrival], to);

        // Before the change both renders are the same; the step clicks, the glide not.
        for (int i = 0; i < settle; ++i)
            ASSERT_EQ (glided.getSample (0, i), stepped.getSample (0, i)) << i;
        // The steady parts on either side: before the change and once both have arrived.
        const double steady = std::max (largestSecondDifference (stepped, settle / 2, settle),
                                        largestSecondDifference (stepped, settle + glideLength + block, total));
        const double glide = largestSecondDifference (glided, settle, total);
        const double step = largestSecondDifference (stepped, settle, total);
        // The glide may be at most a fifth rougher than the steady sine, while the step must be
        // more than twice as rough. The second check proves that the measure would have noticed a
        // click.
        EXPECT_LE (glide, 1.2 * steady);
        EXPECT_GT (step, 2.0 * steady);
    }
}

TEST (SaturationEngine, GlideAskedForRightAfterPrepareSteps)
{
    // Right after prepare nothing has sounded to glide from.
    Rig rig (48000.0, 128, 2);
    rig.engine.setParameter (35, 2.0f, SaturationEngine::Change::glide);
    juce::AudioBuffer<double> b (2, 128);
    b.clear();
    // One block of 128 samples is enough: the new compensation must be there in full, with no
    // glide left over.
    rig.engine.process (b);
    EXPECT_EQ (rig.engine.getDriveGlideRemaining(), 0);
    EXPECT_EQ (rig.engine.getDriveCompensation(), saturationmath::driveCompensationGain (2.0f));
}

TEST (SaturationEngine, DcCutoffSettingWhileAnotherInstancePreparesIsNoRace)
{
    // Setting 60 writes the module-wide DC-blocker cutoff on one instance's audio
    // thread while another instance's saturator is being prepared on its message
    // thread; the preparation reads one of the cutoffs, never a torn one.
    const float savedCutoff = globalDcBlockerCutoff;
    Rig rig (48000.0, 64, 2);
    std::atomic<bool> done { false };
    std::thread other (
        [&]
        {
            // The host and the unit live in the second thread and are destroyed there, so the two
            // threads share nothing in this test but the flag and the module-wide state.
            stk::DSPHost host;
            Q_216 unit (host);
            while (!done.load())
                unit.prepare ({ 48000.0, 64, 2 });
        });
    juce::AudioBuffer<double> b (2, 64);
    for (int i = 0; i < 200; ++i)
    {
        b.clear();
        // The values 0 to 4 take turns, so the cutoff is written with a different number before
        // each block while the other thread keeps preparing.
        rig.engine.setParameter (60, static_cast<float> (i % 5));
        rig.engine.process (b);
    }
    done.store (true);
    // The join comes before the last read and the restore, so the other thread no longer touches
    // the cutoff by then.
    other.join();
    const float cutoff = globalDcBlockerCutoff;
    EXPECT_TRUE (cutoff == 3.0f || cutoff == 5.0f || cutoff == 10.0f || cutoff == 15.0f || cutoff == 20.0f);
    globalDcBlockerCutoff = savedCutoff;
}

TEST (SaturationEngine, BandWithoutAnAmountIsNotAddedAndStartsFromRestWhenItGetsOne)
{
    // Bank B is on in mode 1 with amount 0 in the default table. That gives what the
    // bank switched off gives; once it gets an amount it adds its band from rest, as a
    // bank switched on at that moment does. A bank that keeps its amount shows the
    // band really is added.
    Rig zeroAmount (48000.0, 256, 2), switchedOff (48000.0, 256, 2), kept (48000.0, 256, 2);
    // The test rests on these defaults, so it stops here if the table changes.
    ASSERT_EQ (zeroAmount.engine.getSetting (44), 1.0f);
    ASSERT_EQ (zeroAmount.engine.getSetting (31), 1.0f);
    ASSERT_EQ (zeroAmount.engine.getSetting (17), 0.0f);
    switchedOff.set (44, 0.0f);

    const auto input = noise (2, 4096, 0.5, 11);
    // The input is cut in half so that the bank's settings can change between the two runs while
    // the engines keep their state.
    juce::AudioBuffer<double> first (2, 2048), second (2, 2048);
    for (int c = 0; c < 2; ++c)
    {
        first.copyFrom (c, 0, input, c, 0, 2048);
        second.copyFrom (c, 0, input, c, 2048, 2048);
    }
    const auto a1 = run (zeroAmount.engine, first, 256);
    const auto b1 = run (switchedOff.engine, first, 256);
    // The output is not needed. The run gives this engine the same past as the others before the
    // second half.
    run (kept.engine, first, 256);
    expectSameBuffers (a1, b1, 0.0);

    // Both engines get the same amount, and the second also gets its bank switched on. They reach
    // the same settings by different routes, so an exact match means that the first bank's filters
    // carried nothing over from the time without an amount.
    zeroAmount.set (17, 0.4f);
    switchedOff.set (17, 0.4f);
    switchedOff.set (44, 1.0f);
    const auto a2 = run (zeroAmount.engine, second, 256);
    const auto b2 = run (switchedOff.engine, second, 256);
    const auto c2 = run (kept.engine, second, 256);
    expectSameBuffers (a2, b2, 0.0);
    double difference = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2048; ++i)
            difference = std::max (difference, std::abs (a2.getSample (c, i) - c2.getSample (c, i)));
    // Without a real difference from the engine whose settings stayed the same, the match above
    // could also come from a band that was never added.
    EXPECT_GT (difference, 1.0e-3);
}
