#include "processor/PluginProcessor.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

using testsupport::prepareLikeHost;

TEST (TapeDelayWiring, SecondDelayPassesTheSignalAfterItsFirst60Milliseconds)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        PluginProcessor p;
        prepareLikeHost (p, rate, 256);
        auto& delay = p.getTapeDelay2();
        EXPECT_EQ (delay.getBlendTarget(), 0.0);
        EXPECT_EQ (delay.getFeedback(), 0.0f);

        juce::Random r (5);
        const int blocks = static_cast<int> (rate * 0.2 / 256);
        for (int b = 0; b < blocks; ++b)
        {
            juce::AudioBuffer<double> in (2, 256);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    in.setSample (c, i, r.nextDouble() - 0.5);
            auto out = in;
            delay.advanceBlend (256);
            delay.process (out);
            if (b * 256 < 0.06 * rate)
                continue;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    ASSERT_EQ (out.getSample (c, i), in.getSample (c, i)) << rate << " " << b << " " << i;
        }
    }
}

TEST (TapeDelayWiring, PreparationConfiguresBothDelays)
{
    PluginProcessor p;
    prepareLikeHost (p, 48000.0, 512);
    for (auto* delay : { &p.getTapeDelay1(), &p.getTapeDelay2() })
    {
        EXPECT_EQ (delay->getSaturator().getDrive(), 0.0f);
        EXPECT_EQ (delay->getOffsetDelay (0).getDelayTarget(), 1.0);
    }
    EXPECT_EQ (p.getTapeDelay2().getLowPassFrequency(), 21000.0);
    EXPECT_EQ (p.getTapeDelay2().getHighPassFrequency(), 1.0);
}
