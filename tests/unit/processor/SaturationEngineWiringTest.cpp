/*
 * Prepares one processor three times with different rates and block sizes and checks that each
 * preparation passes the new spec to the saturation engine and puts its settings back to the
 * default table. Settings are written before each pass, so the checks cannot succeed merely
 * because nothing had touched them.
 */
#include "processor/PluginProcessor.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

TEST (ProcessorSaturationEngineWiring, EachPrepareReloadsTheEngineDefaultsForTheNewSpec)
{
    PluginProcessor p;
    auto& engine = p.getSaturationEngine();

    for (auto [rate, block] : { std::pair { 44100.0, 512 }, { 96000.0, 256 }, { 192000.0, 1024 } })
    {
        // Values left from a previous run are replaced by the table.
        engine.setParameter (39, 1.0f);
        engine.setParameter (51, 80.0f);
        engine.setParameter (8, 2.0f);

        testsupport::prepareLikeHost (p, rate, block);

        EXPECT_EQ (engine.getSampleRate(), static_cast<int> (rate));
        EXPECT_EQ (engine.getSpec().maximumBlockSize, static_cast<juce::uint32> (block));
        EXPECT_EQ (engine.getSpec().numChannels, p.getProcessSpec().numChannels);
        for (int i = 0; i < SaturationSettings::count; ++i)
        {
            if (SaturationSettings::hasStorage (i))
            {
                // Indices without storage are skipped; the rest must equal the table exactly.
                EXPECT_EQ (engine.getSetting (i), defaultSaturationSettings[static_cast<size_t> (i)]) << i;
            }
        }
        // The double holds 4.11f widened; comparing with the double literal 4.11 would fail, since
        // the two differ.
        EXPECT_EQ (engine.getCompressor().ratio, static_cast<double> (4.11f));
        EXPECT_FLOAT_EQ (engine.getSaturator (SaturationEngine::mainSoft).getDrive(), 0.02f);
        EXPECT_EQ (engine.getDryDelaySamples(), 0);

        // The engine is ready for a block of the host's size.
        auto b = testsupport::makeSine<double> (2, block, 440.0, rate);
        engine.process (b);
        EXPECT_TRUE (testsupport::allFinite (b));
    }
}
