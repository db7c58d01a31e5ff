/*
 * Runs each block in place through both units; a changed threshold or release takes effect only
 * once update runs.
 */
#include "dsp/BWLimiter.h"

void BWLimiter::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    compressor.prepare (spec);
    limiter.prepare (spec);
    update();
    reset();
}

void BWLimiter::update() noexcept
{
    compressor.thresholdDb = -1.0;
    compressor.update();
    compressor.ratio = 4.0;
    compressor.update();
    compressor.attackMs = 2.0;
    compressor.update();
    compressor.releaseMs = 200.0;
    compressor.update();

    limiter.thresholdDb = thresholdDb;
    limiter.update();
    // The gain exponent becomes 1/1000 - 1 = -0.999, so an envelope 20 dB over the threshold comes
    // out 0.02 dB over.
    limiter.ratio = 1000.0;
    limiter.update();
    limiter.attackMs = 0.001;
    limiter.update();
    limiter.releaseMs = releaseMs;
    limiter.update();
}

void BWLimiter::reset() noexcept
{
    compressor.getDetector().reset();
    limiter.getDetector().reset();
}

void BWLimiter::process (juce::AudioBuffer<double>& buffer) noexcept
{
    // Samples are written through raw pointers, so a leftover cleared flag could make JUCE treat
    // them as silence.
    buffer.setNotClear();
    juce::dsp::AudioBlock<double> block (buffer);
    const juce::dsp::ProcessContextReplacing<double> context (block);
    CompressorUnit::processSeries (compressor, limiter, context);
}
