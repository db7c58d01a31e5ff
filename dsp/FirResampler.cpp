/*
 * Raises a block's rate by holding samples and brings it back down through one low-pass decimator
 * per channel. prepare comes first, since raise cuts each block to the work buffers sized there
 * and lower skips channels whose decimator has no design. A block goes through raise into the
 * caller's buffer and returns through lower. The hold phase and the decimator history carry over,
 * so blocks have to be passed in stream order.
 */
#include "dsp/FirResampler.h"

void FirResampler::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const int channels = static_cast<int> (spec.numChannels);
    const int maxBlock = static_cast<int> (spec.maximumBlockSize);

    holdStates.assign (static_cast<size_t> (channels), HoldState {});

    raisedBuffer.setSize (channels, static_cast<int> (static_cast<float> (maxBlock) * ratio), false, true, false);
    raisedBuffer.clear();
    inputCopy.setSize (channels, maxBlock, false, true, false);
    inputCopy.clear();

    // At 48000 Hz this is about 20640 Hz, and design then puts the filter's cutoff midway between
    // that and the output Nyquist frequency of 24000 Hz, near 22320 Hz.
    const double cutoff = static_cast<double> (cutoffFraction) * spec.sampleRate;
    decimators[0].design (spec.sampleRate, cutoff, static_cast<int> (ratio), order);
    // For any other channel count the second decimator goes back to its undesigned state, which
    // makes lower skip channel 1.
    if (channels == 2)
        decimators[1].design (spec.sampleRate, cutoff, static_cast<int> (ratio), order);
    else
        decimators[1] = FirDecimator();
}

void FirResampler::setRatio (float newRatio) noexcept
{
    // A ratio of 0 or less would give an infinite or negative hold step.
    if (!(newRatio > 0.0f))
        return;

    ratio = newRatio;
    inverseRatio = 1.0f / newRatio;
}

// The fresh phase of 1 makes the next raise take a new input sample at once.
void FirResampler::resetHoldStates (int count) noexcept
{
    const int n = juce::jmin (count, static_cast<int> (holdStates.size()));
    for (int c = 0; c < n; ++c)
        holdStates[static_cast<size_t> (c)] = HoldState {};
}

void FirResampler::raise (const juce::AudioBuffer<double>& input, juce::AudioBuffer<double>& raised) noexcept
{
    const int channels =
        juce::jmin (input.getNumChannels(), raisedBuffer.getNumChannels(), static_cast<int> (holdStates.size()));
    // Blocks longer than prepared are cut to what the work buffers hold.
    const int inputLength = juce::jmin (input.getNumSamples(), inputCopy.getNumSamples());
    const int raisedLength =
        juce::jmin (static_cast<int> (static_cast<float> (inputLength) * ratio), raisedBuffer.getNumSamples());

    for (int c = 0; c < channels; ++c)
    {
        const double* src = input.getReadPointer (c);
        float* dst = inputCopy.getWritePointer (c);
        for (int i = 0; i < inputLength; ++i)
            dst[i] = static_cast<float> (src[i]);
    }

    if (!raisedBuffer.hasBeenCleared())
        raisedBuffer.clear();

    for (int c = 0; c < channels; ++c)
    {
        auto& state = holdStates[static_cast<size_t> (c)];
        const float* in = inputCopy.getReadPointer (c);
        float* out = raisedBuffer.getWritePointer (c);
        int readIndex = 0;

        for (int i = 0; i < raisedLength; ++i)
        {
            // With a ratio of 2 the phase seen here runs 1, 0.5, 1, 0.5: a sample is taken, held
            // for a second output, and then the next one is due. Once the input is used up, the
            // last value is held.
            while (state.phase >= 1.0 && readIndex < inputLength)
            {
                state.held = in[readIndex++];
                state.phase -= 1.0;
            }
            out[i] = state.held;
            state.phase += static_cast<double> (inverseRatio);
        }
    }

    // Only this block's raised length goes to the owner, not the whole work buffer.
    raised.setSize (channels, raisedLength, false, false, true);
    for (int c = 0; c < channels; ++c)
    {
        const float* src = raisedBuffer.getReadPointer (c);
        double* dst = raised.getWritePointer (c);
        for (int i = 0; i < raisedLength; ++i)
            dst[i] = static_cast<double> (src[i]);
    }
}

void FirResampler::lower (juce::AudioBuffer<double>& output, const juce::AudioBuffer<double>& raised) noexcept
{
    const int raisedChannels = raised.getNumChannels();
    if (raisedChannels < 1 || raisedChannels > 2)
        return;

    for (int c = 0; c < juce::jmin (raisedChannels, output.getNumChannels()); ++c)
    {
        auto& decimator = decimators[static_cast<size_t> (c)];
        if (!decimator.isDesigned())
            continue;

        // Raised samples too few for a whole output are left out, and output samples beyond count
        // keep their old values. 1024 raised samples at a ratio of 2 give at most 512.
        const int count = juce::jmin (output.getNumSamples(), raised.getNumSamples() / decimator.getRatio());
        decimator.process (raised.getReadPointer (c), output.getWritePointer (c), count);
    }
}
