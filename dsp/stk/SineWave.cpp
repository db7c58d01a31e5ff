/*
 * Plays a sine from one table shared by all oscillators, at a position and rate counted in table
 * entries. The constructor registers for sample-rate alerts and the destructor withdraws.
 * Frequency and phase calls only change the rate or position; tick wraps the position before
 * reading.
 */
#include "dsp/stk/SineWave.h"

#include <cmath>

namespace stk
{
const StkFrames& SineWave::getTable()
{
    // A function-local static is initialised exactly once even when two processors
    // are constructed at the same time on different threads.
    static const StkFrames sineTable = []
    {
        // One entry beyond the cycle, so interpolating from index 2047 can read 2048 without
        // wrapping.
        StkFrames t (tableSize + 1, 1);
        const double step = 1.0 / tableSize;
        for (std::size_t i = 0; i <= static_cast<std::size_t> (tableSize); ++i)
            t[i] = std::sin (6.28318530717958 * static_cast<double> (i) * step);
        return t;
    }();
    return sineTable;
}

SineWave::SineWave (DSPHost& owner)
    : Generator (owner),
      table (getTable().getData())
{
    host->addSampleRateAlert (this);
}

SineWave::~SineWave()
{
    host->removeSampleRateAlert (this);
}

void SineWave::reset() noexcept
{
    timePosition = 0.0;
    lastFrame[0] = 0.0;
}

void SineWave::setFrequency (double frequency) noexcept
{
    setRate (tableSize * frequency / sampleRate());
}

double SineWave::wrapped (double time) noexcept
{
    if (!std::isfinite (time))
        return 0.0;

    // Exact, like repeated adding or subtracting of the table size, but bounded in time.
    time = std::fmod (time, static_cast<double> (tableSize));
    if (time < 0.0)
        time += tableSize;
    // A tiny negative time, such as -1e-20, rounds to exactly 2048 when the size is added, which
    // is outside the range.
    if (time >= tableSize)
        time = 0.0;
    return time;
}

void SineWave::addPhase (double phase) noexcept
{
    timePosition += tableSize * phase;
    if (!(timePosition >= 0.0 && timePosition < tableSize))
        timePosition = wrapped (timePosition);
}

void SineWave::addPhaseOffset (double newPhaseOffset) noexcept
{
    // Offsets are absolute, so only the difference moves the position: 0.25 and then 0.5 advance
    // it 512 entries each time.
    timePosition += (newPhaseOffset - phaseOffset) * tableSize;
    phaseOffset = newPhaseOffset;
}

void SineWave::sampleRateChanged (double newRate, double oldRate)
{
    // Keeps the pitch: a rate of 4 at 48000 becomes 2 at 96000.
    if (!host->getIgnoreSampleRateChange())
        setRate (oldRate * rate / newRate);
}

StkFrames& SineWave::tick (StkFrames& frames, unsigned int)
{
    for (std::size_t i = 0; i < frames.frames(); ++i)
        frames[i] = tick();
    return frames;
}
} // namespace stk
