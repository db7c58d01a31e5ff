#pragma once

#include <array>
#include <cstddef>

namespace stk
{
// A direct-form IIR filter whose numbers of coefficients are fixed when compiling.
// It computes what Iir computes for the same coefficients, product for product and
// sum for sum in the same order, so the two give bit-identical outputs; the fixed
// sizes let the loops unroll and keep the histories next to the coefficients, which
// matters for the bucket-brigade delay's five filters run on every sample.
template <std::size_t numB, std::size_t numA>
class FixedIir
{
public:
    static_assert (numB > 0 && numA > 0, "a filter needs at least one coefficient on each side");

    // Divides every coefficient by a[0] when it is not 1, as Iir does. a[0] must not be 0.
    void setCoefficients (const std::array<double, numB>& bCoefficients,
                          const std::array<double, numA>& aCoefficients) noexcept
    {
        b = bCoefficients;
        a = aCoefficients;
        if (a[0] != 1.0)
        {
            for (auto& coefficient : b)
                coefficient /= a[0];
            for (std::size_t i = 1; i < numA; ++i)
                a[i] /= a[0];
        }
    }

    const std::array<double, numB>& getNumerator() const noexcept { return b; }
    const std::array<double, numA>& getDenominator() const noexcept { return a; }

    void clear() noexcept
    {
        inputs.fill (0.0);
        outputs.fill (0.0);
        last = 0.0;
    }

    double tick (double input) noexcept
    {
        // inputs[k] is the input k ticks ago; outputs[k] the output k ticks ago (k >= 1).
        double out = 0.0;
        inputs[0] = input;
        for (std::size_t i = numB - 1; i > 0; --i)
        {
            out += b[i] * inputs[i];
            inputs[i] = inputs[i - 1];
        }
        out += b[0] * inputs[0];

        // Iir adds -a[i] x y; adding that product is subtracting a[i] x y, exactly.
        for (std::size_t i = numA - 1; i > 0; --i)
        {
            out -= a[i] * outputs[i];
            outputs[i] = i > 1 ? outputs[i - 1] : out;
        }

        last = out;
        return out;
    }

    double lastOut() const noexcept { return last; }

private:
    // The defaults pass the input through.
    std::array<double, numB> b { 1.0 };
    std::array<double, numA> a { 1.0 };
    std::array<double, numB> inputs {};
    std::array<double, numA> outputs {};
    double last = 0.0;
};
} // namespace stk
