#include "dsp/FirDecimator.h"

#include <algorithm>
#include <cmath>

void FirDecimator::design (double newOutputRate, double cutoff, int newRatio, int order)
{
    constexpr double twoPi = 6.283185307179586;

    ratio = std::max (1, newRatio);
    outputRate = newOutputRate;
    inputRate = static_cast<double> (ratio) * outputRate;

    // An odd tap count puts the window's centre on a sample.
    const int taps = (std::max (0, order) + 1) / 2 * 2 + 1;
    const int span = taps - 1;
    const double centre = span / 2.0;

    // Leading zeros make the length a multiple of the ratio, so a block of `ratio`
    // new samples never wraps inside the history.
    const int padding = ratio - (taps % ratio);
    length = static_cast<std::size_t> (taps + padding);

    const double fc = (outputRate * 0.5 + cutoff) * 0.5 / (static_cast<double> (ratio) * outputRate);

    coefficients.assign (length, 0.0);
    double sum = 0.0;
    for (int i = 0; i < taps; ++i)
    {
        double value = twoPi * fc;
        if (static_cast<double> (i) != centre)
        {
            const double x = static_cast<double> (i) - centre;
            const double window = 0.4265907136715391 - 0.4965606190885641 * std::cos (twoPi * i / span) +
                                  0.07684866723989682 * std::cos (2.0 * twoPi * i / span);
            value = window * std::sin (twoPi * fc * x) / x;
        }
        coefficients[static_cast<std::size_t> (padding + i)] = value;
        sum += value;
    }

    const auto scale = static_cast<double> (static_cast<float> (1.0 / sum));
    for (std::size_t j = static_cast<std::size_t> (padding); j < length; ++j)
        coefficients[j] *= scale;

    history.assign (length, 0.0);
    writeIndex = 0;
}

void FirDecimator::reset() noexcept
{
    std::fill (history.begin(), history.end(), 0.0);
    writeIndex = 0;
}

void FirDecimator::process (const double* input, double* output, int outputCount) noexcept
{
    if (length == 0)
        return;

    const auto step = static_cast<std::size_t> (ratio);
    const double* coeff = coefficients.data();
    double* hist = history.data();

    for (int k = 0; k < outputCount; ++k)
    {
        std::copy (input, input + step, hist + writeIndex);
        input += step;
        writeIndex += step;
        if (writeIndex >= length)
            writeIndex = 0;

        // The oldest sample sits at writeIndex and meets the first coefficient; the
        // newest meets the last.
        double acc = 0.0;
        const std::size_t firstRun = length - writeIndex;
        for (std::size_t j = 0; j < firstRun; ++j)
            acc += coeff[j] * hist[writeIndex + j];
        for (std::size_t j = 0; j < writeIndex; ++j)
            acc += coeff[firstRun + j] * hist[j];
        output[k] = acc;
    }
}
