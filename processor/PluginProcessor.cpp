#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"

PluginProcessor::PluginProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, &undoManager, juce::Identifier (ids::productCode), createParameterLayout()),
      dryWetStage (std::make_unique<DryWetStage>()),
      bypassDelay (std::make_unique<BlockDelayLine>()),
      inputGain (std::make_unique<GainRamp>()),
      outputGain (std::make_unique<GainRamp>()),
      sideGain (std::make_unique<GainRamp>()),
      tonePeakFilter (std::make_unique<StereoFilter> (StereoFilter::peak)),
      toneBlocks { std::make_unique<ToneBlock>(), std::make_unique<ToneBlock>() },
      toneHighPass (std::make_unique<StereoFilter> (StereoFilter::highPass)),
      limiter (std::make_unique<BWLimiter>()),
      speedGainIn (std::make_unique<GainRamp>()),
      speedGainOut (std::make_unique<GainRamp>())
{
    // The bypass line stays off until prepareToPlay gives it the 1.1 ms delay.
    bypassDelay->setDelaySeconds (-1.0f);

    for (auto& entry : parameterStates)
        entry.store (1);

    captureHostInfo();

    for (const auto& id : parameterIDs)
        parameters.addParameterListener (id, this);

    loadInitialPreset();

    startTimer (8, 10);

    setProcessingPrecision (juce::AudioProcessor::doublePrecision);
}

PluginProcessor::~PluginProcessor()
{
    stopTimer (8);
    stopTimer (15);
    stopTimer (16);
    stopTimer (17);
    for (const auto& id : parameterIDs)
        parameters.removeParameterListener (id, this);
    // Queued option jobs are dropped and a running one finishes before the members go.
    pool.removeAllJobs (true, 5000);
}

const juce::String PluginProcessor::getName() const
{
    return ids::productName;
}

// The one program needs a name: VST3 hosts and the validator reject an empty one.
const juce::String PluginProcessor::getProgramName (int)
{
    return "Default";
}

void PluginProcessor::releaseResources() {}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == out;
}

juce::AudioProcessorParameter* PluginProcessor::getBypassParameter() const
{
    return parameters.getParameter (ids::bypass);
}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new PluginEditor (*this);
}

void PluginProcessor::captureHostInfo()
{
    switch (static_cast<int> (wrapperType))
    {
    case 0: wrapperTypeName = "Undefined"; break;
    case 1: wrapperTypeName = "VST"; break;
    case 2: wrapperTypeName = "VST3"; break;
    case 3: wrapperTypeName = "AU"; break;
    case 4: wrapperTypeName = "AUv3"; break;
    case 5: wrapperTypeName = "AAX"; break;
    case 6: wrapperTypeName = "Standalone"; break;
    case 7: wrapperTypeName = "Unity"; break;
    case 8: wrapperTypeName = "LV2"; break;
    default: wrapperTypeName = {}; break;
    }
    operatingSystemName = juce::SystemStats::getOperatingSystemName();
}

void PluginProcessor::timerCallback (int timerID)
{
    switch (timerID)
    {
    case 1:
        // The preset bar's modified mark, written once however many changes came in.
        if (redDotPending.exchange (false))
            setStateTreeValue (juce::var (1), ids::redDotState, ids::extraSection);
        break;
    case 8:
        // Carries out what was asked for off the message thread: a dimming
        // transition, and the option job of a Hiss Dim change.
        if (dimTransitionRequested.exchange (false))
            startDimTransition();
        queuePostedHissDimOption();
        break;
    case 15: stepDimmingDown(); break;
    case 16: stepDimmingUp(); break;
    case 17: advancePeakMeters(); break;
    default: break;
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}
