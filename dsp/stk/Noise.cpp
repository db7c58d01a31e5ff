/*
 * Seeds and runs the noise source; both constructors seed from the time, so building a source on a
 * shared generator restarts the sequence for its other users too.
 */
#include "dsp/stk/Noise.h"

namespace stk
{
Noise::Noise (DSPHost& owner)
    : Generator (owner)
{
    setSeed (0);
}

Noise::Noise (DSPHost& owner, Random15& shared)
    : Generator (owner),
      sharedGenerator (&shared)
{
    setSeed (0);
}

void Noise::setSeed (unsigned int seed)
{
    generator().seed (seed == 0 ? timeSeed() : static_cast<std::uint32_t> (seed));
}

StkFrames& Noise::tick (StkFrames& frames, unsigned int)
{
    for (std::size_t i = 0; i < frames.frames(); ++i)
        frames[i] = tick();
    return frames;
}
} // namespace stk
