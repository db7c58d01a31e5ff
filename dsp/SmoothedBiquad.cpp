#include "dsp/SmoothedBiquad.h"

#include "dsp/Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

SmoothedBiquad::SmoothedBiquad() noexcept
{
    // Pass-through until the owner assigns a response.
    for (size_t i = 0; i < targets.size(); ++i)
        targets[i].store (i == 0 ? 1.0 : 0.0, std::memory_order_relaxed);
    for (size_t i = 0; i < smoothers.size(); ++i)
        smoothers[i].setCurrentValue (i == 0 ? 1.0 : 0.0);
    reset();
}

void SmoothedBiquad::assignTargets (double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    const double normalised[numTargets] = { b0, b1, b2, a1, a2 };
    const double scale = a0 != 0.0 ? 1.0 / a0 : 0.0;
    for (size_t i = 0; i < targets.size(); ++i)
        targets[i].store (a0 != 0.0 ? normalised[i] * scale : 0.0, std::memory_order_relaxed);
    // b0 equal to a0 is exactly 1 once normalised; times the rounded 1 / a0 it can come out a hair
    // below, and a unity-gain peak or shelf would then run as a filter instead of passing through.
    if (a0 != 0.0 && b0 == a0)
        targets[0].store (1.0, std::memory_order_relaxed);
}

void SmoothedBiquad::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    for (size_t i = 0; i < smoothers.size(); ++i)
    {
        smoothers[i].prepare (spec);
        smoothers[i].setCurrentValue (i == 0 ? 1.0 : 0.0);
    }
    reset();
}

void SmoothedBiquad::reset (double value) noexcept
{
    state.fill (value);
}

void SmoothedBiquad::snapToZero() noexcept
{
    for (auto& s : state)
        if (s > -snapThreshold && s < snapThreshold)
            s = 0.0;
}

