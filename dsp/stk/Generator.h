#pragma once

#include "dsp/stk/DSPClient.h"
#include "dsp/stk/StkFrames.h"

namespace stk
{
// Base of the STK-style signal sources.
class Generator : public DSPClient
{
public:
    explicit Generator (DSPHost& owner)
        : DSPClient (owner),
          lastFrame (1)
    {
    }
    ~Generator() override = default;

    unsigned int channelsOut() const noexcept { return lastFrame.channels(); }
    const StkFrames& getLastFrame() const noexcept { return lastFrame; }
    double lastOut() const noexcept { return lastFrame[0]; }

    // Fills every frame; frames hold one channel, so the channel is ignored.
    virtual StkFrames& tick (StkFrames& frames, unsigned int channel = 0) = 0;

protected:
    StkFrames lastFrame;
};
} // namespace stk
