#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

using testhost::HostedPlugin;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// Renders one buffer through each instance, in host blocks, with every instance on
// its own new audio thread and the threads stepping block by block together. The
// tape model's random sources are per thread, so each render starts them alike.
// Its drift also follows the wall clock (at most every 30 ms): a comparison renders
// one short stretch, a few milliseconds of work, right after the instances sat idle,
// so the drift moves in the first block of both and not again before the stretch ends.
void renderTogether (const std::vector<HostedPlugin*>& hosts, std::vector<juce::AudioBuffer<double>*> buffers)
{
    jassert (hosts.size() == buffers.size());
    std::barrier step (static_cast<std::ptrdiff_t> (hosts.size()));
    std::vector<std::thread> threads;
    for (size_t h = 0; h < hosts.size(); ++h)
        threads.emplace_back (
            [&, h]
            {
                auto& buffer = *buffers[h];
                for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
                {
                    step.arrive_and_wait();
                    const int n = std::min (blockSize, buffer.getNumSamples() - start);
                    juce::AudioBuffer<double> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                                    n);
                    hosts[h]->process (view);
                }
            });
    for (auto& t : threads)
        t.join();
}

// A stereo test signal: a sine on the left and the same sine a little later on
// the right, plus optional noise, at the given peak level.
juce::AudioBuffer<double> signal (int channels, double seconds, double frequency, double amplitude, double noise = 0.0)
{
    const auto n = static_cast<int> (seconds * rate);
    juce::AudioBuffer<double> b (channels, n);
    juce::Random random (11);
    for (int i = 0; i < n; ++i)
    {
        const double phase = juce::MathConstants<double>::twoPi * frequency * i / rate;
        const double r = noise * (random.nextDouble() * 2.0 - 1.0);
        b.setSample (0, i, amplitude * std::sin (phase) + r);
        if (channels > 1)
            b.setSample (1, i, amplitude * std::sin (phase - 0.7) - r);
    }
    return b;
}

juce::AudioBuffer<double> silence (int channels, double seconds)
{
    juce::AudioBuffer<double> b (channels, static_cast<int> (seconds * rate));
    b.clear();
    return b;
}

// Sets a parameter from its value text, as a host's text entry would.
void setText (HostedPlugin& host, const char* id, const juce::String& text)
{
    ASSERT_NE (host.parameter (id), nullptr) << id;
    host.setNormalised (id, host.valueForText (id, text));
}

void setSwitch (HostedPlugin& host, const char* id, bool on)
{
    ASSERT_NE (host.parameter (id), nullptr) << id;
    host.setNormalised (id, on ? 1.0f : 0.0f);
}

// Double precision, so comparisons see the processor's own arithmetic. Prepared while the
// host renders offline, the re-send of the parameters applies the tape switches at once: a
// real-time preparation first fades the output down and up again, on the plug-in's own
// message thread and the wall clock, which a comparison would have to wait out. Back in real
// time, one quiet block each lets the plug-ins hear it.
void prepareAll (const std::vector<HostedPlugin*>& hosts)
{
    std::vector<juce::AudioBuffer<double>> quiet;
    for (auto* h : hosts)
    {
        h->setNonRealtime (true);
        h->prepare (rate, blockSize, true);
        h->setNonRealtime (false);
        quiet.emplace_back (h->plugin().getTotalNumOutputChannels(), blockSize);
        quiet.back().clear();
    }
    std::vector<juce::AudioBuffer<double>*> buffers;
    for (auto& q : quiet)
        buffers.push_back (&q);
    renderTogether (hosts, buffers);
}

// Parameter changes from this thread reach the processors at once. The instances then sit
// idle a little longer than the drift's 30 ms step, so the first block of the next render
// moves the drift in all of them.
void settle()
{
    testhost::pumpMessages (50);
}

double rms (const juce::AudioBuffer<double>& b, int from)
{
    double sum = 0.0;
    long count = 0;
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = from; i < b.getNumSamples(); ++i, ++count)
            sum += b.getSample (c, i) * b.getSample (c, i);
    return count > 0 ? std::sqrt (sum / static_cast<double> (count)) : 0.0;
}

double decibels (double x)
{
    return x > 0.0 ? 20.0 * std::log10 (x) : -400.0;
}

