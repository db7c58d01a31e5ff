#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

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
