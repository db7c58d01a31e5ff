#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace testsupport
{
// Magnitude in dB of the biquad b0, b1, b2, a0, a1, a2 at frequency hz.
inline double designMagnitudeDb (const std::array<double, 6>& c, double hz, double sampleRate)
{
    const auto z1 = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz / sampleRate);
    const auto z2 = z1 * z1;
    const auto num = c[0] + c[1] * z1 + c[2] * z2;
    const auto den = c[3] + c[4] * z1 + c[5] * z2;
    return 20.0 * std::log10 (std::abs (num / den));
}

// Amplitude of the sinusoid at hz in y, by a least-squares fit of sine and cosine
// (exact for a steady sinusoid, whatever the window length).
inline double fitAmplitude (const double* y, int n, int firstIndex, double hz, double sampleRate)
{
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    const double w = 2.0 * juce::MathConstants<double>::pi * hz / sampleRate;
    for (int i = 0; i < n; ++i)
    {
        const double s = std::sin (w * (firstIndex + i));
        const double c = std::cos (w * (firstIndex + i));
        ss += s * s;
        cc += c * c;
        sc += s * c;
        ys += y[i] * s;
        yc += y[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    return std::sqrt (a * a + b * b);
}

// Steady-state gain in dB at hz of a block processor: a unit sine of `seconds`
// through process (called block by block), fitted over its second half.
inline double measureGainDb (const std::function<void (juce::AudioBuffer<double>&)>& process, int channels, double hz,
                             double sampleRate, double seconds = 0.5, int channel = 0)
{
    const int total = static_cast<int> (seconds * sampleRate);
    const int blockSize = 512;
    juce::AudioBuffer<double> block (channels, blockSize);
    std::vector<double> out (static_cast<size_t> (total));
    const double w = 2.0 * juce::MathConstants<double>::pi * hz / sampleRate;

    for (int start = 0; start < total; start += blockSize)
    {
        const int n = juce::jmin (blockSize, total - start);
        block.setSize (channels, n, false, false, true);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                block.setSample (c, i, std::sin (w * (start + i)));
        process (block);
        for (int i = 0; i < n; ++i)
            out[static_cast<size_t> (start + i)] = block.getSample (channel, i);
    }

    const int first = total / 2;
    return 20.0 * std::log10 (fitAmplitude (out.data() + first, total - first, first, hz, sampleRate));
}

// Runs silence through process until its glides have settled.
inline void settle (const std::function<void (juce::AudioBuffer<double>&)>& process, int channels, double sampleRate,
                    double seconds = 1.0)
{
    juce::AudioBuffer<double> block (channels, 512);
    for (int done = 0; done < static_cast<int> (seconds * sampleRate); done += 512)
    {
        block.clear();
        process (block);
    }
}
} // namespace testsupport
