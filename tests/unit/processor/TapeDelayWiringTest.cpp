/*
 * Checks how the processor sets up and drives its two tape delays: what preparation leaves in
 * them, where the first echo lands, how repeats decay, and that no old sound returns after a rest
 * or a switch-off. The tests prepare a fresh processor, and where they change settings they send
 * them through parameterChanged. Some then run the delay by itself, advancing the blend for a
 * block before processing that block in place. Two go through processBlock instead, one to measure
 * the chain's output on silence and one to count allocations while a second thread changes
 * settings.
 */
#include "processor/PluginProcessor.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ChainTestUtils.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using testsupport::prepareLikeHost;

// With blend target and feedback at zero, the second delay must hand noise through bit for bit
// once its blend has faded out. Running at two rates shows that the fade is bound to time and not
// to a number of samples.
TEST (TapeDelayWiring, SecondDelayPassesTheSignalAfterItsFirst60Milliseconds)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        PluginProcessor p;
        prepareLikeHost (p, rate, 256);
        auto& delay = p.getTapeDelay2();
        EXPECT_EQ (delay.getBlendTarget(), 0.0);
        EXPECT_EQ (delay.getFeedback(), 0.0f);

        juce::Random r (5);
        // 0.2 s rounded down to whole blocks: 34 at 44.1 kHz and 75 at 96 kHz, which leaves many
        // blocks to compare after the fade.
        const int blocks = static_cast<int> (rate * 0.2 / 256);
        for (int b = 0; b < blocks; ++b)
        {
            juce::AudioBuffer<double> in (2, 256);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    in.setSample (c, i, r.nextDouble() - 0.5);
            auto out = in;
            delay.advanceBlend (256);
            delay.process (out);
            // Blocks that begin before 60 ms are processed, since the blend must advance, but not
            // compared. The limit is 2646 samples at 44.1 kHz, so block 11 (from sample 2816) is
            // the first one checked; at 96 kHz it is block 23.
            if (b * 256 < 0.06 * rate)
                continue;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    ASSERT_EQ (out.getSample (c, i), in.getSample (c, i)) << rate << " " << b << " " << i;
        }
    }
}

// The second delay reads at its longest delay while its blend fades out after a start,
// which the line must outlast; the first delay keeps the whole 18 s the DLY time can ask.
TEST (TapeDelayWiring, OnlyTheFirstDelayHoldsAnEighteenSecondLine)
{
    for (const double rate : { 48000.0, 192000.0 })
    {
        PluginProcessor p;
        prepareLikeHost (p, rate, 512);
        EXPECT_EQ (p.getTapeDelay1().getBBDelay().getMaxDelaySamples(), std::floor (18.0 * rate));
        const double second = p.getTapeDelay2().getBBDelay().getMaxDelaySamples();
        // Together the two bounds keep the second line between 11520 and 48000 samples at 48 kHz:
        // long enough to outlast the fade, yet far from the memory of an 18 s line.
        EXPECT_LT (second, 1.0 * rate);
        EXPECT_GT (second, 0.06 * rate * 4.0); // well beyond the fade-out
    }
}

TEST (TapeDelayWiring, PreparationConfiguresBothDelays)
{
    PluginProcessor p;
    prepareLikeHost (p, 48000.0, 512);
    for (auto* delay : { &p.getTapeDelay1(), &p.getTapeDelay2() })
    {
        EXPECT_EQ (delay->getSaturator().getDrive(), 0.0f);
        // The offset target rests at 1.0 and not at 0, in both delays.
        EXPECT_EQ (delay->getOffsetDelay (0).getDelayTarget(), 1.0);
    }
    EXPECT_EQ (p.getTapeDelay2().getLowPassFrequency(), 21000.0);
    EXPECT_EQ (p.getTapeDelay2().getHighPassFrequency(), 1.0);
}

