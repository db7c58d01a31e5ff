// Start-up cost of the preset folder: how long a new instance takes to construct
// (and to prepare) with many presets in the folder, as a DAW project with a large
// preset library opens.
//
//   r573_benchmark --presets [COUNT ...]      (default counts 200 1000 3000)
//
// Each count gets a fresh folder of presets as the preset bar saves them. The
// first instance finds every index and name entry stale (as after copying a
// library in); later instances find the folder as the first left it.

#include "tools/benchmark/PresetStartupBenchmark.h"

#include "processor/PluginProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

// A preset library of count files: saved states with a name and an index entry,
// a tenth of them in subfolders. Both entries are wrong on purpose, so the first
// start-up has every file to rewrite.
void fillFolder (const juce::File& presets, int count, const juce::MemoryBlock& state)
{
    auto document = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
    if (document == nullptr)
        return;
    auto* nameEntry = document->createNewChildElement ("EXTRA");
    nameEntry->setAttribute ("id", ids::presetName);
    auto* indexEntry = document->createNewChildElement ("EXTRA");
    indexEntry->setAttribute ("id", ids::presetIndex);

    for (int i = 0; i < count; ++i)
    {
        const auto name = "Preset " + juce::String (i).paddedLeft ('0', 5);
        const auto folder = i % 10 == 9 ? presets.getChildFile ("Library " + juce::String (i % 7)) : presets;
        folder.createDirectory();
        nameEntry->setAttribute ("value", "stale");
        indexEntry->setAttribute ("value", juce::String (count - i));
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*document, blob);
        folder.getChildFile (name + ids::presetExtension).replaceWithData (blob.getData(), blob.getSize());
    }
}

void waitForJobs (PluginProcessor& p)
{
    while (p.getPool().getNumJobs() > 0)
        juce::Thread::sleep (1);
}

struct Figures
{
    double firstConstruct = 0.0, construct = 0.0, constructAndPrepare = 0.0, jobsAfterPrepare = 0.0;
};

Figures measure (const juce::File& documents, int count, int repeats)
{
    setenv ("R573_DOCUMENTS_DIR", documents.getFullPathName().toRawUTF8(), 1);
    const auto presets = documents.getChildFile (juce::String (ids::companyName) + "/" + ids::productName + "/Presets");

    // The state every preset holds: a fresh instance's, made in an empty folder.
    juce::MemoryBlock state;
    {
        PluginProcessor p;
        p.getStateInformation (state);
    }
    fillFolder (presets, count, state);

    Figures f;
    {
        const auto start = Clock::now();
        PluginProcessor p;
        f.firstConstruct = secondsSince (start);
    }

    std::vector<double> construct, prepare, jobs;
    for (int r = 0; r < repeats; ++r)
    {
        auto start = Clock::now();
        {
            PluginProcessor p;
            construct.push_back (secondsSince (start));
        }

        start = Clock::now();
        PluginProcessor p;
        p.setRateAndBufferSizeDetails (48000.0, 512);
        p.prepareToPlay (48000.0, 512);
        prepare.push_back (secondsSince (start));
        start = Clock::now();
        waitForJobs (p);
        jobs.push_back (secondsSince (start));
    }
    f.construct = median (construct);
    f.constructAndPrepare = median (prepare);
    f.jobsAfterPrepare = median (jobs);
    return f;
}
} // namespace

int runPresetStartupBenchmark (const juce::StringArray& args)
{
    std::vector<int> counts;
    for (const auto& a : args)
        if (a.containsOnly ("0123456789") && a.isNotEmpty())
            counts.push_back (a.getIntValue());
    if (counts.empty())
        counts = { 200, 1000, 3000 };

    const auto previous = juce::SystemStats::getEnvironmentVariable ("R573_DOCUMENTS_DIR", {});
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("r573-preset-benchmark-", "", false);

    std::printf ("%8s %16s %16s %20s %18s\n", "presets", "first instance s", "new instance s", "new + prepare s",
                 "jobs after prep s");
    for (int count : counts)
    {
        const auto documents = root.getChildFile (juce::String (count));
        documents.createDirectory();
        const auto f = measure (documents, count, 5);
        std::printf ("%8d %16.3f %16.3f %20.3f %18.3f\n", count, f.firstConstruct, f.construct, f.constructAndPrepare,
                     f.jobsAfterPrepare);
        std::fflush (stdout);
        documents.deleteRecursively();
    }

    root.deleteRecursively();
    if (previous.isNotEmpty())
        setenv ("R573_DOCUMENTS_DIR", previous.toRawUTF8(), 1);
    else
        unsetenv ("R573_DOCUMENTS_DIR");
    return 0;
}
