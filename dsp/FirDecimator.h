#pragma once

#include <cstddef>
#include <vector>

// Decimating windowed-sinc FIR filter for one channel. It computes only the kept
// output samples: each output consumes `ratio` new input samples and runs one
// convolution over the whole history.
class FirDecimator
{
public:
    FirDecimator() = default;

    // Designs a Blackman-windowed low-pass for an input at ratio x outputRate whose
    // cutoff lies midway between the output Nyquist frequency and `cutoff` (Hz),
    // normalised to unity gain at DC, and clears the history. The coefficient count
    // is padded with leading zeros to a multiple of the ratio.
    void design (double outputRate, double cutoff, int ratio, int order);

    // Consumes ratio x outputCount input samples and writes outputCount samples.
    // Does nothing until designed.
    void process (const double* input, double* output, int outputCount) noexcept;

    void reset() noexcept;

    bool isDesigned() const noexcept { return length > 0; }
    int getRatio() const noexcept { return ratio; }
    double getInputRate() const noexcept { return inputRate; }
    double getOutputRate() const noexcept { return outputRate; }
    std::size_t getLength() const noexcept { return length; }
    const std::vector<double>& getCoefficients() const noexcept { return coefficients; }

private:
    double outputRate = 0.0;
    double inputRate = 0.0;
    int ratio = 1;
    std::vector<double> coefficients;
    std::size_t length = 0;
    std::vector<double> history;
    std::size_t writeIndex = 0;
};