namespace
{
// Runs an impulse through tapeDelay1 as the chain will, after the DLY parameters
// have gone through the parameter-change path, and returns channel 0.
std::vector<double> delayImpulseResponse (float feedback, float offsetPercent, double seconds)
{
    constexpr double rate = 44100.0;
    constexpr int block = 256;
    PluginProcessor p;
    prepareLikeHost (p, rate, block);
    p.parameterChanged (ids::delayRate, 1.0f); // "15 Ips"
    p.parameterChanged (ids::delayBlend, 100.0f);
    p.parameterChanged (ids::delayFeedback, feedback);
    p.parameterChanged (ids::delayOffset, offsetPercent);
    // The switch goes last, so the delay is turned on with rate, blend, feedback and offset
    // already given to it.
    p.parameterChanged (ids::delaySwitch, 1.0f);

    auto& delay = p.getTapeDelay1();
    std::vector<double> out;
    juce::AudioBuffer<double> b (2, block);
    // Rounded down to whole blocks, so the response can be shorter than asked: 0.5 s gives 86
    // blocks, 22016 samples instead of 22050.
    const int blocks = static_cast<int> (seconds * rate / block);
    for (int n = 0; n < blocks; ++n)
    {
        // The buffer still holds the last block's output. Without the clear, that output would go
        // in again as new input and look like feedback.
        b.clear();
        if (n == 0)
        {
            b.setSample (0, 0, 0.5);
            b.setSample (1, 0, 0.5);
        }
        delay.advanceBlend (block);
        p.runTapeDelay1 (b, true);
        for (int i = 0; i < block; ++i)
            out.push_back (b.getSample (0, i));
    }
    return out;
}

// Finds the largest magnitude in [from, to), the earliest one on a tie because the comparison is
// strict. The end is clipped to the response, but the start is not: with from at or past the end
// nothing is read and from itself comes back, so a caller that indexes with the result must start
// inside the response.
size_t peakIndex (const std::vector<double>& x, size_t from, size_t to)
{
    size_t best = from;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        if (std::abs (x[i]) > std::abs (x[best]))
            best = i;
    return best;
}
} // namespace

TEST (TapeDelayWiring, FirstSwitchOnPlaysTheSetDelayAtOnce)
{
    for (float offset : { 0.0f, 5.0f })
    {
        const auto out = delayImpulseResponse (0.0f, offset, 0.5);
        // In samples, the 15 Ips delay is 5512.5 and each offset percent adds 10 ms: 5 % is 2205
        // more, so the echo is due at 7717.5.
        const double expected = offset / 100.0 * 44100.0 + 0.125 * 44100.0;
        // The search starts at sample 1000 so that whatever the impulse leaves at the very start
        // is not taken for the echo.
        const auto at = peakIndex (out, 1000, out.size());
        // 44.1 samples are 1 ms.
        EXPECT_NEAR (static_cast<double> (at), expected, 44.1) << offset;
        EXPECT_GT (std::abs (out[at]), 0.01);
        // Without feedback there is no second echo.
        const auto later = peakIndex (out, at + 300, out.size());
        // The second search began 300 samples (6.8 ms) after the echo, so that the echo's own tail
        // does not count. What remains must lie 26 dB below it.
        EXPECT_LT (std::abs (out[later]), std::abs (out[at]) * 0.05) << later;
    }
}

TEST (TapeDelayWiring, FeedbackGivesDecayingRepeatsAtTheSameSpacing)
{
    const auto out = delayImpulseResponse (50.0f, 0.0f, 1.0);
    const size_t spacing = static_cast<size_t> (0.125 * 44100.0);
    // Each window reaches 300 samples to either side of its expected place, and the later ones
    // start from the peak just found, so small deviations do not add up against a fixed grid.
    const auto first = peakIndex (out, spacing - 300, spacing + 300);
    const auto second = peakIndex (out, first + spacing - 300, first + spacing + 300);
    const auto third = peakIndex (out, second + spacing - 300, second + spacing + 300);
    // The windows put each peak at least 5212 samples after the one before, so these unsigned
    // differences cannot wrap.
    EXPECT_NEAR (static_cast<double> (second - first), static_cast<double> (spacing), 44.1);
    EXPECT_NEAR (static_cast<double> (third - second), static_cast<double> (spacing), 44.1);
    EXPECT_GT (std::abs (out[first]), std::abs (out[second]));
    EXPECT_GT (std::abs (out[second]), std::abs (out[third]));
    // Decay alone would also hold for a third peak of almost nothing; the floor of 1e-5 (-100 dB)
    // demands a real repeat.
    EXPECT_GT (std::abs (out[third]), 1e-5);
}

