#include "dsp/Q_216.h"

#include "dsp/Lanes.h"
#include "dsp/PolynomialSine.h"
#include "processor/ModuleGlobals.h"

#include <algorithm>
#include <cmath>

namespace
{
// Two doubles or four floats as one value (see dsp/Lanes.h): each lane gives bit for
// bit what the scalar code gives. Four doubles are kept as two halves.
using lanes::Double2;
using lanes::Float4;
using lanes::highHalf;
using lanes::lowHalf;
using lanes::toFloat;

Double2 load (const double* x) noexcept
{
    return Double2::load (x);
}
void store (double* x, Double2 v) noexcept
{
    v.store (x);
}
bool allZero (Float4 v) noexcept
{
    return lanes::allOf (v == 0.0f);
}

using polynomialSine::sine;
using polynomialSine::detail::directPolynomial;

// The three nested steps in single precision, before the DC blocker. The first sine
// takes any value and gives one within -1 to 1 (or NaN); the next argument s^8 + s - 0.1
// then lies within -0.75 to 1.9 (it passes pi/2), the sine of that within -0.69 to 1, and
// the last argument s^4 + s - 0.1 within -0.58 to 1.9. Both stay inside the direct
// polynomial's reach of 2, so both inner sines are that polynomial, with no test of the
// range. A zero from any sine only enters s^n + s - 0.1, where its sign makes no
// difference, so the sign of a zero is not kept.
float nestedSineRaw (float u) noexcept
{
    float s = sine (u);
    s = directPolynomial (s * s * s * s * s * s * s * s + s - 0.1f);
    s = directPolynomial (s * s * s * s + s - 0.1f);
    return s * s + s - 0.1f;
}

// The same on groups of four values, in place, each lane exactly what the one above
// gives. The groups go side by side step by step: each group is a long chain of
// dependent steps, and the others fill its waits.
template <size_t groups> void nestedSineRaw (Float4 (&u)[groups]) noexcept
{
    Float4 s[groups];
    if (polynomialSine::allWithinDirectLimit (u))
        for (size_t g = 0; g < groups; ++g)
            s[g] = directPolynomial (u[g]);
    else
        for (size_t g = 0; g < groups; ++g)
            s[g] = sine (u[g]);
    for (size_t g = 0; g < groups; ++g)
        s[g] = directPolynomial (s[g] * s[g] * s[g] * s[g] * s[g] * s[g] * s[g] * s[g] + s[g] - 0.1f);
    for (size_t g = 0; g < groups; ++g)
        s[g] = directPolynomial (s[g] * s[g] * s[g] * s[g] + s[g] - 0.1f);
    for (size_t g = 0; g < groups; ++g)
        u[g] = s[g] * s[g] + s[g] - 0.1f;
}

// The curve's value for silence: the blockers start there, so silence comes out silent.
double nestedSineOfZero() noexcept
{
    static const float value = nestedSineRaw (0.0f);
    return static_cast<double> (value);
}

// Q_216::softClip before its gain on groups of four values, in place, the groups side
// by side (as in nestedSineRaw). Limiting in single precision is the same as limiting
// the value in double precision and rounding back.
template <size_t groups> void softClipCurve (Float4 (&t)[groups]) noexcept
{
    const auto minusOne = Float4::broadcast (-1.0f), one = Float4::broadcast (1.0f);
    for (auto& v : t)
        v = lanes::min (lanes::max (v, minusOne), one); // std::max (-1, u): NaN gives -1
    Double2 low[groups], high[groups];
    for (size_t g = 0; g < groups; ++g)
    {
        low[g] = lowHalf (t[g]) * Q_216::softClipInputScale;
        high[g] = highHalf (t[g]) * Q_216::softClipInputScale;
    }
    for (int pass = 0; pass < Q_216::softClipPasses; ++pass)
        for (size_t g = 0; g < groups; ++g)
        {
            low[g] = Q_216::softClipPass (low[g]);
            high[g] = Q_216::softClipPass (high[g]);
        }
    for (size_t g = 0; g < groups; ++g)
        t[g] = toFloat (low[g] * Q_216::softClipOutputScale, high[g] * Q_216::softClipOutputScale);
}

// The drives of a run: one settled drive, or the drive setDrive stores for each amount.
struct SettledDrive
{
    float df;
    float at (int) const noexcept { return df; }
    Float4 group (int) const noexcept { return Float4::broadcast (df); }
};

// Drives already in the form saturate takes, one per sample.
struct DriveList
{
    const float* drives;
    float at (int i) const noexcept { return drives[i]; }
    Float4 group (int i) const noexcept { return Float4::load (drives + i); }
};

struct DrivePerSample
{
    const float* amounts;
    float at (int i) const noexcept { return Q_216::limitedDrive (amounts[i]); }
    Float4 group (int i) const noexcept
    {
        const Float4 a = Float4::load (amounts + i);
        const Float4 belowOne = lanes::min (a, Float4::broadcast (1.0f)); // std::min (1.0f, a)
        return lanes::select (a > 0.0001f, belowOne, Float4::broadcast (0.0f));
    }
};

// The soft clip on the samples x[i] to x[i + 4 groups - 1], in place. At drive 0 it
// gives the sample itself bit for bit (see Q_216::isIdentityWhileSettled).
// The samples are read again for the blend rather than kept across the curve, whose
// call would have them saved and restored.
template <size_t groups, typename Drives> void softClipGroups (double* x, const Drives& drives, int i) noexcept
{
    Float4 y[groups];
    for (size_t g = 0; g < groups; ++g)
    {
        const int at = i + 4 * static_cast<int> (g);
        const Float4 df = drives.group (at);
        y[g] = toFloat (lowHalf (df) * load (x + at), highHalf (df) * load (x + at + 2));
    }
    softClipCurve (y);
    for (size_t g = 0; g < groups; ++g)
    {
        const int at = i + 4 * static_cast<int> (g);
        const Float4 out = y[g] * Q_216::softClipGain;
        const Float4 dry = 1.0f - drives.group (at);
        store (x + at, lowHalf (dry) * load (x + at) + lowHalf (out));
        store (x + at + 2, highHalf (dry) * load (x + at + 2) + highHalf (out));
    }
}

// A channel's DC blocker during a run: OnePoleLP::tick's recursion y = (1 - a) x + a y,
// with b = 1 - a, on the curve's values.
struct BlockerRun
{
    double a, b, z;
};

// The nested curve on the samples x[i] to x[i + 4 groups - 1], in place.
template <size_t groups, typename Drives>
void nestedSineGroups (double* x, const Drives& drives, int i, BlockerRun& run) noexcept
{
    Float4 y[groups];
    bool silent = true;
    for (size_t g = 0; g < groups; ++g)
    {
        const int at = i + 4 * static_cast<int> (g);
        const Float4 df = drives.group (at);
        y[g] = toFloat (lowHalf (df) * load (x + at), highHalf (df) * load (x + at + 2));
        silent = silent && allZero (y[g]);
    }
    // The curve of +-0 is its value for silence (a zero drive gives +-0): groups of it
    // skip the sines. The gain reduction's units sit at drive 0 most of the time: without
    // this the target case runs 5 % slower (353 against 336 ns per frame).
    if (silent)
    {
        const auto silence = static_cast<float> (nestedSineOfZero());
        for (auto& v : y)
            v = Float4::broadcast (silence);
    }
    else
    {
        nestedSineRaw (y);
    }

    for (size_t g = 0; g < groups; ++g)
    {
        const Double2 yLow = lowHalf (y[g]), yHigh = highHalf (y[g]);
        const Double2 inLow = run.b * yLow, inHigh = run.b * yHigh;
        const double z0 = inLow[0] + run.a * run.z;
        const double z1 = inLow[1] + run.a * z0;
        const double z2 = inHigh[0] + run.a * z1;
        run.z = inHigh[1] + run.a * z2;
        const Float4 out = toFloat (yLow - Double2 { z0, z1 }, yHigh - Double2 { z2, run.z }) * Q_216::nestedSineGain;
        const int at = i + 4 * static_cast<int> (g);
        const Float4 dry = 1.0f - drives.group (at);
        store (x + at, lowHalf (dry) * load (x + at) + lowHalf (out));
        store (x + at + 2, highHalf (dry) * load (x + at + 2) + highHalf (out));
    }
}

// The same on the one sample x[i].
template <typename Drives> void nestedSineSample (double* x, const Drives& drives, int i, BlockerRun& run) noexcept
{
    const float df = drives.at (i);
    const auto u = static_cast<float> (static_cast<double> (df) * x[i]);
    const auto y = static_cast<double> (u == 0.0f ? static_cast<float> (nestedSineOfZero()) : nestedSineRaw (u));
    run.z = run.b * y + run.a * run.z;
    const auto w = static_cast<float> (y - run.z);
    x[i] = static_cast<double> (1.0f - df) * x[i] + static_cast<double> (w * Q_216::nestedSineGain);
}
} // namespace

