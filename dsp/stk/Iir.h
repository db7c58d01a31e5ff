#pragma once

#include "dsp/stk/Filter.h"

#include <vector>

namespace stk
{
// A direct-form IIR filter of any order. Setting coefficients never clears the
// histories; owners that want a clean start call clear().
class Iir : public Filter
{
public:
    explicit Iir (DSPHost& owner);
    Iir (DSPHost& owner, const std::vector<double>& bCoefficients, const std::vector<double>& aCoefficients);

    void setCoefficients (const std::vector<double>& bCoefficients, const std::vector<double>& aCoefficients);
    void setNumerator (const std::vector<double>& bCoefficients);
    // Divides every coefficient by a[0] when it is not 1.
    void setDenominator (const std::vector<double>& aCoefficients);

    const std::vector<double>& getNumerator() const noexcept { return b; }
    const std::vector<double>& getDenominator() const noexcept { return a; }

    double tick (double input) noexcept
    {
        outputs[0] = 0.0;
        inputs[0] = gain * input;
        for (std::size_t i = b.size() - 1; i > 0; --i)
        {
            outputs[0] += b[i] * inputs[i];
            inputs[i] = inputs[i - 1];
        }
        outputs[0] += b[0] * inputs[0];

        for (std::size_t i = a.size() - 1; i > 0; --i)
        {
            outputs[0] += -a[i] * outputs[i];
            outputs[i] = outputs[i - 1];
        }

        lastFrame[0] = outputs[0];
        return lastFrame[0];
    }

    StkFrames& tick (StkFrames& frames, unsigned int channel = 0) override;
};
} // namespace stk
