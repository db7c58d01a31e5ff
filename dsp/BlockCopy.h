#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Copies a block into a buffer that prepare sized for it: the same as
// destination.makeCopyOf (source, true) (size, contents and the cleared flag), with one
// vector copy per channel where makeCopyOf steps element by element, several times
// slower. The chain copies every block about ten times.
template <typename Sample>
void copyBlock (const juce::AudioBuffer<Sample>& source, juce::AudioBuffer<Sample>& destination) noexcept
{
    if (&source == &destination)
        return;

    const int numSamples = source.getNumSamples();
    destination.setSize (source.getNumChannels(), numSamples, false, false, true);
    if (source.hasBeenCleared())
    {
        destination.clear();
        return;
    }
    destination.setNotClear();
    for (int c = 0; c < source.getNumChannels(); ++c)
        destination.copyFrom (c, 0, source, c, 0, numSamples);
}
