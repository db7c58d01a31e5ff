#pragma once

#include "dsp/stk/DSPClient.h"
#include "dsp/stk/StkFrames.h"

#include <vector>

namespace stk
{
// Base of the STK-style filters: gain, coefficient vectors and the input and
// output histories.
class Filter : public DSPClient
{
public:
    explicit Filter (DSPHost& owner)
        : DSPClient (owner),
          lastFrame (1)
    {
    }
    ~Filter() override = default;

    unsigned int channelsIn() const noexcept { return channelsIn_; }
    unsigned int channelsOut() const noexcept { return lastFrame.channels(); }

    // Zeroes the histories and the last output.
    virtual void clear();

    void setGain (double newGain) noexcept { gain = newGain; }
    double getGain() const noexcept { return gain; }

    const StkFrames& getLastFrame() const noexcept { return lastFrame; }
    double lastOut() const noexcept { return lastFrame[0]; }

    // Filters every frame in place; frames hold one channel, so the channel is ignored.
    virtual StkFrames& tick (StkFrames& frames, unsigned int channel = 0) = 0;

protected:
    unsigned int channelsIn_ = 1;
    StkFrames lastFrame;
    double gain = 1.0;
    std::vector<double> b;
    std::vector<double> a;
    StkFrames outputs;
    StkFrames inputs;
};
} // namespace stk
