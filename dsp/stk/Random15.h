#pragma once

#include <cstdint>

namespace stk
{
namespace random15steps
{
// Our own multiplier: the 430th step of the golden ratio's fraction times 2^32, its low
// bits set to 5 (mod 8), the best of some 450 such candidates by the spectral test in 2 to
// 6 dimensions (normalised figures of merit 0.735, 0.677, 0.717, 0.716, 0.778). With an odd
// increment and the multiplier 1 more than a multiple of 4, the period is the full 2^32.
constexpr std::uint32_t multiplier = 3241047445u;
constexpr std::uint32_t increment = 1u;
static_assert (multiplier % 4u == 1u && increment % 2u == 1u, "the full period needs both");

// k steps at once: s -> m s + c applied k times is s -> m^k s + c (m^(k-1) + ... + m + 1),
// all modulo 2^32 as the unsigned arithmetic wraps.
struct Jump
{
    std::uint32_t multiplier, increment;
};
constexpr Jump jumpOf (int k) noexcept
{
    Jump j { 1u, 0u };
    for (int i = 0; i < k; ++i)
        j = { j.multiplier * multiplier, j.increment * multiplier + increment };
    return j;
}
inline constexpr Jump jumps[4] = { jumpOf (1), jumpOf (2), jumpOf (3), jumpOf (4) };
} // namespace random15steps

// A 15-bit pseudo-random generator (0 to 32767), the range the noise formulas
// were written for: glibc's rand() returns 31 bits and takes a lock. Each noise
// source owns its state, so no locks and no sharing between instances or threads;
// the sequence is a linear congruential one, its top 15 bits of 32 taken.
class Random15
{
public:
    static constexpr int maxValue = 32767;

    explicit Random15 (std::uint32_t seed = 1) noexcept
        : state (seed)
    {
    }

    void seed (std::uint32_t newSeed) noexcept { state = newSeed; }

    int next() noexcept
    {
        state = step (state, multiplier, increment);
        return draw (state);
    }

    // The next n values, as n calls of next() would give them. Four states are made at
    // a time, each straight from the last state of the previous four (the step applied
    // one to four times is again a step of this form), so the four multiplications do
    // not wait on one another the way successive calls of next() do.
    void fill (int* out, int n) noexcept
    {
        std::uint32_t s = state;
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            out[i] = draw (step (s, jump[0].multiplier, jump[0].increment));
            out[i + 1] = draw (step (s, jump[1].multiplier, jump[1].increment));
            out[i + 2] = draw (step (s, jump[2].multiplier, jump[2].increment));
            s = step (s, jump[3].multiplier, jump[3].increment);
            out[i + 3] = draw (s);
        }
        for (; i < n; ++i)
        {
            s = step (s, multiplier, increment);
            out[i] = draw (s);
        }
        state = s;
    }

private:
    static constexpr std::uint32_t multiplier = random15steps::multiplier;
    static constexpr std::uint32_t increment = random15steps::increment;
    static constexpr const random15steps::Jump* jump = random15steps::jumps;

    static constexpr std::uint32_t step (std::uint32_t s, std::uint32_t m, std::uint32_t c) noexcept
    {
        return s * m + c;
    }
    static constexpr int draw (std::uint32_t s) noexcept { return static_cast<int> ((s >> 16) & 0x7fffu); }

    std::uint32_t state;
};

// A seed from the current time that differs from every other one this process has
// asked for, however close together: instances made in the same millisecond (a
// host restoring a project) must not start their noise alike, or their hiss would
// add up coherently across tracks. Allocates: call while no audio runs.
std::uint32_t timeSeed();
} // namespace stk