// a - b, sample by sample.
juce::AudioBuffer<double> difference (const juce::AudioBuffer<double>& a, const juce::AudioBuffer<double>& b)
{
    juce::AudioBuffer<double> d (a);
    for (int c = 0; c < d.getNumChannels(); ++c)
        d.addFrom (c, 0, b, c, 0, d.getNumSamples(), -1.0);
    return d;
}

// Amplitude of the component at `frequency` over whole periods from `from` on (channel 0).
double amplitudeAt (const juce::AudioBuffer<double>& b, double frequency, int from)
{
    const auto period = static_cast<int> (std::lround (rate / frequency));
    const int periods = (b.getNumSamples() - from) / period;
    const int n = periods * period;
    double re = 0.0, im = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double phase = juce::MathConstants<double>::twoPi * frequency * (from + i) / rate;
        re += b.getSample (0, from + i) * std::cos (phase);
        im += b.getSample (0, from + i) * std::sin (phase);
    }
    return 2.0 * std::sqrt (re * re + im * im) / n;
}

// One host block of a test signal through both instances together. A block reads the
// dimming gain once: within it, the gain is one number.
std::pair<juce::AudioBuffer<double>, juce::AudioBuffer<double>> renderBlock (HostedPlugin& first, HostedPlugin& second)
{
    juce::AudioBuffer<double> a (2, blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        const double phase = juce::MathConstants<double>::twoPi * 440.0 * i / rate;
        a.setSample (0, i, 0.25 * std::sin (phase));
        a.setSample (1, i, 0.25 * std::sin (phase - 0.7));
    }
    auto b = a;
    renderTogether ({ &first, &second }, { &a, &b });
    return { a, b };
}

// a / b when a is b times one gain, else -1. One gain to 1e-4 of the peak: the tape model's
// drift follows the wall clock, and on a loaded machine it can move in one instance a block
// before the other, which leaves a trace about 1e-6 below the signal; one step of the
// dimming fade is a tenth of it.
double commonGain (const juce::AudioBuffer<double>& a, const juce::AudioBuffer<double>& b)
{
    const double peak = b.getMagnitude (0, b.getNumSamples());
    const double gain = a.getMagnitude (0, a.getNumSamples()) / peak;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::abs (a.getSample (c, i) - gain * b.getSample (c, i)) > 1.0e-4 * peak)
                return -1.0;
    return gain;
}

bool dimmed (double gain)
{
    return gain >= 0.0 && gain < 0.99;
}

struct TransportHead : juce::AudioPlayHead
{
    bool playing = false;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        return info;
    }
};
} // namespace