const float Q_216::softClipGain = std::pow (10.0f, -0.2f);
const float Q_216::nestedSineGain = std::pow (10.0f, 0.2f);

Q_216::Q_216 (stk::DSPHost& host)
    : dcBlockerLeft (host, 1.0, nestedSineOfZero()),
      dcBlockerRight (host, 1.0, nestedSineOfZero())
{
    driveLeft.setCurrentAndTargetValue (0.0);
    driveRight.setCurrentAndTargetValue (0.0);
}

void Q_216::setDrive (float amount)
{
    drive = limitedDrive (amount);
    active = true;
    driveLeft.setTargetValue (static_cast<double> (drive));
    driveRight.setTargetValue (static_cast<double> (drive));
}

void Q_216::setMode (int newMode) noexcept
{
    if (newMode == mode)
        return;

    mode = newMode;
    if (mode == 1)
        nestedCurve = true;
    else if (mode == 0)
        nestedCurve = false;
}

void Q_216::setDcCutoff (float hz) noexcept
{
    globalDcBlockerCutoff = hz;
    updateDcCoefficients();
}

void Q_216::updateDcCoefficients() noexcept
{
    const auto cutoff = static_cast<double> (globalDcBlockerCutoff);
    dcBlockerLeft.setCutoff (cutoff);
    dcBlockerRight.setCutoff (cutoff);
}

