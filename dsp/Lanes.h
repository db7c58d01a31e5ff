/*
 * Carries small groups of numbers through the same arithmetic at once: values enter by
 * constructor, load or broadcast, pass through operators, and leave by indexing or store.
 * Decisions are taken without branching: a comparison yields a mask, and select merges two results
 * that have both been computed already, while laneBits, allOf and anyOf turn a mask into an int or
 * bool that a caller can branch on, as KneeCompressor does to skip samples. Two implementations
 * stand behind one set of names, so whatever callers use has to exist in both and agree on lane
 * order and on NaN and signed zero. The mixed operators and plain-number overloads at the end are
 * shared, being built on broadcast, the operators and laneBits.
 */
#pragma once

// Small fixed-width vectors for the signal paths that run two channels (or four
// samples) side by side: Double2 (two doubles), Float2 (two floats) and Float4 (four
// floats). Every operation works lane by lane and does exactly the IEEE operation the
// scalar code does on each lane (no fused or reassociated arithmetic), so a lane gives
// bit for bit what the same code on a plain double or float gives.
//
// This is the only place that knows about processor vector registers. With SSE2
// (every x86-64 processor) the types sit in SSE registers; everywhere else, or when
// R573_SCALAR_LANES is defined (the CMake option of that name), they are plain arrays
// looped over, with the same results.

