#pragma once

#include "dsp/Q_216.h"

// A soft-clip unit whose drive is 0 and has finished gliding there passes its input
// unchanged: the curve gets 0 and returns 0, and the dry share is 1. Running it
// would change no sample (at most the sign of a zero) and no state that matters,
// so callers may skip it. A nested-sine unit is never skipped: its DC blocker
// follows the curve's value even at drive 0.
inline bool isSoftClipAtRest (const Q_216& unit, int channel) noexcept
{
    return unit.getMode() == 0 && unit.getDrive() == 0.0f && unit.getCurrentDrive (channel) == 0.0;
}
