#include "dsp/stk/DelayL.h"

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
    const double length = lineLength;
    double readPosition;

    if (newDelay + 1.0 > length)
    {
        handleError ("DelayL::setDelay: argument too big ... setting to maximum!", StkError::WARNING);
        readPosition = static_cast<double> (inPoint) + 1.0;
        delay = length - 1.0;
    }
    else if (!(newDelay >= 0.0)) // also catches a delay that is not a number
    {
        handleError ("DelayL::setDelay: argument less than zero ... setting to zero!", StkError::WARNING);
        readPosition = static_cast<double> (inPoint);
        delay = 0.0;
    }
    else
    {
        readPosition = static_cast<double> (inPoint) - newDelay;
        delay = newDelay;
    }

    // The delay is at most length - 1, so one wrap brings the position to 0 or above.
    if (readPosition < 0.0)
        readPosition += length;

    // Called on every sample by gliding owners: for a position of 0 or above,
    // truncating is floor, without the library call.
    const auto whole = static_cast<std::int64_t> (readPosition);
    outPoint = static_cast<std::size_t> (whole);
    alpha = readPosition - static_cast<double> (whole);
    omAlpha = 1.0 - alpha;
    if (outPoint >= inputs.size())
        outPoint = 0;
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
