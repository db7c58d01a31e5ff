// The sound of the whole chain, pinned down: a fixed 10 s signal set is rendered
// through a processor and compared with the fingerprints stored in
// tests/data/chain-reference/. A change that alters the output by more than
// -120 dB RMS (relative to full scale) of difference fails, per case and sample rate.
//
// Every random source is deterministic: the hiss starts from a fixed seed, the
// processor is built and prepared on one fresh thread and rendered on another (the
// per-thread jitter generators start at seed 1),
// each render starts from a fresh documents folder and the module globals' start
// values, and the saturation engine's drift reads a clock that advances with the
// rendered samples instead of the wall clock.
//
// After a deliberate change of the sound, regenerate the fingerprints with
//   R573_WRITE_REFERENCE=1 build/tests/r573_tests --gtest_filter='*ChainReference*'
// and commit the files under tests/data/chain-reference/ with the change.

#include "processor/PluginProcessor.h"
#include "tests/support/PresetTestFolder.h"
#include "tests/support/ProcessorTestUtils.h"
#include "tests/support/SignalFingerprint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define R573_REFERENCE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define R573_REFERENCE_SANITIZED 1
#endif
#endif
#ifndef R573_REFERENCE_SANITIZED
#define R573_REFERENCE_SANITIZED 0
#endif

using testsupport::SignalFingerprint;

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
constexpr double signalSeconds = 10.0;
// Fingerprints are kept after the first second too: the sanitizer build, many
// times slower, checks only that stretch.
constexpr double shortSeconds = 1.0;
constexpr int maxBlock = 512;
// Hosts do not always send full blocks; the pattern repeats.
constexpr int blockPattern[] = { 512, 512, 256, 97, 512, 480, 33, 512, 1 };
constexpr double limitRms = 1.0e-6; // -120 dB relative to full scale

double hashToUnit (std::uint64_t z) noexcept
{
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    return static_cast<double> (z >> 11) * 0x1.0p-53 * 2.0 - 1.0; // -1 to 1
}

// The test signal at sample i of channel c: sines, a sweep, noise bursts of several
// levels, a hot passage that drives the saturation, and silences in which the delay
// and the hiss are heard alone.
double testSignal (int c, std::int64_t i, double rate) noexcept
{
    const double t = static_cast<double> (i) / rate;
    const bool left = c == 0;

    if (t < 2.0) // steady tones, different per channel
        return left ? 0.5 * std::sin (2.0 * pi * 440.0 * t) + 0.1 * std::sin (2.0 * pi * 5000.0 * t)
                    : 0.35 * std::sin (2.0 * pi * 660.0 * t + 0.3);

    if (t < 4.0) // exponential sweep 30 Hz to 18 kHz
    {
        const double u = t - 2.0, length = 2.0, f0 = 30.0, f1 = 18000.0;
        const double k = std::log (f1 / f0);
        const double phase = 2.0 * pi * f0 * length / k * (std::exp (u / length * k) - 1.0);
        return left ? 0.7 * std::sin (phase) : 0.5 * std::sin (phase + 1.0);
    }

    if (t < 5.0)
        return 0.0;

    if (t < 7.0) // 60 ms noise bursts every 250 ms at four levels
    {
        const double u = t - 5.0;
        const int slot = static_cast<int> (u / 0.25);
        if (u - slot * 0.25 >= 0.06)
            return 0.0;
        constexpr double levels[] = { 0.9, 0.05, 0.4, 0.2 };
        return levels[slot % 4] * hashToUnit (static_cast<std::uint64_t> (i) * 2u + static_cast<std::uint64_t> (c));
    }

    if (t < 8.5) // a hot passage rising from -20 dBFS to beyond full scale
    {
        const double u = t - 7.0;
        const double level = 0.1 + (1.2 - 0.1) * u / 1.5;
        return left ? level * std::sin (2.0 * pi * 110.0 * t)
                    : level * (0.75 * std::sin (2.0 * pi * 82.5 * t) + 0.25 * std::sin (2.0 * pi * 2500.0 * t));
    }

    return 0.0;
}

struct ReferenceCase
{
    const char* name;
    bool busy; // DLY SW on, Hiss 50, Lo-fi SW on
    double rate;
};

