#pragma once

#include "dsp/MSmoother.h"

// The next value of a smoother gliding to target, for owners that step it on every
// sample. A smoother already resting on the target would step by exactly 0 and snap
// onto it, giving the target back, so that step is skipped.
inline double nextSmoothedValue (MSmoother& smoother, double target) noexcept
{
    return smoother.getCurrentValue() == target ? target : smoother.getNextValue (target);
}
