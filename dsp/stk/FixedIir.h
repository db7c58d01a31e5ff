#pragma once

#include "dsp/Lanes.h"

#include <array>
#include <cstddef>

namespace stk
{
// A direct-form IIR filter whose numbers of coefficients are fixed when compiling.
// It computes what Iir computes for the same coefficients, product for product and
// sum for sum in the same order, so the two give bit-identical outputs; the fixed
// sizes let the loops unroll and keep the histories next to the coefficients, which
// matters for the bucket-brigade delay's five filters run on every sample.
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
        inputs.fill (Value {});
        outputs.fill (Value {});
        last = Value {};
    }

    Value tick (Value input) noexcept
    {
        // inputs[k] is the input k ticks ago, outputs[k] the output k ticks ago (k >= 1);
        // the present input needs no entry.
        Value out = lanes::splat<Value> (0.0);
        for (std::size_t i = numB - 1; i > 0; --i)
        {
            out += b[i] * inputs[i];
            inputs[i] = i > 1 ? inputs[i - 1] : input;
        }
        out += b[0] * input;

        // Iir adds -a[i] x y; adding that product is subtracting a[i] x y, exactly.
        for (std::size_t i = numA - 1; i > 0; --i)
        {
            out -= a[i] * outputs[i];
            outputs[i] = i > 1 ? outputs[i - 1] : out;
        }

        // With a history of outputs the newest one is the last output; without, it is kept apart.
        if constexpr (numA == 1)
            last = out;
        return out;
    }

    Value lastOut() const noexcept
    {
        if constexpr (numA > 1)
            return outputs[1];
        else
            return last;
    }

private:
    // The defaults pass the input through. b and a hold the coefficients in every lane.
    std::array<double, numB> numerator { 1.0 };
    std::array<double, numA> denominator { 1.0 };
    std::array<Value, numB> b { lanes::splat<Value> (1.0) };
    std::array<Value, numA> a { lanes::splat<Value> (1.0) };
    std::array<Value, numB> inputs {};
    std::array<Value, numA> outputs {};
    Value last {};
};
} // namespace stk
