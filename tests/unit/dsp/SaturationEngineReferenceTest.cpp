// The saturation engine's sound in each of its forms, pinned down: a fixed signal
// is rendered through the engine alone with a table of settings and compared with
// the fingerprints stored in tests/data/saturation-engine/. A change that alters the
// output by more than -120 dB RMS (relative to full scale) of difference fails.
//
// Every random source is fixed: each render runs on a fresh thread with the jitter
// generator and the engine's own generator seeded, and the drift reads a clock that
// advances with the rendered samples.
//
// After a deliberate change of the sound, regenerate the fingerprints with
//   R573_WRITE_REFERENCE=1 build/tests/r573_tests --gtest_filter='*SaturationEngineReference*'
// and commit the file under tests/data/saturation-engine/ with the change.

#include "dsp/Jitter.h"
#include "dsp/SaturationEngine.h"
#include "processor/ModuleGlobals.h"
#include "tests/support/ProcessorTestUtils.h"
#include "tests/support/SignalFingerprint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using testsupport::SignalFingerprint;

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
constexpr double signalSeconds = 2.0;
constexpr int maxBlock = 512;
// Uneven lengths, down to a single sample, make the engine handle changing block sizes. No entry
// may exceed maxBlock, which sizes the render buffer and is what the engine is prepared for. One
// pass through the list is 1891 frames.
constexpr int blockPattern[] = { 512, 256, 97, 512, 480, 33, 1 };
constexpr double limitRms = 1.0e-6; // -120 dB relative to full scale

// Noise without state: the value depends on z alone, so a frame gets the same noise however the
// signal is cut into blocks. After the mixing, the top 53 bits are scaled by 2^-53 to 0 .. 1 (1
// excluded), then stretched to -1 .. 1 (1 excluded).
double hashToUnit (std::uint64_t z) noexcept
{
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    return static_cast<double> (z >> 11) * 0x1.0p-53 * 2.0 - 1.0;
}

// Tones that differ per channel, a quiet stretch, noise bursts and a passage that
// rises beyond full scale, so the compressor, the limiters and the drives all work.
double testSignal (int c, std::int64_t i, double rate) noexcept
{
    const double t = static_cast<double> (i) / rate;
    const bool left = c == 0;
    if (t < 0.6)
        return left ? 0.4 * std::sin (2.0 * pi * 220.0 * t) + 0.1 * std::sin (2.0 * pi * 5000.0 * t)
                    : 0.3 * std::sin (2.0 * pi * 331.0 * t + 0.4);
    if (t < 0.8)
        return 0.0;
    if (t < 1.3)
    {
        const double u = t - 0.8;
        // Noise for the first 40 ms of every 125 ms, which makes four bursts in this half second.
        const bool on = std::fmod (u, 0.125) < 0.04;
        // Doubling the frame and adding the channel keeps the two channels' noise apart: frame 10
        // hashes 20 on the left and 21 on the right.
        return on ? 0.6 * hashToUnit (static_cast<std::uint64_t> (i) * 2u + static_cast<std::uint64_t> (c)) : 0.0;
    }
    // Rises in a straight line from 0.1 at 1.3 s to 1.5 at the end, passing 1.0 at 1.75 s.
    const double level = 0.1 + 1.4 * (t - 1.3) / (signalSeconds - 1.3);
    return left ? level * std::sin (2.0 * pi * 110.0 * t)
                : level * (0.7 * std::sin (2.0 * pi * 82.5 * t) + 0.3 * std::sin (2.0 * pi * 2500.0 * t));
}

// One row of the settings table. The name is also the key in the stored file, where fields are
// split at white space, so it must hold no spaces and be unique; renaming a case orphans its
// stored lines. Settings are pairs of parameter index and value, applied in the order given.
struct EngineCase
{
    const char* name;
    double rate;
    int channels;
    std::vector<std::pair<int, float>> settings;
};

