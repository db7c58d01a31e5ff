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

void DelayL::process (double* samples, int n) noexcept
{
    int i = 0;
    // While gliding, every sample moves the delay: sample by sample through tick.
    if (smoothingEnabled)
        while (i < n && delaySmoother.getCurrentValue() != delayTarget)
        {
            samples[i] = tick (samples[i]);
            ++i;
        }

    // A resting smoother hands tick the target on every sample, which setDelay takes
    // as it is when in range; out of range it warns on every sample, which tick does.
    const double target = delayTarget;
    if (i == n || (smoothingEnabled && !isDelayInRange (target, lineLength)))
    {
        for (; i < n; ++i)
            samples[i] = tick (samples[i]);
        return;
    }

    double* line = inputs.getData();
    const auto size = inputs.size();
    const double length = lineLength;
    const double g = gain;
    const bool placeEverySample = smoothingEnabled;
    auto in = inPoint, out = outPoint;
    double weight = alpha, om = omAlpha, y = nextOutput;
    for (; i < n; ++i)
    {
        if (placeEverySample)
        {
            // setDelay (target): the read position is placed afresh from the write index.
            const auto index = readIndexAt (static_cast<double> (static_cast<std::int64_t> (in)) - target, length);
            out = index.outPoint;
            weight = index.alpha;
            om = 1.0 - weight;
        }

        line[in] = samples[i] * g;
        if (++in == size)
            in = 0;

        const auto next = out + 1 < size ? out + 1 : 0;
        y = line[out] * om + line[next] * weight;
        samples[i] = y;
        if (++out == size)
            out = 0;
    }

    if (smoothingEnabled)
        delay = target;
    inPoint = in;
    outPoint = out;
    alpha = weight;
    omAlpha = om;
    nextOutput = y;
    doNextOut = true;
    lastFrame[0] = y;
}

StkFrames& DelayL::tick (StkFrames& frames, unsigned int)
{
    for (std::size_t i = 0; i < frames.frames(); ++i)
        frames[i] = tick (frames[i]);
    return frames;
}
} // namespace stk
