// Low frequencies through the whole chain at high sample rates sound as they do at 44.1 and
// 48 kHz: the same level of the tone, and no tones below it (the tape stage's dynamic bands and
// calibration keep moving their low filters, and a glide or a level history that behaved
// differently at high rates would show here first).

#include "processor/PluginProcessor.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ChainTestUtils.h"
#include "tests/support/FilterMeasurement.h"
#include "tests/support/PresetTestFolder.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
constexpr int blockSize = 512;
// The tape stage starts from its hottest calibration and its filters glide in; by then the
// level history has filled. The measured stretch holds a whole number of periods of the tone
// and of each tone below it that is looked for.
constexpr double settleSeconds = 1.5, measureSeconds = 2.0;

struct Signal
{
    double hz, dBFS;
};

struct Measured
{
    double toneDb;   // level of the tone in the output, dBFS
    double belowDbc; // the strongest of the tones at 1/4, 1/2 and 3/4 of it, against it
};

// A stereo sine through a fresh processor at the default settings (tape on, "456", 15 ips).
Measured render (double rate, const Signal& s)
{
    testsupport::ScopedDocumentsFolder documents;
    PluginProcessor p;
    testsupport::prepareLikeHost (p, rate, blockSize);
    testsupport::switchOffAudioDimming (p);

    const double amplitude = std::pow (10.0, s.dBFS / 20.0);
    const int first = static_cast<int> (std::lround (settleSeconds * rate));
    const int total = first + static_cast<int> (std::lround (measureSeconds * rate));
    juce::AudioBuffer<double> block (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<double> left;
    left.reserve (static_cast<size_t> (total + blockSize));
    for (int start = 0; start < total; start += blockSize)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (c, i, amplitude * std::sin (2.0 * pi * s.hz * (start + i) / rate));
        p.processBlock (block, midi);
        for (int i = 0; i < blockSize; ++i)
            left.push_back (block.getSample (0, i));
    }

    const int n = total - first;
    const double* y = left.data() + first;
    const double tone = testsupport::fitAmplitude (y, n, first, s.hz, rate);
    double below = 0.0;
    for (double share : { 0.25, 0.5, 0.75 })
        below = std::max (below, testsupport::fitAmplitude (y, n, first, s.hz * share, rate));
    return { testsupport::toDecibels (tone), testsupport::toDecibels (below) - testsupport::toDecibels (tone) };
}
} // namespace

TEST (HighRateResponse, LowFrequenciesMatchTheBaseRatesWithoutTonesBelowThem)
{
    // Each high rate is held to the base rate of its family.
    const std::pair<double, double> rates[] = {
        { 88200.0, 44100.0 }, { 96000.0, 48000.0 }, { 192000.0, 48000.0 }, { 384000.0, 48000.0 }
    };
    const Signal full[] = { { 20.0, -12.0 }, { 30.0, -12.0 },  { 60.0, -18.0 },
                            { 60.0, -6.0 },  { 100.0, -12.0 }, { 200.0, -12.0 } };
    // The sanitizer build runs many times slower: the two hardest cases at the extremes.
    const Signal reduced[] = { { 20.0, -12.0 }, { 60.0, -18.0 } };
    const bool sanitized = !testsupport::AllocationCounter::isActive();

    std::map<std::pair<double, double>, Measured> base;
    for (const auto& s : sanitized ? std::vector<Signal> (std::begin (reduced), std::end (reduced))
                                   : std::vector<Signal> (std::begin (full), std::end (full)))
    {
        for (auto [rate, baseRate] : rates)
        {
            if (sanitized && rate != 384000.0)
                continue;
            const auto key = std::pair { baseRate, s.hz * 1000.0 + s.dBFS };
            if (base.find (key) == base.end())
            {
                base[key] = render (baseRate, s);
                EXPECT_LT (base[key].belowDbc, -60.0) << s.hz << " Hz at " << s.dBFS << " dBFS, " << baseRate << " Hz";
            }

            const auto high = render (rate, s);
            SCOPED_TRACE (juce::String (s.hz) + " Hz at " + juce::String (s.dBFS) + " dBFS, " + juce::String (rate) +
                          " Hz against " + juce::String (baseRate) + " Hz");
            EXPECT_NEAR (high.toneDb, base[key].toneDb, 1.0);
            EXPECT_LT (high.belowDbc, -60.0);
        }
    }
}
