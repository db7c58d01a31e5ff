#pragma once

#include <cstdint>

namespace stk
{
// A 15-bit pseudo-random generator (0 to 32767), the range the noise formulas
// were written for: glibc's rand() returns 31 bits and takes a lock. Each noise
// source owns its state, so no locks and no sharing between instances or threads;
// the sequence is the classic linear congruential one.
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
        state = state * 214013u + 2531011u;
        return static_cast<int> ((state >> 16) & 0x7fffu);
    }

private:
    std::uint32_t state;
};

// A seed from the current time that differs from every other one this process has
// asked for, however close together: instances made in the same millisecond (a
// host restoring a project) must not start their noise alike, or their hiss would
// add up coherently across tracks. Allocates: call while no audio runs.
std::uint32_t timeSeed();
} // namespace stk
