#include "dsp/StateVariableHighPass.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
// The cutoffs, resonances and rates the filter is held to, from the lowest cutoff the
// chain could set to just below half the rate, and from a flat to a ringing response.
struct Setting
{
    double rate, cutoff, resonance;
};

std::vector<Setting> settings()
{
    std::vector<Setting> all;
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (double cutoff : { 5.0, 38.52, 1000.0, 0.45 * rate })
            for (double resonance : { 0.3, static_cast<double> (0.55f), 0.7071067811865476, 4.0, 10.0 })
                all.push_back ({ rate, cutoff, resonance });
    return all;
}

StateVariableHighPass prepared (const Setting& s)
{
    StateVariableHighPass f;
    f.prepare (s.rate);
    f.setCutoffFrequency (s.cutoff);
    f.setResonance (s.resonance);
    return f;
}
} // namespace

TEST (StateVariableHighPass, MatchesJuceStateVariableHighPassToRounding)
{
    // Loud noise, a lone impulse and its ring-out, against JUCE's filter set to the same
    // cutoff and resonance; then silence, with the history flushed after every block as
    // the side high-pass stage does, until the output is exactly zero.
    std::mt19937 rng (7);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    for (const auto& s : settings())
    {
        SCOPED_TRACE (juce::String (s.rate) + " Hz rate, cutoff " + juce::String (s.cutoff) + ", resonance " +
                      juce::String (s.resonance));
        auto ours = prepared (s);
        juce::dsp::StateVariableTPTFilter<double> reference;
        reference.prepare ({ s.rate, 512, 1 });
        reference.setType (juce::dsp::StateVariableTPTFilterType::highpass);
        reference.setCutoffFrequency (s.cutoff);
        reference.setResonance (s.resonance);

        const int length = static_cast<int> (s.rate);
        double peak = 0.0, largestDifference = 0.0;
        for (int i = 0; i < length; ++i)
        {
            const double x = i < length / 2 ? noise (rng) : (i == length / 2 ? 1.0 : 0.0);
            const double expected = reference.processSample (0, x);
            const double actual = ours.processSample (x);
            peak = std::max (peak, std::abs (expected));
            largestDifference = std::max (largestDifference, std::abs (expected - actual));
        }
        // Within -160 dB of the peak; the slowest, sharpest settings amplify rounding most.
        EXPECT_LE (largestDifference, 1.0e-8 * peak);

        double last = 1.0;
        for (int block = 0; block < 60 * static_cast<int> (s.rate) / 512 && last != 0.0; ++block)
        {
            for (int i = 0; i < 512; ++i)
            {
                last = ours.processSample (0.0);
                ASSERT_TRUE (std::isfinite (last));
            }
            ours.snapToZero();
        }
        EXPECT_EQ (last, 0.0);
    }
}

TEST (StateVariableHighPass, ResponseIsTheHighPassOfItsCutoffAndResonance)
{
    // Measured with sines: at the cutoff the gain is the resonance, a decade above it is
    // flat, a decade below it is 40 dB down, and DC is removed.
    const auto gainAt = [] (const Setting& s, double hz)
    {
        auto f = prepared (s);
        const int settle = static_cast<int> (s.rate), measure = static_cast<int> (s.rate);
        double in = 0.0, out = 0.0;
        for (int i = 0; i < settle + measure; ++i)
        {
            const double x = std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / s.rate);
            const double y = f.processSample (x);
            if (i >= settle)
            {
                in += x * x;
                out += y * y;
            }
        }
        return std::sqrt (out / in);
    };

    for (double rate : { 44100.0, 96000.0 })
        for (double resonance : { static_cast<double> (0.55f), 0.7071067811865476, 4.0 })
        {
            const Setting s { rate, 380.0, resonance };
            SCOPED_TRACE (juce::String (rate) + " " + juce::String (resonance));
            EXPECT_NEAR (gainAt (s, 380.0), resonance, 1.0e-3 * resonance);
            EXPECT_NEAR (gainAt (s, 3800.0), 1.0, 0.02);
            EXPECT_NEAR (20.0 * std::log10 (gainAt (s, 38.0)), -40.0, 0.2);
        }

    auto f = prepared ({ 48000.0, 38.52, static_cast<double> (0.55f) });
    double y = 1.0;
    for (int i = 0; i < 48000; ++i)
        y = f.processSample (1.0);
    EXPECT_NEAR (y, 0.0, 1.0e-12);
}
