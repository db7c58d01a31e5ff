#include "dsp/SaturatorPair.h"

#include "processor/ModuleGlobals.h"

SaturatorPair::SaturatorPair (stk::DSPHost& dspHost, float dcCutoffHz)
    : dcCutoff (dcCutoffHz),
      first (std::make_unique<Q_216> (dspHost)),
      second (std::make_unique<Q_216> (dspHost))
{
}

void SaturatorPair::setDrive (float amount)
{
    first->setDrive (std::min (amount, 1.0f));
    second->setDrive (amount > 1.0f ? amount - 1.0f : 0.0f);
}

void SaturatorPair::process (juce::AudioBuffer<double>& buffer) noexcept
{
    // The units keep no state across channels and neither reads the other's, so
    // running the whole channel through the first and then the second gives each
    // sample exactly what first-then-second per sample gives.
    const int n = buffer.getNumSamples();
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* samples = buffer.getWritePointer (c);
        first->process (samples, n, c);
        second->process (samples, n, c);
    }
}

void SaturatorPair::prepare (const juce::dsp::ProcessSpec& spec)
{
    for (auto* unit : { first.get(), second.get() })
    {
        unit->prepare (spec);
        unit->setMode (0);
    }

    globalDcBlockerCutoff = dcCutoff;
    for (auto* unit : { first.get(), second.get() })
    {
        unit->setDcCutoff (dcCutoff);
        unit->setDrive (0.0f);
    }
}
