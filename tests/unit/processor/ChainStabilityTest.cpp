/*
 * Feeds silence, a sweep, noise and a square wave through the processor for each row of a settings
 * table, and checks that the output stays finite and below a ceiling and that processing allocates
 * nothing. A row travels from the table through configure, which turns it into parameters, to a
 * Runner, which fills host-sized blocks from a SignalSource, processes them in place and measures
 * the result. One processor and one Runner serve all signals of a row in turn, so each signal
 * starts on the tail of the previous one. Rows marked for decay then get silence until the output
 * has died away. A second test checks that the table itself covers the switch states, rates and
 * block sizes.
 */
#include "processor/PluginProcessor.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ChainTestUtils.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using testsupport::AllocationCounter;
using testsupport::setParameter;

namespace
{
// One row of the stability table: the switches, then the rate, the host block
// size and the precision the host processes in.
struct StabilityCase
{
    // Becomes the test's name, so it must be unique and made of letters, digits and underscores.
    // The test also finds its row number by it.
    const char* name;
    // Inverted on the way to the parameter: configure writes 0 for tape on and 1 for pass-through.
    bool tapeOn;
    // Formula 0 is "456" and 1 is "900"; speed 0 is 15 ips and 1 is 30 ips, matching the row
    // names.
    float formula, speed;
    bool delay;
    float feedback;
    float modulationMode;
    bool flange;
    float hiss;
    bool lofi;
    double rate;
    // Also the size the processor is prepared with, so no block exceeds what it was told to
    // expect.
    int block;
    // Chooses between the float and the double version of processBlock.
    bool floatPath;
    // Hiss 0 and feedback 0: the output must also die away after the input stops.
    bool checkDecay;
};

// Together the rows put each switch in both states, run DLY SW with feedback 0 and
// 100, and use every rate and every block size at least once.
// clang-format off
const StabilityCase stabilityCases[] = {
    // name                     tape  formula speed  dly  fb     mode  flange hiss   lofi  rate      block float decay
    { "On456_15_Plain",         true,  0.0f, 0.0f, false, 0.0f,  1.0f, false, 0.0f,  false, 44100.0,  512, false, true },
    { "On456_30_DelayFb100",    true,  0.0f, 1.0f, true, 100.0f, 0.0f, false, 50.0f, true,  48000.0,   17, true, false },
    { "On900_15_DelayFlange",   true,  1.0f, 0.0f, true,  0.0f,  1.0f, true,  0.0f,  false, 88200.0,   64, false, true },
    { "On900_30_FlangeLofi",    true,  1.0f, 1.0f, false, 0.0f,  0.0f, true,  50.0f, true,  96000.0,  512, true, false },
    { "Thru456_15_Busy",        false, 0.0f, 0.0f, true, 100.0f, 1.0f, false, 50.0f, true, 192000.0, 4096, false, false },
    { "Thru900_30_SingleSample", false, 1.0f, 1.0f, false, 0.0f, 0.0f, true,  0.0f,  false, 44100.0,    1, true, false },
    { "On456_15_Fb100Flange",   true,  0.0f, 0.0f, true, 100.0f, 0.0f, true,  0.0f,  true,  48000.0, 4096, false, false },
    { "On900_15_Hiss",          true,  1.0f, 0.0f, false, 0.0f,  1.0f, false, 50.0f, false, 192000.0, 512, true, false },
    { "On456_30_DelayFlange",   true,  0.0f, 1.0f, true,  0.0f,  1.0f, true,  0.0f,  false, 96000.0, 4096, false, true },
    { "On900_30_Fb100Lofi",     true,  1.0f, 1.0f, true, 100.0f, 1.0f, false, 0.0f,  true,  44100.0,   64, true, false },
    { "Thru456_30_Delay",       false, 0.0f, 1.0f, true,  0.0f,  0.0f, false, 0.0f,  false, 88200.0,   17, false, true },
    { "On456_15_SingleSample",  true,  0.0f, 0.0f, false, 0.0f,  0.0f, false, 50.0f, false, 48000.0,    1, false, false },
    { "On900_15_Fb100HissLofi", true,  1.0f, 0.0f, true, 100.0f, 0.0f, false, 50.0f, true,  96000.0,   17, true, false },
    { "On456_30_Lofi",          true,  0.0f, 1.0f, false, 0.0f,  1.0f, false, 0.0f,  true, 192000.0,   64, false, false },
    { "On900_30_DelayFast",     true,  1.0f, 1.0f, true,  0.0f,  0.0f, true,  0.0f,  false, 88200.0, 4096, true, true },
    { "Thru900_15_HissLofi",    false, 1.0f, 0.0f, false, 0.0f,  1.0f, true,  50.0f, true,  48000.0,  512, false, false },
    { "On456_15_DelayHiss",     true,  0.0f, 0.0f, true,  0.0f,  1.0f, true,  50.0f, false, 44100.0, 4096, true, false },
    { "On900_15_Fb100Flange",   true,  1.0f, 0.0f, true, 100.0f, 1.0f, true,  0.0f,  true,  88200.0,  512, false, false },
    { "On456_30_Fb100Hiss",     true,  0.0f, 1.0f, true, 100.0f, 0.0f, true,  50.0f, false, 44100.0,   17, true, false },
    { "On900_30_HissLofi",      true,  1.0f, 1.0f, false, 0.0f,  1.0f, false, 50.0f, true,  48000.0,   64, false, false },
    { "On456_15_FlangeLofi1",   true,  0.0f, 0.0f, false, 0.0f,  0.0f, true,  0.0f,  true,  44100.0,    1, true, false },
    { "Thru456_15_Fb100Flange", false, 0.0f, 0.0f, true, 100.0f, 0.0f, true,  0.0f,  false, 96000.0,   64, false, false },
    { "On900_15_Delay",         true,  1.0f, 0.0f, true,  0.0f,  0.0f, false, 0.0f,  false, 192000.0,  17, true, false },
    { "On456_30_Fb100",         true,  0.0f, 1.0f, true, 100.0f, 1.0f, false, 0.0f,  false, 48000.0,  512, false, false },
};
// clang-format on

bool runningUnderSanitizers()
{
    // An inactive allocation counter is taken as the sign of a sanitizer build. Any build without
    // it therefore runs the reduced table and skips the allocation check.
    return !AllocationCounter::isActive();
}

enum class Signal
{
    silence,
    sweep,
    noise,
    square
};

// Writes the next block of a test signal. Every generator keeps its state in the
// caller's variables, so filling a block never allocates.
struct SignalSource
{
    // Has to stay the first field: Runner initialises this struct with the rate alone, by
    // position.
    double rate;
    Signal signal = Signal::silence;
    // Counts samples from the start of the signal across blocks, so the sweep and the square
    // continue where the last block ended.
    long position = 0;
    double phase = 0.0;
    // The fixed seed gives each Runner the same noise, which makes a failure repeatable.
    juce::Random random { 0x5eed };

