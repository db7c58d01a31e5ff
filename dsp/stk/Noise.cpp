#include "dsp/stk/Noise.h"

namespace stk
{
Noise::Noise (DSPHost& owner)
    : Generator (owner)
{
    setSeed (0);
}

void Noise::setSeed (unsigned int seed) noexcept
{
    if (seed == 0)
        srand15FromTime();
    else
        srand15 (seed);
}

StkFrames& Noise::tick (StkFrames& frames, unsigned int)
{
    for (std::size_t i = 0; i < frames.frames(); ++i)
        frames[i] = tick();
    return frames;
}
} // namespace stk
