#include "dsp/ModulationUnit.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

using testsupport::AllocationCounter;

namespace
{
constexpr int blockSize = 256;
const double sampleRates[] = { 44100.0, 48000.0, 96000.0 };

juce::dsp::ProcessSpec specFor (double rate, int channels = 2)
{
    return { rate, static_cast<juce::uint32> (blockSize), static_cast<juce::uint32> (channels) };
}

// Feeds a rising ramp (one step per sample) through the unit. With the wet
// proportion m the output is n - m * delay(n), since linear interpolation of a
// ramp is exact, so the delay applied at each sample can be read back.
class DelayProbe
{
public:
    DelayProbe (ModulatedDelay& unitToProbe, int channels = 2)
        : unit (unitToProbe),
          buffer (channels, blockSize)
    {
    }

    // Returns the delay (in samples) of channel 0 for each sample of the next `samples`.
    std::vector<double> run (int samples, double wetProportion = 1.0)
    {
        std::vector<double> delays;
        delays.reserve (static_cast<size_t> (samples));
        while (static_cast<int> (delays.size()) < samples)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, position + i);
            unit.process (buffer);
            for (int i = 0; i < blockSize; ++i)
                delays.push_back ((position + i - buffer.getSample (0, i)) / wetProportion);
            position += blockSize;
        }
        delays.resize (static_cast<size_t> (samples));
        return delays;
    }

    juce::AudioBuffer<double>& lastBlock() noexcept { return buffer; }

private:
    ModulatedDelay& unit;
    juce::AudioBuffer<double> buffer;
    double position = 0.0;
};

double mean (const std::vector<double>& v)
{
    return std::accumulate (v.begin(), v.end(), 0.0) / static_cast<double> (v.size());
}

// The lines glide towards each new target by the fraction s per sample, a one-pole
// low-pass: a delay swinging at frequency f comes out scaled by |H| at that frequency.
double glideGain (double s, double frequency, double sampleRate)
{
    const double w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    const std::complex<double> h = s / (1.0 - (1.0 - s) * std::polar (1.0, -w));
    return std::abs (h);
}
} // namespace

namespace
{
struct SineProbe : ModulatedDelay
{
    using ModulatedDelay::SineLfo;
};
} // namespace

TEST (ModulationUnit, LfoGivesWhatJuceOscillatorGivesScaledByTheDepth)
{
    // The oscillator adds its output into a cleared block that is then scaled by the
    // depth; the LFO writes sine x depth. Frequency ramps, forced jumps, resets and
    // blocks of several lengths, at two rates. The phases are the oscillator's exactly;
    // the LFO's own sine lies within 2.4e-16 of the exact one and the library's within
    // about 1.1e-16, so the two differ by at most about 4.5e-16 x depth after the
    // scaling (3.7e-16 x depth the largest seen here).
    for (const double rate : { 44100.0, 96000.0 })
    {
        const juce::dsp::ProcessSpec spec { rate, 512, 1 };
        juce::dsp::Oscillator<double> reference ([] (double x) { return std::sin (x); });
        SineProbe::SineLfo lfo;
        reference.setFrequency (440.0, true);
        lfo.setFrequency (440.0, true);
        reference.prepare (spec);
        lfo.prepare (spec);

        juce::AudioBuffer<double> expected (1, 512);
        std::vector<double> got (512);
        for (int block = 0; block < 200; ++block)
        {
            if (block % 50 == 10)
            {
                reference.setFrequency (1.88 + block * 0.1);
                lfo.setFrequency (1.88 + block * 0.1);
            }
            if (block == 120)
            {
                reference.setFrequency (20.0, true);
                lfo.setFrequency (20.0, true);
            }
            if (block == 160)
            {
                reference.reset();
                lfo.reset();
            }
            const int n = 1 + (block * 97) % 512;
            const double depth = 0.05 + 0.001 * block;
            auto b = juce::dsp::AudioBlock<double> (expected).getSubBlock (0, static_cast<size_t> (n));
            b.clear();
            reference.process (juce::dsp::ProcessContextReplacing<double> (b));
            b.multiplyBy (depth);
            lfo.render (got.data(), n, depth);
            for (int i = 0; i < n; ++i)
            {
                ASSERT_NEAR (got[static_cast<size_t> (i)], expected.getSample (0, i), 5.0e-16 * depth)
                    << rate << " block " << block << " i " << i;
            }
            ASSERT_EQ (lfo.getFrequency(), reference.getFrequency());
        }
    }
}

