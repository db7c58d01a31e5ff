#include "dsp/HissGenerator.h"

#include "dsp/Lanes.h"

#include <algorithm>
#include <cmath>

namespace
{
enum class Shape
{
    lowShelf,
    highShelf,
    peak
};

struct ShapingStep
{
    Shape shape;
    double frequency;
    double q;
    float exponent; // gain factor 10^exponent, computed in single precision
};

// The tape-hiss spectrum, in processing order. The fifth step runs only while
// the formula flag is set.
const ShapingStep shapingSteps[HissGenerator::numShapingSteps] = {
    { Shape::highShelf, 22000.0, 0.45, 1.035f },
    { Shape::lowShelf, 19.546, 0.400005, 0.317f },
    { Shape::peak, 160.53, static_cast<double> (0.2121001f), 1.0625f },
    { Shape::peak, 5756.9, static_cast<double> (0.707f), 0.1695f },
    { Shape::highShelf, 2000.0, static_cast<double> (0.707f), 0.15f },
};
} // namespace

const float HissGenerator::noiseScale = std::pow (10.0f, -3.33f);
const float HissGenerator::noiseLimit = std::pow (10.0f, -1.5f);

HissGenerator::HissGenerator (stk::DSPHost& host)
    : noise { stk::Noise (host, generator), stk::Noise (host, generator) }
{
    // Pass-through steps until prepare designs the real ones.
    for (auto& c : stepCoefficients)
        c = new juce::dsp::IIR::Coefficients<double> (1.0, 0.0, 1.0, 0.0);
    for (auto& b : biquads)
        b = { 1.0, 0.0, 0.0, 0.0, 0.0 };
}

double HissGenerator::designFrequency (int step, double sampleRate) noexcept
{
    const double nominal = shapingSteps[step].frequency;
    // A design at or above half the rate has poles outside the unit circle (the
    // 22 kHz shelf at 32 kHz and below): such a step is designed just below it.
    return nominal >= 0.5 * sampleRate ? 0.476 * sampleRate : nominal;
}

void HissGenerator::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const double rate = spec.sampleRate;

    for (int step = 0; step < numShapingSteps; ++step)
    {
        const auto& s = shapingSteps[step];
        const double frequency = designFrequency (step, rate);
        const auto gain = static_cast<double> (std::pow (10.0f, s.exponent));

        using Coefficients = juce::dsp::IIR::Coefficients<double>;
        auto& c = stepCoefficients[static_cast<size_t> (step)];
        switch (s.shape)
        {
        case Shape::lowShelf: c = Coefficients::makeLowShelf (rate, frequency, s.q, gain); break;
        case Shape::highShelf: c = Coefficients::makeHighShelf (rate, frequency, s.q, gain); break;
        case Shape::peak: c = Coefficients::makePeakFilter (rate, frequency, s.q, gain); break;
        }

        const double* raw = c->getRawCoefficients();
        std::copy (raw, raw + 5, biquads[static_cast<size_t> (step)].begin());
    }

    for (auto& channel : states)
        for (auto& state : channel)
            state = {};
}

double HissGenerator::levelToGain (double percent) noexcept
{
    const double dB = percent * 65.0 / 100.0 - 50.0;
    return dB > -100.0 ? std::pow (10.0, dB / 20.0) : 0.0;
}

void HissGenerator::process (juce::AudioBuffer<double>& buffer) noexcept
{
    const int channels = juce::jmin (2, buffer.getNumChannels());
    const int n = buffer.getNumSamples();
    if (channels == 0 || n == 0)
        return;

    // Level, colour and the fifth step are read once for the whole block.
    const double gain = levelToGain (level);
    const double colour = colourFactor;
    const bool fifthStep = formulaFlag;
    auto* const* data = buffer.getArrayOfWritePointers();

    for (int start = 0; start < n; start += chunkLength)
    {
        const int length = juce::jmin (chunkLength, n - start);
        drawNoise (channels, length);
        // Fixed counts let the compiler unroll the steps and keep the states in registers.
        fifthStep ? shapeAndAdd<numShapingSteps> (data, channels, start, length, colour, gain)
                  : shapeAndAdd<numShapingSteps - 1u> (data, channels, start, length, colour, gain);
    }
}

void HissGenerator::drawNoise (int channels, int n) noexcept
{
    // The two noise sources share the instance's generator and take turns on it, channel
    // 0's draw and then channel 1's on every sample, so the draws come interleaved. Their
    // last outputs are never read, so the values are drawn without keeping them.
    const int count = channels * n;
    generator.fill (draws.data(), count);

    // White noise as stk::Noise makes it, scaled, and limited to [0, noiseLimit] without
    // a branch: half the draws fall below 0 at random, which no branch predictor follows.
    const auto scale = static_cast<double> (noiseScale);
    const auto limit = static_cast<double> (noiseLimit);
    const auto rectify = [scale, limit] (int draw) noexcept
    {
        const double white = 2.0 * static_cast<double> (draw) / (stk::Random15::maxValue + 1.0) - 1.0;
        return lanes::min (lanes::max (scale * white, 0.0), limit);
    };
    double* left = rectified.data();
    double* right = rectified.data() + chunkLength;
    if (channels == 2)
        for (int i = 0; i < n; ++i)
        {
            left[i] = rectify (draws[static_cast<size_t> (2 * i)]);
            right[i] = rectify (draws[static_cast<size_t> (2 * i + 1)]);
        }
    else
        for (int i = 0; i < n; ++i)
        {
            left[i] = rectify (draws[static_cast<size_t> (i)]);
            right[i] = 0.0;
        }
}

template <size_t steps>
void HissGenerator::shapeAndAdd (double* const* data, int channels, int start, int n, double colour,
                                 double gain) noexcept
{
    // The states live in locals for the chunk; each step is a transposed direct
    // form II biquad, the same arithmetic in the same order as JUCE's IIR filter.
    // Channels 0 and 1 share the coefficients and run in the two lanes of a
    // lanes::Double2, each lane computing what a one-channel filter computes. A mono
    // block runs the silence drawNoise leaves for channel 1 in the second lane and
    // keeps channel 1's states as they were.
    using lanes::Double2;
    const bool stereo = channels == 2;
    std::array<std::array<Double2, 2>, steps> s;
    std::array<std::array<Double2, 5>, steps> k;
    for (size_t step = 0; step < steps; ++step)
    {
        for (size_t i = 0; i < 2; ++i)
            s[step][i] = Double2 { states[0][step][i], states[1][step][i] };
        for (size_t i = 0; i < 5; ++i)
            k[step][i] = lanes::splat<Double2> (biquads[step][i]);
    }
    const Double2 colours = lanes::splat<Double2> (colour);
    const Double2 gains = lanes::splat<Double2> (gain);
    const double* left = rectified.data();
    const double* right = rectified.data() + chunkLength;

    for (int i = 0; i < n; ++i)
    {
        Double2 x { left[i], right[i] };

        for (size_t step = 0; step < steps; ++step)
        {
            auto& z = s[step];
            const Double2 y = (k[step][0] * x) + z[0];
            z[0] = (k[step][1] * x) - (k[step][3] * y) + z[1];
            z[1] = (k[step][2] * x) - (k[step][4] * y);
            x = y;
        }

        x *= colours;
        const Double2 added = gains * x;
        data[0][start + i] += added[0];
        if (stereo)
            data[1][start + i] += added[1];
    }

    for (size_t step = 0; step < steps; ++step)
        for (size_t i = 0; i < 2; ++i)
        {
            states[0][step][i] = s[step][i][0];
            if (stereo)
                states[1][step][i] = s[step][i][1];
        }
}