namespace
{
// One lane per channel. Each operation acts on every lane as the scalar operation would, so the
// results are bit for bit those of the one-channel code.
using Lanes = lanes::Double2;

// A glide step: current x keep + pull, with keep = 1 - k and pull = target x k taken once per
// block, moves a value by the share k of its distance to the target as the smoother's
// current + (target - current) x k does, in two operations instead of three and a copy. It rounds
// otherwise: over a glide the values part from the smoother's by rounding only (a few 1e-12 of the
// distance travelled), far inside the snap distance, and land on the same sample. A value sitting
// exactly on its target when the block starts steps with keep 1 and pull 0 and stays there; a set
// of five sitting on their targets stays there too (a step could move it by a rounding).
// Measured (callgrind, target case): the two-channel glide's unchecked steps took 47 instructions
// per sample, now 34; the glides as a whole 257 instructions per stereo frame, now 215.
struct GlideFactors
{
    double keep, pull;
};

inline GlideFactors glideFactors (double current, double target, double coefficient) noexcept
{
    return current == target ? GlideFactors { 1.0, 0.0 } : GlideFactors { 1.0 - coefficient, target * coefficient };
}

// Fixed coefficients: once every glide has snapped onto its target, a further step returns the
// target unchanged, so these loops give what the gliding one would, up to rounding.
//
// Settled stages run one after another over the samples, stage k feeding stage k + 1. The state
// carried between blocks is the transposed form's (s1, s2); the first two samples are taken in
// that form, and from the third on each output is formed from the last two inputs and outputs
// (direct form I), which is the same recursion:
//     y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a2 y[n-2] - a1 y[n-1].
// Summed in that order, a sample waits on the one before only through the last multiply and
// subtraction, where the transposed form waits through a multiply and three additions: a stage on
// its own runs about twice as fast, and stages in series overlap until the arithmetic is the limit.
// Measured (perf, target case): the lone settled stages' share of the time fell from 4.9 % to 3.0 %.
// At the end of the block the transposed state is formed again from the last inputs and outputs.
// Value is double for one channel or Lanes for two; load (i) and store (i, v) move sample i.
template <typename Value, size_t stages, typename Load, typename Store>
void runSettledStages (int numSamples, const Value (*c)[5], Value (*state)[2], Load load, Store store) noexcept
{
    Value b0[stages], b1[stages], b2[stages], a1[stages], a2[stages];
    for (size_t k = 0; k < stages; ++k)
    {
        b0[k] = c[k][0];
        b1[k] = c[k][1];
        b2[k] = c[k][2];
        a1[k] = c[k][3];
        a2[k] = c[k][4];
    }

    // h1[k], h2[k]: the signal between stage k - 1 and stage k one and two samples back; h[0] is
    // the input and h[k + 1] the output of stage k.
    Value h1[stages + 1] {}, h2[stages + 1] {};
    const int head = std::min (numSamples, 2);
    {
        Value s1[stages], s2[stages];
        for (size_t k = 0; k < stages; ++k)
        {
            s1[k] = state[k][0];
            s2[k] = state[k][1];
        }
        for (int i = 0; i < head; ++i)
        {
            Value x = load (i);
            for (size_t k = 0; k < stages; ++k)
            {
                const Value out = b0[k] * x + s1[k];
                s1[k] = b1[k] * x - a1[k] * out + s2[k];
                s2[k] = b2[k] * x - a2[k] * out;
                h2[k] = h1[k];
                h1[k] = x;
                x = out;
            }
            h2[stages] = h1[stages];
            h1[stages] = x;
            store (i, x);
        }
        if (head < 2)
        {
            for (size_t k = 0; k < stages; ++k)
            {
                state[k][0] = s1[k];
                state[k][1] = s2[k];
            }
            return;
        }
    }

    for (int i = 2; i < numSamples; ++i)
    {
        Value x = load (i);
        for (size_t k = 0; k < stages; ++k)
        {
            const Value out = b0[k] * x + b1[k] * h1[k] + b2[k] * h2[k] - a2[k] * h2[k + 1] - a1[k] * h1[k + 1];
            h2[k] = h1[k];
            h1[k] = x;
            x = out;
        }
        h2[stages] = h1[stages];
        h1[stages] = x;
        store (i, x);
    }

    for (size_t k = 0; k < stages; ++k)
    {
        state[k][0] = b1[k] * h1[k] - a1[k] * h1[k + 1] + (b2[k] * h2[k] - a2[k] * h2[k + 1]);
        state[k][1] = b2[k] * h1[k] - a2[k] * h1[k + 1];
    }
}

// One settled stage on one channel.
void runSettled (const double* src, double* dst, int numSamples, const double* c, double& state1,
                 double& state2) noexcept
{
    const double coefficients[1][5] = { { c[0], c[1], c[2], c[3], c[4] } };
    double state[1][2] = { { state1, state2 } };
    runSettledStages<double, 1> (
        numSamples, coefficients, state, [src] (int i) { return src[i]; }, [dst] (int i, double v) { dst[i] = v; });
    state1 = state[0][0];
    state2 = state[0][1];
}

// Settled stages one after another over two channels in place, one lane per channel. A lone
// stage runs in the low-latency form above; in a series the stages' recursions overlap anyway,
// and the transposed form, with fewer values to carry, is the faster (measured: the direct form
// took the series of two from 4.4 % of the target case to 5.2 %, of three from 3.1 % to 4.7 %).
// Adding s2 before subtracting a1 x out takes one addition off the wait between samples: the
// series of two went from 4.4 % to 3.8 %.
template <size_t stages>
void runSettledSeries (double* left, double* right, int numSamples, const Lanes (*c)[5], Lanes (*state)[2]) noexcept
{
    if constexpr (stages == 1)
    {
        runSettledStages<Lanes, stages> (
            numSamples, c, state,
            [left, right] (int i) {
                return Lanes { left[i], right[i] };
            },
            [left, right] (int i, Lanes v)
            {
                left[i] = v[0];
                right[i] = v[1];
            });
    }
    else
    {
        Lanes b0[stages], b1[stages], b2[stages], a1[stages], a2[stages], s1[stages], s2[stages];
        for (size_t k = 0; k < stages; ++k)
        {
            b0[k] = c[k][0];
            b1[k] = c[k][1];
            b2[k] = c[k][2];
            a1[k] = c[k][3];
            a2[k] = c[k][4];
            s1[k] = state[k][0];
            s2[k] = state[k][1];
        }
        for (int i = 0; i < numSamples; ++i)
        {
            Lanes x { left[i], right[i] };
            for (size_t k = 0; k < stages; ++k)
            {
                const Lanes out = b0[k] * x + s1[k];
                s1[k] = (b1[k] * x + s2[k]) - a1[k] * out;
                s2[k] = b2[k] * x - a2[k] * out;
                x = out;
            }
            left[i] = x[0];
            right[i] = x[1];
        }
        for (size_t k = 0; k < stages; ++k)
        {
            state[k][0] = s1[k];
            state[k][1] = s2[k];
        }
    }
}

// One settled stage on both channels.
void runSettledPair (double* left, double* right, int numSamples, const double* cl, const double* cr, double& l1,
                     double& l2, double& r1, double& r2) noexcept
{
    const Lanes c[1][5] = {
        { { cl[0], cr[0] }, { cl[1], cr[1] }, { cl[2], cr[2] }, { cl[3], cr[3] }, { cl[4], cr[4] } }
    };
    Lanes state[1][2] = { { { l1, r1 }, { l2, r2 } } };
    runSettledSeries<1> (left, right, numSamples, c, state);
    l1 = state[0][0][0];
    r1 = state[0][0][1];
    l2 = state[0][1][0];
    r2 = state[0][1][1];
}

// b0 = 1, b1 = a1 and b2 = a2 (a unity-gain peak or shelf) with an empty state is the identity:
// out = in + 0, and b1 * in - a1 * out and b2 * in - a2 * out are exact zeros, so the state stays
// empty. The products are rounded one by one (no fused multiply-add), which makes the zeros exact.
// That holds for finite input; a non-finite sample is passed on as it is instead of turning the rest
// of the block into NaN (the state is cleared after such a block either way).
bool passesThrough (const double* c, double s1, double s2) noexcept
{
    return c[0] == 1.0 && c[1] == c[3] && c[2] == c[4] && s1 == 0.0 && s2 == 0.0;
}

bool overlaps (const double* a, const double* b, int numSamples) noexcept
{
    const auto x = reinterpret_cast<std::uintptr_t> (a);
    const auto y = reinterpret_cast<std::uintptr_t> (b);
    const auto bytes = static_cast<std::uintptr_t> (numSamples) * sizeof (double);
    return x < y + bytes && y < x + bytes;
}
} // namespace