TEST (ModulationUnit, PercentagesMapOntoDepthAndRate)
{
    const struct
    {
        bool wide;
        float depthPercent, ratePercent;
        double depth, rate;
    } cases[] = {
        { false, 0.0f, 0.0f, 0.0394, 1.88 },   { false, 100.0f, 100.0f, 0.1, 5.0 },
        { false, 50.0f, 50.0f, 0.0697, 3.44 }, { false, 10.0f, 10.0f, 0.04546, 2.192 },
        { true, 0.0f, 0.0f, 0.0394, 1.88 },    { true, 100.0f, 100.0f, 1.0, 20.0 },
        { true, 50.0f, 50.0f, 0.5197, 10.94 }, { true, 10.0f, 25.0f, 0.13546, 6.41 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.wide << " " << c.depthPercent << " " << c.ratePercent);
        ModulationUnit unit;
        unit.setFlange (c.wide);
        unit.setDepthPercent (c.depthPercent);
        unit.setRatePercent (c.ratePercent);
        unit.updateMapping();
        EXPECT_NEAR (unit.getDepth(), c.depth, 1.0e-6);
        EXPECT_NEAR (unit.getRate(), c.rate, 1.0e-5);
        EXPECT_EQ (unit.isFlange(), c.wide);

        // The same mapping holds once prepared.
        unit.prepare (specFor (48000.0));
        EXPECT_NEAR (unit.getDepth(), c.depth, 1.0e-6);
        EXPECT_NEAR (unit.getRate(), c.rate, 1.0e-5);
    }

    // A new unit sits at 0 % depth and 100 % rate in the narrow range.
    ModulationUnit fresh;
    EXPECT_EQ (fresh.getDepthPercent(), 0.0f);
    EXPECT_EQ (fresh.getRatePercent(), 100.0f);
    fresh.prepare (specFor (44100.0));
    EXPECT_NEAR (fresh.getDepth(), 0.0394, 1.0e-7);
    EXPECT_NEAR (fresh.getRate(), 5.0, 1.0e-6);
}

TEST (ModulationUnit, PrepareSetsCentreDelayMixAndLines)
{
    for (double rate : sampleRates)
    {
        SCOPED_TRACE (rate);
        ModulationUnit unit;
        unit.setMix (0.3);
        unit.setDelayMs (7.0);
        unit.prepare (specFor (rate));

        EXPECT_EQ (unit.getDelayMs(), 1.1);
        EXPECT_EQ (unit.getMix(), 1.0);
        EXPECT_FALSE (unit.isBypassed());
        for (const auto* line : { &unit.getLeftLine(), &unit.getRightLine() })
        {
            EXPECT_EQ (line->getBufferSize(), static_cast<int> (std::floor (0.2 * rate)) + 1);
            EXPECT_NEAR (line->getMaximumDelayMs(), 200.0f, 1.0e-3f);
            EXPECT_NEAR (line->getSmoothing(), 0.0008317f, 1.0e-9f);
        }
    }
}

