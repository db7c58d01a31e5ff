#include "dsp/KneeCompressor.h"

#include "dsp/Lanes.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

void KneeCompressor::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    detector.prepare (sampleRate);
    update();
}

void KneeCompressor::update() noexcept
{
    detector.setAttackTime (attackMs);
    detector.setReleaseTime (releaseMs);
}

double KneeCompressor::gainForLevel (double level) const noexcept
{
    const double levelDb = level > 0.0 ? std::max (20.0 * std::log10 (level), -100.0) : -100.0;

    // 1/0 - 1 would be an infinite slope: until a real ratio arrives the band stays static.
    const double r = ratio >= 1.0 ? ratio : 1.0;
    const float over = static_cast<float> (levelDb - thresholdDb);
    const float slope = static_cast<float> (1.0 / r - 1.0);
    const float half = static_cast<float> (kneeDb / 2.0);

    float g = 0.0f;
    if (over <= -half)
        g = 0.0f;
    else if (over <= half)
        g = (over + half) * (over + half) * (slope * 0.5f) / static_cast<float> (kneeDb);
    else
        g = over * slope;

    return g > -100.0f ? static_cast<double> (std::pow (10.0f, g / 20.0f)) : 0.0;
}

double KneeCompressor::unityGainBound() const noexcept
{
    // Below the knee (over <= -half) the gain is exactly 10^0 = 1, 0 dB. over is
    // levelDb - thresholdDb rounded to double and then to single precision, and
    // rounding never carries a value across the representable -half, so every level
    // whose levelDb lies at or under thresholdDb - half gets gain 1. The bound sits a
    // hair (1e-6 dB, against log10's error of about 1e-14 dB) lower in the linear
    // domain, so the comparison needs no log10.
    const auto half = static_cast<double> (static_cast<float> (kneeDb / 2.0));
    const double edgeDb = thresholdDb - half;
    const double marginDb = 1.0e-6 + 1.0e-9 * std::abs (edgeDb);
    // levelDb never goes under -100, so an edge under that leaves no level below it.
    if (!std::isfinite (edgeDb) || edgeDb - marginDb < -100.0 || edgeDb > 1000.0)
        return -1.0;
    const double level = std::pow (10.0, (edgeDb - marginDb) / 20.0);
    return detector.getLevelType() == LevelDetector::rms ? level * level : level;
}

double KneeCompressor::sumGainsDb (const double* sideChain, int numSamples) noexcept
{
    // A sample whose gain is 1 adds exactly 0 dB, which leaves the sum as it is.
    const double unityBelow = unityGainBound();
    double sum = 0.0;
    float state = detector.getState();
    for (int i = 0; i < numSamples; ++i)
    {
        const double followed = detector.follow (state, sideChain[i]);
        if (!(followed < unityBelow))
            sum += gainToDb (gainForLevel (detector.levelOf (followed)));
    }
    detector.setState (state);
    return sum;
}

namespace
{
// step (k) for k = 0 to count - 1, each k a compile-time constant: arrays indexed only
// through it stay in registers.
template <size_t count, typename Step> void forEachIndex (Step&& step) noexcept
{
    [&]<size_t... k> (std::index_sequence<k...>)
    {
        (step (std::integral_constant<size_t, k> {}), ...);
    }
    (std::make_index_sequence<count> {});
}
} // namespace

