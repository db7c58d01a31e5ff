// Processes generated stereo audio through the processor as a host would and
// prints, per case, the block times per stereo sample frame, the real-time factor
// and the resident memory of prepared instances. Run with --help for the options.

#include "processor/PluginProcessor.h"
#include "tools/benchmark/ArtworkBenchmark.h"
#include "tools/benchmark/EditorBenchmark.h"
#include "tools/benchmark/EffectsPageBenchmark.h"
#include "tools/benchmark/MainPageBenchmark.h"
#include "tools/benchmark/PresetStartupBenchmark.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The text states defaults, case lists and memory settings that are coded separately in main and
// reportMemory, so a change there needs one here too.
void printHelp()
{
    std::printf ("r573_benchmark: times the processor on generated stereo audio, as a host would.\n"
                 "\n"
                 "Usage: r573_benchmark [--quick] [--seconds S] [--filter TEXT] [--no-memory] [--help]\n"
                 "       r573_benchmark --presets [COUNT ...]         preset-folder start-up instead\n"
                 "       r573_benchmark --artwork [--threads N]       decoding the editor's images instead\n"
                 "       r573_benchmark --effects-page [--seconds S]  the effects page's CPU instead\n"
                 "       r573_benchmark --main-page [--seconds S]     the main page's CPU with the needles moving\n"
                 "       r573_benchmark --editor [--seconds S] [--opens N]\n"
                 "                      the whole editor in a window instead: open time, image memory\n"
                 "                      and CPU (needs a display, e.g. xvfb-run -s \"-screen 0 3840x2160x24\")\n"
                 "\n"
                 "  --seconds S    seconds of audio timed per case after the first second (default 10)\n"
                 "  --quick        the same as --seconds 1\n"
                 "  --filter TEXT  run only the cases whose label contains TEXT, for example\n"
                 "                 --filter \"dly+hiss50+lofi 48000 512 double x1\"\n"
                 "  --no-memory    leave out the resident-memory figures\n"
                 "  --help         print this text and exit\n"
                 "\n"
                 "Cases: default instance and DLY SW on + Hiss 50 + Lo-fi SW on (dly+hiss50+lofi);\n"
                 "44.1, 48 and 96 kHz; blocks of 32, 64, 512 and 2048 samples; double and float;\n"
                 "one instance (x1) or eight instances on eight threads at once (x8), each thread\n"
                 "processing its instance's block and all of them waiting for the slowest before the\n"
                 "next block, as a host spreads tracks over cores.\n"
                 "\n"
                 "Per case: the median and the worst single block of any instance, in ns per stereo\n"
                 "frame, after the first second (which holds the warm-up glides after preparing), the\n"
                 "real-time factor of that part, the worst block over the median, and the median and\n"
                 "worst block of the first second on their own.\n"
                 "\n"
                 "Memory (48 and 192 kHz, 512-sample blocks): per prepared instance, the steady\n"
                 "resident growth (VmRSS) and the peak (VmHWM, the high-water mark reset before each\n"
                 "instance is built) while constructing and preparing it.\n");
}

// Returns the number after the field's name in the status file, or -1 if the file or field is
// absent. Callers subtract two readings, so when both are missing the difference is 0.
long statusKilobytes (const char* field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    // The colon makes the whole field name match, not just the start of a longer one.
    const std::string key = std::string (field) + ":";
    while (std::getline (status, line))
        if (line.rfind (key, 0) == 0)
            return std::stol (line.substr (key.size()));
    return -1;
}

// Sets the peak resident size (VmHWM) back to the present one; false where the
// system does not offer it.
bool resetPeakResident()
{
    std::ofstream clear ("/proc/self/clear_refs");
    clear << "5";
    // Forces the write now. Left to the destructor, it would happen after the result was taken and
    // a refused write would pass for a success.
    clear.flush();
    return static_cast<bool> (clear);
}

