#pragma once

#include <array>

// The fixed designs of the bucket-brigade echo, shared by its one- and two-channel
// forms: filters made for 44.1 kHz (the original hardware model was voiced there)
// and the circuit's scalings.
namespace stk::bbdelaydesign
{
constexpr std::array<double, 8> antiAliasB { 2.808162654240159e-05, 0.0032426018495955006, 0.012293584052552252,
                                             0.01781338547909389,   0.011916614276706006,  0.0035167456678036435,
                                             0.0003410959923962533, 6.65645917792087e-06 };
constexpr std::array<double, 8> antiAliasA { 1.0,
                                             0.2700248547651125,
                                             -2.3521012158481653,
                                             -0.4762425278249445,
                                             1.8582518032024018,
                                             0.3078982162978644,
                                             -0.4814563958537805,
                                             -0.07721597509005941 };
constexpr std::array<double, 6> reconstruction1B { 0.0005151601331843709, 0.030418215224448347, 0.06752981661722374,
                                                   0.04770540623300939,   0.01033396947561468,  1.106873510238544e-05 };
constexpr std::array<double, 6> reconstruction1A {
    1.0, -0.6330030906668338, -1.1645664309142019, 0.7652950860778727, 0.3377612775125676, -0.14897208486870764
};
constexpr std::array<double, 3> reconstruction2B { 0.014402961508220614, 0.1237417037352146, 0.013226140504812323 };
constexpr std::array<double, 3> reconstruction2A { 1.0, -1.756724927511374, 0.9080592120760752 };

constexpr float inputScale = 0.3f;
constexpr float delayModulationScale = 0.7f;
constexpr float noiseScale = 160.0f;
constexpr float minDelaySeconds = 0.001f;
constexpr float maxDelaySeconds = 18.0f;

// One-pole envelope follower with an 8.2 ms time constant at the construction rate.
inline double envelopeCoefficient()
{
    const double period = static_cast<double> (1.0f / 44100.0f);
    return period / (period + 0.0082);
}

// The soft saturator. Its in-range branch is not continuous with the limited ones at
// |s| = 1; that discontinuity is part of the modelled circuit's character.
// Clears the delay's filters and gives them the fixed design; both delay forms
// start from the same state this way.
template <typename AntiAlias, typename Reconstruction1, typename Reconstruction2, typename Envelope>
void initialiseFilters (AntiAlias& antiAlias, Reconstruction1& reconstruction1, Reconstruction2& reconstruction2,
                        Envelope& compressorEnvelope, Envelope& expanderEnvelope)
{
    const double k = envelopeCoefficient();
    antiAlias.clear();
    antiAlias.setCoefficients (antiAliasB, antiAliasA);
    reconstruction1.clear();
    reconstruction1.setCoefficients (reconstruction1B, reconstruction1A);
    reconstruction2.clear();
    reconstruction2.setCoefficients (reconstruction2B, reconstruction2A);
    for (auto* envelope : { &compressorEnvelope, &expanderEnvelope })
    {
        envelope->clear();
        envelope->setCoefficients ({ k }, { 1.0, k - 1.0 });
    }
}

constexpr float saturationC1 = 0.125f;
constexpr float saturationC2 = 1.0f / 18.0f;
constexpr float saturationHigh = 1.0f - saturationC1 - saturationC2;
constexpr float saturationLow = -1.0f - saturationC1 + saturationC2;
} // namespace stk::bbdelaydesign