TEST (HostChain, TapeThroughPassesTheGainsThroughTheShelvesWithoutHissOrDimming)
{
    HostedPlugin host (testhost::builtBundle(), rate, blockSize);
    ASSERT_TRUE (host.isLoaded()) << host.getError();
    prepareAll ({ &host });
    setText (host, "qx_r573_input_sldr", "6");
    setText (host, "qx_r573_output_sldr", "-3");
    setSwitch (host, "qx_r573_hiss_sldr", true); // Hiss 100
    settle();

    const double gain = std::pow (10.0, 3.0 / 20.0);
    const double amplitude = std::pow (10.0, -12.0 / 20.0);
    const auto skip = static_cast<int> (0.1 * rate);

    // Tape blocks first: their calibration switches on the saturation layer, the
    // side high-pass and the limiter, which keep running once the tape is passed through.
    {
        auto tape = signal (2, 0.3, 1000.0, amplitude);
        renderTogether ({ &host }, { &tape });
    }
    setSwitch (host, "qx_r573_tapemode_sldr", true);
    EXPECT_EQ (host.text ("qx_r573_tapemode_sldr"), "THRU");
    EXPECT_EQ (host.text ("qx_r573_input_sldr"), "6.00");
    EXPECT_EQ (host.text ("qx_r573_output_sldr"), "-3.00");

    // How far the output is from the input times both gains, as late as the reported
    // latency, in dB below the signal.
    const int latency = host.latency();
    auto errorAfterTheGains = [&] (double seconds, int from)
    {
        const auto input = signal (2, seconds, 1000.0, amplitude);
        auto output = input;
        renderTogether ({ &host }, { &output });
        juce::AudioBuffer<double> expected (input.getNumChannels(), input.getNumSamples());
        expected.clear();
        for (int c = 0; c < input.getNumChannels(); ++c)
            expected.copyFrom (c, latency, input, c, 0, input.getNumSamples() - latency);
        expected.applyGain (gain);
        const auto error = difference (output, expected);
        return std::pair { decibels (rms (error, from)) - decibels (rms (expected, from)),
                           error.getMagnitude (from, output.getNumSamples() - from) };
    };

    // The switch goes in at the bottom of the dimming fade, on the plug-in's own timers:
    // until then the tape colours the sound far above what is left of it passed through.
    const auto shortSkip = static_cast<int> (0.02 * rate);
    EXPECT_TRUE (testhost::pumpMessagesUntil ([&] { return errorAfterTheGains (0.05, shortSkip).first < -60.0; }))
        << "the tape was never passed through";

    // The shelves sit flat at 0 dB and the stages the calibration left on (the
    // saturation layer about 90 dB below the signal, the side high-pass, the limiter
    // back at 0 dB) change next to nothing: the output is the input times both gains,
    // with the layer's faint trace left in it, as late as the reported latency.
    auto expectGainsOnly = [&] (const char* when)
    {
        const auto [errorDb, largestError] = errorAfterTheGains (0.5, skip);
        EXPECT_LT (errorDb, -70.0) << when;
        EXPECT_GT (errorDb, -120.0) << when << ": the saturation layer no longer runs";
        EXPECT_LT (largestError, 1.0e-3 * amplitude) << when;
    };
    expectGainsOnly ("steady");

    // A tape-setting change fades tape blocks down; passed-through blocks stay undimmed.
    setSwitch (host, "qx_r573_tapemodel_sldr", true);
    {
        auto quiet = silence (2, 0.02);
        renderTogether ({ &host }, { &quiet });
    }
    testhost::pumpMessages (70);
    expectGainsOnly ("during a dimming fade");
    testhost::pumpMessages (600);

    // With LS Gain +10 the low shelf lifts 40 Hz and leaves 5 kHz alone.
    setText (host, "qx_r573_lsgain_sldr", "10");
    for (auto [frequency, lowestDb, highestDb] : { std::tuple { 40.0, 3.0, 6.5 }, std::tuple { 5000.0, -0.1, 0.1 } })
    {
        const auto input = signal (2, 0.5, frequency, amplitude);
        auto output = input;
        renderTogether ({ &host }, { &output });
        const double lift =
            decibels (amplitudeAt (output, frequency, skip)) - decibels (gain * amplitudeAt (input, frequency, skip));
        EXPECT_GE (lift, lowestDb) << frequency;
        EXPECT_LE (lift, highestDb) << frequency;
    }
}

TEST (HostChain, PolarityFlipGivesTheExactNegative)
{
    HostedPlugin flipped (testhost::builtBundle(), rate, blockSize), plain (testhost::builtBundle(), rate, blockSize);
    ASSERT_TRUE (flipped.isLoaded() && plain.isLoaded()) << flipped.getError();
    const std::vector<HostedPlugin*> both { &flipped, &plain };
    prepareAll (both);
    // The busy tape: the delay and lo-fi, whose jitter draws on the per-thread random
    // sources. The hiss stays off: every instance makes hiss of its own (see
    // TwoInstancesMakeUnrelatedHiss), so two instances never cancel exactly with it.
    for (auto* h : both)
    {
        setSwitch (*h, "qx_r573_deciactv_btn", true);
        setSwitch (*h, "qx_r573_lofi_btn", true);
    }
    setSwitch (flipped, "qx_r573_pol_btn", true);
    settle();

    auto a = signal (2, 0.045, 220.0, 0.3, 0.05);
    auto b = a;
    renderTogether (both, { &a, &b });
    ASSERT_GT (b.getMagnitude (0, b.getNumSamples()), 0.05);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (c, i), -b.getSample (c, i)) << c << " " << i;
}