    // Samples are computed in double and cast at the end, so both precisions get the same signal.
    // The duration is that of the whole signal, not of this block, and only the sweep reads it.
    template <typename Sample> void fill (juce::AudioBuffer<Sample>& buffer, int numSamples, double seconds)
    {
        const double twoPi = juce::MathConstants<double>::twoPi;
        // Keeps the sweep below half the sample rate: at 44.1 kHz the top is 19845 Hz, from 48 kHz
        // upwards it is 20 kHz.
        const double top = std::min (20000.0, 0.45 * rate);
        for (int i = 0; i < numSamples; ++i, ++position)
        {
            double l = 0.0, r = 0.0;
            switch (signal)
            {
            case Signal::silence: break;
            case Signal::sweep:
            {
                // Exponential sweep from 20 Hz to the top over the signal's length, at -12 dBFS.
                const double t = static_cast<double> (position) / rate;
                // The frequency grows by equal factors in equal times. With a top of 20 kHz and 2
                // s, it passes 20 * sqrt(1000), about 632 Hz, after 1 s.
                const double f = 20.0 * std::pow (top / 20.0, t / seconds);
                // Adding up small phase steps keeps the sine continuous while its frequency
                // changes. A step is at most 0.45 of a turn, so one subtraction is enough to wrap
                // it.
                phase += twoPi * f / rate;
                if (phase > twoPi)
                    phase -= twoPi;
                l = r = 0.25118864315 * std::sin (phase);
                break;
            }
            case Signal::noise:
                // nextDouble gives 0 up to but not including 1, which becomes -1 up to 1. Separate
                // draws make the channels independent.
                l = random.nextDouble() * 2.0 - 1.0;
                r = random.nextDouble() * 2.0 - 1.0;
                break;
            case Signal::square:
            {
                // 110 Hz at full scale, the right channel a quarter period late.
                const long period = static_cast<long> (rate / 110.0);
                l = (position % period) < period / 2 ? 1.0 : -1.0;
                r = ((position + period / 4) % period) < period / 2 ? 1.0 : -1.0;
                break;
            }
            }
            buffer.setSample (0, i, static_cast<Sample> (l));
            buffer.setSample (1, i, static_cast<Sample> (r));
        }
    }

