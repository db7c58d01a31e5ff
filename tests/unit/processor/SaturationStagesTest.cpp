#include "processor/PluginProcessor.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>

using testsupport::AllocationCounter;
using testsupport::prepareLikeHost;

namespace
{
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

// Left and right share a tone and differ by a low-frequency side component.
void fillStereo (juce::AudioBuffer<double>& b, double rate, int start, double toneHz, double sideHz)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const double t = (start + i) / rate;
        const double mid = 0.4 * std::sin (twoPi * toneHz * t);
        const double side = 0.3 * std::sin (twoPi * sideHz * t + 0.2);
        b.setSample (0, i, mid + side);
        if (b.getNumChannels() > 1)
            b.setSample (1, i, mid - side);
    }
}

void setMonoLayout (PluginProcessor& p)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (p.setBusesLayout (layout));
}

// Level in dB of what the saturation layer adds to a sine, after a settling second.
double layerLevel (double rate, float mode, double frequency)
{
    PluginProcessor p;
    const int block = 512;
    prepareLikeHost (p, rate, block);
    p.getSettingValues().set (186, mode);
    p.setLayerLevelDb (-89.9);

    juce::AudioBuffer<double> in (2, block), out (2, block);
    double addedSquares = 0.0, inputSquares = 0.0;
    const int blocks = static_cast<int> (1.5 * rate / block);
    for (int k = 0; k < blocks; ++k)
    {
        for (int i = 0; i < block; ++i)
            for (int c = 0; c < 2; ++c)
                in.setSample (c, i, 0.5 * std::sin (twoPi * frequency * (k * block + i) / rate + c));
        out.makeCopyOf (in);
        p.processSaturationLayer (out);
        if (k < blocks / 2)
            continue;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
            {
                const double added = out.getSample (c, i) - in.getSample (c, i);
                addedSquares += added * added;
                inputSquares += in.getSample (c, i) * in.getSample (c, i);
            }
    }
    return 10.0 * std::log10 (addedSquares / inputSquares);
}
} // namespace

TEST (SaturationLayer, PreparationSetsFiltersAndSaturator)
{
    PluginProcessor p;
    prepareLikeHost (p, 48000.0, 256);

    EXPECT_EQ (p.getLayerCutoff(), 60.0);
    EXPECT_EQ (p.getLayerDriveBase(), 0.04);
    EXPECT_EQ (p.getLayerHighPassSvf().getType(), juce::dsp::StateVariableTPTFilterType::highpass);
    EXPECT_EQ (p.getLayerHighPassSvf().getCutoffFrequency(), 60.0);
    EXPECT_NEAR (p.getLayerHighPassSvf().getResonance(), 1.0 / std::sqrt (2.0), 1e-12);
    EXPECT_EQ (p.getLayerHighPass().getType(), StereoFilter::highPass);
    for (int c : { 0, 1 })
    {
        EXPECT_EQ (p.getLayerHighPass().getFrequency (c), 60.0f);
        EXPECT_EQ (p.getLayerHighPass().getQ (c), 0.707f);
        EXPECT_EQ (p.getLayerHighPass().getGain (c), 1.0f);
    }
    EXPECT_EQ (p.getLayerSaturator().getDrive(), 0.04f);
    EXPECT_EQ (p.getLayerSaturator().getMode(), 1);
    EXPECT_TRUE (p.getLayerSaturator().isActive());
    EXPECT_EQ (p.getLayerLevelDb(), std::pow (10.0, -3.5));
}

TEST (SaturationLayer, AddsAHighPassedCopyAboutNinetyDecibelsDown)
{
    for (double rate : { 44100.0, 96000.0 })
        for (float mode : { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f })
        {
            // 1 kHz passes the 60 Hz high-pass: the copy sits at the layer's level.
            EXPECT_NEAR (layerLevel (rate, mode, 1000.0), -89.9, 1.0) << rate << " mode " << mode;
            // 15 Hz is two octaves below the 60 Hz cutoff: about 24 dB further down.
            EXPECT_LT (layerLevel (rate, mode, 15.0), -89.9 - 20.0) << rate << " mode " << mode;
        }

    // Other modes add the copy unfiltered.
    EXPECT_NEAR (layerLevel (44100.0, 0.0f, 15.0), -89.9, 1.0);
    EXPECT_NEAR (layerLevel (44100.0, 6.0f, 15.0), -89.9, 1.0);
}

