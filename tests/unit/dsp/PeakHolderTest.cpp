#include "dsp/PeakHolder.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Set up as an equaliser band sets up its display.
void setUpDisplay (PeakHolder& p, double sampleRate, int blockSize)
{
    p.setReleaseTime (600.0f);
    p.setHoldTime (10.0f);
    p.prepare ({ sampleRate, static_cast<juce::uint32> (blockSize), 2 });
}

// Held value expected t samples after a peak of `peak`: the hold, then a linear fall.
double expectedAfter (double t, double peak, double sampleRate)
{
    const double hold = 0.010 * sampleRate, release = 0.600 * sampleRate;
    if (t < hold)
        return peak;
    return std::max (0.0, peak * (1.0 - (t - hold) / release));
}
} // namespace

TEST (PeakHolder, HoldsTenMillisecondsThenFallsOverSixHundredWhateverTheBlockSize)
{
    for (const double fs : { 44100.0, 48000.0, 96000.0 })
        for (const int block : { 16, 64, 441, 512, 1024 })
        {
            // A host may deliver blocks shorter than it announced: the display still keeps time.
            for (const int announced : { block, 2048 })
            {
                PeakHolder p;
                setUpDisplay (p, fs, announced);
                p.update (3.0, block);
                EXPECT_EQ (p.getValue(), 3.0);

                const double tolerance = 3.0 * block / (0.6 * fs) * 1.01 + 1e-9;
                double t = 0.0;
                bool reachedZero = false;
                while (t < 0.7 * fs)
                {
                    p.update (0.0, block);
                    t += block;
                    ASSERT_NEAR (p.getValue(), expectedAfter (t, 3.0, fs), tolerance)
                        << fs << " Hz, block " << block << ", announced " << announced << ", t " << t;
                    reachedZero = reachedZero || p.getValue() == 0.0;
                }
                EXPECT_TRUE (reachedZero);
            }
        }
}

TEST (PeakHolder, NewExtremesAreTakenAtOnceInEitherDirection)
{
    PeakHolder p;
    setUpDisplay (p, 48000.0, 64);
    p.update (3.0, 64);
    p.update (2.0, 64); // closer to zero: held
    EXPECT_EQ (p.getValue(), 3.0);
    p.update (-4.0, 64); // the other sign is a new extreme
    EXPECT_EQ (p.getValue(), -4.0);
    p.update (-5.0, 64);
    EXPECT_EQ (p.getValue(), -5.0);
    p.update (6.0, 64);
    EXPECT_EQ (p.getValue(), 6.0);
}

TEST (PeakHolder, ARampToTheSameTargetCarriesOn)
{
    PeakHolder p;
    setUpDisplay (p, 48000.0, 480);
    p.update (3.0, 480);
    p.update (0.0, 480); // hold over: the fall starts
    p.update (1.0, 480); // closer to zero, same sign: still falling towards the floor
    const double first = p.getValue();
    p.update (0.0, 480);
    const double second = p.getValue();
    EXPECT_LT (first, 3.0);
    EXPECT_NEAR (first - second, 3.0 * 480.0 / 28800.0, 1e-9);
}

TEST (PeakHolder, ResetFromAnotherThreadGoesBackToTheFloor)
{
    PeakHolder p;
    setUpDisplay (p, 48000.0, 64);
    p.update (5.0, 64);
    std::thread editor ([&] { p.reset(); });
    editor.join();
    EXPECT_EQ (p.getValue(), 0.0);
    p.update (0.0, 64);
    EXPECT_EQ (p.getValue(), 0.0);
    p.update (2.0, 64);
    EXPECT_EQ (p.getValue(), 2.0);
}

TEST (PeakHolder, UpdateNeverAllocates)
{
    PeakHolder p;
    setUpDisplay (p, 48000.0, 64);
    testsupport::AllocationCounter counter;
    for (int i = 0; i < 2000; ++i)
        p.update ((i % 97) == 0 ? 3.0 : 0.5, 64);
    p.reset();
    p.update (0.0, 64);
    if (testsupport::AllocationCounter::isActive())
    {
        EXPECT_EQ (counter.count(), 0u);
    }
}