void Q_216::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<int> (spec.sampleRate);
    updateDcCoefficients();

    rampLength = static_cast<int> (std::floor (sampleRate * 0.05));
    for (auto* smoother : { &driveLeft, &driveRight })
    {
        smoother->reset (rampLength);
        smoother->setCurrentAndTargetValue (0.0);
    }
}

void Q_216::process (double* samples, int numSamples, int channel) noexcept
{
    if (!active || (channel != 0 && channel != 1))
        return;

    auto& smoother = channel == 0 ? driveLeft : driveRight;
    int i = 0;
    // While the drive glides, the smoother's next values are each sample's drive: they
    // are taken a stretch at a time and the stretch runs with them. A unit whose drive
    // is set anew every block glides all the time: saturating those samples one after
    // another instead, the target case runs 4 % slower (3 % more instructions).
    while (i < numSamples && smoother.isSmoothing())
    {
        float glide[glideStretch];
        const int count = std::min (numSamples - i, glideStretch);
        for (int k = 0; k < count; ++k)
            glide[k] = static_cast<float> (smoother.getNextValue());
        const DriveList drives { glide };
        if (nestedCurve)
            nestedSineRun (samples + i, drives, count, channel);
        else
            softClipRun (samples + i, drives, count);
        i += count;
    }

    // Settled: every further step of the smoother returns its target.
    if (i == numSamples || isIdentityWhileSettled (smoother))
        return;
    const SettledDrive drives { static_cast<float> (smoother.getTargetValue()) };
    if (nestedCurve)
        nestedSineRun (samples + i, drives, numSamples - i, channel);
    else
        softClipRun (samples + i, drives, numSamples - i);
}

void Q_216::processWithDrives (double* samples, const float* amounts, int numSamples, int channel) noexcept
{
    if (numSamples <= 0)
        return;

    // A prepared unit glides to each new drive; the other channels only take the drives.
    if (rampLength > 0 || (channel != 0 && channel != 1))
    {
        for (int i = 0; i < numSamples; ++i)
        {
            setDrive (amounts[i]);
            processSample (samples[i], channel);
        }
        return;
    }

    // Never prepared, the drive jumps: every sample is saturated at the drive its
    // amount gives, and a zero drive of the soft clip, skipped sample by sample, is
    // its identity. The last amount leaves the drive where the samples left it.
    const DrivePerSample drives { amounts };
    if (nestedCurve)
        nestedSineRun (samples, drives, numSamples, channel);
    else
        softClipRun (samples, drives, numSamples);
    setDrive (amounts[numSamples - 1]);
}

template <typename Drives> void Q_216::softClipRun (double* x, Drives drives, int n) const noexcept
{
    int i = 0;
    for (; i + 16 <= n; i += 16)
        softClipGroups<4> (x, drives, i);
    for (; i + 4 <= n; i += 4)
        softClipGroups<1> (x, drives, i);
    for (; i < n; ++i)
    {
        const float df = drives.at (i);
        x[i] = static_cast<double> (1.0f - df) * x[i] + softClip (static_cast<float> (static_cast<double> (df) * x[i]));
    }
}

template <typename Drives> void Q_216::nestedSineRun (double* x, Drives drives, int n, int channel) noexcept
{
    auto& blocker = channel == 0 ? dcBlockerLeft : dcBlockerRight;
    BlockerRun run { blocker.getCoefficient(), 1.0 - blocker.getCoefficient(), blocker.getState() };
    int i = 0;
    for (; i + 16 <= n; i += 16)
        nestedSineGroups<4> (x, drives, i, run);
    for (; i + 4 <= n; i += 4)
        nestedSineGroups<1> (x, drives, i, run);
    for (; i < n; ++i)
        nestedSineSample (x, drives, i, run);
    blocker.setState (run.z);
}

double Q_216::nestedSine (float u, int channel) noexcept
{
    // A zero drive gives u = +-0 for every finite sample; both give the curve's value
    // for silence, so the three sines are skipped.
    const float y = u == 0.0f ? static_cast<float> (nestedSineOfZero()) : nestedSineRaw (u);
    float v = y;
    if (channel == 0 || channel == 1)
    {
        auto& blocker = channel == 0 ? dcBlockerLeft : dcBlockerRight;
        const double z = blocker.tick (static_cast<double> (y));
        v = static_cast<float> (static_cast<double> (y) - z);
    }
    return static_cast<double> (v * nestedSineGain);
}
