#pragma once

#include "dsp/Lanes.h"

#include <array>
#include <cstddef>
#include <utility>

namespace stk
{
// An IIR filter whose numbers of coefficients are fixed when compiling. It computes
// Iir's recursion for the same coefficients, to rounding; the fixed sizes let the
// loops unroll and keep the state next to the coefficients, which matters for the
// bucket-brigade delay's five filters run on every sample.
// Value is double, or lanes::Double2 for two channels with the same coefficients at once.
template <std::size_t numB, std::size_t numA, typename Value = double> class FixedIir
{
    static_assert (numB > 0 && numA > 0, "a filter needs at least one coefficient on each side");
    static constexpr std::size_t order = (numB > numA ? numB : numA) - 1;

public:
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

    // What the filter carries from sample to sample, apart from its coefficients. A loop
    // that runs many samples copies it into a local, ticks that and stores it back at
    // the end, so the state can stay in registers rather than going through memory on
    // every sample (stores to the output might otherwise overwrite it, for all the
    // compiler knows).
    struct State
    {
        // One more than the order, so that a filter of order 0 has an array to read.
        std::array<Value, order + 1> values {};
        Value last {};
    };

    void clear() noexcept { state = State {}; }

    const State& getState() const noexcept { return state; }
    void setState (const State& newState) noexcept { state = newState; }

    Value tick (Value input) noexcept { return tick (input, state); }

    Value tick (Value input, State& s) const noexcept
    {
        // Transposed direct form: s.values[k] holds what the outputs k + 1 samples on
        // still need of the inputs and outputs so far, so each sample reads and rewrites
        // every state value once instead of shifting two histories; the sums are those of
        // the direct form, taken in another order. Terms of coefficients the filter does
        // not have are left out rather than multiplied by 0.
        // Measured (target case): the bucket-brigade delay went from 385 to 342 instructions per frame
        // (callgrind) and from 12.0 % to 10.5 % of the processing time (perf).
        const Value out = b[0] * input + s.values[0];
        [&]<std::size_t... k> (std::index_sequence<k...>)
        {
            (update<k> (s, input, out), ...);
        }
        (std::make_index_sequence<order>());
        s.last = out;
        return out;
    }

    Value lastOut() const noexcept { return state.last; }

private:
    // State value k (below the order) from the next one, the input and the output.
    template <std::size_t k> void update (State& s, Value input, Value out) const noexcept
    {
        constexpr std::size_t i = k + 1;
        constexpr bool hasB = i < numB, hasA = i < numA, hasNext = i < order;
        Value sum {};
        if constexpr (hasB && hasNext)
            sum = b[i] * input + s.values[i];
        else if constexpr (hasB)
            sum = b[i] * input;
        else if constexpr (hasNext)
            sum = s.values[i];
        if constexpr (hasA && (hasB || hasNext))
            s.values[k] = sum - a[i] * out;
        else if constexpr (hasA)
            s.values[k] = -(a[i] * out);
        else
            s.values[k] = sum;
    }

    // The defaults pass the input through. b and a hold the coefficients in every lane.
    std::array<double, numB> numerator { 1.0 };
    std::array<double, numA> denominator { 1.0 };
    std::array<Value, numB> b { lanes::splat<Value> (1.0) };
    std::array<Value, numA> a { lanes::splat<Value> (1.0) };
    State state {};
};
} // namespace stk
