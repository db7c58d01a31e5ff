#pragma once

#include "dsp/stk/DSPHost.h"

#include <cstddef>
#include <cstdint>

namespace stk
{
// Where an interpolating delay line reads for a requested delay: the delay limited
// to the line (with the line's warnings), the read index and the interpolation
// weight. Shared by the one-channel and the two-lane delay lines so both place
// their read positions identically.
struct DelayReadPosition
{
    double delay;
    std::size_t outPoint;
    double alpha;
};

// The read index and weight for a read position measured back from the write index:
// at most one line length below 0, so one wrap brings it to 0 or above.
struct ReadIndex
{
    std::size_t outPoint;
    double alpha;
};

inline ReadIndex readIndexAt (double readPosition, double length) noexcept
{
    if (readPosition < 0.0)
        readPosition += length;

    // For a position of 0 or above, truncating is floor, without the library call.
    // whole < 0 is what the unsigned index above the length stood for.
    const auto whole = static_cast<std::int64_t> (readPosition);
    const auto wholeValue = static_cast<double> (whole);
    ReadIndex result { static_cast<std::size_t> (whole), readPosition - wholeValue };
    if (whole < 0 || wholeValue >= length)
        result.outPoint = 0;
    return result;
}

// True when placeReadPosition takes newDelay as it is, without a warning.
inline bool isDelayInRange (double newDelay, double length) noexcept
{
    return !(newDelay + 1.0 > length) && newDelay >= 0.0;
}

// Where placeReadPosition reads for a delay outside the line: limited, with the warning.
// Kept out of line so the in-range placement stays small enough to inline.
[[gnu::noinline, gnu::cold]] inline DelayReadPosition placeOutOfRange (DSPHost& host, std::size_t inPoint,
                                                                       double length, double newDelay) noexcept
{
    DelayReadPosition result {};
    double readPosition;

    if (newDelay + 1.0 > length)
    {
        host.handleError ("DelayL::setDelay: argument too big ... setting to maximum!", StkError::WARNING);
        readPosition = static_cast<double> (inPoint) + 1.0;
        result.delay = length - 1.0;
    }
    else // below 0 or not a number
    {
        host.handleError ("DelayL::setDelay: argument less than zero ... setting to zero!", StkError::WARNING);
        readPosition = static_cast<double> (inPoint);
        result.delay = 0.0;
    }

    const auto index = readIndexAt (readPosition, length);
    result.outPoint = index.outPoint;
    result.alpha = index.alpha;
    return result;
}

// Called on every sample by gliding owners; allocation-free for in-range delays.
inline DelayReadPosition placeReadPosition (DSPHost& host, std::size_t inPoint, double length, double newDelay) noexcept
{
    if (!isDelayInRange (newDelay, length))
        return placeOutOfRange (host, inPoint, length, newDelay);

    // The delay is at most length - 1, so the position is at most one length below 0.
    const auto index = readIndexAt (static_cast<double> (static_cast<std::int64_t> (inPoint)) - newDelay, length);
    return { newDelay, index.outPoint, index.alpha };
}
} // namespace stk
