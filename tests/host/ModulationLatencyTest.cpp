#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>

using testhost::HostedPlugin;

namespace
{
// Counts what the hosted instance reports back to the host.
struct ChangeCounter : juce::AudioProcessorListener
{
    int latencyChanges = 0;
    int reports = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        ++reports;
        latencyChanges += details.latencyChanged ? 1 : 0;
    }
};

// The VST3 host knows parameters by hashed numeric IDs; the names are the plug-in's own.
constexpr const char* modulationSwitch = "Modulation SW";
constexpr const char* flangeSwitch = "Flange SW";

juce::AudioProcessorParameter* parameterNamed (HostedPlugin& host, const juce::String& name)
{
    for (auto* p : host.plugin().getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

void setSwitch (HostedPlugin& host, const char* name, bool on)
{
    auto* parameter = parameterNamed (host, name);
    ASSERT_NE (parameter, nullptr) << name;
    parameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
    host.flushParameters();
}
} // namespace

TEST (HostModulation, LatencyIsTheModulationDelayOnlyWhileModulationIsOnAndFlangeOff)
{
    const struct
    {
        double rate;
        int latency;
    } cases[] = { { 44100.0, 48 }, { 48000.0, 52 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        HostedPlugin host (testhost::builtBundle(), c.rate, 512);
        ASSERT_TRUE (host.isLoaded()) << host.getError();
        ASSERT_NE (parameterNamed (host, modulationSwitch), nullptr);
        ASSERT_NE (parameterNamed (host, flangeSwitch), nullptr);
        host.prepare (c.rate, 512);
        host.flushParameters();

        // Defaults: modulation on, flange off.
        EXPECT_EQ (host.latency(), c.latency);

        setSwitch (host, flangeSwitch, true);
        EXPECT_EQ (host.latency(), 0);
        setSwitch (host, flangeSwitch, false);
        EXPECT_EQ (host.latency(), c.latency);
        setSwitch (host, modulationSwitch, false);
        EXPECT_EQ (host.latency(), 0);
        setSwitch (host, modulationSwitch, true);
        EXPECT_EQ (host.latency(), c.latency);
    }
}

TEST (HostModulation, AnUnchangedLatencyIsNotReportedAgain)
{
    HostedPlugin host (testhost::builtBundle(), 48000.0, 512);
    ASSERT_TRUE (host.isLoaded()) << host.getError();
    host.prepare (48000.0, 512);
    host.flushParameters();
    ASSERT_EQ (host.latency(), 52);

    ChangeCounter counter;
    host.plugin().addListener (&counter);

    setSwitch (host, modulationSwitch, false);
    EXPECT_EQ (host.latency(), 0);
    EXPECT_EQ (counter.latencyChanges, 1);
    const int reportsAfterChange = counter.reports;

    // The same switch again, then Flange SW both ways: the latency stays 0, so the
    // host hears nothing more.
    setSwitch (host, modulationSwitch, false);
    setSwitch (host, flangeSwitch, true);
    setSwitch (host, flangeSwitch, false);
    EXPECT_EQ (host.latency(), 0);
    EXPECT_EQ (counter.latencyChanges, 1);
    EXPECT_EQ (counter.reports, reportsAfterChange);

    host.plugin().removeListener (&counter);
}

TEST (HostModulation, ReprepareAtAnotherRateReportsThatRatesLatency)
{
    HostedPlugin host (testhost::builtBundle(), 44100.0, 256);
    ASSERT_TRUE (host.isLoaded()) << host.getError();
    host.prepare (44100.0, 256);
    host.flushParameters();
    EXPECT_EQ (host.latency(), 48);

    for (const auto& [rate, latency] : { std::pair { 96000.0, 105 }, std::pair { 88200.0, 97 },
                                         std::pair { 192000.0, 211 }, std::pair { 48000.0, 52 } })
    {
        host.prepare (rate, 256);
        host.flushParameters();
        EXPECT_EQ (host.latency(), latency) << rate;
    }
}

TEST (HostModulation, EveryModeLeavesAtTheLatencyTheHostCompensates)
{
    // The host delays the other tracks by the reported latency: an impulse through the
    // plug-in must arrive just that late in every mode, or the track is out of phase with
    // its neighbours. Rendering offline applies the tape switches at once.
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        HostedPlugin host (testhost::builtBundle(), rate, 512);
        ASSERT_TRUE (host.isLoaded()) << host.getError();
        host.prepare (rate, 512, true);
        host.setNonRealtime (true);

        for (int bits = 0; bits < 16; ++bits)
        {
            const bool tapeOn = (bits & 1) != 0, modulation = (bits & 2) != 0, flange = (bits & 4) != 0,
                       bypass = (bits & 8) != 0;
            SCOPED_TRACE (juce::String ("tape ") + (tapeOn ? "ON" : "THRU") + (modulation ? ", modulation" : "") +
                          (flange ? ", flange" : "") + (bypass ? ", bypass" : ""));
            host.setNormalised ("qx_r573_tapemode_sldr", tapeOn ? 0.0f : 1.0f);
            host.setNormalised ("qx_r573_wfactv_btn", modulation ? 1.0f : 0.0f);
            host.setNormalised ("qx_r573_flange_btn", flange ? 1.0f : 0.0f);
            host.setNormalised ("qx_r573_bypass_btn", bypass ? 1.0f : 0.0f);

            juce::AudioBuffer<double> settle (2, 512 * static_cast<int> (rate / 1024.0));
            settle.clear();
            for (int start = 0; start < settle.getNumSamples(); start += 512)
            {
                juce::AudioBuffer<double> view (settle.getArrayOfWritePointers(), 2, start, 512);
                host.process (view);
            }
            const int latency = host.latency();

            juce::AudioBuffer<double> impulse (2, 4096);
            impulse.clear();
            impulse.setSample (0, 0, 0.5);
            impulse.setSample (1, 0, 0.5);
            for (int start = 0; start < impulse.getNumSamples(); start += 512)
            {
                juce::AudioBuffer<double> view (impulse.getArrayOfWritePointers(), 2, start, 512);
                host.process (view);
            }
            // Where it leaves: the first sample above a tenth of the largest.
            const double largest = impulse.getMagnitude (0, 0, impulse.getNumSamples());
            int arrival = 0;
            while (arrival < impulse.getNumSamples() - 1 && std::abs (impulse.getSample (0, arrival)) <= 0.1 * largest)
                ++arrival;

            // The running tape's own delay is 1.1 ms, swung by its wow and flutter by at most a
            // tenth of that; the report is its whole samples. Everything else is exact.
            const bool swung = tapeOn && modulation && !flange && !bypass;
            const int swing = swung ? static_cast<int> (std::ceil (0.1 * 0.0011 * rate)) + 1 : 0;
            EXPECT_NEAR (arrival, latency, swing);
            EXPECT_EQ (latency, modulation && !flange ? static_cast<int> (0.0011 * rate) : 0);
        }
    }
}