TEST (HostChain, TwoInstancesMakeUnrelatedHiss)
{
    // Two instances loaded together at Hiss 50 on silence, each on its own audio
    // thread: their hiss is uncorrelated, so it adds up as noise does (+3 dB per
    // doubling of instances), not as one signal (+6 dB).
    HostedPlugin first (testhost::builtBundle(), rate, blockSize), second (testhost::builtBundle(), rate, blockSize);
    ASSERT_TRUE (first.isLoaded() && second.isLoaded()) << first.getError();
    const std::vector<HostedPlugin*> both { &first, &second };
    prepareAll (both);
    for (auto* h : both)
        setText (*h, "qx_r573_hiss_sldr", "50");
    settle();

    auto a = signal (2, 2.0, 440.0, 0.0);
    auto b = a;
    renderTogether (both, { &a, &b });
    ASSERT_GT (rms (a, 0), 1.0e-5);
    double meanA = 0.0, meanB = 0.0, ab = 0.0, aa = 0.0, bb = 0.0;
    const double count = 2.0 * a.getNumSamples();
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            meanA += a.getSample (c, i) / count;
            meanB += b.getSample (c, i) / count;
        }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const double x = a.getSample (c, i) - meanA, y = b.getSample (c, i) - meanB;
            ab += x * y;
            aa += x * x;
            bb += y * y;
        }
    EXPECT_LT (std::abs (ab / std::sqrt (aa * bb)), 0.05);
}

TEST (HostChain, ShelfPositionPutsTheShelvesBeforeOrAfterTheTape)
{
    // Gain of the low shelf at 50 Hz as heard at the output, at two input levels.
    // After the tape (SHLF Pos SW 0) the shelf is the last filter before the gains,
    // so its lift is the same at any level; before the tape (1) the lifted signal
    // drives the bands, the saturation and the limiter, so the lift depends on the level.
    auto liftAt = [] (bool preTape, double amplitude)
    {
        HostedPlugin lifted (testhost::builtBundle(), rate, blockSize), flat (testhost::builtBundle(), rate, blockSize);
        EXPECT_TRUE (lifted.isLoaded() && flat.isLoaded());
        const std::vector<HostedPlugin*> both { &lifted, &flat };
        prepareAll (both);
        for (auto* h : both)
            setSwitch (*h, "qx_r573_shelfPos_btn", preTape);
        setText (lifted, "qx_r573_lsgain_sldr", "10");
        settle();

        auto a = signal (2, 1.5, 50.0, amplitude);
        auto b = a;
        renderTogether (both, { &a, &b });
        const auto skip = static_cast<int> (0.5 * rate);
        return decibels (amplitudeAt (a, 50.0, skip)) - decibels (amplitudeAt (b, 50.0, skip));
    };

    const double postQuiet = liftAt (false, 0.01), postLoud = liftAt (false, 0.7);
    const double preQuiet = liftAt (true, 0.01), preLoud = liftAt (true, 0.7);
    EXPECT_GT (postQuiet, 2.0);
    EXPECT_NEAR (postLoud, postQuiet, 0.01);
    EXPECT_GT (std::abs (preLoud - preQuiet), 0.3) << "quiet " << preQuiet << " dB, loud " << preLoud << " dB";
}

TEST (HostChain, HissDimFollowsTheHostTransport)
{
    HostedPlugin hissing (testhost::builtBundle(), rate, blockSize), quiet (testhost::builtBundle(), rate, blockSize);
    ASSERT_TRUE (hissing.isLoaded() && quiet.isLoaded()) << hissing.getError();
    const std::vector<HostedPlugin*> both { &hissing, &quiet };
    TransportHead transport;
    for (auto* h : both)
        h->setPlayHead (&transport);
    prepareAll (both);
    setText (hissing, "qx_r573_hiss_sldr", "50");
    for (auto* h : both)
        setSwitch (*h, "qx_r573_hissdim_sldr", true);
    settle();

    // The hiss is what one instance adds over the other.
    auto hissLevel = [&]
    {
        testhost::pumpMessages (40);
        auto a = signal (2, 0.06, 440.0, 0.1);
        auto b = a;
        renderTogether (both, { &a, &b });
        return decibels (rms (difference (a, b), static_cast<int> (0.01 * rate)));
    };

    transport.playing = false;
    const double stopped = hissLevel();
    transport.playing = true;
    const double playing = hissLevel();
    transport.playing = false;
    const double stoppedAgain = hissLevel();

    // Stopped, the generator runs at its zero level, far below any audible floor.
    EXPECT_LT (stopped, -100.0);
    EXPECT_LT (stoppedAgain, -100.0);
    EXPECT_GT (playing, -90.0);
    EXPECT_GT (playing, stopped + 30.0);

    for (auto* h : both)
    {
        setSwitch (*h, "qx_r573_hissdim_sldr", false);
        h->setPlayHead (nullptr);
    }
    testhost::pumpMessages (100);
}

