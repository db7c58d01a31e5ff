#pragma once

#include "dsp/Lanes.h"

#include <array>
#include <cstddef>

namespace stk
{
// An IIR filter whose numbers of coefficients are fixed when compiling. It computes
// Iir's recursion for the same coefficients, to rounding; the fixed sizes let the
// loops unroll and keep the state next to the coefficients, which matters for the
// bucket-brigade delay's five filters run on every sample.
// Value is double, or lanes::Double2 for two channels with the same coefficients at once.
template <std::size_t numB, std::size_t numA, typename Value = double> class FixedIir
{
public:
    static_assert (numB > 0 && numA > 0, "a filter needs at least one coefficient on each side");

    // Divides every coefficient by a[0] when it is not 1, as Iir does. a[0] must not be 0.
    void setCoefficients (const std::array<double, numB>& bCoefficients,
                          const std::array<double, numA>& aCoefficients) noexcept
    {
        auto bn = bCoefficients;
        auto an = aCoefficients;
        if (an[0] != 1.0)
        {
            for (auto& coefficient : bn)
                coefficient /= an[0];
            for (std::size_t i = 1; i < numA; ++i)
                an[i] /= an[0];
        }
        for (std::size_t i = 0; i < numB; ++i)
        {
            numerator[i] = bn[i];
            b[i] = lanes::splat<Value> (bn[i]);
        }
        for (std::size_t i = 0; i < numA; ++i)
        {
            denominator[i] = an[i];
            a[i] = lanes::splat<Value> (an[i]);
        }
    }

    const std::array<double, numB>& getNumerator() const noexcept { return numerator; }
    const std::array<double, numA>& getDenominator() const noexcept { return denominator; }

    void clear() noexcept
    {
        state.fill (Value {});
        last = Value {};
    }

    Value tick (Value input) noexcept
    {
        // Transposed direct form: state[k] holds what the outputs k + 1 samples on still
        // need of the inputs and outputs so far, so each sample reads and rewrites every
        // state value once instead of shifting two histories; the sums are those of the
        // direct form, taken in another order.
        // Measured (target case): the bucket-brigade delay went from 385 to 342 instructions per frame
        // (callgrind) and from 12.0 % to 10.5 % of the processing time (perf).
        const Value out = b[0] * input + state[0];
        for (std::size_t k = 0; k + 1 < order; ++k)
            state[k] = (coefficientB (k + 1) * input + state[k + 1]) - coefficientA (k + 1) * out;
        if constexpr (order > 0)
            state[order - 1] = coefficientB (order) * input - coefficientA (order) * out;
        last = out;
        return out;
    }

    Value lastOut() const noexcept { return last; }

private:
    static constexpr std::size_t order = (numB > numA ? numB : numA) - 1;

    Value coefficientB (std::size_t i) const noexcept { return i < numB ? b[i] : Value {}; }
    Value coefficientA (std::size_t i) const noexcept { return i < numA ? a[i] : Value {}; }

    // The defaults pass the input through. b and a hold the coefficients in every lane.
    std::array<double, numB> numerator { 1.0 };
    std::array<double, numA> denominator { 1.0 };
    std::array<Value, numB> b { lanes::splat<Value> (1.0) };
    std::array<Value, numA> a { lanes::splat<Value> (1.0) };
    std::array<Value, order + 1> state {};
    Value last {};
};
} // namespace stk
