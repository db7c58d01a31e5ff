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

// Called on every sample by gliding owners; allocation-free for in-range delays.
inline DelayReadPosition placeReadPosition (DSPHost& host, std::size_t inPoint, double length, double newDelay) noexcept
{
    DelayReadPosition result {};
    double readPosition;

    if (newDelay + 1.0 > length)
    {
        host.handleError ("DelayL::setDelay: argument too big ... setting to maximum!", StkError::WARNING);
        readPosition = static_cast<double> (inPoint) + 1.0;
        result.delay = length - 1.0;
    }
    else if (!(newDelay >= 0.0)) // also catches a delay that is not a number
    {
        host.handleError ("DelayL::setDelay: argument less than zero ... setting to zero!", StkError::WARNING);
        readPosition = static_cast<double> (inPoint);
        result.delay = 0.0;
    }
    else
    {
        readPosition = static_cast<double> (inPoint) - newDelay;
        result.delay = newDelay;
    }

    // The delay is at most length - 1, so one wrap brings the position to 0 or above.
    if (readPosition < 0.0)
        readPosition += length;

    // For a position of 0 or above, truncating is floor, without the library call.
    const auto whole = static_cast<std::int64_t> (readPosition);
    result.outPoint = static_cast<std::size_t> (whole);
    result.alpha = readPosition - static_cast<double> (whole);
    if (static_cast<double> (result.outPoint) >= length)
        result.outPoint = 0;
    return result;
}
} // namespace stk