// One parameter setting to be timed; the name is also the first part of the label that --filter
// searches.
struct Case
{
    const char* name;
    bool busy; // DLY SW on, Hiss 50, Lo-fi SW on
};

// Takes the value in the parameter's own units, such as 50 for Hiss, and converts it to the 0 to 1
// range that JUCE expects. An id the processor does not have is passed over without a message.
void setParameter (PluginProcessor& p, const char* id, float value)
{
    if (auto* param = p.getParameterTree().getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Only switches things on: with busy false the processor keeps what it has, so the default case
// relies on a newly built instance.
void configure (PluginProcessor& p, bool busy)
{
    if (busy)
    {
        setParameter (p, ids::delaySwitch, 1.0f);
        setParameter (p, ids::hiss, 50.0f);
        setParameter (p, ids::lofiSwitch, 1.0f);
    }
}

// Builds an instance in the order a host would: precision first, then rate and block size, then
// prepareToPlay. The parameters change only after preparing, so any settling they cause falls into
// the first second, which is reported apart from the steady part.
std::unique_ptr<PluginProcessor> makeInstance (double rate, int block, bool doublePrecision, bool busy)
{
    auto p = std::make_unique<PluginProcessor>();
    p->setProcessingPrecision (doublePrecision ? juce::AudioProcessor::doublePrecision
                                               : juce::AudioProcessor::singlePrecision);
    // prepareToPlay does not store these itself; without this call getSampleRate and getBlockSize
    // would not report the case's values.
    p->setRateAndBufferSizeDetails (rate, block);
    p->prepareToPlay (rate, block);
    configure (*p, busy);
    return p;
}

template <typename Sample> void fillSignal (juce::AudioBuffer<Sample>& buffer, double rate, long& phase)
{
    // A sine pair with a little noise: enough level to work the dynamics and saturation.
    juce::Random random (1234);
    // The caller's phase moves on with every sample, so the sines run on from block to block
    // without a jump. The generator above starts from the same seed in each call, which makes the
    // noise the same in every block and the input repeatable between runs.
    for (int i = 0; i < buffer.getNumSamples(); ++i, ++phase)
    {
        const double t = static_cast<double> (phase) / rate;
        const double l = 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t);
        const double r = 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 331.0 * t);
        // nextDouble lies in 0 to 1, so the noise stays within 0.01 either way and a sample never
        // passes about 0.31.
        const double n = 0.01 * (random.nextDouble() * 2.0 - 1.0);
        buffer.setSample (0, i, static_cast<Sample> (l + n));
        buffer.setSample (1, i, static_cast<Sample> (r + n));
    }
}

// Figures for one group of blocks; they stay at zero when the group is empty.
struct Statistics
{
    double medianNsPerFrame = 0.0, worstNsPerFrame = 0.0, realTimeFactor = 0.0, worstOverMedian = 0.0;
};

// From the time of every block of every instance.
Statistics summarise (std::vector<double> times, int block, double rate, int instances)
{
    Statistics s;
    if (times.empty())
        return s;
    double total = 0.0;
    for (double t : times)
        total += t;
    // Sorting puts the median in the middle and the worst block at the end. The times came in by
    // value, so the caller's order is untouched.
    std::sort (times.begin(), times.end());
    // With an even count this is the upper of the two middle values: the third of four.
    const double median = times[times.size() / 2];
    // Seconds per block become nanoseconds per stereo frame: 51.2 microseconds for 512 frames
    // gives 100.
    s.medianNsPerFrame = median * 1e9 / block;
    s.worstNsPerFrame = times.back() * 1e9 / block;
    s.worstOverMedian = times.back() / median;
    // Every instance processes the same audio: real time over the time one instance took.
    const double audioSeconds = static_cast<double> (times.size()) / instances * block / rate;
    s.realTimeFactor = audioSeconds / (total / instances);
    return s;
}

// The two parts of one case, split at the warm-up boundary in run.
struct Result
{
    Statistics steady, firstSecond;
};