namespace
{
// Uniform noise between -level and level on both channels. The generator is drawn from even at
// level 0, so a silent block advances it as far as a loud one.
juce::AudioBuffer<double> noiseBlock (juce::Random& r, int samples, double level)
{
    juce::AudioBuffer<double> b (2, samples);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, level * (r.nextDouble() * 2.0 - 1.0));
    return b;
}

double peakOf (const juce::AudioBuffer<double>& b)
{
    double peak = 0.0;
    for (int c = 0; c < b.getNumChannels(); ++c)
        peak = std::max (peak, static_cast<double> (b.getMagnitude (c, 0, b.getNumSamples())));
    return peak;
}
} // namespace

TEST (TapeDelayWiring, RaisingTheBlendOnSilenceAfterARestPlaysNothingOld)
{
    // 1 s of noise at DLY Blend 0, 2 s of silence, then Blend 100 on silence: the
    // lines ran all along and hold only silence. A delay that had stopped while the
    // blend rested would play the noise back.
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    PluginProcessor p;
    prepareLikeHost (p, rate, block);
    p.parameterChanged (ids::delayRate, 0.0f); // "7.5 Ips", 0.25 s
    p.parameterChanged (ids::delayFeedback, 40.0f);
    p.parameterChanged (ids::delayBlend, 0.0f);
    p.parameterChanged (ids::delaySwitch, 1.0f);
    auto& delay = p.getTapeDelay1();
    // A blend of 0 set by the parameter must not count as fixed at zero, since it can rise again
    // and the lines have to keep running for that. The second delay's blend is fixed.
    EXPECT_FALSE (delay.isBlendFixedAtZero());
    EXPECT_TRUE (p.getTapeDelay2().isBlendFixedAtZero());

    juce::Random r (7);
    const auto run = [&] (juce::AudioBuffer<double>& b)
    {
        delay.advanceBlend (block);
        p.runTapeDelay1 (b, true);
    };
    // 187 blocks, just under a second. The loop below runs 561 of them, of which the first 187
    // carry noise.
    const int second = static_cast<int> (rate / block);
    for (int n = 0; n < 3 * second; ++n)
    {
        auto b = noiseBlock (r, block, n < second ? 0.5 : 0.0);
        run (b);
    }

    p.parameterChanged (ids::delayBlend, 100.0f);
    double peak = 0.0;
    // Close to 1 s of watching is nearly four trips through the 0.25 s delay, so anything still
    // held in the line would have come out by the end.
    for (int n = 0; n < second; ++n)
    {
        juce::AudioBuffer<double> b (2, block);
        b.clear();
        run (b);
        peak = std::max (peak, peakOf (b));
    }
    EXPECT_LT (peak, 1.0e-6) << testsupport::toDecibels (peak) << " dBFS";
}

TEST (TapeDelayWiring, SwitchingTheDelayOnAgainReplaysNothingFromItsLastUse)
{
    // Noise with DLY SW on, 5 s with it off, then on again on silence: until new input
    // has travelled through the delay, the output stays at the floor the chain gives
    // on silence (its hiss), as the last second with the delay off measured it.
    constexpr double rate = 44100.0;
    constexpr int block = 512;
    PluginProcessor p;
    prepareLikeHost (p, rate, block);
    // A dimming fade would scale the output and blur both the floor and the peak measured below.
    testsupport::switchOffAudioDimming (p);
    p.parameterChanged (ids::delayRate, 1.0f); // "15 Ips", 0.125 s
    p.parameterChanged (ids::delayFeedback, 60.0f);
    p.parameterChanged (ids::delayBlend, 100.0f);
    p.parameterChanged (ids::delaySwitch, 1.0f);
    p.parameterChanged (ids::hiss, 30.0f);

    juce::Random r (3);
    juce::MidiBuffer midi;
    const int second = static_cast<int> (rate / block);
    for (int n = 0; n < second; ++n)
    {
        auto b = noiseBlock (r, block, 0.5);
        p.processBlock (b, midi);
    }

    p.parameterChanged (ids::delaySwitch, 0.0f);
    double floor = 0.0;
    for (int n = 0; n < 5 * second; ++n)
    {
        juce::AudioBuffer<double> b (2, block);
        b.clear();
        p.processBlock (b, midi);
        // Four seconds go by unmeasured so that the noise and its repeats have died away;
        // otherwise their tail would raise the floor and make the final check too lenient.
        if (n >= 4 * second)
            floor = std::max (floor, peakOf (b));
    }

    p.parameterChanged (ids::delaySwitch, 1.0f);
    double peak = 0.0;
    // 43 blocks are about 0.5 s, four times the delay time, enough for a stale line to play out.
    for (int n = 0; n < second / 2; ++n)
    {
        juce::AudioBuffer<double> b (2, block);
        b.clear();
        p.processBlock (b, midi);
        peak = std::max (peak, peakOf (b));
    }
    // Two stretches of hiss need not peak at the same height, hence the factor of two (6 dB). The
    // fixed 1.0e-6 keeps the limit above zero should the floor be silent.
    EXPECT_LE (peak, std::max (2.0 * floor, 1.0e-6))
        << testsupport::toDecibels (peak) << " dBFS against a floor of " << testsupport::toDecibels (floor);
}

