#include "processor/PluginProcessor.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>

using testsupport::prepareLikeHost;

TEST (ModulationWiring, PrepareGivesTheSecondUnitTheWideRange)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        PluginProcessor p;
        prepareLikeHost (p, rate, 256);

        auto& slow = p.getModulationUnit1();
        auto& wide = p.getModulationUnit2();
        EXPECT_FALSE (slow.isFlange());
        EXPECT_TRUE (wide.isFlange());

        for (auto* unit : { &slow, &wide })
        {
            EXPECT_EQ (unit->getSpec().sampleRate, rate);
            EXPECT_EQ (unit->getSpec().maximumBlockSize, 256u);
            EXPECT_EQ (unit->getDelayMs(), 1.1);
            EXPECT_EQ (unit->getLeftLine().getBufferSize(), static_cast<int> (std::floor (0.2 * rate)) + 1);
        }

        // Same percentages, different ranges: the second unit reaches 20 Hz at 100 %.
        EXPECT_NEAR (slow.getRate(), 5.0, 1.0e-5);
        wide.setRatePercent (100.0f);
        wide.updateMapping();
        EXPECT_NEAR (wide.getRate(), 20.0, 1.0e-5);
    }
}