template <typename Sample>
Result run (std::vector<std::unique_ptr<PluginProcessor>>& instances, double rate, int block, double seconds)
{
    // Rounded up so that the warm-up covers at least a full second: 48000 / 512 is 93.75, which
    // gives 94 blocks.
    const int warmUpBlocks = static_cast<int> (std::ceil (rate / block));
    // The timed part is rounded down but has at least 8 blocks, so a tiny or zero --seconds still
    // leaves something to summarise. Ten seconds at 48 kHz and 512 samples give 937 blocks, 1031
    // with the warm-up.
    const int blocks = warmUpBlocks + std::max (8, static_cast<int> (seconds * rate / block));
    const int count = static_cast<int> (instances.size());

    // Shared input for all instances. It is read while blocks are processed and rewritten only
    // between blocks, when no instance is using it.
    juce::AudioBuffer<Sample> source (2, block);
    long phase = 0;
    fillSignal (source, rate, phase);

    // times[i][b]: instance i, block b.
    std::vector<std::vector<double>> times (static_cast<size_t> (count),
                                            std::vector<double> (static_cast<size_t> (blocks)));

    // The loop of one instance. waitForOthers must see to it that source holds the next block when
    // it returns; how it does so differs between one instance and several.
    auto processBlocks = [&] (int i, auto&& waitForOthers)
    {
        // A buffer of its own for each call, because processBlock writes its output over the input
        // and the other instances still need source.
        juce::AudioBuffer<Sample> work (2, block);
        juce::MidiBuffer midi;
        auto& processor = *instances[static_cast<size_t> (i)];
        // The slots were allocated beforehand and each thread writes only to its own row, so
        // storing a time needs neither a lock nor an allocation.
        auto& mine = times[static_cast<size_t> (i)];
        for (int b = 0; b < blocks; ++b)
        {
            // Copied before the clock starts, so the copy is not counted.
            work.makeCopyOf (source, true);
            const auto start = std::chrono::steady_clock::now();
            processor.processBlock (work, midi);
            mine[static_cast<size_t> (b)] =
                std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            // Outside the timed span, so waiting for a slower instance does not lengthen this
            // one's figures.
            waitForOthers();
        }
    };

    if (count == 1)
    {
        // With a single instance there is nobody to wait for, so the callback just fills the next
        // block.
        processBlocks (0, [&] { fillSignal (source, rate, phase); });
    }
    else
    {
        // One thread per instance; the last to finish a block fills the next one.
        std::barrier sync (count, [&]() noexcept { fillSignal (source, rate, phase); });
        // The barrier runs its completion function while all the threads are held in
        // arrive_and_wait, so source can be rewritten without a lock. Every thread must arrive the
        // same number of times, once per block; one that left early would hold up the rest for
        // good.
        std::vector<std::thread> threads;
        // The index is captured by value because the loop goes on changing i while the threads
        // start.
        for (int i = 0; i < count; ++i)
            threads.emplace_back ([&, i] { processBlocks (i, [&] { sync.arrive_and_wait(); }); });
        // The times may be read only after all threads have ended, and the locals they refer to
        // must outlive them.
        for (auto& t : threads)
            t.join();
    }

    // Pools the blocks of all instances, so the worst block is the worst of any of them.
    std::vector<double> first, steady;
    for (const auto& mine : times)
    {
        // The first warmUpBlocks entries of each row are the first second; the rest are the steady
        // part.
        first.insert (first.end(), mine.begin(), mine.begin() + warmUpBlocks);
        steady.insert (steady.end(), mine.begin() + warmUpBlocks, mine.end());
    }
    return { summarise (steady, block, rate, count), summarise (first, block, rate, count) };
}