void setParameter (PluginProcessor& p, const char* id, float value)
{
    auto* param = p.getParameterTree().getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Fingerprints per channel after the short stretch and after the whole signal.
struct Render
{
    std::array<SignalFingerprint, 2> shortStretch, whole;
    std::vector<double> left, right; // kept only when asked for
};

Render render (const ReferenceCase& rc, double seconds, bool keepSamples)
{
    // Module-wide state other tests may have changed goes back to its start values.
    globalHissDim.store (0.0f);
    globalColorblindMode.store (0.0f);
    globalRawInput.store (1.0f);
    globalDcBlockerCutoff = 3.0f;
    testsupport::ScopedDocumentsFolder documents;

    std::unique_ptr<PluginProcessor> p;
    std::int64_t renderedFrames = 0;
    const double rate = rc.rate;

    testsupport::runOnFreshThread (
        [&]
        {
            p = std::make_unique<PluginProcessor>();
            p->seedNoise (1);
            testsupport::prepareLikeHost (*p, rate, maxBlock);
            if (rc.busy)
            {
                setParameter (*p, ids::delaySwitch, 1.0f);
                setParameter (*p, ids::hiss, 50.0f);
                setParameter (*p, ids::lofiSwitch, 1.0f);
            }
            p->getSaturationEngine().setClock (
                [&renderedFrames, rate]
                { return static_cast<juce::uint32> (static_cast<double> (renderedFrames) * 1000.0 / rate); });
        });

    Render result;
    EXPECT_EQ (p->getSettingValues().getInt (SettingSlots::tapeModeSlot), 0) << "tape is on";

    // Blocks are cut from the whole signal even when only its start is rendered: the
    // chain works partly block by block, so a shorter last block would change the output.
    const auto total = static_cast<std::int64_t> (std::llround (signalSeconds * rate));
    const auto stopAt = std::min (total, static_cast<std::int64_t> (std::llround (seconds * rate)));
    const auto shortLength = static_cast<std::int64_t> (std::llround (shortSeconds * rate));
    if (keepSamples)
    {
        result.left.reserve (static_cast<size_t> (stopAt + maxBlock));
        result.right.reserve (static_cast<size_t> (stopAt + maxBlock));
    }

    testsupport::runOnFreshThread (
        [&]
        {
            juce::AudioBuffer<double> buffer (2, maxBlock);
            juce::MidiBuffer midi;
            size_t patternIndex = 0;
            while (renderedFrames < stopAt)
            {
                const int n = static_cast<int> (std::min<std::int64_t> (
                    blockPattern[patternIndex++ % std::size (blockPattern)], total - renderedFrames));
                juce::AudioBuffer<double> block (buffer.getArrayOfWritePointers(), 2, 0, n);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                        block.setSample (c, i, testSignal (c, renderedFrames + i, rate));

                p->processBlock (block, midi);

                for (int c = 0; c < 2; ++c)
                {
                    const double* d = block.getReadPointer (c);
                    for (int i = 0; i < n; ++i)
                    {
                        const auto index = renderedFrames + i;
                        result.whole[static_cast<size_t> (c)].add (d[i]);
                        if (index < shortLength)
                            result.shortStretch[static_cast<size_t> (c)].add (d[i]);
                        if (keepSamples)
                            (c == 0 ? result.left : result.right).push_back (d[i]);
                    }
                }
                renderedFrames += n;
            }
        });

    p.reset();
    return result;
}

juce::File referenceFile (const ReferenceCase& rc)
{
    return juce::File (R573_TEST_DATA_DIR)
        .getChildFile ("chain-reference")
        .getChildFile (juce::String (rc.name) + "-" + juce::String (static_cast<int> (rc.rate)) + ".txt");
}

void writeReference (const ReferenceCase& rc, const Render& r)
{
    std::ostringstream out;
    out << "# Chain reference fingerprint: case " << rc.name << ", " << rc.rate
        << " Hz, stereo. Written by ChainReferenceTest.cpp with R573_WRITE_REFERENCE=1.\n"
        << "# Per line: stretch, channel, then samples, bit hash, sum, sum of squares and "
        << SignalFingerprint::numProjections << " projections.\n";
    for (int c = 0; c < 2; ++c)
    {
        out << "short " << c << ' ';
        r.shortStretch[static_cast<size_t> (c)].write (out);
    }
    for (int c = 0; c < 2; ++c)
    {
        out << "whole " << c << ' ';
        r.whole[static_cast<size_t> (c)].write (out);
    }
    const auto file = referenceFile (rc);
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (juce::String (out.str()))) << file.getFullPathName();
}

