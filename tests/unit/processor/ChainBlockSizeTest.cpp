#include "processor/PluginProcessor.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ChainTestUtils.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using testsupport::AllocationCounter;
using testsupport::setParameter;

namespace
{
constexpr double rate = 48000.0;

struct Render
{
    std::vector<double> left, right;
    size_t allocations = 0;
};

// Renders a 100 Hz sine at -12 dBFS through a fresh processor in host blocks of the
// given sizes (cycled), preparing it and rendering on fresh threads so the tape
// model's random sources start alike in every run.
Render render (int preparedBlock, const std::vector<int>& blockSizes, bool busy, double seconds)
{
    Render out;
    PluginProcessor p;
    // The engine's drift follows the wall clock: both runs hold it still.
    p.getSaturationEngine().setClock ([] { return juce::uint32 { 0 }; });
    testsupport::runOnFreshThread (
        [&]
        {
            testsupport::prepareLikeHost (p, rate, preparedBlock);
            testsupport::switchOffAudioDimming (p);
            if (busy)
            {
                setParameter (p, ids::delaySwitch, 1.0f);
                setParameter (p, ids::lofiSwitch, 1.0f);
                setParameter (p, ids::tapeSpeed, 1.0f);
            }
        });

    const auto total = static_cast<int> (seconds * rate);
    auto signal = testsupport::makeSine<double> (2, total, 100.0, rate, std::pow (10.0, -12.0 / 20.0));
    testsupport::runOnFreshThread (
        [&]
        {
            juce::MidiBuffer midi;
            AllocationCounter allocations;
            size_t next = 0;
            for (int start = 0; start < total;)
            {
                const int n = std::min (blockSizes[next++ % blockSizes.size()], total - start);
                juce::AudioBuffer<double> view (signal.getArrayOfWritePointers(), 2, start, n);
                p.processBlock (view, midi);
                start += n;
            }
            out.allocations = allocations.count();
        });

    out.left.assign (signal.getReadPointer (0), signal.getReadPointer (0) + total);
    out.right.assign (signal.getReadPointer (1), signal.getReadPointer (1) + total);
    return out;
}

// The largest |x[i+1] - 2 x[i] + x[i-1]| from `skip` samples on, over both channels.
double largestSecondDifference (const Render& r, size_t skip)
{
    double largest = 0.0;
    for (const auto* channel : { &r.left, &r.right })
        for (size_t i = std::max<size_t> (skip, 1); i + 1 < channel->size(); ++i)
            largest = std::max (largest, std::abs ((*channel)[i + 1] - 2.0 * (*channel)[i] + (*channel)[i - 1]));
    return largest;
}
} // namespace

// The calibration measures the level in windows of the prepared block length, so a
// host that cuts its blocks at random hands the tape model the same settings, at the
// same pace, as one sending whole blocks of 512. Both runs are prepared alike, as a
// host would prepare for its largest block.
TEST (ChainBlockSizes, RandomHostBlocksGiveNoClicks)
{
    // Sizes from 1 to 1024 in a fixed pseudo-random order.
    juce::Random random (73);
    std::vector<int> sizes (4000);
    for (auto& s : sizes)
        s = 1 + random.nextInt (1024);
    sizes[0] = 1;
    sizes[1] = 1024;

    for (bool busy : { false, true })
    {
        SCOPED_TRACE (busy ? "delay, lo-fi, 30 ips" : "defaults");
        const double seconds = 3.0;
        const auto fixed = render (1024, { 512 }, busy, seconds);
        const auto varied = render (1024, sizes, busy, seconds);

        // After the first 500 ms: the start-up glides of the delays and the mixer, and
        // the calibration's level history filling from silence, which steps the
        // parallel drive in both runs alike.
        const auto skip = static_cast<size_t> (0.5 * rate);
        const double reference = largestSecondDifference (fixed, skip);
        const double measured = largestSecondDifference (varied, skip);
        // A 100 Hz sine at -12 dBFS alone has a second difference of about 4.3e-5.
        EXPECT_GT (reference, 1.0e-5);
        EXPECT_LE (measured, 2.0 * reference) << "fixed 512: " << reference << ", random sizes: " << measured;

        for (const auto* r : { &fixed, &varied })
            for (const auto* channel : { &r->left, &r->right })
                for (double x : *channel)
                    ASSERT_TRUE (std::isfinite (x));

        if (AllocationCounter::isActive())
        {
            EXPECT_EQ (fixed.allocations, 0u);
            EXPECT_EQ (varied.allocations, 0u);
        }
    }
}

TEST (ChainBlockSizes, RandomHostBlocksAllocateNothing)
{
    juce::Random random (29);
    std::vector<int> sizes (2000);
    for (auto& s : sizes)
        s = 1 + random.nextInt (1024);

    for (bool busy : { false, true })
    {
        const auto varied = render (1024, sizes, busy, 1.0);
        for (const auto* channel : { &varied.left, &varied.right })
            for (double x : *channel)
                ASSERT_TRUE (std::isfinite (x));
        if (AllocationCounter::isActive())
        {
            EXPECT_EQ (varied.allocations, 0u) << (busy ? "busy" : "defaults");
        }
    }
}