// Builds default double-precision instances one at a time and compares the process's memory before
// and after each. With 200000 kB before, 212288 after and a high-water mark of 220480, an instance
// counts as 12.0 MB steady and 20.0 MB peak.
void reportMemory (double rate)
{
    const int block = 512;
    const int count = 8;
    // One instance first, so that what every instance shares (JUCE, tables) is in place.
    std::vector<std::unique_ptr<PluginProcessor>> instances;
    // This instance is not measured, and it stays alive with the others: freeing instances would
    // let the next one reuse their memory and hide its growth.
    instances.push_back (makeInstance (rate, block, true, false));

    std::vector<double> steady, peak;
    bool peakKnown = true;
    for (int i = 0; i < count; ++i)
    {
        // The reset comes first in the expression so that it is tried in every round, even after
        // one has failed. One failure is enough to withhold the peak figure, since an old
        // high-water mark could then be counted.
        peakKnown = resetPeakResident() && peakKnown;
        // Read after the reset and just before the build, as the common base for both differences.
        const long before = statusKilobytes ("VmRSS");
        instances.push_back (makeInstance (rate, block, true, false));
        const long after = statusKilobytes ("VmRSS");
        const long high = statusKilobytes ("VmHWM");
        steady.push_back (static_cast<double> (after - before) / 1024.0);
        peak.push_back (static_cast<double> (high - before) / 1024.0);
    }
    // Sorted for the median of the steady figures and the largest of the peaks.
    std::sort (steady.begin(), steady.end());
    std::sort (peak.begin(), peak.end());
    const auto peakText = peakKnown ? juce::String (peak.back(), 1) + " MB (largest)"
                                    : juce::String ("not available (no /proc/self/clear_refs)");
    std::printf ("resident memory per prepared instance at %.0f kHz: steady %.1f MB (median of %d), peak %s\n",
                 rate / 1000.0, steady[steady.size() / 2], count, peakText.toRawUTF8());
}
} // namespace