SmoothedBiquad::Coefficients SmoothedBiquad::loadTargets() const noexcept
{
    Coefficients c;
    loadTargets (c);
    return c;
}

void SmoothedBiquad::loadTargets (Coefficients& c) const noexcept
{
    // Written out: a loop over the atomics is kept as a loop, and a returned copy is copied again.
    c[0] = targets[0].load (std::memory_order_relaxed);
    c[1] = targets[1].load (std::memory_order_relaxed);
    c[2] = targets[2].load (std::memory_order_relaxed);
    c[3] = targets[3].load (std::memory_order_relaxed);
    c[4] = targets[4].load (std::memory_order_relaxed);
}

bool SmoothedBiquad::isSettled (const double* c) const noexcept
{
    for (size_t i = 0; i < smoothers.size(); ++i)
        if (smoothers[i].getCurrentValue() != c[i])
            return false;
    return true;
}

int SmoothedBiquad::glide (const double* src, double* dst, int numSamples, const double* targetsIn, double& state1,
                           double& state2) noexcept
{
    if (isSettled (targetsIn))
        return 0;

    // Local copies keep the glide in registers; the output stores could otherwise alias them.
    const Coefficients c { targetsIn[0], targetsIn[1], targetsIn[2], targetsIn[3], targetsIn[4] };
    double s1 = state1, s2 = state2;
    double keep[numTargets], pull[numTargets], snap[numTargets], v[numTargets];
    for (size_t j = 0; j < numTargets; ++j)
    {
        snap[j] = MSmoother::minimum * smoothers[j].getSnapScale();
        v[j] = smoothers[j].getCurrentValue();
        const auto f = glideFactors (v[j], c[j], smoothers[j].getCoefficient());
        keep[j] = f.keep;
        pull[j] = f.pull;
    }
    auto settled = [&] { return v[0] == c[0] && v[1] == c[1] && v[2] == c[2] && v[3] == c[3] && v[4] == c[4]; };

    // Checked every few samples: steps past the snap return the target unchanged, so where the
    // switch to the settled loop falls makes no difference.
    constexpr int checkInterval = 8; // as in glidePair
    int i = 0;
    while (i < numSamples)
    {
        const int end = std::min (numSamples, i + checkInterval);
        for (; i < end; ++i)
        {
            // All five move by the same share of their distance, so the running set is a blend
            // of the old and the new response. They land on their targets together: one landing
            // alone would mix two responses, which for a low filter at a high rate is a different
            // filter altogether (its gain near DC hangs on 1 + a1 + a2, far below the snap distance).
            // A set sitting on its targets stays there (a step could move it by a rounding).
            const bool sitting = settled();
            bool near = true;
            for (size_t j = 0; j < numTargets; ++j)
            {
                v[j] = v[j] * keep[j] + pull[j];
                near = near && std::abs (c[j] - v[j]) < snap[j];
            }
            if (near || sitting)
                for (size_t j = 0; j < numTargets; ++j)
                    v[j] = c[j];
            const double b0 = v[0], b1 = v[1], b2 = v[2], a1 = v[3], a2 = v[4];

            const double in = src[i];
            const double out = b0 * in + s1;
            s1 = b1 * in - a1 * out + s2;
            s2 = b2 * in - a2 * out;
            dst[i] = out;
        }
        if (settled())
            break;
    }

    for (size_t j = 0; j < numTargets; ++j)
    {
        smoothers[j].setCurrentValue (v[j]);
        smoothers[j].setTargetValue (c[j]);
    }
    state1 = s1;
    state2 = s2;
    return i;
}

