#pragma once

#include <cstdint>

namespace stk
{
// A 15-bit pseudo-random generator (0 to 32767), the range the noise formulas
// were written for: glibc's rand() returns 31 bits and takes a lock. One state
// per thread, no locks; the sequence is the classic linear congruential one.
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

// The calling thread's generator, as rand() and srand() would be used.
int rand15() noexcept;
// That generator itself, for loops drawing many values; only its own thread may use it.
Random15& threadRandom15() noexcept;
void srand15 (std::uint32_t seed) noexcept;
// Seeds the calling thread's generator from the current time.
void srand15FromTime() noexcept;
} // namespace stk