TEST (SaturationLayer, SilentLayerAndMonoLeaveTheBlockExactlyAlone)
{
    const auto unchanged = [] (PluginProcessor& p)
    {
        juce::AudioBuffer<double> in (p.getTotalNumInputChannels(), 256);
        fillStereo (in, 44100.0, 0, 440.0, 50.0);
        auto out = in;
        p.processSaturationLayer (out);
        for (int c = 0; c < in.getNumChannels(); ++c)
            for (int i = 0; i < 256; ++i)
                if (out.getSample (c, i) != in.getSample (c, i))
                    return false;
        return true;
    };

    PluginProcessor stereo;
    prepareLikeHost (stereo, 44100.0, 256);
    stereo.getSettingValues().set (186, 3.0f);
    stereo.setLayerLevelDb (-100.0);
    EXPECT_TRUE (unchanged (stereo));
    stereo.setLayerLevelDb (-89.9);
    EXPECT_FALSE (unchanged (stereo));

    PluginProcessor mono;
    setMonoLayout (mono);
    prepareLikeHost (mono, 44100.0, 256);
    mono.getSettingValues().set (186, 3.0f);
    mono.setLayerLevelDb (-89.9);
    EXPECT_TRUE (unchanged (mono));
}

TEST (SideHighPassStage, PreparationSetsFilterAndSaturators)
{
    PluginProcessor p;
    prepareLikeHost (p, 44100.0, 256);

    auto& filter = p.getSideHighPassFilter();
    EXPECT_EQ (filter.getCutoffFrequency(), static_cast<double> (38.0f + 1.0f * 52.0f / 100.0f));
    EXPECT_NEAR (filter.getCutoffFrequency(), 38.52, 1e-5);
    EXPECT_EQ (filter.getResonance(), static_cast<double> (0.55f));
    EXPECT_EQ (1.0 / filter.getResonance(), 1.8181817787737895);

    for (int i : { 0, 1 })
    {
        EXPECT_TRUE (p.getSideSaturator (i).isActive());
        EXPECT_EQ (p.getSideSaturator (i).getDrive(), 0.0f);
        EXPECT_EQ (p.getSideSaturator (i).getMode(), 0);
    }

    // The stage's own preparation leaves the module-wide DC-blocker cutoff at 3 Hz
    // (the saturator pair, prepared later, sets it to 15 Hz again).
    p.prepareSideHighPassStage (p.getProcessSpec());
    EXPECT_EQ (globalDcBlockerCutoff, 3.0f);
    for (int i : { 0, 1 })
        for (int c : { 0, 1 })
            EXPECT_EQ (p.getSideSaturator (i).getDcBlocker (c).getCoefficient(),
                       OnePoleLP::coefficientFor (3.0, 44100.0));
}

TEST (SideHighPassStage, IsTransparentToAboutTwoPartsPerMillion)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        PluginProcessor p;
        const int block = 512;
        prepareLikeHost (p, rate, block);

        juce::AudioBuffer<double> in (2, block), out (2, block);
        double largestChange = 0.0, peak = 0.0;
        for (int k = 0; k < static_cast<int> (rate / block); ++k)
        {
            fillStereo (in, rate, k * block, 997.0, 31.0);
            out.makeCopyOf (in);
            p.processSideHighPassStage (out);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                {
                    peak = juce::jmax (peak, std::abs (in.getSample (c, i)));
                    largestChange = juce::jmax (largestChange, std::abs (out.getSample (c, i) - in.getSample (c, i)));
                }
        }
        EXPECT_LE (largestChange, 2.0e-6 * peak) << rate;
        // The stage really runs: its correction is the mid rounding, not nothing.
        EXPECT_GT (largestChange, 0.0) << rate;
    }
}