namespace
{
using LaneMask = Lanes::Mask;
using lanes::abs;
using lanes::select;

// One glide step on both lanes, without landing (see glideFactors).
inline Lanes glideStep (Lanes current, Lanes keep, Lanes pull) noexcept
{
    return current * keep + pull;
}

// Steps between the checks in glidePair: few near the snap, more where none can snap.
constexpr int checkedChunk = 8;
constexpr int freeChunk = 64;

// A distance to the target beyond which freeChunk steps cannot come within the snap distance,
// or infinity where no such bound is kept (a step of more than the whole distance, no snap).
// One such coefficient keeps its whole set from landing.
// For 0 < k <= 1 each step leaves at least (1 - k) of the distance, less the rounding of a value
// no larger than the largest of the values and targets; both margins below are generous.
double freeDistance (double coefficient, double snap, double largest) noexcept
{
    if (!(coefficient > 0.0 && coefficient <= 1.0 && snap > 0.0))
        return std::numeric_limits<double>::infinity();
    static_assert (freeChunk > 0 && (freeChunk & (freeChunk - 1)) == 0, "squared up to the chunk");
    double keep = 1.0 - coefficient;
    for (int steps = 1; steps < freeChunk; steps *= 2)
        keep *= keep; // (1 - k) to the power freeChunk
    const double rounding = 64.0 * freeChunk * std::numeric_limits<double>::epsilon() * largest;
    return (snap * (1.0 + 1.0e-9) + rounding) / (keep * (1.0 - 1.0e-9));
}
} // namespace

