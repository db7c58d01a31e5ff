#include "dsp/HissGenerator.h"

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
    {Shape::highShelf, 22000.0, 0.45, 1.035f},
    {Shape::lowShelf, 19.546, 0.400005, 0.317f},
    {Shape::peak, 160.53, static_cast<double> (0.2121001f), 1.0625f},
    {Shape::peak, 5756.9, static_cast<double> (0.707f), 0.1695f},
    {Shape::highShelf, 2000.0, static_cast<double> (0.707f), 0.15f},
};
} // namespace

const float HissGenerator::noiseScale = std::pow (10.0f, -3.33f);
const float HissGenerator::noiseLimit = std::pow (10.0f, -1.5f);

HissGenerator::HissGenerator (stk::DSPHost& host) : noise{stk::Noise (host), stk::Noise (host)}
{
    for (auto& f : filters)
        f = std::make_unique<juce::dsp::IIR::Filter<double>>();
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

        for (int channel = 0; channel < 2; ++channel)
        {
            auto& f = filter (step, channel);
            using Coefficients = juce::dsp::IIR::Coefficients<double>;
            switch (s.shape)
            {
            case Shape::lowShelf:
                f.coefficients = Coefficients::makeLowShelf (rate, frequency, s.q, gain);
                break;
            case Shape::highShelf:
                f.coefficients = Coefficients::makeHighShelf (rate, frequency, s.q, gain);
                break;
            case Shape::peak:
                f.coefficients = Coefficients::makePeakFilter (rate, frequency, s.q, gain);
                break;
            }
            // Reset after the coefficients are in place, so the state is sized for
            // their order here rather than on the first audio sample.
            f.reset();
        }
    }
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

    const double gain = levelToGain (level);
    const int steps = formulaFlag ? numShapingSteps : numShapingSteps - 1;
    auto* const* data = buffer.getArrayOfWritePointers();

    // Sample by sample and channel by channel within a sample: the two noise
    // sources share one generator, so their draws alternate.
    for (int i = 0; i < n; ++i)
    {
        for (int c = 0; c < channels; ++c)
        {
            const double white = noise[static_cast<size_t> (c)].tick();
            double x = juce::jlimit (0.0, static_cast<double> (noiseLimit),
                                     static_cast<double> (noiseScale) * white);

            for (int step = 0; step < steps; ++step)
                x = filter (step, c).processSample (x);

            x *= colourFactor;
            data[c][i] += gain * x;
        }
    }
}
