// Processes generated stereo audio through the processor as a host would and
// prints, per case, the median and worst block time per stereo sample frame, the
// real-time factor and the resident memory per prepared instance.
//
//   r573_benchmark [--quick] [--seconds S] [--filter TEXT]
//   r573_benchmark --presets [COUNT ...]   (preset-folder start-up instead)
//   r573_benchmark --artwork [--threads N] (decoding the editor's images instead)
//   r573_benchmark --effects-page [--seconds S] (the effects page's CPU with the reels turning)

#include "processor/PluginProcessor.h"
#include "tools/benchmark/ArtworkBenchmark.h"
#include "tools/benchmark/EffectsPageBenchmark.h"
#include "tools/benchmark/PresetStartupBenchmark.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{
long residentKilobytes()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stol (line.substr (6));
    return 0;
}

struct Case
{
    const char* name;
    bool busy; // DLY SW on, Hiss 50, Lo-fi SW on
};

void setParameter (PluginProcessor& p, const char* id, float value)
{
    if (auto* param = p.getParameterTree().getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (value));
}

void configure (PluginProcessor& p, bool busy)
{
    if (busy)
    {
        setParameter (p, ids::delaySwitch, 1.0f);
        setParameter (p, ids::hiss, 50.0f);
        setParameter (p, ids::lofiSwitch, 1.0f);
    }
}

template <typename Sample> void fillSignal (juce::AudioBuffer<Sample>& buffer, double rate, long& phase)
{
    // A sine pair with a little noise: enough level to work the dynamics and saturation.
    juce::Random random (1234);
    for (int i = 0; i < buffer.getNumSamples(); ++i, ++phase)
    {
        const double t = static_cast<double> (phase) / rate;
        const double l = 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t);
        const double r = 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 331.0 * t);
        const double n = 0.01 * (random.nextDouble() * 2.0 - 1.0);
        buffer.setSample (0, i, static_cast<Sample> (l + n));
        buffer.setSample (1, i, static_cast<Sample> (r + n));
    }
}

struct Result
{
    double medianNsPerFrame = 0.0, worstNsPerFrame = 0.0, realTimeFactor = 0.0, worstOverMedian = 0.0;
};

template <typename Sample>
Result run (std::vector<std::unique_ptr<PluginProcessor>>& instances, double rate, int block, double seconds)
{
    const int blocks = std::max (8, static_cast<int> (seconds * rate / block));
    juce::AudioBuffer<Sample> source (2, block), work (2, block);
    juce::MidiBuffer midi;
    long phase = 0;
    std::vector<double> times;
    times.reserve (static_cast<size_t> (blocks));

    double total = 0.0;
    for (int b = 0; b < blocks; ++b)
    {
        fillSignal (source, rate, phase);
        double blockTime = 0.0;
        for (auto& p : instances)
        {
            work.makeCopyOf (source, true);
            const auto start = std::chrono::steady_clock::now();
            p->processBlock (work, midi);
            blockTime += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        }
        // The first blocks warm caches and glides; leave them out of the statistics.
        if (b >= 4)
        {
            times.push_back (blockTime / static_cast<double> (instances.size()));
            total += blockTime;
        }
    }

    std::sort (times.begin(), times.end());
    Result r;
    const double median = times[times.size() / 2];
    r.medianNsPerFrame = median * 1e9 / block;
    r.worstNsPerFrame = times.back() * 1e9 / block;
    const double audioSeconds = static_cast<double> (times.size()) * block / rate * instances.size();
    r.realTimeFactor = audioSeconds / total;
    r.worstOverMedian = times.back() / median;
    return r;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    if (argc > 1 && juce::String (argv[1]) == "--presets")
        return runPresetStartupBenchmark (juce::StringArray (argv + 2, argc - 2));
    if (argc > 1 && juce::String (argv[1]) == "--artwork")
        return runArtworkBenchmark (juce::StringArray (argv + 2, argc - 2));

    // Never touch the user's preset folder.
    const auto tempRoot = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("r573-benchmark-", "", false);
    tempRoot.createDirectory();
    setenv ("R573_DOCUMENTS_DIR", tempRoot.getFullPathName().toRawUTF8(), 1);

    if (argc > 1 && juce::String (argv[1]) == "--effects-page")
    {
        const int status = runEffectsPageBenchmark (juce::StringArray (argv + 2, argc - 2));
        tempRoot.deleteRecursively();
        return status;
    }

    bool quick = false;
    double seconds = 10.0;
    juce::String filter;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--quick")
            quick = true;
        else if (arg == "--seconds" && i + 1 < argc)
            seconds = juce::String (argv[++i]).getDoubleValue();
        else if (arg == "--filter" && i + 1 < argc)
            filter = argv[++i];
    }
    if (quick)
        seconds = 1.0;

    const Case cases[] = { { "default", false }, { "dly+hiss50+lofi", true } };
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    const int blockSizes[] = { 32, 64, 512, 2048 };

    std::printf ("%-16s %7s %6s %6s %4s %12s %12s %9s %10s\n", "case", "rate", "block", "prec", "inst", "median ns/f",
                 "worst ns/f", "x realtime", "worst/med");

    for (const auto& c : cases)
        for (double rate : rates)
            for (int block : blockSizes)
                for (bool doublePrecision : { true, false })
                    for (int count : { 1, 8 })
                    {
                        const auto label = juce::String (c.name) + " " + juce::String (rate) + " " +
                                           juce::String (block) + (doublePrecision ? " double" : " float") + " x" +
                                           juce::String (count);
                        if (filter.isNotEmpty() && !label.contains (filter))
                            continue;

                        std::vector<std::unique_ptr<PluginProcessor>> instances;
                        for (int i = 0; i < count; ++i)
                        {
                            auto p = std::make_unique<PluginProcessor>();
                            p->setProcessingPrecision (doublePrecision ? juce::AudioProcessor::doublePrecision
                                                                       : juce::AudioProcessor::singlePrecision);
                            p->setRateAndBufferSizeDetails (rate, block);
                            p->prepareToPlay (rate, block);
                            configure (*p, c.busy);
                            instances.push_back (std::move (p));
                        }

                        const auto r = doublePrecision ? run<double> (instances, rate, block, seconds)
                                                       : run<float> (instances, rate, block, seconds);
                        std::printf ("%-16s %7.0f %6d %6s %4d %12.1f %12.1f %9.1f %10.2f\n", c.name, rate, block,
                                     doublePrecision ? "double" : "float", count, r.medianNsPerFrame, r.worstNsPerFrame,
                                     r.realTimeFactor, r.worstOverMedian);
                        std::fflush (stdout);
                    }

    // Memory of one more prepared instance (no editor), at 48 kHz with 512-sample blocks.
    {
        std::vector<std::unique_ptr<PluginProcessor>> instances;
        auto addInstance = [&]
        {
            auto p = std::make_unique<PluginProcessor>();
            p->setRateAndBufferSizeDetails (48000.0, 512);
            p->prepareToPlay (48000.0, 512);
            instances.push_back (std::move (p));
        };
        addInstance();
        const long before = residentKilobytes();
        for (int i = 0; i < 8; ++i)
            addInstance();
        const long after = residentKilobytes();
        std::printf ("\nresident memory per additional prepared instance at 48 kHz: %.1f MB\n",
                     static_cast<double> (after - before) / 8.0 / 1024.0);
    }

    tempRoot.deleteRecursively();
    return 0;
}