    // Rewinds the sweep and the square. The random generator is not reseeded, so noise started
    // twice in one Runner would continue, not repeat.
    void start (Signal s)
    {
        signal = s;
        position = 0;
        phase = 0.0;
    }
};

const char* signalName (Signal s)
{
    switch (s)
    {
    case Signal::silence: return "silence";
    case Signal::sweep: return "sweep";
    case Signal::noise: return "noise";
    case Signal::square: return "square";
    }
    return "?";
}

// Runs the processor on host blocks and keeps the figures the table checks.
class Runner
{
public:
    // Keeps a reference, so the processor must outlive the Runner.
    Runner (PluginProcessor& processor, const StabilityCase& c)
        : p (processor),
          block (c.block),
          floatPath (c.floatPath),
          source { c.rate }
    {
        // Memory for the largest block is taken here, outside the counted stretches. Later blocks
        // only use views of it.
        doubleBlock.setSize (2, block);
        floatBlock.setSize (2, block);
    }

    struct Figures
    {
        // Turns false at the first bad sample and stays so. The peak covers the finite samples
        // alone, so both have to be checked.
        bool finite = true;
        double peak = 0.0;
    };

    // Processes `seconds` of a signal; returns whether every sample was finite and the peak.
    Figures run (Signal signal, double seconds)
    {
        Figures figures;
        source.start (signal);
        const auto total = static_cast<long> (seconds * source.rate);
        for (long done = 0; done < total; done += block)
        {
            // The last block may be shorter: 2 s at 44.1 kHz are 88200 samples, which is 172
            // blocks of 512 and one of 136.
            const int n = static_cast<int> (std::min<long> (block, total - done));
            process (n, seconds, figures);
        }
        return figures;
    }