TEST (TapeDelayWiring, DelayParametersFromAnotherThreadWhileBlocksRunAllocateNothing)
{
    // The editor's knob drags reach the delay on the message thread while the host's
    // audio thread runs blocks with DLY SW on.
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    PluginProcessor p;
    prepareLikeHost (p, rate, block);
    p.parameterChanged (ids::delaySwitch, 1.0f);

    // The identifiers made before counting: the host hands them over as they are.
    const juce::String rateId (ids::delayRate), feedbackId (ids::delayFeedback), offsetId (ids::delayOffset),
        blendId (ids::delayBlend), lowPassId (ids::delayLowPass), highPassId (ids::delayHighPass);
    std::atomic<bool> done { false };
    std::atomic<int> rounds { 0 };
    // It needs no atomic: the thread writes it once at its end and the test reads it after join,
    // which orders the two.
    std::size_t changeAllocations = 0;
    std::thread knobs (
        [&]
        {
            // Counting starts once the thread is up, so the cost of launching it stays out of the
            // total.
            testsupport::AllocationCounter counter;
            for (int round = 0; !done.load(); ++round)
            {
                // step climbs from 0.0 to 1.0 in tenths over 11 rounds while the rate goes through
                // 0, 1 and 2. As 11 and 3 share no factor, 33 rounds meet every pairing.
                const auto step = static_cast<float> (round % 11) / 10.0f;
                p.parameterChanged (rateId, static_cast<float> (round % 3));
                p.parameterChanged (feedbackId, 100.0f * step);
                p.parameterChanged (offsetId, 10.0f * step);
                p.parameterChanged (blendId, 100.0f * (1.0f - step));
                p.parameterChanged (lowPassId, 2000.0f + 18000.0f * step);
                p.parameterChanged (highPassId, 10.0f + 300.0f * step);
                rounds.store (round + 1);
            }
            changeAllocations = counter.count();
        });
    // Without this wait the blocks could all be done before the knob thread made its first change.
    while (rounds.load() == 0)
        std::this_thread::yield();

    juce::Random r (17);
    // The buffers allocate when they are made, so the input is built before the counter exists.
    std::vector<juce::AudioBuffer<double>> input;
    for (int n = 0; n < 150; ++n)
        input.push_back (noiseBlock (r, block, 0.3));
    juce::MidiBuffer midi;
    // One flag gathers the result, since a failing assertion inside the counted scope could
    // allocate and spoil the count.
    bool finite = true;
    std::size_t audioAllocations = 0;
    {
        testsupport::AllocationCounter counter;
        for (auto& b : input)
        {
            p.processBlock (b, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    finite = finite && std::isfinite (b.getSample (c, i));
        }
        audioAllocations = counter.count();
    }
    done.store (true);
    knobs.join();

    // One round was needed to get past the wait above; a second shows that the changes went on
    // afterwards.
    EXPECT_GT (rounds.load(), 1);
    EXPECT_TRUE (finite);
    // Where the counter is not active its numbers prove nothing, so they are left unchecked.
    if (testsupport::AllocationCounter::isActive())
    {
        EXPECT_EQ (changeAllocations, 0u);
        EXPECT_EQ (audioAllocations, 0u);
    }
}
