#include "dsp/stk/Random15.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <random>

namespace stk
{
std::uint32_t timeSeed()
{
    static std::atomic<std::uint32_t> count { 0 };
    const auto millis = static_cast<std::uint64_t> (juce::Time::currentTimeMillis());
    const auto ticks = static_cast<std::uint64_t> (juce::Time::getHighResolutionTicks());
    // The standard library's seed sequence spreads the inputs over all 32 bits, so
    // seeds one count apart give unrelated sequences.
    std::seed_seq sequence { static_cast<std::uint32_t> (millis), static_cast<std::uint32_t> (millis >> 32),
                             static_cast<std::uint32_t> (ticks), static_cast<std::uint32_t> (ticks >> 32),
                             count.fetch_add (1, std::memory_order_relaxed) };
    std::uint32_t seed = 0;
    sequence.generate (&seed, &seed + 1);
    return seed;
}
} // namespace stk