template <size_t numPairs, bool allRms>
void KneeCompressor::sumGainsDbOfPairs (KneeCompressor* const* compressors, const double* const* sideChains,
                                        double* sums, int numSamples) noexcept
{
    // Each pair's two detectors share a two-lane value, one per lane: LevelDetector::follow
    // lane by lane (the squares and magnitudes both formed, each lane taking its own), the
    // followed value kept unrounded for the gain and rounded to single precision as the
    // state, exactly as follow does. The pairs' steps are written out one after the other,
    // so their states and side-chain pointers stay in registers: with a loop over the pairs
    // the target case takes 2 % more instructions.
    using lanes::Double2;
    Double2 attack[numPairs], release[numPairs], unityBelow[numPairs], state[numPairs], followed[numPairs];
    Double2::Mask rms[numPairs];
    const double* chainA[numPairs];
    const double* chainB[numPairs];
    forEachIndex<numPairs> (
        [&] (auto p)
        {
            const auto& a = *compressors[2 * p];
            const auto& b = *compressors[2 * p + 1];
            chainA[p] = sideChains[2 * p];
            chainB[p] = sideChains[2 * p + 1];
            attack[p] = Double2 { a.detector.getAttackCoefficient(), b.detector.getAttackCoefficient() };
            release[p] = Double2 { a.detector.getReleaseCoefficient(), b.detector.getReleaseCoefficient() };
            unityBelow[p] = Double2 { a.unityGainBound(), b.unityGainBound() };
            state[p] =
                Double2 { static_cast<double> (a.detector.getState()), static_cast<double> (b.detector.getState()) };
            const auto isRms = [] (const KneeCompressor& c) { return c.detector.getLevelType() == LevelDetector::rms; };
            rms[p] = Double2 { isRms (a) ? 1.0 : 0.0, isRms (b) ? 1.0 : 0.0 } > 0.0;
        });

    for (int i = 0; i < numSamples; ++i)
    {
        auto allBelow = Double2::mask (true);
        forEachIndex<numPairs> (
            [&] (auto p)
            {
                const Double2 x { chainA[p][i], chainB[p][i] };
                const Double2 in = allRms ? x * x : lanes::select (rms[p], x * x, lanes::abs (x));
                const Double2 k = lanes::select (in > state[p], attack[p], release[p]);
                const Double2 y = (state[p] - in) * k + in;
                state[p] = lanes::toDouble (lanes::toFloat (y));
                followed[p] = y;
                allBelow = allBelow & (y < unityBelow[p]);
            });

        // A sample whose gain is 1 adds exactly 0 dB, which leaves the sum as it is: in
        // most samples every detector of the pass sits below its knee.
        if (lanes::allOf (allBelow))
            continue;
        for (size_t p = 0; p < numPairs; ++p)
        {
            const int above = laneBits (followed[p] < unityBelow[p]) ^ 3;
            for (size_t lane = 0; lane < 2; ++lane)
                if ((above >> lane) & 1)
                {
                    const auto& c = *compressors[2 * p + lane];
                    sums[2 * p + lane] += gainToDb (c.gainForLevel (c.detector.levelOf (followed[p][lane])));
                }
        }
    }

    forEachIndex<numPairs> (
        [&] (auto p)
        {
            compressors[2 * p]->detector.setState (static_cast<float> (state[p][0]));
            compressors[2 * p + 1]->detector.setState (static_cast<float> (state[p][1]));
        });
}

void KneeCompressor::sumGainsDbOfPairs (KneeCompressor* const* compressors, const double* const* sideChains,
                                        double* sums, int numPairs, int numSamples) noexcept
{
    for (int c = 0; c < 2 * numPairs; ++c)
        sums[c] = 0.0;

    // Up to five pairs per pass (the equaliser's bands), each pass with its states in registers;
    // RMS detectors everywhere (the usual case) leave out the per-lane choice of input.
    while (numPairs > 0)
    {
        const int pairs = std::min (numPairs, 5);
        bool allRms = true;
        for (int c = 0; c < 2 * pairs; ++c)
            allRms = allRms && compressors[c]->detector.getLevelType() == LevelDetector::rms;
        switch (pairs * (allRms ? 1 : -1))
        {
        case 1: sumGainsDbOfPairs<1, true> (compressors, sideChains, sums, numSamples); break;
        case 2: sumGainsDbOfPairs<2, true> (compressors, sideChains, sums, numSamples); break;
        case 3: sumGainsDbOfPairs<3, true> (compressors, sideChains, sums, numSamples); break;
        case 4: sumGainsDbOfPairs<4, true> (compressors, sideChains, sums, numSamples); break;
        case 5: sumGainsDbOfPairs<5, true> (compressors, sideChains, sums, numSamples); break;
        case -1: sumGainsDbOfPairs<1, false> (compressors, sideChains, sums, numSamples); break;
        case -2: sumGainsDbOfPairs<2, false> (compressors, sideChains, sums, numSamples); break;
        case -3: sumGainsDbOfPairs<3, false> (compressors, sideChains, sums, numSamples); break;
        case -4: sumGainsDbOfPairs<4, false> (compressors, sideChains, sums, numSamples); break;
        default: sumGainsDbOfPairs<5, false> (compressors, sideChains, sums, numSamples); break;
        }
        compressors += 2 * pairs;
        sideChains += 2 * pairs;
        sums += 2 * pairs;
        numPairs -= pairs;
    }
}