// Reads the stored fingerprints; false when the file is missing or malformed.
bool readReference (const ReferenceCase& rc, Render& r)
{
    std::ifstream in (referenceFile (rc).getFullPathName().toStdString());
    if (!in)
        return false;
    int found = 0;
    std::string line;
    while (std::getline (in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields (line);
        std::string stretch;
        int c = -1;
        fields >> stretch >> c;
        if (c < 0 || c > 1 || (stretch != "short" && stretch != "whole"))
            return false;
        auto& target = (stretch == "short" ? r.shortStretch : r.whole)[static_cast<size_t> (c)];
        if (!target.read (fields))
            return false;
        ++found;
    }
    return found == 4;
}

double toDb (double rms)
{
    return rms > 0.0 ? 20.0 * std::log10 (rms) : -400.0;
}

void expectMatches (const SignalFingerprint& now, const SignalFingerprint& stored, const std::string& what)
{
    ASSERT_EQ (now.getCount(), stored.getCount()) << what;
    if (now.getHash() == stored.getHash())
        return; // bit-identical

    const double estimate = SignalFingerprint::estimatedDifferenceRms (now, stored);
    const double bound = SignalFingerprint::differenceRmsLowerBound (now, stored);
    std::printf ("[ info     ] %s differs from the reference: about %.1f dB RMS (at least %.1f dB)\n", what.c_str(),
                 toDb (estimate), toDb (bound));
    EXPECT_LT (bound, limitRms) << what << ": the difference is at least " << toDb (bound) << " dB RMS";
    EXPECT_LT (estimate, limitRms) << what << ": the difference is about " << toDb (estimate) << " dB RMS";
}

class ChainReference : public ::testing::TestWithParam<ReferenceCase>
{
};

TEST_P (ChainReference, MatchesTheStoredFingerprint)
{
    const auto& rc = GetParam();
    const bool writing = juce::SystemStats::getEnvironmentVariable ("R573_WRITE_REFERENCE", {}) == "1";

    if (writing)
    {
        const auto r = render (rc, signalSeconds, false);
        writeReference (rc, r);
        std::printf ("[ info     ] wrote %s\n", referenceFile (rc).getFullPathName().toRawUTF8());
        return;
    }

    Render stored;
    ASSERT_TRUE (readReference (rc, stored)) << "no readable fingerprint at " << referenceFile (rc).getFullPathName()
                                             << " (R573_WRITE_REFERENCE=1 writes it)";

    const bool shortOnly = R573_REFERENCE_SANITIZED != 0;
    const auto r = render (rc, shortOnly ? shortSeconds : signalSeconds, false);
    for (int c = 0; c < 2; ++c)
    {
        const auto label = std::string (rc.name) + " " + std::to_string (static_cast<int> (rc.rate)) + " Hz channel " +
                           std::to_string (c);
        const auto i = static_cast<size_t> (c);
        expectMatches (r.shortStretch[i], stored.shortStretch[i], label + ", first second");
        if (!shortOnly)
            expectMatches (r.whole[i], stored.whole[i], label + ", whole signal");
    }
}

const ReferenceCase referenceCases[] = {
    { "default", false, 44100.0 }, { "default", false, 48000.0 }, { "default", false, 96000.0 },
    { "busy", true, 44100.0 },     { "busy", true, 48000.0 },     { "busy", true, 96000.0 },
};

INSTANTIATE_TEST_SUITE_P (Renders, ChainReference, ::testing::ValuesIn (referenceCases),
                          [] (const ::testing::TestParamInfo<ReferenceCase>& caseInfo) {
                              return std::string (caseInfo.param.name) + "_" +
                                     std::to_string (static_cast<int> (caseInfo.param.rate));
                          });

// The fingerprints only mean something if a render is exactly repeatable.
TEST (ChainReferenceRender, TwoRendersAreBitIdentical)
{
    const ReferenceCase rc { "busy", true, 48000.0 };
    const double seconds = R573_REFERENCE_SANITIZED != 0 ? 0.25 : 1.5;
    const auto a = render (rc, seconds, true);
    const auto b = render (rc, seconds, true);
    ASSERT_EQ (a.left.size(), b.left.size());
    for (size_t i = 0; i < a.left.size(); ++i)
    {
        ASSERT_EQ (a.left[i], b.left[i]) << "left sample " << i;
        ASSERT_EQ (a.right[i], b.right[i]) << "right sample " << i;
    }
}

} // namespace
