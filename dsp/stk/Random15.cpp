#include "dsp/stk/Random15.h"

#include <ctime>

namespace stk
{
namespace
{
Random15& threadGenerator() noexcept
{
    thread_local Random15 generator;
    return generator;
}
} // namespace

int rand15() noexcept
{
    return threadGenerator().next();
}

void srand15 (std::uint32_t seed) noexcept
{
    threadGenerator().seed (seed);
}

void srand15FromTime() noexcept
{
    srand15 (static_cast<std::uint32_t> (std::time (nullptr)));
}
} // namespace stk
