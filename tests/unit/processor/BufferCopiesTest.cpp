/*
 * Widens a float buffer to double, inverts it and narrows it again, expecting exact negatives of
 * the input, which can be exact because double holds every float value.
 */
#include "processor/AudioBufferCopies.h"

#include <gtest/gtest.h>

TEST (BufferCopies, RoundTripAndPolarity)
{
    juce::AudioBuffer<float> f (2, 3);
    const float values[2][3] = { { 0.1f, -0.5f, 1.0f }, { 0.3f, 0.0f, -1.0f } };
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 3; ++i)
            f.setSample (c, i, values[c][i]);

    auto d = copyToDoubleBuffer (f);
    ASSERT_EQ (d.getNumChannels(), 2);
    ASSERT_EQ (d.getNumSamples(), 3);
    EXPECT_EQ (d.getSample (0, 0), static_cast<double> (0.1f));

    invertPolarity (d);
    EXPECT_FALSE (d.hasBeenCleared());
    auto back = copyToFloatBuffer (d);
    // The zero sample passes with either sign, since -0.0f equals 0.0f.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (back.getSample (c, i), -values[c][i]);
}