#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#if !defined(R573_SCALAR_LANES) &&                                                                                     \
    (defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
// Defined in both branches, as 1 or 0, because usesVectorRegisters below reads it as a value in
// ordinary C++, where an undefined name would not compile.
#define R573_LANES_SSE2 1
#include <emmintrin.h>
#else
#define R573_LANES_SSE2 0
#endif

namespace lanes
{
// Whether the vector registers are in use (false: the scalar fallback).
constexpr bool usesVectorRegisters = R573_LANES_SSE2 != 0;

#if R573_LANES_SSE2

// Lane masks: every bit of a lane set (true) or clear (false).
struct Double2Mask
{
    // The number of lanes allOf expects to find set: with 2 it compares laneBits with (1 << 2) - 1
    // = 3.
    static constexpr int count = 2;
    // Each 64-bit lane has to be all ones or all zeros. The comparisons and Double2::mask produce
    // nothing else, and select relies on it: a partly set lane would blend the bits of two
    // numbers.
    __m128d r;

    friend Double2Mask operator& (Double2Mask a, Double2Mask b) noexcept { return { _mm_and_pd (a.r, b.r) }; }
    friend Double2Mask operator| (Double2Mask a, Double2Mask b) noexcept { return { _mm_or_pd (a.r, b.r) }; }
    friend Double2Mask operator~(Double2Mask a) noexcept
    {
        // Exclusive-or with all ones flips every bit. The integer constant is only reinterpreted
        // by the cast, not converted to a number.
        return { _mm_xor_pd (a.r, _mm_castsi128_pd (_mm_set1_epi32 (-1))) };
    }
    // Bit k set where lane k is true.
    friend int laneBits (Double2Mask m) noexcept { return _mm_movemask_pd (m.r); }
};

// The same scheme with four 32-bit lanes, each all ones or all zeros.
struct Float4Mask
{
    static constexpr int count = 4;
    __m128 r;

    friend Float4Mask operator& (Float4Mask a, Float4Mask b) noexcept { return { _mm_and_ps (a.r, b.r) }; }
    friend Float4Mask operator| (Float4Mask a, Float4Mask b) noexcept { return { _mm_or_ps (a.r, b.r) }; }
    friend Float4Mask operator~(Float4Mask a) noexcept
    {
        return { _mm_xor_ps (a.r, _mm_castsi128_ps (_mm_set1_epi32 (-1))) };
    }
    // Lane 0 gives the lowest bit, so lanes 0 and 2 true give 1 + 4 = 5. As a friend defined
    // inside the struct, laneBits is found through its argument only: callers outside the
    // namespace write laneBits (m) without lanes:: in front.
    friend int laneBits (Float4Mask m) noexcept { return _mm_movemask_ps (m.r); }
};

// The mask of a Float2: the high half of the register is ignored.
struct Float2Mask
{
    // Two, although the register compares four floats: allOf must ask for the two meaningful lanes
    // only.
    static constexpr int count = 2;
    __m128 r;

    // The & 3 drops the bits of the unused half. Two Float2 made from lane values hold zeros
    // there, so == is true in those positions as well and the raw bits would be 15, which allOf
    // would not recognise as 3.
    friend int laneBits (Float2Mask m) noexcept { return _mm_movemask_ps (m.r) & 3; }
};

struct Double2
{
    using Mask = Double2Mask;
    static constexpr int size = 2;

    __m128d r;

    // Leaves the lanes uninitialised, so an array such as the detector states in KneeCompressor
    // has to be filled before it is read.
    Double2() = default;
    // _mm_set_pd takes the high lane first, hence the swapped arguments. Lane 0 must land in the
    // low half, where operator[], load and laneBits expect it.
    Double2 (double lane0, double lane1) noexcept
        : r (_mm_set_pd (lane1, lane0))
    {
    }
    explicit Double2 (__m128d v) noexcept
        : r (v)
    {
    }
    static Double2 broadcast (double v) noexcept { return Double2 (_mm_set1_pd (v)); }
    // Every lane true, or every lane false.
    static Mask mask (bool value) noexcept { return { _mm_castsi128_pd (_mm_set1_epi32 (value ? -1 : 0)) }; }
    // Reads p[0] and p[1]. The unaligned form is used, so p needs no more than the usual alignment
    // of a double.
    static Double2 load (const double* p) noexcept { return Double2 (_mm_loadu_pd (p)); }
    void store (double* p) const noexcept { _mm_storeu_pd (p, r); }

    // Lane 0 or 1 (any integer type).
    template <typename Index> double operator[] (Index lane) const noexcept
    {
        // The high lane is first copied down, since the extraction reads only the low one. Any
        // index other than 0 gives lane 1; nothing checks the range.
        return lane == 0 ? _mm_cvtsd_f64 (r) : _mm_cvtsd_f64 (_mm_unpackhi_pd (r, r));
    }

    friend Double2 operator+ (Double2 a, Double2 b) noexcept { return Double2 (_mm_add_pd (a.r, b.r)); }
    friend Double2 operator- (Double2 a, Double2 b) noexcept { return Double2 (_mm_sub_pd (a.r, b.r)); }
    friend Double2 operator* (Double2 a, Double2 b) noexcept { return Double2 (_mm_mul_pd (a.r, b.r)); }
    friend Double2 operator/ (Double2 a, Double2 b) noexcept { return Double2 (_mm_div_pd (a.r, b.r)); }
    // Flips the sign bit instead of subtracting from zero: 0 - (+0) would give +0, whereas
    // negating a plain +0 gives -0.
    friend Double2 operator- (Double2 a) noexcept { return Double2 (_mm_xor_pd (a.r, _mm_set1_pd (-0.0))); }

    // As with plain doubles, a comparison with a NaN is false, except !=, which is true.
    // KneeCompressor depends on this: a NaN level is not below the bound, so it takes the full
    // gain path just as it does in the one-compressor loop.
    friend Mask operator<(Double2 a, Double2 b) noexcept { return { _mm_cmplt_pd (a.r, b.r) }; }
    friend Mask operator> (Double2 a, Double2 b) noexcept { return { _mm_cmpgt_pd (a.r, b.r) }; }
    friend Mask operator<= (Double2 a, Double2 b) noexcept { return { _mm_cmple_pd (a.r, b.r) }; }
    friend Mask operator>= (Double2 a, Double2 b) noexcept { return { _mm_cmpge_pd (a.r, b.r) }; }
    friend Mask operator== (Double2 a, Double2 b) noexcept { return { _mm_cmpeq_pd (a.r, b.r) }; }
    friend Mask operator!= (Double2 a, Double2 b) noexcept { return { _mm_cmpneq_pd (a.r, b.r) }; }
};

// Lane by lane: a where the mask is true, else b.
inline Double2 select (Double2::Mask m, Double2 a, Double2 b) noexcept
{
    // Keeps the bits of a where the mask is set and those of b where it is clear, then joins them.
    // Both arguments are fully computed before the call, so select cannot be used to avoid an
    // expensive or invalid calculation.
    return Double2 (_mm_or_pd (_mm_and_pd (m.r, a.r), _mm_andnot_pd (m.r, b.r)));
}
// Lane by lane a < b ? a : b and a > b ? a : b (a NaN in either gives b).
inline Double2 min (Double2 a, Double2 b) noexcept
{
    // The operand order matters: min (x, limit) gives limit when x is NaN, but min (limit, x)
    // gives NaN. Equal values also give b, so of +0 and -0 the second argument is returned.
    return Double2 (_mm_min_pd (a.r, b.r));
}
inline Double2 max (Double2 a, Double2 b) noexcept
{
    return Double2 (_mm_max_pd (a.r, b.r));
}
// std::abs lane by lane: the sign bit cleared (so -0 becomes +0).
inline Double2 abs (Double2 a) noexcept
{
    // -0.0 has only its sign bit set, and andnot inverts that pattern before the and, so every bit
    // except the sign survives.
    return Double2 (_mm_andnot_pd (_mm_set1_pd (-0.0), a.r));
}

struct Float4
{
    using Mask = Float4Mask;
    static constexpr int size = 4;

    __m128 r;

    Float4() = default;
    // _mm_setr_ps takes its arguments in lane order, unlike the _mm_set_pd used for Double2, so
    // nothing is swapped here.
    Float4 (float lane0, float lane1, float lane2, float lane3) noexcept
        : r (_mm_setr_ps (lane0, lane1, lane2, lane3))
    {
    }
    explicit Float4 (__m128 v) noexcept
        : r (v)
    {
    }
    static Float4 broadcast (float v) noexcept { return Float4 (_mm_set1_ps (v)); }
    static Mask mask (bool value) noexcept { return { _mm_castsi128_ps (_mm_set1_epi32 (value ? -1 : 0)) }; }
    // Reads four consecutive floats from p, which need not lie on a 16-byte boundary; store below
    // writes them back under the same rule.
    static Float4 load (const float* p) noexcept { return Float4 (_mm_loadu_ps (p)); }
    void store (float* p) const noexcept { _mm_storeu_ps (p, r); }

    template <typename Index> float operator[] (Index lane) const noexcept
    {
        // The lane number may be known only at run time, so the register is written to memory and
        // indexed there. _mm_store_ps requires the 16-byte alignment, and lane must be 0 to 3. In
        // a hot loop whole-vector operations are cheaper than picking lanes one by one.
        alignas (16) float v[4];
        _mm_store_ps (v, r);
        return v[lane];
    }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return Float4 (_mm_add_ps (a.r, b.r)); }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return Float4 (_mm_sub_ps (a.r, b.r)); }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return Float4 (_mm_mul_ps (a.r, b.r)); }
    friend Float4 operator/ (Float4 a, Float4 b) noexcept { return Float4 (_mm_div_ps (a.r, b.r)); }

    // The same NaN rule as for Double2: false for every comparison but !=.
    friend Mask operator<(Float4 a, Float4 b) noexcept { return { _mm_cmplt_ps (a.r, b.r) }; }
    friend Mask operator> (Float4 a, Float4 b) noexcept { return { _mm_cmpgt_ps (a.r, b.r) }; }
    friend Mask operator<= (Float4 a, Float4 b) noexcept { return { _mm_cmple_ps (a.r, b.r) }; }
    friend Mask operator>= (Float4 a, Float4 b) noexcept { return { _mm_cmpge_ps (a.r, b.r) }; }
    friend Mask operator== (Float4 a, Float4 b) noexcept { return { _mm_cmpeq_ps (a.r, b.r) }; }
    friend Mask operator!= (Float4 a, Float4 b) noexcept { return { _mm_cmpneq_ps (a.r, b.r) }; }
};