int SmoothedBiquad::glidePair (SmoothedBiquad& left, SmoothedBiquad& right, double* leftData, double* rightData,
                               int numSamples, const Coefficients& cl, const Coefficients& cr, double& l1, double& l2,
                               double& r1, double& r2) noexcept
{
    Lanes current[numTargets], target[numTargets], coefficient[numTargets], snap[numTargets];
    double largest = 0.0;
    for (size_t k = 0; k < numTargets; ++k)
    {
        const auto& a = left.smoothers[k];
        const auto& b = right.smoothers[k];
        current[k] = Lanes { a.getCurrentValue(), b.getCurrentValue() };
        target[k] = Lanes { cl[k], cr[k] };
        coefficient[k] = Lanes { a.getCoefficient(), b.getCoefficient() };
        snap[k] = Lanes { MSmoother::minimum * a.getSnapScale(), MSmoother::minimum * b.getSnapScale() };
        for (double v : { current[k][0], current[k][1], target[k][0], target[k][1] })
            largest = std::max (largest, std::abs (v));
    }
    // With 0 < k <= 1 a glide stays between its start and its target.
    largest *= 2.0;

    Lanes freeBeyond[numTargets], keep[numTargets], pull[numTargets];
    for (size_t k = 0; k < numTargets; ++k)
    {
        freeBeyond[k] = Lanes { freeDistance (coefficient[k][0], snap[k][0], largest),
                                freeDistance (coefficient[k][1], snap[k][1], largest) };
        const auto l = glideFactors (current[k][0], target[k][0], coefficient[k][0]);
        const auto r = glideFactors (current[k][1], target[k][1], coefficient[k][1]);
        keep[k] = Lanes { l.keep, r.keep };
        pull[k] = Lanes { l.pull, r.pull };
    }

    auto settled = [&]
    {
        bool all = true;
        for (size_t k = 0; k < numTargets; ++k)
            all = all && current[k][0] == target[k][0] && current[k][1] == target[k][1];
        return all;
    };

    // Whether the next freeChunk steps can go without the landing check: each channel has either
    // landed (all five on their targets) or some value far enough from its target that the set
    // cannot land within them. A value on its target is made exactly the target (a signed zero),
    // as its next checked step would leave it.
    auto canStepFreely = [&]
    {
        LaneMask far = Lanes::mask (false), landed = Lanes::mask (true);
        for (size_t k = 0; k < numTargets; ++k)
        {
            const auto on = (current[k] == target[k]) & (snap[k] > 0.0);
            current[k] = select (on, target[k], current[k]);
            landed = landed & on;
            far = far | (abs (target[k] - current[k]) > freeBeyond[k]);
        }
        // A channel that has landed stays on its targets: checked, each step would snap back.
        for (size_t k = 0; k < numTargets; ++k)
        {
            keep[k] = select (landed, Lanes::broadcast (1.0), keep[k]);
            pull[k] = select (landed, Lanes::broadcast (0.0), pull[k]);
        }
        return lanes::allOf (far | landed);
    };

    Lanes s1 { l1, r1 }, s2 { l2, r2 };
    auto filter = [&] (int i, Lanes b0, Lanes b1, Lanes b2, Lanes a1, Lanes a2)
    {
        const Lanes in { leftData[i], rightData[i] };
        const Lanes out = b0 * in + s1;
        s1 = b1 * in - a1 * out + s2;
        s2 = b2 * in - a2 * out;
        leftData[i] = out[0];
        rightData[i] = out[1];
    };

    // The check for having settled falls every few samples: steps past the snap return the target
    // unchanged, so where the switch to the settled loop falls makes no difference. Far from the
    // snap distance the check is skipped too (and nothing can have settled).
    // With every step checked the target case takes 5 % more instructions (and runs 1.5 % slower,
    // 335 against 330 ns per frame).
    int i = 0;
    while (i < numSamples)
    {
        if (canStepFreely())
        {
            for (const int end = std::min (numSamples, i + freeChunk); i < end; ++i)
            {
                const Lanes b0 = current[0] = glideStep (current[0], keep[0], pull[0]);
                const Lanes b1 = current[1] = glideStep (current[1], keep[1], pull[1]);
                const Lanes b2 = current[2] = glideStep (current[2], keep[2], pull[2]);
                const Lanes a1 = current[3] = glideStep (current[3], keep[3], pull[3]);
                const Lanes a2 = current[4] = glideStep (current[4], keep[4], pull[4]);
                filter (i, b0, b1, b2, a1, a2);
            }
            continue;
        }

        for (const int end = std::min (numSamples, i + checkedChunk); i < end; ++i)
        {
            // Each channel's five values land together, and a channel sitting on its targets
            // stays there (see glide).
            LaneMask near = Lanes::mask (true), sitting = Lanes::mask (true);
            for (size_t k = 0; k < numTargets; ++k)
            {
                sitting = sitting & (current[k] == target[k]);
                current[k] = glideStep (current[k], keep[k], pull[k]);
                near = near & (abs (target[k] - current[k]) < snap[k]);
            }
            for (size_t k = 0; k < numTargets; ++k)
                current[k] = select (near | sitting, target[k], current[k]);
            filter (i, current[0], current[1], current[2], current[3], current[4]);
        }
        if (settled())
            break;
    }

    if (i > 0)
        for (size_t k = 0; k < numTargets; ++k)
        {
            left.smoothers[k].setCurrentValue (current[k][0]);
            left.smoothers[k].setTargetValue (cl[k]);
            right.smoothers[k].setCurrentValue (current[k][1]);
            right.smoothers[k].setTargetValue (cr[k]);
        }
    l1 = s1[0];
    r1 = s1[1];
    l2 = s2[0];
    r2 = s2[1];
    return i;
}

