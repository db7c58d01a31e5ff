/*
 * Runs the signal units with their settings changing on every block and checks that, once they are
 * built and prepared, no block touches the heap. Construction, preparation and buffer creation
 * come first, where allocation is allowed. Each block then passes through the per-sample calls,
 * the buffer calls and the frame calls, and the allocations counted in it are added to one total
 * that must end at zero.
 */
#include "dsp/HissGenerator.h"
#include "dsp/MClipper.h"
#include "dsp/OnePoleFilters.h"
#include "dsp/SaturatorPair.h"
#include "dsp/stk/DelayL.h"
#include "dsp/stk/Iir.h"
#include "dsp/stk/Noise.h"
#include "dsp/stk/SineWave.h"
#include "processor/ModuleGlobals.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

using testsupport::AllocationCounter;

TEST (SaturationAndStkAllocation, NothingAllocatesAfterPrepare)
{
    if (!AllocationCounter::isActive())
        GTEST_SKIP() << "allocator replaced by the sanitizer";

    // The cutoff is shared by the whole module, so the value found here is written back at the
    // end.
    const float savedCutoff = globalDcBlockerCutoff;
    const juce::dsp::ProcessSpec spec { 48000.0, 512, 2 };

    stk::DSPHost host;
    host.setSampleRate (spec.sampleRate);
    host.setShowWarnings (false);

    stk::DelayL delay (host, 10.0, 100);
    delay.setMaximumDelay (48000);
    delay.prepare (spec);
    delay.setSmoothingEnabled (true);
    stk::Iir iir (host, { 0.1, 0.2, 0.1 }, { 1.0, -0.5, 0.1 });
    stk::SineWave sine (host);
    sine.setFrequency (5.0);
    stk::Noise noise (host);
    OnePoleLP lp (host);
    lp.setCutoff (2.0);
    OnePoleHP hp (host);
    hp.setCutoff (50.0);

    Q_216 unit (host);
    unit.prepare (spec);
    SaturatorPair pair (host);
    pair.prepare (spec);
    MClipper clipper;
    clipper.prepare (spec);
    clipper.setThreshold (-3.0);
    clipper.setKnee (3.0);
    HissGenerator hiss (host);
    hiss.prepare (spec);

    juce::AudioBuffer<double> buffer (2, 512);
    stk::StkFrames frames (512);
    std::size_t allocations = 0;
    for (int block = 0; block < 8; ++block)
    {
        buffer.clear();
        // A new counter per block, started once the buffer is cleared and read before the block
        // ends.
        AllocationCounter counter;

        // Settings change on every block, as the tape calibration drives them.
        unit.setDrive (0.1f * static_cast<float> (block));
        // Alternates between the two curves, so both run with changing drives.
        unit.setMode (block % 2);
        pair.setDrive (0.25f * static_cast<float> (block));
        delay.setDelayTarget (100.0 * block);
        hiss.setLevel (10.0 * block);
        hiss.setColourFactor (1.0 + block);
        hiss.setFormulaFlag (block % 2 == 1);

        for (int c = 0; c < 2; ++c)
        {
            auto* samples = buffer.getWritePointer (c);
            for (int i = 0; i < 512; ++i)
            {
                double x = sine.tick() + 0.1 * noise.tick();
                // One delay and one set of filters serve both channels in turn; the mixed sound
                // doesn't matter, since only allocations are checked.
                x = delay.tick (x) + iir.tick (x) + lp.tick (x) + hp.tick (x);
                unit.processSample (x, c);
                samples[i] = x;
            }
        }
        pair.process (buffer);
        clipper.process (buffer);
        hiss.process (buffer);
        delay.tick (frames);
        iir.tick (frames);
        sine.tick (frames);
        noise.tick (frames);
        allocations += counter.count();
    }
    EXPECT_EQ (allocations, 0u);
    globalDcBlockerCutoff = savedCutoff;
}