    // Processes silence until the output stays below the limit for `quietSeconds`;
    // answers the seconds it took until the quiet stretch began, or -1.
    double secondsUntilQuiet (double limit, double quietSeconds, double maximumSeconds)
    {
        source.start (Signal::silence);
        const auto quietNeeded = static_cast<long> (quietSeconds * source.rate);
        const auto total = static_cast<long> (maximumSeconds * source.rate);
        // The end of the latest loud block, in samples. It stays 0 if the output is quiet from the
        // start.
        long quietSince = 0;
        Figures figures;
        for (long done = 0; done < total; done += block)
        {
            const int n = static_cast<int> (std::min<long> (block, total - done));
            // The peak is needed per block here, so it is cleared, while the finite flag carries
            // on.
            figures.peak = 0.0;
            // The duration has no effect on silence; any value would do.
            process (n, 1.0, figures);
            if (!figures.finite)
                return -1.0;
            // One loud sample makes its whole block count as loud. If the last loud block of 512
            // starts at 44032 at 44.1 kHz, the quiet stretch begins at 44544, and once 88200 quiet
            // samples have followed, the answer is 44544 / 44100, about 1.01 s.
            if (figures.peak >= limit)
                quietSince = done + n;
            else if (done + n - quietSince >= quietNeeded)
                return static_cast<double> (quietSince) / source.rate;
        }
        // The time ran out. A sample that is not finite gives the same answer earlier.
        return -1.0;
    }

private:
    void process (int n, double seconds, Figures& figures)
    {
        juce::MidiBuffer midi;
        if (floatPath)
        {
            // A view on the stored memory with the true length of this block. It copies no
            // samples, and the output replaces the input in place, so the next fill starts over.
            juce::AudioBuffer<float> view (floatBlock.getArrayOfWritePointers(), 2, n);
            source.fill (view, n, seconds);
            p.processBlock (view, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    measure (static_cast<double> (view.getSample (c, i)), figures);
        }
        else
        {
            juce::AudioBuffer<double> view (doubleBlock.getArrayOfWritePointers(), 2, n);
            source.fill (view, n, seconds);
            p.processBlock (view, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    measure (view.getSample (c, i), figures);
        }
    }

    static void measure (double x, Figures& figures)
    {
        // Tested first because std::max would silently keep the old peak when given a NaN, and an
        // infinity would hide the real level.
        if (!std::isfinite (x))
            figures.finite = false;
        else
            figures.peak = std::max (figures.peak, std::abs (x));
    }

    PluginProcessor& p;
    int block;
    bool floatPath;
    SignalSource source;
    juce::AudioBuffer<double> doubleBlock;
    juce::AudioBuffer<float> floatBlock;
};

void configure (PluginProcessor& p, const StabilityCase& c)
{
    testsupport::switchOffAudioDimming (p);
    // The ceiling of the test is stated for Input and Output at 0 dB, so both are set here
    // whatever their defaults are.
    setParameter (p, ids::input, 0.0f);
    setParameter (p, ids::output, 0.0f);
    setParameter (p, ids::tapeMode, c.tapeOn ? 0.0f : 1.0f);
    setParameter (p, ids::tapeFormula, c.formula);
    setParameter (p, ids::tapeSpeed, c.speed);
    setParameter (p, ids::delaySwitch, c.delay ? 1.0f : 0.0f);
    setParameter (p, ids::delayFeedback, c.feedback);
    // Modulation is on in each row; the table varies its mode and the flange.
    setParameter (p, ids::modulationSwitch, 1.0f);
    setParameter (p, ids::modulationMode, c.modulationMode);
    setParameter (p, ids::flange, c.flange ? 1.0f : 0.0f);
    setParameter (p, ids::hiss, c.hiss);
    setParameter (p, ids::lofiSwitch, c.lofi ? 1.0f : 0.0f);
}

class ChainStability : public testing::TestWithParam<StabilityCase>
{
};
} // namespace

TEST_P (ChainStability, OutputStaysFiniteBoundedAndDiesAway)
{
    const auto& c = GetParam();
    // The parameter does not carry its row number, so the table is searched by name. The loop has
    // no end check and relies on the parameter coming from this same table. Of the 24 rows, the
    // reduced run keeps numbers 0, 4, 8, 12, 16 and 20.
    size_t row = 0;
    while (std::string (stabilityCases[row].name) != c.name)
        ++row;
    // The sanitizer build is several times slower: it runs every fourth row, shorter.
    if (runningUnderSanitizers() && row % 4 != 0)
        GTEST_SKIP() << "reduced table under sanitizers";
    const double seconds = runningUnderSanitizers() ? 0.5 : 2.0;

    PluginProcessor p;
    testsupport::prepareLikeHost (p, c.rate, c.block);
    configure (p, c);
    // Confirms that the settings arrived before any audio runs; otherwise a row could pass while
    // testing other settings.
    ASSERT_EQ (p.getSettingValues().getInt (SettingSlots::tapeModeSlot), c.tapeOn ? 0 : 1);
    ASSERT_EQ (p.getSettingValues().get (177), c.feedback);
    ASSERT_EQ (p.getSettingValues().get (196), c.hiss);

    Runner runner (p, c);
    // +12 dBFS with Input and Output at 0 dB.
    const double ceiling = std::pow (10.0, 12.0 / 20.0);

    // Allocations are counted around the processing only: the checks allocate.
    size_t allocations = 0;
    // Silence comes first, on a fresh processor, and the full-scale square last, so the decay
    // check starts after the square.
    for (auto signal : { Signal::silence, Signal::sweep, Signal::noise, Signal::square })
    {
        Runner::Figures figures;
        {
            // The inner scope ends the counting before the checks. The figures are declared
            // outside it so that they survive.
            AllocationCounter counter;
            figures = runner.run (signal, seconds);
            allocations += counter.count();
        }
        EXPECT_TRUE (figures.finite) << signalName (signal);
        // The ceiling is 10^(12/20), about 3.98, which leaves room above the full-scale input for
        // gain and resonance.
        EXPECT_LE (figures.peak, ceiling)
            << signalName (signal) << ": " << testsupport::toDecibels (figures.peak) << " dBFS";
    }

    if (c.checkDecay)
    {
        // No stuck DC and no oscillation: within 30 s the output falls below -90 dBFS
        // and stays there (checked for 2 s).
        double quietAfter = -1.0;
        {
            AllocationCounter counter;
            // The limit of -90 dBFS is about 0.0000316. The same Runner goes on, so tails from the
            // earlier signals count.
            quietAfter = runner.secondsUntilQuiet (std::pow (10.0, -90.0 / 20.0), 2.0, 30.0);
            allocations += counter.count();
        }
        // Fails on the -1 that stands for a timeout or a sample that is not finite.
        EXPECT_GE (quietAfter, 0.0) << "the output never fell below -90 dBFS for 2 s within 30 s";
        // A quiet stretch of 2 s that fits into 30 s has to begin by 28 s.
        EXPECT_LE (quietAfter, 28.0);
    }

    if (AllocationCounter::isActive())
    {
        // One total for the four signals and the decay run, so a failure does not tell which of
        // them allocated.
        EXPECT_EQ (allocations, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, ChainStability, testing::ValuesIn (stabilityCases),
                          [] (const testing::TestParamInfo<StabilityCase>& row)
                          { return std::string (row.param.name); });

// Looks at the table alone and processes no audio, so it guards the rows even where the sanitizer
// build skips most of them. When a row is removed or edited, this test shows which combination got
// lost.
TEST (ChainStabilityTable, CoversEverySwitchStateRateAndBlockSize)
{
    // True as soon as one row meets the condition.
    auto covers = [] (auto predicate)
    {
        for (const auto& c : stabilityCases)
            if (predicate (c))
                return true;
        return false;
    };
    for (bool state : { false, true })
    {
        EXPECT_TRUE (covers ([=] (const StabilityCase& c) { return c.tapeOn == state; }));
        // The settings are floats holding 0 or 1, so comparing with 1 splits them into two states.
        // A value in between would count as the off state.
        EXPECT_TRUE (covers ([=] (const StabilityCase& c) { return (c.formula == 1.0f) == state; }));
        EXPECT_TRUE (covers ([=] (const StabilityCase& c) { return (c.speed == 1.0f) == state; }));
        EXPECT_TRUE (covers ([=] (const StabilityCase& c) { return c.delay == state; }));
        EXPECT_TRUE (covers ([=] (const StabilityCase& c) { return (c.modulationMode == 1.0f) == state; }));
        EXPECT_TRUE (covers ([=] (const StabilityCase& c) { return c.flange == state; }));
        EXPECT_TRUE (covers ([=] (const StabilityCase& c) { return (c.hiss > 0.0f) == state; }));
        EXPECT_TRUE (covers ([=] (const StabilityCase& c) { return c.lofi == state; }));
        EXPECT_TRUE (covers ([=] (const StabilityCase& c) { return c.floatPath == state; }));
    }
    // Feedback counts only with the delay on, so a row that merely carries the number with the
    // delay off does not satisfy this.
    for (float feedback : { 0.0f, 100.0f })
        EXPECT_TRUE (covers ([=] (const StabilityCase& c) { return c.delay && c.feedback == feedback; }));
    for (double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
        EXPECT_TRUE (covers ([=] (const StabilityCase& c) { return c.rate == rate; })) << rate;
    for (int block : { 1, 17, 64, 512, 4096 })
        EXPECT_TRUE (covers ([=] (const StabilityCase& c) { return c.block == block; })) << block;
    // Both tape paths need a decaying row, since pass-through runs a different, shorter list of
    // stages.
    EXPECT_TRUE (covers ([] (const StabilityCase& c) { return c.checkDecay && c.tapeOn; }));
    EXPECT_TRUE (covers ([] (const StabilityCase& c) { return c.checkDecay && !c.tapeOn; }));
    // Hiss sounds without input and full feedback can keep the delay going, so a row with either
    // could not be expected to fall silent. This catches a decay flag set on such a row.
    for (const auto& c : stabilityCases)
        if (c.checkDecay)
        {
            EXPECT_EQ (c.hiss, 0.0f) << c.name;
            EXPECT_EQ (c.feedback, 0.0f) << c.name;
        }
}
