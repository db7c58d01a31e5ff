// Renders fixed signals through the bucket-brigade delay and the tape-delay unit and
// compares them with outputs recorded from the unit as it was voiced, so work on
// their speed cannot change their sound. The recorded probes are in
// TapeDelaySoundData.h; set R573_PRINT_TAPE_DELAY_SOUND=1 to print a new table
// after a deliberate change of sound.

#include "dsp/Q_204.h"
#include "dsp/stk/BBDelay.h"
#include "tests/unit/dsp/TapeDelaySoundData.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using tapedelaysound::numProbes;
using tapedelaysound::Recorded;

// A sine pair, a little noise and a full-scale burst in the middle.
double inputSample (int channel, int i, double rate, juce::Random& random)
{
    const double t = static_cast<double> (i) / rate;
    const double f = channel == 0 ? 220.0 : 347.0;
    double x = 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * f * t) + 0.05 * (random.nextDouble() - 0.5);
    if (t > 0.4 && t < 0.45)
        x = x > 0.0 ? 1.0 : -1.0;
    return x;
}

// One channel through a bucket-brigade delay, tick by tick. "busy" moves every
// control: saturation, feedback, LFO depth, noise and a delay-time glide.
std::vector<double> renderBBDelay (double rate, bool busy)
{
    stk::DSPHost host;
    host.setSampleRate (rate);
    stk::BBDelay bb (host);
    bb.prepare ({ rate, 512, 1 });
    if (busy)
    {
        bb.setMix (0.7);
        bb.setSaturationMix (1.0);
        bb.setFeedback (1.0);
        bb.setDelayTime (0.05);
        bb.setLfoFrequency (3.0f);
        bb.setDepth (0.4);
        bb.setNoiseLevel (-20.0f);
        bb.setNoiseEnabled (1.0);
    }
    else
    {
        bb.setMix (1.0);
        bb.setSaturationMix (0.0);
        bb.setFeedback (0.5);
        bb.setDelayTime (0.125);
        bb.setLfoFrequency (0.0f);
        bb.setDepth (0.0);
        bb.setNoiseEnabled (0.0);
    }
    bb.setNoiseSeed (4321);

    juce::Random random (99);
    const int length = static_cast<int> (rate * 1.2);
    std::vector<double> out (static_cast<size_t> (length));
    for (int i = 0; i < length; ++i)
    {
        if (busy && i == length / 2)
        {
            bb.setDelayTime (0.2);
            bb.setSaturationMix (0.3);
            bb.setDepth (0.1);
        }
        out[static_cast<size_t> (i)] = bb.tick (inputSample (0, i, rate, random));
    }
    return out;
}

// Both channels through the tape-delay unit configured as the host-controlled delay,
// in 512-sample blocks; halfway through, the time, offsets, filters and blend move.
std::vector<double> renderQ204 (double rate)
{
    constexpr int block = 512;
    stk::DSPHost host;
    host.setSampleRate (rate);
    Q_204 delay (host);
    delay.prepare ({ rate, block, 2 });
    delay.setSaturationMix (0.0f);
    delay.setLfoFrequency (0.0f);
    delay.setDepth (0.0f);
    delay.setNoiseLevel (-50.0f);
    delay.disableNoise();
    delay.getSaturator().setDrive (0.0f);
    delay.setInputGain (static_cast<float> (std::pow (10.0, 0.6)));
    delay.setOutputGain (static_cast<float> (std::pow (10.0, -0.3)));
    delay.getDryWet().setRule (DryWetMix::Rule::constantPower);
    delay.setDelayTime (0.125f);
    delay.setFeedback (30.0f / 100.0f);
    delay.setDelayOffsets (0.0001f, 0.0001f);
    delay.setLowPassFrequency (8000.0);
    delay.setHighPassFrequency (60.0);
    delay.setBlend (0.5f);

    juce::Random random (17);
    const int blocks = static_cast<int> (rate * 1.5) / block;
    std::vector<double> out;
    out.reserve (static_cast<size_t> (blocks * block * 2));
    juce::AudioBuffer<double> buffer (2, block);
    int n = 0;
    for (int b = 0; b < blocks; ++b)
    {
        if (b == blocks / 2)
        {
            delay.setDelayTime (0.09f);
            delay.setDelayOffsets (0.003f, 0.005f);
            delay.setLowPassFrequency (5000.0);
            delay.setHighPassFrequency (120.0);
            delay.setBlend (1.0f);
        }
        for (int i = 0; i < block; ++i, ++n)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, inputSample (c, n, rate, random));
        delay.advanceBlend (block);
        delay.process (buffer);
        for (int i = 0; i < block; ++i)
            for (int c = 0; c < 2; ++c)
                out.push_back (buffer.getSample (c, i));
    }
    return out;
}

size_t probeIndex (size_t k, size_t length)
{
    return 37 + k * ((length - 37) / numProbes);
}

std::uint64_t fingerprint (const std::vector<double>& x)
{
    std::uint64_t h = 1469598103934665603ull;
    for (double v : x)
    {
        std::uint64_t bits = 0;
        std::memcpy (&bits, &v, sizeof (bits));
        h = (h ^ bits) * 1099511628211ull;
    }
    return h;
}

std::string describe (const char* name, double rate, const std::vector<double>& out)
{
    std::string s = "    { \"" + std::string (name) + "\", " + std::to_string (static_cast<int> (rate)) + ".0, " +
                    std::to_string (fingerprint (out)) + "ull,\n      {";
    char number[40];
    for (size_t k = 0; k < numProbes; ++k)
    {
        std::snprintf (number, sizeof (number), " %.17g%s", out[probeIndex (k, out.size())],
                       k + 1 < numProbes ? "," : "");
        s += number;
        if (k % 4 == 3 && k + 1 < numProbes)
            s += "\n       ";
    }
    return s + " } },\n";
}

std::vector<double> render (const Recorded& r)
{
    const std::string name = r.name;
    if (name == "bbdelay plain")
        return renderBBDelay (r.rate, false);
    if (name == "bbdelay busy")
        return renderBBDelay (r.rate, true);
    return renderQ204 (r.rate);
}
} // namespace

TEST (TapeDelaySound, MatchesTheRecordedOutputs)
{
    const bool print = std::getenv ("R573_PRINT_TAPE_DELAY_SOUND") != nullptr;
    std::string table;
    for (const auto& recorded : tapedelaysound::recorded)
    {
        const auto out = render (recorded);
        ASSERT_GT (out.size(), probeIndex (numProbes - 1, out.size()));
        table += describe (recorded.name, recorded.rate, out);

        // The difference at the probes, as RMS relative to full scale, stays below -120 dB.
        double sum = 0.0;
        for (size_t k = 0; k < numProbes; ++k)
        {
            const double d = out[probeIndex (k, out.size())] - recorded.probes[k];
            sum += d * d;
        }
        const double rms = std::sqrt (sum / static_cast<double> (numProbes));
        EXPECT_LE (rms, 1.0e-6) << recorded.name << " at " << recorded.rate;
        if (fingerprint (out) != recorded.fingerprint)
            std::printf ("note: %s at %.0f Hz is within tolerance but not bit-identical (difference %.3g RMS)\n",
                         recorded.name, recorded.rate, rms);
    }
    if (print)
        std::printf ("%s", table.c_str());
}