int main (int argc, char** argv)
{
    // The other benchmarks take their own arguments.
    if (argc > 1 && (juce::String (argv[1]) == "--presets" || juce::String (argv[1]) == "--artwork"))
    {
        // Lives until the chosen benchmark has returned. These two modes leave main here, before
        // the temporary documents folder is set up.
        juce::ScopedJuceInitialiser_GUI juceInit;
        // Skips the program name and the mode; a mode is recognised only as the first argument.
        const juce::StringArray rest (argv + 2, argc - 2);
        return juce::String (argv[1]) == "--presets" ? runPresetStartupBenchmark (rest) : runArtworkBenchmark (rest);
    }

    // The page and editor benchmarks take their own arguments too, and
    // the documents folder below.
    const bool effectsPage = argc > 1 && juce::String (argv[1]) == "--effects-page";
    const bool editor = argc > 1 && juce::String (argv[1]) == "--editor";
    const bool mainPage = argc > 1 && juce::String (argv[1]) == "--main-page";
    const bool ownArguments = effectsPage || editor || mainPage;
    // argc - 2 is negative when the program is run without arguments, so the array is built only
    // once a mode has been found.
    const juce::StringArray ownArgs = ownArguments ? juce::StringArray (argv + 2, argc - 2) : juce::StringArray();

    bool quick = false, memory = true;
    double seconds = 10.0;
    juce::String filter;
    // Skipped for the page and editor modes, whose options would be refused here as unknown.
    for (int i = 1; i < argc && !ownArguments; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--help" || arg == "-h")
        {
            printHelp();
            return 0;
        }
        // An option that needs a value takes the next argument and moves i past it. As the last
        // argument it has none, so it falls through to the unknown-option message and exit code 2.
        if (arg == "--quick")
            quick = true;
        else if (arg == "--no-memory")
            memory = false;
        else if (arg == "--seconds" && i + 1 < argc)
            seconds = juce::String (argv[++i]).getDoubleValue();
        else if (arg == "--filter" && i + 1 < argc)
            filter = argv[++i];
        else
        {
            std::fprintf (stderr, "r573_benchmark: unknown option %s (--help lists the options)\n", argv[i]);
            return 2;
        }
    }
    // Applied after the loop, so --quick wins over --seconds in whichever order they are given.
    if (quick)
        seconds = 1.0;

    // Created after the options are read, so --help and a wrong option return without starting
    // JUCE. It must outlive the processors and editors made below.
    juce::ScopedJuceInitialiser_GUI juceInit;

    // Never touch the user's preset folder.
    const auto tempRoot = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("r573-benchmark-", "", false);
    // The folder and the variable are set before main builds a processor or starts a page
    // benchmark. The last argument of setenv replaces a value already in the environment.
    tempRoot.createDirectory();
    setenv ("R573_DOCUMENTS_DIR", tempRoot.getFullPathName().toRawUTF8(), 1);

    if (editor)
    {
        // The status is kept so that the temporary folder can be removed before returning.
        const int status = runEditorBenchmark (ownArgs);
        tempRoot.deleteRecursively();
        return status;
    }
    if (effectsPage)
    {
        const int status = runEffectsPageBenchmark (ownArgs);
        tempRoot.deleteRecursively();
        return status;
    }
    if (mainPage)
    {
        const int status = runMainPageBenchmark (ownArgs);
        tempRoot.deleteRecursively();
        return status;
    }

    // Memory first, while the allocator holds no memory freed by earlier cases.
    if (memory)
    {
        for (double rate : { 48000.0, 192000.0 })
            reportMemory (rate);
        std::printf ("\n");
    }

    // Together with both precisions and both instance counts these lists make 2 x 3 x 4 x 2 x 2 =
    // 96 cases.
    const Case cases[] = { { "default", false }, { "dly+hiss50+lofi", true } };
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    const int blockSizes[] = { 32, 64, 512, 2048 };

    // The column widths repeat those of the row format below; change the two together.
    std::printf ("%-16s %7s %6s %6s %4s | %11s %11s %9s %9s | %12s %12s\n", "case", "rate", "block", "prec", "inst",
                 "median ns/f", "worst ns/f", "x realtime", "worst/med", "1st s median", "1st s worst");

    for (const auto& c : cases)
        for (double rate : rates)
            for (int block : blockSizes)
                for (bool doublePrecision : { true, false })
                    for (int count : { 1, 8 })
                    {
                        // --filter looks for its text anywhere in this label and minds upper and
                        // lower case. "float x8", for example, keeps 24 of the 96 cases.
                        const auto label = juce::String (c.name) + " " + juce::String (rate) + " " +
                                           juce::String (block) + (doublePrecision ? " double" : " float") + " x" +
                                           juce::String (count);
                        if (filter.isNotEmpty() && !label.contains (filter))
                            continue;

                        // New instances for each case, destroyed at the end of the round, so no
                        // delay tail or parameter change carries over. The filter is checked
                        // first, so skipped cases build nothing.
                        std::vector<std::unique_ptr<PluginProcessor>> instances;
                        for (int i = 0; i < count; ++i)
                            instances.push_back (makeInstance (rate, block, doublePrecision, c.busy));

                        // The sample type must match the precision that makeInstance prepared the
                        // instances for; both follow from doublePrecision.
                        const auto r = doublePrecision ? run<double> (instances, rate, block, seconds)
                                                       : run<float> (instances, rate, block, seconds);
                        std::printf ("%-16s %7.0f %6d %6s %4d | %11.1f %11.1f %9.1f %9.2f | %12.1f %12.1f\n", c.name,
                                     rate, block, doublePrecision ? "double" : "float", count,
                                     r.steady.medianNsPerFrame, r.steady.worstNsPerFrame, r.steady.realTimeFactor,
                                     r.steady.worstOverMedian, r.firstSecond.medianNsPerFrame,
                                     r.firstSecond.worstNsPerFrame);
                        // Shows each row as soon as its case is done, even when the output goes to
                        // a pipe or a file.
                        std::fflush (stdout);
                    }

    // The instances of the last case are already destroyed here, so none is alive when its folder
    // goes.
    tempRoot.deleteRecursively();
    return 0;
}
