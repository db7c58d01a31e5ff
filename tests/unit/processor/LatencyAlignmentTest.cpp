// Hosts delay every other track by the latency a plug-in reports, so whatever the
// mode, an impulse must leave the plug-in at the reported latency: a track that
// comes out earlier or later than reported is out of phase with its neighbours.

#include "processor/PluginProcessor.h"
#include "tests/support/ChainTestUtils.h"
#include "tests/support/PresetTestFolder.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>

using testsupport::setParameter;

namespace
{
constexpr int blockSize = 512;

struct Mode
{
    bool tapeOn, modulation, flange, bypass;
};

juce::String describe (const Mode& m)
{
    return juce::String ("tape ") + (m.tapeOn ? "ON" : "THRU") + ", modulation " + (m.modulation ? "on" : "off") +
           ", flange " + (m.flange ? "on" : "off") + ", bypass " + (m.bypass ? "on" : "off");
}

// Where an impulse leaves: its first sample above a tenth of the peak, and the peak.
struct Arrival
{
    int first = -1, peak = -1;
};

Arrival arrivalOf (const juce::AudioBuffer<double>& out)
{
    Arrival a;
    double largest = 0.0;
    for (int i = 0; i < out.getNumSamples(); ++i)
        if (std::abs (out.getSample (0, i)) > largest)
        {
            largest = std::abs (out.getSample (0, i));
            a.peak = i;
        }
    for (int i = 0; i < out.getNumSamples() && largest > 0.0; ++i)
        if (std::abs (out.getSample (0, i)) > 0.1 * largest)
        {
            a.first = i;
            break;
        }
    return a;
}

void render (PluginProcessor& p, juce::AudioBuffer<double>& signal)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<double> view (signal.getArrayOfWritePointers(), signal.getNumChannels(), start,
                                        juce::jmin (blockSize, signal.getNumSamples() - start));
        p.processBlock (view, midi);
    }
}
} // namespace

TEST (LatencyAlignment, AnImpulseLeavesAtTheReportedLatencyInEveryMode)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        testsupport::ScopedDocumentsFolder documents;
        PluginProcessor p;
        testsupport::prepareLikeHost (p, rate, blockSize);
        testsupport::switchOffAudioDimming (p);

        // Every mode in turn, each reached from the one before, as a user would switch.
        for (int bits = 0; bits < 16; ++bits)
        {
            const Mode mode { (bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0 };
            SCOPED_TRACE (describe (mode) + " at " + juce::String (rate) + " Hz");
            setParameter (p, ids::tapeMode, mode.tapeOn ? 0.0f : 1.0f);
            setParameter (p, ids::modulationSwitch, mode.modulation ? 1.0f : 0.0f);
            setParameter (p, ids::flange, mode.flange ? 1.0f : 0.0f);
            setParameter (p, ids::bypass, mode.bypass ? 1.0f : 0.0f);

            // Long enough for the modulation's line to glide to its delay and the tape's
            // low filters to settle, then an impulse into silence.
            juce::AudioBuffer<double> settle (2, static_cast<int> (rate));
            settle.clear();
            render (p, settle);
            juce::AudioBuffer<double> impulse (2, static_cast<int> (0.05 * rate));
            impulse.clear();
            impulse.setSample (0, 0, 0.5);
            impulse.setSample (1, 0, 0.5);
            render (p, impulse);

            const int latency = p.getLatencySamples();
            const bool delayedByTheTape = mode.modulation && !mode.flange;
            EXPECT_EQ (latency, delayedByTheTape ? static_cast<int> (0.0011 * rate) : 0);

            const auto arrival = arrivalOf (impulse);
            if (mode.tapeOn && !mode.bypass && delayedByTheTape)
            {
                // The tape's own delay: 1.1 ms, of which the report is the whole samples, swung by
                // the wow and flutter by at most a tenth of it.
                const int swing = static_cast<int> (std::ceil (0.1 * 0.0011 * rate)) + 1;
                EXPECT_NEAR (arrival.first, latency, swing);
                EXPECT_NEAR (arrival.peak, latency, swing);
            }
            else
            {
                EXPECT_EQ (arrival.first, latency);
                EXPECT_EQ (arrival.peak, latency);
            }
        }
    }
}
