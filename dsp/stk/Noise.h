#pragma once

#include "dsp/stk/Generator.h"
#include "dsp/stk/Random15.h"

namespace stk
{
// White noise in [-1, 1) from a 15-bit generator. A source has a generator of its
// own, or draws from one it shares with other sources (the hiss generator's two
// channels take turns on one); either way it belongs to the instance, not to the
// thread, so every instance makes noise of its own.
class Noise : public Generator
{
public:
    // A generator of its own, seeded from the time (timeSeed). Allocates.
    explicit Noise (DSPHost& owner);
    // Draws from `shared`, which must outlive the source; seeds it from the time.
    Noise (DSPHost& owner, Random15& shared);

    // 0 seeds from the time, anything else seeds with that value. The generator is
    // shared, when it is, so the seed applies to every source drawing from it.
    void setSeed (unsigned int seed = 0);

    double tick() noexcept
    {
        lastFrame[0] = white (generator());
        return lastFrame[0];
    }

    // The value tick draws from a generator, without keeping it as the last output.
    static double white (Random15& from) noexcept
    {
        return 2.0 * static_cast<double> (from.next()) / (Random15::maxValue + 1.0) - 1.0;
    }

    StkFrames& tick (StkFrames& frames, unsigned int channel = 0) override;

private:
    Random15& generator() noexcept { return sharedGenerator != nullptr ? *sharedGenerator : ownGenerator; }

    Random15 ownGenerator;
    Random15* sharedGenerator = nullptr;
};
} // namespace stk