const std::vector<EngineCase>& engineCases()
{
    static const std::vector<EngineCase> cases = {
        { "default-44100", 44100.0, 2, {} },
        { "default-48000", 48000.0, 2, {} },
        { "default-96000", 96000.0, 2, {} },
        { "mono", 48000.0, 1, {} },
        { "resampled",
          48000.0,
          2,
          { { 40, 0.0f }, { 39, 1.0f }, { 1, 6.0f }, { 2, 6.0f }, { 22, 1.0f }, { 23, 2.0f } } },
        { "oversampled-2",
          48000.0,
          2,
          { { 40, 1.0f }, { 39, 1.0f }, { 1, 6.0f }, { 2, 6.0f }, { 22, 2.0f }, { 23, 1.0f } } },
        { "oversampled-8", 48000.0, 2, { { 40, 2.0f }, { 39, 1.0f }, { 1, 6.0f }, { 22, 1.0f }, { 23, 1.0f } } },
        { "oversampled-mono", 48000.0, 1, { { 40, 1.0f }, { 39, 1.0f }, { 2, 6.0f }, { 22, 1.0f } } },
        { "mid", 48000.0, 2, { { 47, 1.0f } } },
        { "side-solo", 48000.0, 2, { { 47, 2.0f }, { 50, 1.0f } } },
        { "output-limiter", 48000.0, 2, { { 56, 1.0f }, { 59, 0.0f }, { 37, 2.0f } } },
        { "limiters", 48000.0, 2, { { 37, 1.0f }, { 48, 1.0f }, { 49, -3.0f } } },
        { "key-limiter-inverted", 48000.0, 2, { { 37, 3.0f }, { 5, 1.0f }, { 6, 1.0f } } },
        { "linked-automatic", 48000.0, 2, { { 24, 1.0f }, { 20, 1.0f }, { 19, 0.0f } } },
        { "difference", 48000.0, 2, { { 42, 1.0f } } },
        { "key-output", 48000.0, 2, { { 13, 1.0f }, { 57, 1.0f } } },
        { "main-sine", 48000.0, 2, { { 14, 0.0f }, { 51, 60.0f } } },
        { "banks", 48000.0, 2, { { 45, 1.0f }, { 32, 0.0f }, { 33, 1.0f }, { 30, 2.0f }, { 31, 0.0f }, { 25, 0.2f } } },
        { "dry-blend", 48000.0, 2, { { 3, 0.3f }, { 4, 1.0f }, { 38, 1.0f }, { 62, 0.0f }, { 63, 1.0f } } },
        { "hot", 48000.0, 2, { { 7, -20.0f }, { 54, 6.0f }, { 35, 0.5f } } },
    };
    return cases;
}

// Renders one case from a newly built engine and returns one fingerprint per channel. The lambda
// works on this function's locals by reference, so its thread has to finish before the return.
std::vector<SignalFingerprint> render (const EngineCase& ec)
{
    std::vector<SignalFingerprint> result (static_cast<size_t> (ec.channels));
    // Set before the engine is prepared, so a cutoff left by an earlier test can't change the
    // render.
    globalDcBlockerCutoff = 3.0f;
    testsupport::runOnFreshThread (
        [&]
        {
            jitterGenerator().setSeed (1);
            std::int64_t renderedFrames = 0;
            const double rate = ec.rate;
            SaturationEngine engine;
            engine.setRandomSeed (42);
            // Milliseconds of rendered signal, not wall time. The count moves only after a block
            // is processed, so the clock stands still within a block: after 512 frames at 48000 Hz
            // it reads 10. The count is declared before the engine, so it outlives the clock that
            // refers to it.
            engine.setClock (
                [&renderedFrames, rate]
                { return static_cast<juce::uint32> (static_cast<double> (renderedFrames) * 1000.0 / rate); });
            engine.reset();
            engine.prepare ({ rate, static_cast<juce::uint32> (maxBlock), static_cast<juce::uint32> (ec.channels) });
            for (auto [index, value] : ec.settings)
                engine.setParameter (index, value);

            const auto total = static_cast<std::int64_t> (std::llround (signalSeconds * rate));
            juce::AudioBuffer<double> buffer (ec.channels, maxBlock);
            size_t blockIndex = 0;
            while (renderedFrames < total)
            {
                // The last block is cut to what is left, so exactly the planned number of frames
                // is rendered. At 48000 Hz that is 96000 frames: 50 full patterns, four more
                // blocks, then 73 frames in place of 480.
                const int n = static_cast<int> (std::min<std::int64_t> (
                    blockPattern[blockIndex % std::size (blockPattern)], total - renderedFrames));
                // The drive value moves now and then, as the tape calibration moves it.
                if (blockIndex % 16 == 8)
                    engine.setParameter (35, 0.001f * static_cast<float> (blockIndex % 7));
                ++blockIndex;

                // A view of the first n frames of the buffer, without a copy, so the engine sees
                // the true block length. It processes in place, and the fingerprints then read the
                // output from the same memory.
                juce::AudioBuffer<double> block (buffer.getArrayOfWritePointers(), ec.channels, 0, n);
                for (int c = 0; c < ec.channels; ++c)
                    for (int i = 0; i < n; ++i)
                        block.setSample (c, i, testSignal (c, renderedFrames + i, rate));
                engine.process (block);
                for (int c = 0; c < ec.channels; ++c)
                    for (int i = 0; i < n; ++i)
                        result[static_cast<size_t> (c)].add (block.getSample (c, i));
                // Moves the signal position and the engine's clock together, so it must follow
                // both the processing and the fingerprint loop.
                renderedFrames += n;
            }
        });
    return result;
}

