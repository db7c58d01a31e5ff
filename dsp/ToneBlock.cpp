/*
 * Translates a gain step, a Q row and a few offsets into settings for three bells, and picks which
 * of them run. The setters just store values; update reads them together, looks up the curves and
 * passes the results to the filters through helpers that skip unchanged values. Call update after
 * changing settings, or the filters keep their old response. The choice of filters reads the gain
 * step directly, so its sign counts from the next block even before update.
 */
#include "dsp/ToneBlock.h"

#include <cmath>

// Indexed by the whole part of the step's magnitude: a step of 3 boosts by 1.58218 dB, one of -12
// cuts by 8.95881 dB.
const float ToneBlock::boostGainsDb[numGainSteps] = { 0.0f,     0.545361f, 1.07232f, 1.58218f, 2.10066f,
                                                      2.62467f, 3.12977f,  4.1473f,  5.13628f, 6.09412f,
                                                      7.03361f, 7.96297f,  8.88714f };
const float ToneBlock::cutGainsDb[numGainSteps] = { 0.0f,      -0.205666f, -0.422244f, -0.650445f, -0.903576f,
                                                    -1.1837f,  -1.47984f,  -2.16925f,  -2.98953f,  -3.97536f,
                                                    -5.19986f, -6.78459f,  -8.95881f };
// Each whole row owns two neighbours: row 1 starts at 0.85 and ends at 3.095 when boosting.
const float ToneBlock::boostQCurve[6] = { 0.525f, 1.913f, 0.85f, 3.095f, 1.3753f, 5.001f };
const float ToneBlock::cutQCurve[6] = { 0.84945f, 2.002f, 1.3745f, 3.239f, 2.224f, 5.241f };

namespace
{
// Index into a 13-step curve: the step truncated and limited to 0..12 (NaN gives 0).
int curveIndex (float magnitude) noexcept
{
    // Both ends are tested before the cast, since converting NaN or a value too large for int is
    // undefined.
    if (!(magnitude > 0.0f))
        return 0;
    return magnitude >= 12.0f ? 12 : static_cast<int> (magnitude);
}

float decibelsToLinear (float dB) noexcept
{
    return dB > -100.0f ? static_cast<float> (std::pow (10.0, static_cast<double> (dB) / 20.0)) : 0.0f;
}

// The right value, or the left one when the right is not positive.
float rightOrLeft (float right, float left) noexcept
{
    return right > 0.0f ? right : left;
}

// The filter's setters store the values and recompute its targets from all of
// them, so a setter whose values are already stored would recompute the same
// targets: it is skipped. NaN never compares equal and is always passed on.
void setFrequency (StereoFilter& filter, float left, float right) noexcept
{
    // The filter's own substitutions for frequencies that are not positive.
    const float l = left > 0.0f ? left : 5.0f;
    // The filter stores the substituted values, so the comparison needs them too; a raw right
    // value of 0 would look changed on every call.
    const float r = right > 0.0f ? right : l;
    if (filter.getFrequency (0) != l || filter.getFrequency (1) != r)
        filter.setFrequency (left, right);
}

void setQ (StereoFilter& filter, float left, float right) noexcept
{
    if (filter.getQ (0) != left || filter.getQ (1) != right)
        filter.setQ (left, right);
}

void setGain (StereoFilter& filter, float left, float right) noexcept
{
    if (filter.getGain (0) != left || filter.getGain (1) != right)
        filter.setGain (left, right);
}

// 20 x 0.0035 = 0.07 dB, a factor of about 1.008.
const float subsonicGain = static_cast<float> (std::pow (10.0, 0.0035));
} // namespace

ToneBlock::ToneBlock()
    : main (std::make_unique<StereoFilter> (StereoFilter::peak)),
      companion (std::make_unique<StereoFilter> (StereoFilter::peak)),
      subsonic (std::make_unique<StereoFilter> (StereoFilter::peak))
{
}

void ToneBlock::prepare (const juce::dsp::ProcessSpec& spec)
{
    main->prepare (spec);
    companion->prepare (spec);
    subsonic->prepare (spec);
    // Offset -1 makes the right factor 0, so both channels start out with the left settings.
    update (0.0f, -1.0f);
}

void ToneBlock::update (float leftOffset, float rightOffset) noexcept
{
    const float L = 1.0f + leftOffset;
    const float R = 1.0f + rightOffset;

    setQ (*subsonic, 0.51f, 0.51f);
    setFrequency (*subsonic, 11.2f, 11.2f);
    setGain (*subsonic, subsonicGain, subsonicGain);

    const float step = gainStep.load();
    // A step of 0 takes the cut curve at index 0, which is 0 dB, yet getFiltersToRun leaves the
    // companion out.
    const bool boost = step > 0.0f;
    isBoost.store (boost);

    const float f = baseFrequency.load() + frequencyOffset.load();
    setFrequency (*main, f * L, f * R);
    setFrequency (*companion, f * L, f * R);

    const float magnitude = boost ? step : -step;
    const float share = magnitude / 12.0f;
    // The high power holds Q near the start of its row until the last steps: step 6 gives 0.5^5.6,
    // about 0.021, and step 12 gives 1.
    const float t = std::pow (share > 0.0f ? juce::jmin (1.0f, share) : 0.0f, 5.6f);
    const int index = curveIndex (magnitude);
    const float dB = (boost ? boostGainsDb[index] : cutGainsDb[index]) + gainOffsetDb.load();
    const float g = decibelsToLinear (dB);
    setGain (*main, g * L, rightOrLeft (g * R, g * L));

    // While boosting the companion does not run, so its gain is left as it was. A step of -6 with
    // no gain offset gives -1.47984 dB and a lift of about 1.033.
    if (!boost)
    {
        // 1.0 at 0 dB rising linearly to 1.2 at the deepest cut (a factor, not dB).
        const float lift = 1.0f + (dB - 0.0f) * 0.20000005f / (-8.95881f - 0.0f);
        setGain (*companion, lift * L, rightOrLeft (lift * R, lift * L));
    }

    const float* curve = boost ? boostQCurve : cutQCurve;
    const float row = juce::jlimit (0.0f, 2.0f, std::isnan (qRow.load()) ? 0.0f : qRow.load());
    const float qStart = curve[static_cast<int> (2.0f * row)];
    // The limit keeps the index inside the six entries. Boosting on row 1 at step 6 gives 0.85 +
    // 2.245 x 0.021, about 0.9, before the Q offset.
    const float qEnd = curve[juce::jmin (5, static_cast<int> (2.0f * row + 1.0f))];
    const float Q = qStart + (qEnd - qStart) * t + qOffset.load();

    const float mainLeft = Q * L;
    const float mainRight = rightOrLeft (Q * R, mainLeft);
    setQ (*main, mainLeft, mainRight);
    setQ (*companion, 2.0f * mainLeft, rightOrLeft (2.0f * mainRight, 2.0f * mainLeft));
}

void ToneBlock::process (juce::AudioBuffer<double>& buffer) noexcept
{
    StereoFilter* filters[maxFilters];
    StereoFilter::processSeries (filters, getFiltersToRun (filters), buffer);
}

int ToneBlock::getFiltersToRun (StereoFilter** out) noexcept
{
    int count = 0;
    out[count++] = subsonic.get();
    out[count++] = main.get();
    // Tests the live setting rather than isBoost, which changes only in update.
    if (gainStep.load() < 0.0f)
        out[count++] = companion.get();
    return count;
}
