#pragma once

#include <cstdint>

namespace stk
{
// Two samples handled as one value, one per lane of an SSE2 register: the left and
// right channels of a stereo unit. Every operation works lane by lane with the
// IEEE operation the scalar code uses (no fused or reassociated arithmetic), so
// each lane computes bit for bit what the same code on a double computes.
using LanePair = double __attribute__ ((vector_size (16)));
using FloatLanePair = float __attribute__ ((vector_size (8)));
using LanePairMask = std::int64_t __attribute__ ((vector_size (16)));

// The same value in every lane; for a double, the value itself.
template <typename Value> constexpr Value splat (double v) noexcept
{
    if constexpr (sizeof (Value) == sizeof (double))
        return v;
    else
        return Value { v, v };
}

// std::abs lane by lane: clears the sign bits, as fabs does (so -0 becomes +0).
inline LanePair abs (LanePair v) noexcept
{
    const LanePairMask magnitude { 0x7fffffffffffffffll, 0x7fffffffffffffffll };
    return reinterpret_cast<LanePair> (reinterpret_cast<LanePairMask> (v) & magnitude);
}

inline FloatLanePair toFloat (LanePair v) noexcept
{
    return __builtin_convertvector(v, FloatLanePair);
}
inline LanePair toDouble (FloatLanePair v) noexcept
{
    return __builtin_convertvector(v, LanePair);
}
} // namespace stk