void SmoothedBiquad::finishBlock (double s1, double s2) noexcept
{
    // A non-finite input sample would otherwise stay in the recursion for good.
    if (!std::isfinite (s1) || !std::isfinite (s2))
        s1 = s2 = 0.0;

    state[0] = s1;
    state[1] = s2;
    snapToZero();
}

void SmoothedBiquad::process (const double* src, double* dst, int numSamples) noexcept
{
    const auto own = loadTargets();
    process (src, dst, numSamples, own.data());
}

void SmoothedBiquad::process (const double* src, double* dst, int numSamples, const double* c) noexcept
{
    double s1 = state[0];
    double s2 = state[1];

    const int glided = glide (src, dst, numSamples, c, s1, s2);
    if (glided < numSamples)
    {
        if (!passesThrough (c, s1, s2))
            runSettled (src + glided, dst + glided, numSamples - glided, c, s1, s2);
        else if (src != dst)
            std::copy (src + glided, src + numSamples, dst + glided);
    }

    finishBlock (s1, s2);
}

// Settled stages wait here until a gliding stage or the end of the series, then run together.
// Their state is taken from the biquads when added and written back (not yet finished) after the run.
struct SmoothedBiquad::SettledStages
{
    // Three stages keep the processor busy; longer runs were measured no faster per stage. Run
    // one at a time instead, the target case runs 16 % slower (383 against 330 ns per frame, 4 %
    // more instructions).
    static constexpr int capacity = 3;

    int size = 0;
    SmoothedBiquad* left[capacity];
    SmoothedBiquad* right[capacity];
    Lanes coefficients[capacity][numTargets];
    Lanes state[capacity][2];

    void add (SmoothedBiquad& l, SmoothedBiquad& r, const Coefficients& cl, const Coefficients& cr) noexcept
    {
        left[size] = &l;
        right[size] = &r;
        for (size_t k = 0; k < numTargets; ++k)
            coefficients[size][k] = Lanes { cl[k], cr[k] };
        state[size][0] = Lanes { l.state[0], r.state[0] };
        state[size][1] = Lanes { l.state[1], r.state[1] };
        ++size;
    }

    void run (double* leftData, double* rightData, int numSamples) noexcept
    {
        switch (size)
        {
        case 1: runSettledSeries<1> (leftData, rightData, numSamples, coefficients, state); break;
        case 2: runSettledSeries<2> (leftData, rightData, numSamples, coefficients, state); break;
        case 3: runSettledSeries<3> (leftData, rightData, numSamples, coefficients, state); break;
        default: break;
        }
        for (int k = 0; k < size; ++k)
        {
            left[k]->state[0] = state[k][0][0];
            left[k]->state[1] = state[k][1][0];
            right[k]->state[0] = state[k][0][1];
            right[k]->state[1] = state[k][1][1];
        }
        size = 0;
    }
};

void SmoothedBiquad::processPair (SmoothedBiquad& left, SmoothedBiquad& right, double* leftData, double* rightData,
                                  int numSamples) noexcept
{
    SmoothedBiquad* l = &left;
    SmoothedBiquad* r = &right;
    processPairSeries (&l, &r, 1, leftData, rightData, numSamples);
}