namespace
{
// The side high-pass stage written out step by step, with its own filter and
// saturators prepared as the processor prepares its own: a for the block with its
// side high-passed, d the negated input, e and f the difference and its mid, each a
// buffer of its own, every step on both channels.
struct LiteralSideHighPass
{
    LiteralSideHighPass (const juce::dsp::ProcessSpec& spec, float drive, int mode)
    {
        // The saturators' DC blockers take their coefficient from the host's rate.
        host.setSampleRate (spec.sampleRate);
        filter.prepare (spec);
        filter.setType (juce::dsp::StateVariableTPTFilterType::highpass);
        for (auto* s : { &first, &second })
        {
            s->prepare (spec);
            s->setDcCutoff (3.0f);
            s->setDrive (drive);
            s->setMode (mode);
        }
        filter.setCutoffFrequency (static_cast<double> (38.0f + 1.0f * 52.0f / 100.0f));
        filter.setResonance (static_cast<double> (0.55f));
    }

    static void extractMid (juce::AudioBuffer<double>& b)
    {
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const auto m = static_cast<double> (static_cast<float> ((b.getSample (0, i) + b.getSample (1, i)) * 0.5));
            b.setSample (0, i, m);
            b.setSample (1, i, m);
        }
    }

    static void extractSide (juce::AudioBuffer<double>& b)
    {
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const double s = (b.getSample (0, i) - b.getSample (1, i)) * 0.5;
            b.setSample (0, i, s);
            b.setSample (1, i, s);
        }
    }

    void process (juce::AudioBuffer<double>& x)
    {
        const int n = x.getNumSamples();
        // 1. a = x at a lower working level.
        juce::AudioBuffer<double> a;
        a.makeCopyOf (x);
        a.applyGain (std::pow (10.0, -1.2));
        // 2. Its mid, and its side high-passed on both channels.
        juce::AudioBuffer<double> m, s;
        m.makeCopyOf (a);
        extractMid (m);
        s.makeCopyOf (a);
        extractSide (s);
        juce::dsp::AudioBlock<double> sideBlock (s);
        filter.process (juce::dsp::ProcessContextReplacing<double> (sideBlock));
        // 3. Decoded back to left and right and raised again.
        a.clear();
        for (int i = 0; i < n; ++i)
        {
            a.setSample (0, i, m.getSample (0, i) + s.getSample (0, i));
            a.setSample (1, i, m.getSample (0, i) - s.getSample (0, i));
        }
        a.applyGain (std::pow (10.0, 1.2));
        // 4. Minus the input: what the high-pass took away.
        juce::AudioBuffer<double> d;
        d.makeCopyOf (x);
        d.applyGain (-1.0);
        d.applyGain (std::pow (10.0, -1.2));
        d.applyGain (std::pow (10.0, 1.2));
        for (int c = 0; c < 2; ++c)
            a.addFrom (c, 0, d, c, 0, n);
        // 5. and 6. Raised by 10^0.3, its mid driven by 2 + 10^-0.95.
        juce::AudioBuffer<double> e, f;
        e.makeCopyOf (a);
        e.applyGain (static_cast<double> (std::pow (10.0f, 0.3f)));
        f.makeCopyOf (e);
        extractMid (f);
        f.applyGain (static_cast<double> (2.0f + std::pow (10.0f, -0.95f)));
        // 7. The second saturator, then the first, on every sample of each channel.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
            {
                double v = f.getSample (c, i);
                second.processSample (v, c);
                first.processSample (v, c);
                f.setSample (c, i, v);
            }
        // 8. and 9. Scaled by 10^0.95 - 2, negated and added to the block.
        f.applyGain (static_cast<double> (std::pow (10.0f, 0.95f) - 2.0f));
        f.applyGain (-1.0);
        for (int c = 0; c < 2; ++c)
            x.addFrom (c, 0, f, c, 0, n);
    }

    stk::DSPHost host;
    juce::dsp::StateVariableTPTFilter<double> filter;
    Q_216 first { host }, second { host };
};
} // namespace

