#include "dsp/MClipper.h"

#include <cmath>

namespace
{
double levelFromDb (double dB) noexcept
{
    return dB > -100.0 ? std::pow (10.0, dB / 20.0) : 0.0;
}
} // namespace

void MClipper::setThreshold (double dB) noexcept
{
    thresholdDb = dB;
    updateLevels();
}

void MClipper::setKnee (double dB) noexcept
{
    kneeDb = dB;
    updateLevels();
}

void MClipper::updateLevels() noexcept
{
    ceiling = levelFromDb (thresholdDb);
    kneeLow = levelFromDb (thresholdDb - kneeDb / 2.0);
    kneeHigh = levelFromDb (thresholdDb + kneeDb / 2.0);
}

namespace
{
// processSample with the levels in locals; knee is softKnee && kneeHigh > kneeLow.
inline double clip (double x, double ceiling, double kneeLow, double kneeHigh, bool knee) noexcept
{
    double y = juce::jlimit (-ceiling, ceiling, x);

    // A knee of no width would divide 0 by 0 at its lower end: it clips hard instead.
    if (knee && x >= kneeLow && x <= kneeHigh)
    {
        // A quadratic Bezier from the knee's lower end to the ceiling, with the
        // ceiling as control point: it leaves the identity smoothly.
        const auto low = static_cast<float> (kneeLow);
        const auto high = static_cast<float> (kneeHigh);
        const auto top = static_cast<float> (ceiling);
        const float t = (static_cast<float> (x) - low) / (high - low);
        const float a = low + (top - low) * t;
        y = static_cast<double> (a + (top - a) * t);
    }
    return y;
}
} // namespace

double MClipper::processSample (double x) const noexcept
{
    return clip (x, ceiling, kneeLow, kneeHigh, softKnee && kneeHigh > kneeLow);
}

void MClipper::process (juce::AudioBuffer<double>& buffer) noexcept
{
    const int channels = buffer.getNumChannels();
    const int n = buffer.getNumSamples();
    if (channels == 0 || n == 0)
        return;

    // Every sample is clipped on its own, so channel after channel gives the same
    // result; the levels in locals need not be read again after every store.
    const double top = ceiling, low = kneeLow, high = kneeHigh;
    const bool knee = softKnee && high > low;
    for (int c = 0; c < channels; ++c)
    {
        double* data = buffer.getWritePointer (c);
        for (int i = 0; i < n; ++i)
            data[i] = clip (data[i], top, low, high, knee);
    }
}