// Selects as for Double2, in 32-bit lanes: the mask has to come from a Float4 comparison or
// Float4::mask.
inline Float4 select (Float4::Mask m, Float4 a, Float4 b) noexcept
{
    return Float4 (_mm_or_ps (_mm_and_ps (m.r, a.r), _mm_andnot_ps (m.r, b.r)));
}
// Follows the operand rule of the Double2 version, as max does below: the second argument is
// returned for a NaN or for equal values.
inline Float4 min (Float4 a, Float4 b) noexcept
{
    return Float4 (_mm_min_ps (a.r, b.r));
}
inline Float4 max (Float4 a, Float4 b) noexcept
{
    return Float4 (_mm_max_ps (a.r, b.r));
}
inline Float4 abs (Float4 a) noexcept
{
    return Float4 (_mm_andnot_ps (_mm_set1_ps (-0.0f), a.r));
}

// Two floats: the low half of a Float4 register. The high half holds whatever the
// operations leave there; nothing reads it.
struct Float2
{
    using Mask = Float2Mask;
    static constexpr int size = 2;

    __m128 r;

    Float2() = default;
    // Each _mm_set_ss holds its value in the lowest position with zeros above; interleaving the
    // low halves gives lane0, lane1, 0, 0.
    Float2 (float lane0, float lane1) noexcept
        : r (_mm_unpacklo_ps (_mm_set_ss (lane0), _mm_set_ss (lane1)))
    {
    }
    explicit Float2 (__m128 v) noexcept
        : r (v)
    {
    }
    // Fills all four positions, so the unused half holds v here rather than zero. Code must not
    // assume particular contents there.
    static Float2 broadcast (float v) noexcept { return Float2 (_mm_set1_ps (v)); }

