#pragma once

#include "dsp/stk/Generator.h"
#include "dsp/stk/Random15.h"

namespace stk
{
// White noise in [-1, 1) from the calling thread's 15-bit generator.
class Noise : public Generator
{
public:
    // Seeds the constructing thread's generator from the current time.
    explicit Noise (DSPHost& owner);

    // 0 seeds from the current time, anything else seeds with that value.
    void setSeed (unsigned int seed = 0) noexcept;

    double tick() noexcept { return tick (threadRandom15()); }

    // tick() for loops that hold the calling thread's generator (threadRandom15()).
    double tick (Random15& threadGenerator) noexcept
    {
        lastFrame[0] = white (threadGenerator);
        return lastFrame[0];
    }

    // The value tick draws, without keeping it as the last output.
    static double white (Random15& threadGenerator) noexcept
    {
        return 2.0 * static_cast<double> (threadGenerator.next()) / (Random15::maxValue + 1.0) - 1.0;
    }

    StkFrames& tick (StkFrames& frames, unsigned int channel = 0) override;
};
} // namespace stk
