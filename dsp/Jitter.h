#pragma once

#include <juce_core/juce_core.h>

// Small random amounts for the tape model's drift and timing variation.
//
// Every thread has its own generator, made on its first draw with the fixed seed
// 1, so each thread draws the same reproducible sequence and no two threads ever
// share (or lock) one generator.
juce::Random& jitterGenerator() noexcept;

// v * k / 1 000 000 with k from 0 to 9999: at most 0.9999 % of v.
double jitterValue (double v) noexcept;

// An integer from 0 to maxValue - 1 from the same per-thread generator.
int jitterNextInt (int maxValue) noexcept;