TEST (HostChain, OfflineRenderingIsNotDimmed)
{
    // Tape SW to THRU while rendering in real time: the switch waits at the bottom of the
    // dimming fade, and until then only the dimming gain sets the two instances apart. The
    // fade runs on the plug-in's own message thread and the wall clock, whatever this thread
    // does, and shows for about 120 ms, from its first step to its floor. An offline block
    // tells something only inside that stretch, so real-time blocks right before and after
    // it show that it was; a machine loaded enough to miss the stretch tries again with new
    // instances.
    bool shown = false;
    for (int attempt = 0; attempt < 10 && !shown; ++attempt)
    {
        SCOPED_TRACE (attempt);
        HostedPlugin changing (testhost::builtBundle(), rate, blockSize),
            steady (testhost::builtBundle(), rate, blockSize);
        ASSERT_TRUE (changing.isLoaded() && steady.isLoaded()) << changing.getError();
        const std::vector<HostedPlugin*> both { &changing, &steady };
        prepareAll (both);

        setSwitch (changing, "qx_r573_tapemode_sldr", true);
        double before = 1.0;
        ASSERT_TRUE (testhost::pumpMessagesUntil (
            [&]
            {
                const auto [a, b] = renderBlock (changing, steady);
                before = commonGain (a, b);
                return before < 0.95;
            }))
            << "the fade did not start";
        if (!dimmed (before) || before < 0.55)
            continue; // the switch went in, or is about to

        for (auto* h : both)
            h->setNonRealtime (true);
        const auto [offline, reference] = renderBlock (changing, steady);
        for (auto* h : both)
            h->setNonRealtime (false);
        // A block that is the other times a gain below 1 was dimmed, whenever it ran.
        const double offlineGain = commonGain (offline, reference);
        ASSERT_FALSE (dimmed (offlineGain)) << "the offline block was dimmed to " << offlineGain;

        const auto [a, b] = renderBlock (changing, steady);
        if (!dimmed (commonGain (a, b)))
            continue; // the switch went in meanwhile

        // Dimmed before and after, the switch still waiting: the offline block ran inside
        // the fade, and it is the undimmed block.
        EXPECT_NEAR (offlineGain, 1.0, 1.0e-4) << "the offline block is not the steady one";
        shown = true;
    }
    EXPECT_TRUE (shown) << "no offline block ran inside a fade with the switch still waiting";
}

TEST (HostChain, MonoLayoutNeverRunsTheWidthStage)
{
    // Stage Focus sets the side gain of the width stage. On a stereo bus it changes the
    // output; on a mono bus, where the width stage never runs, it changes nothing.
    for (const auto& layout : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        const int channels = layout.size();
        SCOPED_TRACE (channels);
        HostedPlugin narrow (testhost::builtBundle(), rate, blockSize), wide (testhost::builtBundle(), rate, blockSize);
        ASSERT_TRUE (narrow.isLoaded() && wide.isLoaded()) << narrow.getError();
        const std::vector<HostedPlugin*> both { &narrow, &wide };
        for (auto* h : both)
            ASSERT_TRUE (h->setLayout (layout, layout));
        prepareAll (both);
        setText (narrow, "qx_r573_widener_sldr", "0");
        setText (wide, "qx_r573_widener_sldr", "2");
        settle();

        auto a = signal (channels, 0.05, 330.0, 0.3, 0.02);
        auto b = a;
        renderTogether (both, { &a, &b });
        bool allFinite = true;
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                allFinite = allFinite && std::isfinite (a.getSample (c, i));
        EXPECT_TRUE (allFinite);
        const double differenceDb = decibels (rms (difference (a, b), 0));
        if (channels == 1)
        {
            EXPECT_EQ (differenceDb, -400.0);
        }
        else
        {
            EXPECT_GT (differenceDb, -60.0);
        }
    }
}
