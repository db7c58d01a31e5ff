#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Precision conversions of the block frame, and the polarity flip of the chain.
juce::AudioBuffer<double> copyToDoubleBuffer (const juce::AudioBuffer<float>& source);
juce::AudioBuffer<float> copyToFloatBuffer (const juce::AudioBuffer<double>& source);

// Allocation-free forms for the audio thread: the destination is already sized
// for at least the source's channels and samples.
void copyIntoDoubleBuffer (const juce::AudioBuffer<float>& source, juce::AudioBuffer<double>& destination) noexcept;
void copyIntoFloatBuffer (const juce::AudioBuffer<double>& source, juce::AudioBuffer<float>& destination) noexcept;

void invertPolarity (juce::AudioBuffer<double>& buffer) noexcept;
