#pragma once

#include "processor/PluginProcessor.h"

#include <cmath>

namespace testsupport
{
// Prepares a processor the way a host does: rate and block size first, then prepareToPlay.
inline void prepareLikeHost (PluginProcessor& p, double sampleRate, int blockSize)
{
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);
}

template <typename Sample>
juce::AudioBuffer<Sample> makeSine (int channels, int samples, double frequency, double sampleRate,
                                    double amplitude = 0.5)
{
    juce::AudioBuffer<Sample> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i,
                         static_cast<Sample> (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * frequency *
                                                                    i / sampleRate)));
    return b;
}

inline bool allFinite (const juce::AudioBuffer<double>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (!std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}
} // namespace testsupport

#include <thread>

namespace testsupport
{
// Runs fn on a new thread and waits for it. Random sources are per thread, so two
// instances rendered this way see the same random sequences, as two hosts would.
template <typename Fn> void runOnFreshThread (Fn&& fn)
{
    std::thread worker (std::forward<Fn> (fn));
    worker.join();
}
} // namespace testsupport
