#include "dsp/SaturatorPair.h"

#include "processor/ModuleGlobals.h"

SaturatorPair::SaturatorPair (stk::DSPHost& dspHost, float dcCutoffHz)
    : host (&dspHost), dcCutoff (dcCutoffHz), first (std::make_unique<Q_216> (dspHost)),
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
    const int n = buffer.getNumSamples();
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* samples = buffer.getWritePointer (c);
        for (int i = 0; i < n; ++i)
        {
            first->processSample (samples[i], c);
            second->processSample (samples[i], c);
        }
    }
}

void SaturatorPair::prepare (const juce::dsp::ProcessSpec& spec)
{
    for (auto* unit : {first.get(), second.get()})
    {
        unit->prepare (spec);
        unit->setMode (0);
    }

    globalDcBlockerCutoff = dcCutoff;
    for (auto* unit : {first.get(), second.get()})
    {
        unit->setDcCutoff (dcCutoff);
        unit->setDrive (0.0f);
    }
}