TEST (ModulationUnit, MeasuredDelaySwingFollowsTheGlideOfTheLines)
{
    // Centre 1.1 ms; the LFO swings the target by +/- depth of it; the lines' glide
    // (0.0008317 per sample) scales the swing down more the faster the LFO runs, so a
    // full depth at 20 Hz covers far less than the nominal 0 to 2.2 ms.
    const struct
    {
        bool wide;
        float depthPercent, ratePercent;
        double mix;
    } cases[] = {
        { false, 0.0f, 100.0f, 1.0 },  // 0.0394 at 5 Hz: +/- 3.94 % of 1.1 ms before the glide
        { false, 100.0f, 0.0f, 1.0 },  // 0.1 at 1.88 Hz
        { true, 100.0f, 100.0f, 1.0 }, // 1.0 at 20 Hz
        { true, 100.0f, 0.0f, 0.5 },   // flanging: full depth, half wet
        { true, 60.0f, 40.0f, 1.0 },
    };

    for (double rate : sampleRates)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, wide " << c.wide << ", depth " << c.depthPercent
                                             << " %, rate " << c.ratePercent << " %, mix " << c.mix);
            ModulationUnit unit;
            unit.setFlange (c.wide);
            unit.setDepthPercent (c.depthPercent);
            unit.setRatePercent (c.ratePercent);
            unit.prepare (specFor (rate));
            unit.setMix (c.mix);

            DelayProbe probe (unit);
            probe.run (static_cast<int> (rate),
                       c.mix); // ramps, the glide's start from 0 and the mixer settle
            const auto delays = probe.run (static_cast<int> (1.2 * rate), c.mix);

            const double centre = 1.1 * rate / 1000.0;
            const double swing =
                centre * unit.getDepth() * glideGain (unit.getLeftLine().getSmoothing(), unit.getRate(), rate);
            const auto [lo, hi] = std::minmax_element (delays.begin(), delays.end());

            // The mean over whole LFO periods sits on the centre.
            const double period = rate / unit.getRate();
            const auto wholePeriods =
                static_cast<long> (std::round (std::floor (static_cast<double> (delays.size()) / period) * period));
            EXPECT_NEAR (mean ({ delays.begin(), delays.begin() + wholePeriods }), centre, 0.001 * centre + 0.005);
            EXPECT_NEAR (*hi - centre, swing, 0.005 * swing + 0.01);
            EXPECT_NEAR (centre - *lo, swing, 0.005 * swing + 0.01);

            // Stereo blocks move both channels alike.
            const auto& last = probe.lastBlock();
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (last.getSample (0, i), last.getSample (1, i)) << i;
        }
}

TEST (ModulationUnit, BypassedUnitPassesTheInputAfterTheMixerRamp)
{
    for (double rate : sampleRates)
    {
        SCOPED_TRACE (rate);
        ModulationUnit unit;
        unit.setFlange (true);
        unit.setDepthPercent (100.0f);
        unit.prepare (specFor (rate));

        std::mt19937 rng (5);
        std::uniform_real_distribution<double> dist (-1.0, 1.0);
        juce::AudioBuffer<double> block (2, blockSize), input (2, blockSize);
        const auto processNoise = [&]
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    input.setSample (c, i, dist (rng));
            block.makeCopyOf (input, true);
            unit.process (block);
        };
        const auto blockEqualsInput = [&]
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    if (block.getSample (c, i) != input.getSample (c, i))
                        return false;
            return true;
        };

        for (int b = 0; b < 20; ++b)
            processNoise();
        EXPECT_FALSE (blockEqualsInput());

        unit.setBypassed (true);
        // The 50 ms volume ramps start with the next block.
        const int rampBlocks = static_cast<int> (std::ceil (0.05 * rate / blockSize));
        for (int b = 0; b < rampBlocks; ++b)
            processNoise();
        for (int b = 0; b < 10; ++b)
        {
            processNoise();
            EXPECT_TRUE (blockEqualsInput()) << b;
        }

        unit.setBypassed (false);
        unit.updateMapping();
        for (int b = 0; b < rampBlocks + 2; ++b)
            processNoise();
        EXPECT_FALSE (blockEqualsInput());
    }
}

TEST (ModulationUnit, MonoIsModulatedOnChannelZeroAndFurtherChannelsPassUndelayed)
{
    for (int preparedChannels : { 1, 2 })
    {
        SCOPED_TRACE (preparedChannels);
        ModulationUnit mono;
        mono.prepare (specFor (48000.0, preparedChannels));
        DelayProbe probe (mono, 1);
        probe.run (48000);
        EXPECT_NEAR (mean (probe.run (19200)), 1.1 * 48.0, 0.05);
    }

    ModulationUnit unit;
    unit.prepare (specFor (48000.0, 2));
    DelayProbe probe (unit, 3);
    const auto delays = probe.run (48000);
    EXPECT_NEAR (mean (std::vector<double> (delays.end() - 9600, delays.end())), 1.1 * 48.0, 0.1);
    auto& last = probe.lastBlock();
    const double first = 48000.0 - blockSize + (48000 % blockSize == 0 ? 0 : blockSize - 48000 % blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        EXPECT_EQ (last.getSample (2, i), first + i) << i;
        EXPECT_EQ (last.getSample (1, i), last.getSample (0, i)) << i;
    }
}

