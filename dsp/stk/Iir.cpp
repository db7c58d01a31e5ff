/*
 * Sets up and runs a recursive filter whose coefficient vectors and histories are sized together,
 * since the per-sample tick indexes each history by coefficient number. The constructors start
 * from a pass-through with one coefficient a side, and block filtering feeds each frame through
 * that same tick.
 */
#include "dsp/stk/Iir.h"

namespace stk
{
Iir::Iir (DSPHost& owner)
    : Filter (owner)
{
    b.push_back (1.0);
    a.push_back (1.0);
    inputs.resize (1, 1, 0.0);
    outputs.resize (1, 1, 0.0);
}

Iir::Iir (DSPHost& owner, const std::vector<double>& bCoefficients, const std::vector<double>& aCoefficients)
    : Iir (owner)
{
    setCoefficients (bCoefficients, aCoefficients);
}

void Iir::setCoefficients (const std::vector<double>& bCoefficients, const std::vector<double>& aCoefficients)
{
    // Numerator first: setDenominator divides the b it finds by a[0], so the reverse order would
    // leave the new b unscaled.
    setNumerator (bCoefficients);
    setDenominator (aCoefficients);
}

void Iir::setNumerator (const std::vector<double>& bCoefficients)
{
    if (bCoefficients.empty())
        handleError ("Iir::setNumerator: coefficient vector must have size > 0!", StkError::FUNCTION_ARGUMENT);

    if (b.size() != bCoefficients.size())
    {
        b = bCoefficients;
        inputs.resize (b.size(), 1, 0.0);
    }
    else
    {
        // With an equal count the input history is left alone, so a running filter carries on
        // through the change.
        for (std::size_t i = 0; i < b.size(); ++i)
            b[i] = bCoefficients[i];
    }
}

void Iir::setDenominator (const std::vector<double>& aCoefficients)
{
    if (aCoefficients.empty())
        handleError ("Iir::setDenominator: coefficient vector must have size > 0!", StkError::FUNCTION_ARGUMENT);

    if (aCoefficients[0] == 0.0)
        handleError ("Iir::setDenominator: a[0] coefficient cannot == 0!", StkError::FUNCTION_ARGUMENT);

    if (a.size() != aCoefficients.size())
    {
        a = aCoefficients;
        outputs.resize (a.size(), 1, 0.0);
    }
    else
    {
        for (std::size_t i = 0; i < a.size(); ++i)
            a[i] = aCoefficients[i];
    }

    if (a[0] != 1.0)
    {
        for (auto& coefficient : b)
            coefficient /= a[0];
        // Starts at 1 because a[0] is still the divisor; tick never reads it. For b {2} and a {2,
        // 1}, this ends with b {1} and a {2, 0.5}.
        for (std::size_t i = 1; i < a.size(); ++i)
            a[i] /= a[0];
    }
}

StkFrames& Iir::tick (StkFrames& frames, unsigned int)
{
    for (std::size_t i = 0; i < frames.frames(); ++i)
        frames[i] = tick (frames[i]);
    return frames;
}
} // namespace stk