juce::File referenceFile()
{
    return juce::File (R573_TEST_DATA_DIR).getChildFile ("saturation-engine").getChildFile ("fingerprints.txt");
}

// Case name and channel to fingerprint; empty when the file is missing or malformed.
std::map<std::pair<std::string, int>, SignalFingerprint> readReference()
{
    std::map<std::pair<std::string, int>, SignalFingerprint> stored;
    std::ifstream in (referenceFile().getFullPathName().toStdString());
    std::string line;
    while (std::getline (in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields (line);
        std::string name;
        int c = -1;
        SignalFingerprint f;
        // One bad line discards everything read so far, so the test stops at its empty check
        // rather than comparing against part of a file.
        if (!(fields >> name >> c) || !f.read (fields))
            return {};
        stored[{ name, c }] = f;
    }
    return stored;
}

// An RMS of 1e-6 gives -120 dB. Zero gives -400 instead of minus infinity, which keeps the printed
// report readable.
double toDb (double rms)
{
    return rms > 0.0 ? 20.0 * std::log10 (rms) : -400.0;
}
} // namespace

TEST (SaturationEngineReference, EveryFormMatchesItsStoredFingerprint)
{
    // In write mode nothing is compared. Every case is rendered into memory first and the file is
    // replaced in one go at the end.
    if (juce::SystemStats::getEnvironmentVariable ("R573_WRITE_REFERENCE", {}) == "1")
    {
        std::ostringstream out;
        out << "# Saturation engine fingerprints, one line per case and channel. Written by\n"
            << "# SaturationEngineReferenceTest.cpp with R573_WRITE_REFERENCE=1.\n";
        for (const auto& ec : engineCases())
        {
            const auto r = render (ec);
            for (int c = 0; c < ec.channels; ++c)
            {
                // Name, channel, then the fingerprint's own fields: the order in which
                // readReference takes them back.
                out << ec.name << ' ' << c << ' ';
                r[static_cast<size_t> (c)].write (out);
            }
        }
        const auto file = referenceFile();
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (juce::String (out.str()))) << file.getFullPathName();
        std::printf ("[ info     ] wrote %s\n", file.getFullPathName().toRawUTF8());
        return;
    }

    const auto stored = readReference();
    ASSERT_FALSE (stored.empty()) << "no readable fingerprints at " << referenceFile().getFullPathName()
                                  << " (R573_WRITE_REFERENCE=1 writes them)";
    for (const auto& ec : engineCases())
    {
        const auto r = render (ec);
        for (int c = 0; c < ec.channels; ++c)
        {
            const auto what = std::string (ec.name) + " channel " + std::to_string (c);
            const auto found = stored.find ({ ec.name, c });
            // Has to stop the test here, because the entry is dereferenced just below.
            ASSERT_NE (found, stored.end()) << what << " has no stored fingerprint";
            const auto& now = r[static_cast<size_t> (c)];
            const auto& before = found->second;
            // Both fingerprints must cover the same number of samples before they are compared. A
            // new signal length or case rate changes the count and so needs new references.
            ASSERT_EQ (now.getCount(), before.getCount()) << what;
            if (now.getHash() == before.getHash())
                continue; // bit-identical

            const double estimate = SignalFingerprint::estimatedDifferenceRms (now, before);
            const double bound = SignalFingerprint::differenceRmsLowerBound (now, before);
            std::printf ("[ info     ] %s differs from the reference: about %.1f dB RMS (at least %.1f dB)\n",
                         what.c_str(), toDb (estimate), toDb (bound));
            // These checks don't stop the loop, so one run reports every channel and case that
            // moved too far. Smaller differences are printed but pass.
            EXPECT_LT (bound, limitRms) << what;
            EXPECT_LT (estimate, limitRms) << what;
        }
    }
}