TEST (SideHighPassStage, MatchesTheStageWrittenOutStepByStep)
{
    // Wide stereo with a strong low side, driven hot, so the correction the stage adds
    // is as large as it gets; at drive 0 it is the rounding of the mid, with the
    // saturators driven it grows. The stage must give what the literal form gives
    // within -120 dB of the correction itself: removing the stage, or running it on
    // the wrong signal, leaves a difference as large as the correction.
    const float savedCutoff = globalDcBlockerCutoff;
    const struct
    {
        double rate;
        float drive;
        int mode;
    } cases[] = { { 44100.0, 0.0f, 0 }, { 48000.0, 0.4f, 0 }, { 96000.0, 0.25f, 1 }, { 44100.0, 1.0f, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " drive " + juce::String (c.drive) + " mode " + juce::String (c.mode));
        PluginProcessor p;
        prepareLikeHost (p, c.rate, 512);
        for (int i : { 0, 1 })
        {
            p.getSideSaturator (i).setDrive (c.drive);
            p.getSideSaturator (i).setMode (c.mode);
        }
        LiteralSideHighPass literal (p.getProcessSpec(), c.drive, c.mode);

        double differenceSquares = 0.0, correctionSquares = 0.0;
        const int lengths[] = { 512, 97, 512, 1, 300 };
        int start = 0;
        for (int k = 0; start < static_cast<int> (c.rate); ++k)
        {
            const int n = lengths[k % 5];
            juce::AudioBuffer<double> in (2, n);
            for (int i = 0; i < n; ++i)
            {
                const double t = (start + i) / c.rate;
                const double mid = 0.9 * std::sin (twoPi * 180.0 * t);
                const double side = 1.4 * std::sin (twoPi * 23.0 * t + 0.4) + 0.6 * std::sin (twoPi * 61.0 * t);
                in.setSample (0, i, mid + side);
                in.setSample (1, i, mid - side);
            }
            auto stage = in, written = in;
            p.processSideHighPassStage (stage);
            literal.process (written);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    const double difference = stage.getSample (ch, i) - written.getSample (ch, i);
                    const double correction = written.getSample (ch, i) - in.getSample (ch, i);
                    differenceSquares += difference * difference;
                    correctionSquares += correction * correction;
                }
            start += n;
        }
        ASSERT_GT (correctionSquares, 0.0);
        EXPECT_LT (std::sqrt (differenceSquares / correctionSquares), 1.0e-6)
            << "correction " << 10.0 * std::log10 (correctionSquares / (2.0 * start)) << " dB RMS";
    }
    globalDcBlockerCutoff = savedCutoff;
}

TEST (SideHighPassStage, MonoIsLeftAlone)
{
    PluginProcessor p;
    setMonoLayout (p);
    prepareLikeHost (p, 44100.0, 128);
    juce::AudioBuffer<double> in (1, 128);
    fillStereo (in, 44100.0, 0, 500.0, 20.0);
    auto out = in;
    p.processSideHighPassStage (out);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ (out.getSample (0, i), in.getSample (0, i));
}

TEST (SaturationStages, DoNotAllocateAfterPrepare)
{
    if (!AllocationCounter::isActive())
        GTEST_SKIP() << "allocator replaced by the sanitizer";

    PluginProcessor p;
    prepareLikeHost (p, 48000.0, 512);
    p.setLayerLevelDb (-89.9);
    juce::AudioBuffer<double> block (2, 512);
    for (float mode : { 3.0f, 5.0f })
        for (int size : { 1, 64, 512 })
        {
            p.getSettingValues().set (186, mode);
            juce::AudioBuffer<double> view (block.getArrayOfWritePointers(), 2, 0, size);
            fillStereo (view, 48000.0, 0, 440.0, 40.0);
            AllocationCounter counter;
            p.processSaturationLayer (view);
            p.processSideHighPassStage (view);
            EXPECT_EQ (counter.count(), 0u) << mode << " " << size;
        }
}
