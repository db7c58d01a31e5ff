#include "processor/PluginProcessor.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (ProcessorStkWiring, PrepareSetsTheHostRateThenTheSaturatorsAndTheHiss)
{
    const float savedCutoff = globalDcBlockerCutoff;
    PluginProcessor p;
    EXPECT_EQ (p.getDspHost().getSampleRate(), 44100.0);

    for (double rate : { 96000.0, 22050.0 })
    {
        globalDcBlockerCutoff = 3.0f;
        testsupport::prepareLikeHost (p, rate, 512);
        EXPECT_EQ (p.getDspHost().getSampleRate(), rate);
        EXPECT_EQ (globalDcBlockerCutoff, 15.0f);

        auto& pair = p.getSaturatorPair();
        for (auto* unit : { &pair.getFirst(), &pair.getSecond() })
        {
            EXPECT_TRUE (unit->isActive());
            EXPECT_EQ (unit->getMode(), 0);
            EXPECT_EQ (unit->getDrive(), 0.0f);
            EXPECT_EQ (unit->getPreparedSampleRate(), static_cast<int> (rate));
            // The blockers are designed on the host's new rate, so the host came first.
            EXPECT_DOUBLE_EQ (unit->getDcBlocker (1).getCoefficient(), std::exp (-6.283185307179586 * 15.0 / rate));
        }

        // The hiss filters are designed for the prepared rate.
        EXPECT_NEAR (p.getHiss().getStepCoefficients (2).getMagnitudeForFrequency (160.53, rate), 11.547820, 1.0e-5);
    }
    globalDcBlockerCutoff = savedCutoff;
}