TEST (ModulationUnit, LongBlocksMatchBlocksOfThePreparedSize)
{
    ModulationUnit whole, parts;
    for (auto* u : { &whole, &parts })
    {
        u->setFlange (true);
        u->setDepthPercent (80.0f);
        u->prepare (specFor (44100.0));
    }

    juce::AudioBuffer<double> longBlock (2, 3 * blockSize), shortBlock (2, blockSize);
    for (int round = 0; round < 10; ++round)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 3 * blockSize; ++i)
                longBlock.setSample (c, i, std::sin (0.01 * (round * 3 * blockSize + i)) * (c + 1));

        juce::AudioBuffer<double> expected (2, 3 * blockSize);
        for (int part = 0; part < 3; ++part)
        {
            for (int c = 0; c < 2; ++c)
                shortBlock.copyFrom (c, 0, longBlock, c, part * blockSize, blockSize);
            parts.process (shortBlock);
            for (int c = 0; c < 2; ++c)
                expected.copyFrom (c, part * blockSize, shortBlock, c, 0, blockSize);
        }
        whole.process (longBlock);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 3 * blockSize; ++i)
                ASSERT_EQ (longBlock.getSample (c, i), expected.getSample (c, i)) << round << " " << c << " " << i;
    }
}

TEST (ModulationUnit, ExtremeSettingsStayInsideTheLinesAndFinite)
{
    // Centre delays beyond the lines, depths beyond 1 and very fast LFOs push the
    // delay against both ends of the lines; the sanitizer build checks every read.
    const struct
    {
        double delayMs, depth, rate;
    } cases[] = {
        { 500.0, 1.0, 20.0 }, { 1.1, 40.0, 20000.0 }, { 150.0, 3.0, 0.5 }, { -5.0, 1.0, 5.0 }, { 0.0, 0.0, 0.0 }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.delayMs);
        ModulatedDelay unit;
        unit.prepare ({ 8000.0, 64, 2 });
        unit.setDelayMs (c.delayMs);
        unit.setDepth (c.depth);
        unit.setRate (c.rate);

        std::mt19937 rng (9);
        std::uniform_real_distribution<double> dist (-1.0, 1.0);
        juce::AudioBuffer<double> block (2, 64);
        for (int b = 0; b < 600; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 64; ++i)
                    block.setSample (ch, i, dist (rng));
            unit.process (block);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 64; ++i)
                    ASSERT_LE (std::abs (block.getSample (ch, i)), 1.0 + 1.0e-6) << b;
        }
    }

    // Before prepare, a block is left as it is.
    ModulationUnit unprepared;
    juce::AudioBuffer<double> block (2, 32);
    block.clear();
    block.setSample (0, 3, 0.5);
    unprepared.process (block);
    EXPECT_EQ (block.getSample (0, 3), 0.5);
}

TEST (ModulationUnit, ProcessingAndSettingChangesDoNotAllocate)
{
    ModulationUnit unit;
    unit.setFlange (true);
    unit.prepare (specFor (48000.0));
    juce::AudioBuffer<double> block (2, blockSize), mono (1, blockSize / 2);
    block.clear();
    mono.clear();

    AllocationCounter counter;
    for (int b = 0; b < 200; ++b)
    {
        unit.setDepthPercent (static_cast<float> (b % 100));
        unit.setRatePercent (static_cast<float> ((b * 7) % 100));
        unit.updateMapping();
        unit.setMix (b % 2 == 0 ? 1.0 : 0.5);
        unit.setBypassed (b % 50 == 49);
        unit.process (block);
        unit.process (mono);
    }
    if (AllocationCounter::isActive())
    {
        EXPECT_EQ (counter.count(), 0u);
    }
}
