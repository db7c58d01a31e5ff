#include "dsp/stk/Random15.h"

#include <ctime>

namespace stk
{
Random15& threadRandom15() noexcept
{
    thread_local Random15 generator;
    return generator;
}

int rand15() noexcept
{
    return threadRandom15().next();
}

void srand15 (std::uint32_t seed) noexcept
{
    threadRandom15().seed (seed);
}

void srand15FromTime() noexcept
{
    srand15 (static_cast<std::uint32_t> (std::time (nullptr)));
}
} // namespace stk
