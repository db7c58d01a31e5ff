#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Mixes a processed (wet) block with the unprocessed (dry) one in a single pass:
// out = wet x wet volume + dry x dry volume. The volumes follow the wet proportion by
// the mixing rule and glide to each new value over 50 ms in a straight line, as JUCE's
// dry/wet mixer does (the same products and sums, so the same samples bit for bit), but
// the dry block is read where it lies instead of being copied in and out, and the
// volumes are read once per block while they rest.
class DryWetMix
{
public:
    enum class Rule
    {
        linear,       // dry 1 - wet, wet proportion as it is
        constantPower // sine laws: -3 dB each at the centre, the summed power constant
    };

    DryWetMix();

    // Puts both volumes on their targets; no allocation.
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // Limited to 0 ... 1. An unchanged proportion leaves a running glide alone.
    void setWetProportion (double wet) noexcept;
    void setRule (Rule newRule) noexcept;
    double getWetProportion() const noexcept { return wetProportion; }
    Rule getRule() const noexcept { return rule; }

    // True while the mix is exactly the dry block: wet volume 0, dry volume 1, neither
    // gliding. Owners may then leave the dry block as it is and skip mix.
    bool isDryOnly() const noexcept;

    // out[c][i] = wet[c][i] x wet volume + dry[c][i] x dry volume for the channels and
    // samples given, the volumes stepping once per sample for all channels alike. out may
    // be wet or dry.
    void mix (const double* const* dry, const double* const* wet, double* const* out, int channels,
              int numSamples) noexcept;

    static constexpr double rampSeconds = 0.05;

private:
    void updateVolumes() noexcept;

    using Volume = juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>;
    Volume dryVolume, wetVolume;
    double sampleRate = 44100.0;
    double wetProportion = 1.0;
    Rule rule = Rule::linear;
};