void SmoothedBiquad::processPairSeries (SmoothedBiquad* const* left, SmoothedBiquad* const* right, int count,
                                        double* leftData, double* rightData, int numSamples) noexcept
{
    for (; count > maxSeries; count -= maxSeries, left += maxSeries, right += maxSeries)
        processPairSeries (left, right, maxSeries, leftData, rightData, numSamples);

    bool repeats = false;
    for (int j = 0; j < count; ++j)
        for (int k = j + 1; k < count; ++k)
            repeats =
                repeats || left[j] == left[k] || right[j] == right[k] || left[j] == right[k] || right[j] == left[k];

    if (overlaps (leftData, rightData, numSamples) || repeats)
    {
        // One buffer behind both channels, or a biquad listed twice: run the stages strictly one
        // after another, each over the whole block, as separate calls would.
        for (int k = 0; k < count; ++k)
        {
            left[k]->process (leftData, leftData, numSamples);
            right[k]->process (rightData, rightData, numSamples);
        }
        return;
    }

    Coefficients cl[maxSeries], cr[maxSeries];
    bool settledAtStart[maxSeries];
    bool anyGliding = false;
    for (int k = 0; k < count; ++k)
    {
        left[k]->loadTargets (cl[k]);
        right[k]->loadTargets (cr[k]);
        settledAtStart[k] = left[k]->isSettled (cl[k].data()) && right[k]->isSettled (cr[k].data());
        anyGliding = anyGliding || !settledAtStart[k];
    }

    // A glide towards targets that moved a hair usually snaps within a few samples. Those first
    // samples run stage by stage, so that for the rest of the block the stages can run together.
    // Each stage still sees its samples in order and after the stage before it, so nothing changes.
    // A stage on its own has nothing to run together with.
    int start = 0;
    if (anyGliding && count > 1 && numSamples > headLength)
    {
        for (int k = 0; k < count; ++k)
            processPairSpan (*left[k], *right[k], cl[k], cr[k], leftData, rightData, headLength);
        start = headLength;
    }

    double* const leftTail = leftData + start;
    double* const rightTail = rightData + start;
    const int tailLength = numSamples - start;
    SettledStages settled;
    for (int k = 0; k < count; ++k)
    {
        auto& l = *left[k];
        auto& r = *right[k];
        // Without the settled loop (every stage gliding on every sample) the target case runs 31 %
        // slower (433 against 330 ns per frame, 33 % more instructions).
        // A stage settled at the start stays settled through the head (it only filters there);
        // one that glided may have landed in it.
        if (settledAtStart[k] || (start > 0 && l.isSettled (cl[k].data()) && r.isSettled (cr[k].data())))
        {
            // Settled pass-throughs on both channels leave the audio and their state as they are.
            // Without this skip the target case runs 12 % slower (368 against 330 ns per frame,
            // 5.5 % more instructions).
            if (passesThrough (cl[k].data(), l.state[0], l.state[1]) &&
                passesThrough (cr[k].data(), r.state[0], r.state[1]))
                continue;
            settled.add (l, r, cl[k], cr[k]);
            if (settled.size == SettledStages::capacity)
                settled.run (leftTail, rightTail, tailLength);
        }
        else
        {
            settled.run (leftTail, rightTail, tailLength);
            processPairSpan (l, r, cl[k], cr[k], leftTail, rightTail, tailLength);
        }
    }
    settled.run (leftTail, rightTail, tailLength);

    for (int k = 0; k < count; ++k)
    {
        left[k]->finishBlock (left[k]->state[0], left[k]->state[1]);
        right[k]->finishBlock (right[k]->state[0], right[k]->state[1]);
    }
}

void SmoothedBiquad::processPairSpan (SmoothedBiquad& left, SmoothedBiquad& right, const Coefficients& cl,
                                      const Coefficients& cr, double* leftData, double* rightData,
                                      int numSamples) noexcept
{
    double l1 = left.state[0], l2 = left.state[1];
    double r1 = right.state[0], r2 = right.state[1];

    // While either channel glides, both step together: a settled channel's step returns its
    // coefficients unchanged, and two lanes cost less than one channel on its own.
    int start = 0;
    if (!left.isSettled (cl.data()) || !right.isSettled (cr.data()))
        start = glidePair (left, right, leftData, rightData, numSamples, cl, cr, l1, l2, r1, r2);

    const bool leftDone = start == numSamples || passesThrough (cl.data(), l1, l2);
    const bool rightDone = start == numSamples || passesThrough (cr.data(), r1, r2);
    if (!leftDone && !rightDone)
        runSettledPair (leftData + start, rightData + start, numSamples - start, cl.data(), cr.data(), l1, l2, r1, r2);
    else if (!leftDone)
        runSettled (leftData + start, leftData + start, numSamples - start, cl.data(), l1, l2);
    else if (!rightDone)
        runSettled (rightData + start, rightData + start, numSamples - start, cr.data(), r1, r2);

    left.state[0] = l1;
    left.state[1] = l2;
    right.state[0] = r1;
    right.state[1] = r2;
}
