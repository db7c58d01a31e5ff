#pragma once

#include "processor/ModuleGlobals.h"

namespace testsupport
{
// Restores the process-wide colour-blind option a test changed, however the test ends.
struct ColourBlindOptionGuard
{
    ~ColourBlindOptionGuard() { globalColorblindMode.store (saved); }
    const float saved = globalColorblindMode.load();
};
} // namespace testsupport
