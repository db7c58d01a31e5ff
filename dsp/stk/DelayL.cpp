/*
 * Runs an interpolating delay over a circular buffer: a sample is written at the write index, then
 * the output is read between two neighbouring slots. A requested delay becomes a read index and
 * weight in setDelay, either at once or step by step as the smoother glides. Block processing
 * ticks through the glide and hands the rest to a tighter loop, which two lines in identical state
 * can share. That loop has to leave the same state behind as single ticks, since calls of both
 * kinds may follow each other.
 */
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
    // Needed before setDelay below, which wraps the read position by this length.
    lineLength = static_cast<double> (inputs.size());

    inPoint = 0;
    delayTarget = newDelay;
    // Starts the smoother at the target, so the first ticks have nothing to glide from.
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
    // A line of 11 slots already serves delays up to 10, so 10 returns here while 11 grows it to
    // 12.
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

// With 10 slots, the write index at 2 and a delay of 3.25, the position is 2 - 3.25 = -1.25,
// wrapped to 8.75: slot 8 then weighs 0.25 and slot 9 weighs 0.75.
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
        // NaN lands here too, because the test is negated. Kept as the target it would never equal
        // the smoother's value, and tickUntilResting would treat every block as gliding.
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
    // Replaces an amount given earlier through setSmoothing, so a custom one has to be set after
    // preparing.
    delaySmoother.setSmoothing (static_cast<double> (0.001f));
    delaySmoother.prepare (spec);
}

// The comparison is exact: a value merely close to the target still counts as gliding.
int DelayL::tickUntilResting (double* samples, int n) noexcept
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
    if (i < n && smoothingEnabled && !isDelayInRange (delayTarget, lineLength))
        for (; i < n; ++i)
            samples[i] = tick (samples[i]);
    return i;
}

template <std::size_t count>
void DelayL::runResting (DelayL* const (&lines)[count], double* const (&samples)[count], int n) noexcept
{
    // The lines share everything but their samples (see processPair), so the read
    // position is placed once for all of them from the first one's state.
    const DelayL& shared = *lines[0];
    const auto size = shared.inputs.size();
    const double length = shared.lineLength;
    const double g = shared.gain;
    const double target = shared.delayTarget;
    const bool placeEverySample = shared.smoothingEnabled;
    auto in = shared.inPoint, out = shared.outPoint;
    double weight = shared.alpha, om = shared.omAlpha;
    double* line[count];
    double y[count];
    for (std::size_t k = 0; k < count; ++k)
    {
        line[k] = lines[k]->inputs.getData();
        y[k] = lines[k]->nextOutput;
    }

    for (int i = 0; i < n; ++i)
    {
        if (placeEverySample)
        {
            // setDelay (target): the read position is placed afresh from the write index.
            const auto index = readIndexAt (static_cast<double> (static_cast<std::int64_t> (in)) - target, length);
            out = index.outPoint;
            weight = index.alpha;
            om = 1.0 - weight;
        }

        // Written before the read below, so a delay of 0 returns the sample just stored.
        for (std::size_t k = 0; k < count; ++k)
            line[k][in] = samples[k][i] * g;
        if (++in == size)
            in = 0;

        const auto next = out + 1 < size ? out + 1 : 0;
        for (std::size_t k = 0; k < count; ++k)
        {
            y[k] = line[k][out] * om + line[k][next] * weight;
            samples[k][i] = y[k];
        }
        // With smoothing off this step alone moves the read index. With smoothing on the next pass
        // places it afresh, but the value left after the last sample must still match what tick
        // leaves.
        if (++out == size)
            out = 0;
    }

    for (std::size_t k = 0; k < count; ++k)
    {
        auto& l = *lines[k];
        if (placeEverySample)
            l.delay = target;
        l.inPoint = in;
        l.outPoint = out;
        l.alpha = weight;
        l.omAlpha = om;
        l.nextOutput = y[k];
        // The read index has moved past the slots y came from, so nextOut must read again.
        l.doNextOut = true;
        l.lastFrame[0] = y[k];
    }
}

void DelayL::process (double* samples, int n) noexcept
{
    const int i = tickUntilResting (samples, n);
    if (i == n)
        return;
    DelayL* const lines[] = { this };
    double* const rest[] = { samples + i };
    runResting (lines, rest, n - i);
}

// The buffers' contents are not compared, as each line reads its own. The targets matter only with
// smoothing on, since otherwise the read index and weight already fix where both lines read.
bool DelayL::restsInStepWith (const DelayL& other) const noexcept
{
    const auto resting = [] (const DelayL& l)
    {
        return !l.smoothingEnabled ||
               (l.delaySmoother.getCurrentValue() == l.delayTarget && isDelayInRange (l.delayTarget, l.lineLength));
    };
    return resting (*this) && resting (other) && smoothingEnabled == other.smoothingEnabled &&
           inputs.size() == other.inputs.size() && lineLength == other.lineLength && gain == other.gain &&
           inPoint == other.inPoint && outPoint == other.outPoint && alpha == other.alpha && omAlpha == other.omAlpha &&
           (!smoothingEnabled || delayTarget == other.delayTarget);
}

void DelayL::processPair (DelayL& first, double* firstSamples, DelayL& second, double* secondSamples, int n) noexcept
{
    // One line passed twice must run its two blocks in turn: in the shared loop both samples would
    // go into the same slot and the second would overwrite the first.
    if (n <= 0 || &first == &second || !first.restsInStepWith (second))
    {
        first.process (firstSamples, n);
        second.process (secondSamples, n);
        return;
    }
    DelayL* const lines[] = { &first, &second };
    double* const samples[] = { firstSamples, secondSamples };
    runResting (lines, samples, n);
}

StkFrames& DelayL::tick (StkFrames& frames, unsigned int)
{
    for (std::size_t i = 0; i < frames.frames(); ++i)
        frames[i] = tick (frames[i]);
    return frames;
}
} // namespace stk
