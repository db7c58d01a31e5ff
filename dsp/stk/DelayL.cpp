#include "dsp/stk/DelayL.h"

#include "dsp/stk/DelayReadPosition.h"

#include <cmath>
#include <cstdint>

namespace stk
{
DelayL::DelayL (DSPHost& owner, double newDelay, unsigned long maxDelay)
    : Filter (owner)
{
    if (newDelay < 0.0 || maxDelay < 1)
        handleError ("DelayL::DelayL: delay must be >= 0.0, maxDelay must be > 0!", StkError::FUNCTION_ARGUMENT);

    if (newDelay > static_cast<double> (maxDelay))
        handleError ("DelayL::DelayL: maxDelay must be > than delay argument!", StkError::FUNCTION_ARGUMENT);

    // Writing before reading allows delays from 0 to the maximum.
    if (maxDelay + 1 > inputs.size())
        inputs.resize (maxDelay + 1, 1, 0.0);
    lineLength = static_cast<double> (inputs.size());

    inPoint = 0;
    delayTarget = newDelay;
    delaySmoother.setCurrentValue (newDelay);
    setDelay (newDelay);
    doNextOut = true;
}

void DelayL::clear()
{
    Filter::clear();
    nextOutput = 0.0;
    doNextOut = true;
}

void DelayL::setMaximumDelay (unsigned long maxDelay)
{
    if (maxDelay < inputs.size())
        return;

    if (delay > static_cast<double> (maxDelay))
    {
        handleError ("DelayL::setMaximumDelay too large.", StkError::WARNING);
        return;
    }

    inputs.resize (maxDelay + 1, 1, 0.0);
    lineLength = static_cast<double> (inputs.size());
    // The read position was set for the old length: place it again so the delay
    // stays what it was.
    setDelay (delay);
}

void DelayL::setDelay (double newDelay) noexcept
{
    const auto placed = placeReadPosition (getHost(), inPoint, lineLength, newDelay);
    delay = placed.delay;
    outPoint = placed.outPoint;
    alpha = placed.alpha;
    omAlpha = 1.0 - alpha;
    doNextOut = true;
}

void DelayL::setDelayTarget (double newTarget) noexcept
{
    const auto maximum = static_cast<double> (inputs.size() - 1);
    if (newTarget > maximum)
    {
        handleError ("DelayL::setDelay: argument too big ... setting to maximum!", StkError::WARNING);
        newTarget = maximum;
    }
    else if (!(newTarget >= 0.0))
    {
        handleError ("DelayL::setDelay: argument less than zero ... setting to zero!", StkError::WARNING);
        newTarget = 0.0;
    }

    delayTarget = newTarget;
    if (!smoothingEnabled)
        setDelay (delayTarget);
}

void DelayL::prepare (const juce::dsp::ProcessSpec& newSpec) noexcept
{
    spec = newSpec;
    delaySmoother.setSmoothing (static_cast<double> (0.001f));
    delaySmoother.prepare (spec);
}

StkFrames& DelayL::tick (StkFrames& frames, unsigned int)
{
    for (std::size_t i = 0; i < frames.frames(); ++i)
        frames[i] = tick (frames[i]);
    return frames;
}
} // namespace stk