    template <typename Index> float operator[] (Index lane) const noexcept
    {
        // Lane 1 is copied to the lowest position first, because only that one can be read out
        // directly.
        return lane == 0 ? _mm_cvtss_f32 (r) : _mm_cvtss_f32 (_mm_shuffle_ps (r, r, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    // These work on the whole register, so the unused half is calculated too. An overflow or NaN
    // arising there cannot reach lanes 0 and 1, since no operation here mixes positions.
    friend Float2 operator+ (Float2 a, Float2 b) noexcept { return Float2 (_mm_add_ps (a.r, b.r)); }
    friend Float2 operator- (Float2 a, Float2 b) noexcept { return Float2 (_mm_sub_ps (a.r, b.r)); }
    friend Float2 operator* (Float2 a, Float2 b) noexcept { return Float2 (_mm_mul_ps (a.r, b.r)); }

    friend Mask operator<(Float2 a, Float2 b) noexcept { return { _mm_cmplt_ps (a.r, b.r) }; }
    friend Mask operator> (Float2 a, Float2 b) noexcept { return { _mm_cmpgt_ps (a.r, b.r) }; }
    friend Mask operator== (Float2 a, Float2 b) noexcept { return { _mm_cmpeq_ps (a.r, b.r) }; }
};

inline Float2 select (Float2::Mask m, Float2 a, Float2 b) noexcept
{
    return Float2 (_mm_or_ps (_mm_and_ps (m.r, a.r), _mm_andnot_ps (m.r, b.r)));
}

// Rounding to single precision and widening back, lane by lane.
inline Float2 toFloat (Double2 v) noexcept
{
    return Float2 (_mm_cvtpd_ps (v.r));
}
inline Double2 toDouble (Float2 v) noexcept
{
    // Reads only the low two floats. Widening is exact, as every float value is also a double
    // value.
    return Double2 (_mm_cvtps_pd (v.r));
}
// Lanes 0 and 1, or 2 and 3, of four floats, widened.
inline Double2 lowHalf (Float4 v) noexcept
{
    return Double2 (_mm_cvtps_pd (v.r));
}
inline Double2 highHalf (Float4 v) noexcept
{
    // Lanes 2 and 3 are moved down first because the widening reads only the low half.
    return Double2 (_mm_cvtps_pd (_mm_movehl_ps (v.r, v.r)));
}
// Four floats from two pairs of doubles, each rounded.
inline Float4 toFloat (Double2 low, Double2 high) noexcept
{
    // Each conversion leaves its two floats in a low half; the move then puts those of high into
    // lanes 2 and 3. Doubles (1, 2) and (3, 4) become 1, 2, 3, 4, and lowHalf and highHalf take
    // them apart in the same order.
    return Float4 (_mm_movelh_ps (_mm_cvtpd_ps (low.r), _mm_cvtpd_ps (high.r)));
}

#else // the scalar fallback

// One bool per lane instead of a bit pattern. The type depends only on the lane count, so Double2
// and Float2 share MaskOf<2> here, while with SSE2 their masks are distinct types: handing a mask
// from one to the other would compile in this branch only.
template <int lanes> struct MaskOf
{
    static constexpr int count = lanes;
    bool lane[static_cast<std::size_t> (lanes)];
};

template <int lanes> MaskOf<lanes> operator& (MaskOf<lanes> a, MaskOf<lanes> b) noexcept
{
    MaskOf<lanes> m;
    for (int i = 0; i < lanes; ++i)
        m.lane[i] = a.lane[i] && b.lane[i];
    return m;
}
template <int lanes> MaskOf<lanes> operator| (MaskOf<lanes> a, MaskOf<lanes> b) noexcept
{
    MaskOf<lanes> m;
    for (int i = 0; i < lanes; ++i)
        m.lane[i] = a.lane[i] || b.lane[i];
    return m;
}
template <int lanes> MaskOf<lanes> operator~(MaskOf<lanes> a) noexcept
{
    MaskOf<lanes> m;
    for (int i = 0; i < lanes; ++i)
        m.lane[i] = !a.lane[i];
    return m;
}
// Builds the same number as the register version, lane 0 in bit 0: true, false, true, false gives
// 5. Callers that work on the bits, such as KneeCompressor with its ^ 3, therefore need no second
// variant.
template <int lanes> int laneBits (MaskOf<lanes> m) noexcept
{
    int bits = 0;
    for (int i = 0; i < lanes; ++i)
        bits |= m.lane[i] ? 1 << i : 0;
    return bits;
}

// The lanes as a plain array; Derived is the vector type itself.
template <typename Derived, typename T, int lanes> struct ScalarLanes
{
    using Mask = MaskOf<lanes>;
    using Value = T;
    static constexpr int size = lanes;

    // Public and without a constructor in this struct, so that it stays an aggregate: the derived
    // types fill it with ScalarLanes { { ... } }, the outer braces for the struct and the inner
    // ones for this array.
    T lane[static_cast<std::size_t> (lanes)];

    static Mask mask (bool value) noexcept
    {
        Mask m;
        for (auto& l : m.lane)
            l = value;
        return m;
    }
    // Derived is still incomplete when this base is instantiated. Creating one inside a member
    // function works because the body is instantiated only on use, when the derived type is
    // complete.
    static Derived broadcast (T v) noexcept
    {
        Derived d;
        for (int i = 0; i < lanes; ++i)
            d.lane[i] = v;
        return d;
    }
    static Derived load (const T* p) noexcept
    {
        Derived d;
        // Copies exactly the lanes, 16 bytes for two doubles, so p must point to that many
        // readable values.
        std::memcpy (d.lane, p, sizeof (d.lane));
        return d;
    }
    void store (T* p) const noexcept { std::memcpy (p, lane, sizeof (lane)); }
    template <typename Index> T operator[] (Index i) const noexcept { return lane[i]; }

    // Calls op once per lane on that lane's two values and nothing else, which keeps lanes
    // independent. The arithmetic operators and min, max and abs below all go through here.
    template <typename Op> static Derived apply (Derived a, Derived b, Op op) noexcept
    {
        Derived d;
        for (int i = 0; i < lanes; ++i)
            d.lane[i] = op (a.lane[i], b.lane[i]);
        return d;
    }
    // The counterpart of apply for comparisons: op returns a bool, and the results form a mask.
    template <typename Op> static Mask compare (Derived a, Derived b, Op op) noexcept
    {
        Mask m;
        for (int i = 0; i < lanes; ++i)
            m.lane[i] = op (a.lane[i], b.lane[i]);
        return m;
    }

    // Friends defined in the class are ordinary functions, one set for each vector type. They are
    // found for a Derived operand because lookup by argument also covers the base classes of its
    // type.
    friend Derived operator+ (Derived a, Derived b) noexcept
    {
        return apply (a, b, [] (T x, T y) { return x + y; });
    }
    friend Derived operator- (Derived a, Derived b) noexcept
    {
        return apply (a, b, [] (T x, T y) { return x - y; });
    }
    friend Derived operator* (Derived a, Derived b) noexcept
    {
        return apply (a, b, [] (T x, T y) { return x * y; });
    }
    friend Derived operator/ (Derived a, Derived b) noexcept
    {
        return apply (a, b, [] (T x, T y) { return x / y; });
    }
    // apply takes two operands, so a is passed twice and the second is ignored. Negating with -x
    // turns +0 into -0, matching the sign flip of the register version.
    friend Derived operator- (Derived a) noexcept
    {
        return apply (a, a, [] (T x, T) { return -x; });
    }

    // The built-in comparisons supply the NaN behaviour that the register versions have: false,
    // except for !=.
    friend Mask operator<(Derived a, Derived b) noexcept
    {
        return compare (a, b, [] (T x, T y) { return x < y; });
    }
    friend Mask operator> (Derived a, Derived b) noexcept
    {
        return compare (a, b, [] (T x, T y) { return x > y; });
    }
    friend Mask operator<= (Derived a, Derived b) noexcept
    {
        return compare (a, b, [] (T x, T y) { return x <= y; });
    }
    friend Mask operator>= (Derived a, Derived b) noexcept
    {
        return compare (a, b, [] (T x, T y) { return x >= y; });
    }
    friend Mask operator== (Derived a, Derived b) noexcept
    {
        return compare (a, b, [] (T x, T y) { return x == y; });
    }
    friend Mask operator!= (Derived a, Derived b) noexcept
    {
        return compare (a, b, [] (T x, T y) { return x != y; });
    }
};

// A type without Value or size, such as double, makes the concept false instead of causing an
// error. The templates below then drop out for plain numbers and leave those calls to the
// overloads at the end of the namespace.
template <typename V>
concept ScalarLaneVector = std::is_base_of_v<ScalarLanes<V, typename V::Value, V::size>, V>;

// V is deduced from a and b alone, since V::Mask cannot be used for deduction.
template <ScalarLaneVector V> V select (typename V::Mask m, V a, V b) noexcept
{
    V d;
    for (int i = 0; i < V::size; ++i)
        d.lane[i] = m.lane[i] ? a.lane[i] : b.lane[i];
    return d;
}
// The form x < y ? x : y is deliberate in its operand order: it returns the second argument for a
// NaN or for equal values, as the register instruction does. Using std::min would return the first
// in those cases.
template <ScalarLaneVector V> V min (V a, V b) noexcept
{
    return V::apply (a, b, [] (auto x, auto y) { return x < y ? x : y; });
}
template <ScalarLaneVector V> V max (V a, V b) noexcept
{
    return V::apply (a, b, [] (auto x, auto y) { return x > y ? x : y; });
}
// The unused second operand is there only to fit apply. With auto, std::fabs picks its float or
// double version, so floats are not widened.
template <ScalarLaneVector V> V abs (V a) noexcept
{
    return V::apply (a, a, [] (auto x, auto) { return std::fabs (x); });
}

struct Double2 : ScalarLanes<Double2, double, 2>
{
    // Declared because the two-value constructor suppresses the implicit one. The functions above
    // that create a result and then fill it need it; the lanes start uninitialised.
    Double2() = default;
    Double2 (double lane0, double lane1) noexcept
        : ScalarLanes { { lane0, lane1 } }
    {
    }
};

struct Float4 : ScalarLanes<Float4, float, 4>
{
    Float4() = default;
    Float4 (float lane0, float lane1, float lane2, float lane3) noexcept
        : ScalarLanes { { lane0, lane1, lane2, lane3 } }
    {
    }
};

// Holds just two floats; there is no unused half as in the register version.
struct Float2 : ScalarLanes<Float2, float, 2>
{
    Float2() = default;
    Float2 (float lane0, float lane1) noexcept
        : ScalarLanes { { lane0, lane1 } }
    {
    }
};

inline Float2 toFloat (Double2 v) noexcept
{
    return { static_cast<float> (v.lane[0]), static_cast<float> (v.lane[1]) };
}
inline Double2 toDouble (Float2 v) noexcept
{
    return { static_cast<double> (v.lane[0]), static_cast<double> (v.lane[1]) };
}
inline Double2 lowHalf (Float4 v) noexcept
{
    return { static_cast<double> (v.lane[0]), static_cast<double> (v.lane[1]) };
}
inline Double2 highHalf (Float4 v) noexcept
{
    return { static_cast<double> (v.lane[2]), static_cast<double> (v.lane[3]) };
}
inline Float4 toFloat (Double2 low, Double2 high) noexcept
{
    // Lane order is the two of low, then the two of high, matching what lowHalf and highHalf read
    // back.
    return { static_cast<float> (low.lane[0]), static_cast<float> (low.lane[1]), static_cast<float> (high.lane[0]),
             static_cast<float> (high.lane[1]) };
}

#endif

// Arithmetic with a plain number on either side: the number in every lane.
#define R573_LANES_SCALAR_OPERATORS(V, T)                                                                              \
    inline V operator+ (V a, T b) noexcept                                                                             \
    {                                                                                                                  \
        return a + V::broadcast (b);                                                                                   \
    }                                                                                                                  \
    inline V operator- (V a, T b) noexcept                                                                             \
    {                                                                                                                  \
        return a - V::broadcast (b);                                                                                   \
    }                                                                                                                  \
    inline V operator* (V a, T b) noexcept                                                                             \
    {                                                                                                                  \
        return a * V::broadcast (b);                                                                                   \
    }                                                                                                                  \
    inline V operator+ (T a, V b) noexcept                                                                             \
    {                                                                                                                  \
        return V::broadcast (a) + b;                                                                                   \
    }                                                                                                                  \
    inline V operator- (T a, V b) noexcept                                                                             \
    {                                                                                                                  \
        return V::broadcast (a) - b;                                                                                   \
    }                                                                                                                  \
    inline V operator* (T a, V b) noexcept                                                                             \
    {                                                                                                                  \
        return V::broadcast (a) * b;                                                                                   \
    }                                                                                                                  \
    inline V::Mask operator<(V a, T b) noexcept                                                                        \
    {                                                                                                                  \
        return a < V::broadcast (b);                                                                                   \
    }                                                                                                                  \
    inline V::Mask operator> (V a, T b) noexcept                                                                       \
    {                                                                                                                  \
        return a > V::broadcast (b);                                                                                   \
    }                                                                                                                  \
    inline V::Mask operator== (V a, T b) noexcept                                                                      \
    {                                                                                                                  \
        return a == V::broadcast (b);                                                                                  \
    }                                                                                                                  \
    inline V& operator+= (V& a, V b) noexcept                                                                          \
    {                                                                                                                  \
        return a = a + b;                                                                                              \
    }                                                                                                                  \
    inline V& operator-= (V& a, V b) noexcept                                                                          \
    {                                                                                                                  \
        return a = a - b;                                                                                              \
    }                                                                                                                  \
    inline V& operator*= (V& a, V b) noexcept                                                                          \
    {                                                                                                                  \
        return a = a * b;                                                                                              \
    }

// Expanded once for each type, after either branch has defined it. A plain number is converted to
// T first, so a double combined with a Float4 is rounded to float. The compound forms take a
// vector on the right only: x += 2.0 does not compile, as no single number converts to a vector
// implicitly. For < and > the vector stands on the left.
R573_LANES_SCALAR_OPERATORS (Double2, double)
R573_LANES_SCALAR_OPERATORS (Float4, float)
R573_LANES_SCALAR_OPERATORS (Float2, float)
#undef R573_LANES_SCALAR_OPERATORS

inline Double2 operator/ (Double2 a, double b) noexcept
{
    // Divides by b itself. Multiplying by 1 / b would round twice and could differ in the last bit
    // from the scalar division.
    return a / Double2::broadcast (b);
}
inline Double2 operator/ (double a, Double2 b) noexcept
{
    return Double2::broadcast (a) / b;
}

// The same operations on a plain number, so that one template serves a number and its lanes.
inline double min (double a, double b) noexcept
{
    // Keeps the vector rule instead of that of std::min: for a NaN and 1 this gives 1, where
    // std::min would give the NaN.
    return a < b ? a : b;
}
inline double max (double a, double b) noexcept
{
    return a > b ? a : b;
}
inline double abs (double a) noexcept
{
    return std::fabs (a);
}
// An ordinary function, so a and b are both evaluated, unlike the branches of ?:. A template
// shared with the vectors thus behaves alike for both.
inline double select (bool m, double a, double b) noexcept
{
    return m ? a : b;
}
// The float overloads of abs and select keep the result a float; through the double versions it
// would be widened and continue in double precision.
inline float abs (float a) noexcept
{
    return std::fabs (a);
}
inline float select (bool m, float a, float b) noexcept
{
    return m ? a : b;
}
// For a plain bool this non-template overload is preferred to the template below, which needs
// laneBits and count and so cannot serve a bool.
inline bool allOf (bool m) noexcept
{
    return m;
}
inline bool anyOf (bool m) noexcept
{
    return m;
}

// Whether every lane, or any lane, of a mask is true.
template <typename Mask> bool allOf (Mask m) noexcept
{
    // All count low bits must be set: 3 for two lanes, 15 for four. This is why laneBits may not
    // report bits beyond the lanes.
    return laneBits (m) == (1 << Mask::count) - 1;
}
template <typename Mask> bool anyOf (Mask m) noexcept
{
    return laneBits (m) != 0;
}

// The same value in every lane; for a plain double, the value itself.
template <typename Value> Value splat (double v) noexcept
{
    // Decided at compile time, and the branch not taken is not instantiated, so double needs no
    // broadcast. Value cannot be deduced from v and has to be named: splat<Double2> (0.5) gives
    // 0.5 in both lanes, splat<double> (0.5) just 0.5.
    if constexpr (sizeof (Value) == sizeof (double))
        return v;
    else
        return Value::broadcast (v);
}
} // namespace lanes
