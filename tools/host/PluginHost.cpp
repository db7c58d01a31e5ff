/*
 * Loads one VST3 bundle through JUCE's plug-in format and drives the instance by forwarding calls
 * to it, with the message loop run wherever the plug-in's answer arrives asynchronously. A failed
 * load leaves the instance null and the reason in the error string, so a caller has to check that
 * before using the methods that dereference it. The usual order is construct, choose a layout,
 * prepare, then process. One flag records whether the instance is prepared, so resources are
 * released only after a prepare.
 */
#include "tools/host/PluginHost.h"

namespace testhost
{
juce::File builtBundle()
{
#ifdef R573_VST3_BUNDLE
    // The environment variable wins over the path compiled in, so another bundle can be tested
    // without a rebuild.
    const auto overridden = juce::SystemStats::getEnvironmentVariable ("R573_VST3_BUNDLE", {});
    return juce::File (overridden.isNotEmpty() ? overridden : juce::String (R573_VST3_BUNDLE));
#else
    return juce::File (juce::SystemStats::getEnvironmentVariable ("R573_VST3_BUNDLE", {}));
#endif
}

void pumpMessages (int milliseconds)
{
    // Does nothing when no message manager exists yet, rather than creating one on whatever thread
    // called.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
        mm->runDispatchLoopUntil (milliseconds);
}

bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto start = juce::Time::getMillisecondCounter();
    while (!condition())
    {
        // Unsigned subtraction stays right when the millisecond counter wraps: a start of
        // 4294967290 and a reading of 10 give 16 ms. The condition is tested before the clock, so
        // it gets at least one try even with a timeout of 0.
        if (juce::Time::getMillisecondCounter() - start > static_cast<juce::uint32> (timeoutMs))
            return false;
        pumpMessages (10);
    }
    return true;
}

HostedPlugin::HostedPlugin (const juce::File& bundle, double sampleRate, int blockSize)
    : rate (sampleRate),
      block (blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.isEmpty())
    {
        error = "no plug-in found in " + bundle.getFullPathName();
        return;
    }

    desc = *found[0];
    instance = format.createInstanceFromDescription (desc, sampleRate, blockSize, error);
    pumpMessages (20);
}

HostedPlugin::~HostedPlugin()
{
    if (instance != nullptr && prepared)
        instance->releaseResources();
    // Destroyed here rather than with the members, so that the pump below still delivers messages
    // posted during the teardown.
    instance.reset();
    pumpMessages (10);
}

bool HostedPlugin::setLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    // Bus layouts may only change while the instance is released. Clearing the flag means the
    // caller must prepare again before processing, and keeps the destructor from releasing twice.
    if (prepared)
    {
        instance->releaseResources();
        prepared = false;
    }
    return instance->setBusesLayout (layout);
}

bool HostedPlugin::supportsLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output) const
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return instance->checkBusesLayoutSupported (layout);
}

void HostedPlugin::prepare (double sampleRate, int blockSize, bool doublePrecision)
{
    rate = sampleRate;
    block = blockSize;
    if (prepared)
        instance->releaseResources();
    // The precision has to be set while released and before prepareToPlay. It decides which
    // process overload the caller may use, and which buffer type flushParameters picks.
    instance->setProcessingPrecision (doublePrecision ? juce::AudioProcessor::doublePrecision
                                                      : juce::AudioProcessor::singlePrecision);
    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    prepared = true;
    pumpMessages (30);
}

juce::AudioProcessorParameter* HostedPlugin::parameter (const juce::String& id) const
{
    // The ID is tried as given against all parameters first, then as its hashed number, so a
    // hosted ID wins over a plug-in ID.
    for (const auto& candidate : { id, vst3ParameterID (id) })
        for (auto* p : instance->getParameters())
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
                if (hosted->getParameterID() == candidate)
                    return p;
    return nullptr;
}

juce::String HostedPlugin::vst3ParameterID (const juce::String& pluginParameterID)
{
    // JUCE's VST3 wrapper publishes each parameter under the hash of its string ID,
    // with the top bit cleared for hosts that reject negative IDs.
    return juce::String (static_cast<juce::uint32> (pluginParameterID.hashCode()) & 0x7fffffffu);
}

juce::AudioProcessorParameter* HostedPlugin::parameter (int index) const
{
    // JUCE's array returns null for an index out of range, which the callers here test for.
    return instance->getParameters()[index];
}

juce::String HostedPlugin::parameterID (int index) const
{
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter (index)))
        return hosted->getParameterID();
    return {};
}

int HostedPlugin::numParameters() const
{
    return instance->getParameters().size();
}

void HostedPlugin::setNormalised (const juce::String& id, float normalised)
{
    if (auto* p = parameter (id))
        p->setValueNotifyingHost (normalised);
}

void HostedPlugin::setNormalised (int index, float normalised)
{
    if (auto* p = parameter (index))
        p->setValueNotifyingHost (normalised);
}

juce::String HostedPlugin::text (const juce::String& id) const
{
    if (auto* p = parameter (id))
        return p->getCurrentValueAsText();
    return {};
}

juce::String HostedPlugin::textFor (const juce::String& id, float normalised) const
{
    if (auto* p = parameter (id))
        return p->getText (normalised, 1024);
    return {};
}

float HostedPlugin::valueForText (const juce::String& id, const juce::String& text) const
{
    if (auto* p = parameter (id))
        return p->getValueForText (text);
    // Lies outside the normalised range 0 to 1, so an unknown ID can be told from a real value.
    return -1.0f;
}

void HostedPlugin::process (juce::AudioBuffer<float>& buffer)
{
    // Nothing in this class adds events to the MIDI buffer; it is passed because processBlock
    // requires one.
    instance->processBlock (buffer, midi);
}

void HostedPlugin::process (juce::AudioBuffer<double>& buffer)
{
    instance->processBlock (buffer, midi);
}

void HostedPlugin::processBypassed (juce::AudioBuffer<float>& buffer)
{
    instance->processBlockBypassed (buffer, midi);
}

void HostedPlugin::flushParameters (int numSamples)
{
    // Input and output share one buffer, so it needs the larger count: mono in and stereo out
    // takes 2 channels.
    const int channels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    if (instance->isUsingDoublePrecision())
    {
        juce::AudioBuffer<double> silence (channels, numSamples);
        silence.clear();
        process (silence);
    }
    else
    {
        juce::AudioBuffer<float> silence (channels, numSamples);
        silence.clear();
        process (silence);
    }
    pumpMessages (10);
}

juce::MemoryBlock HostedPlugin::saveState()
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state;
}

void HostedPlugin::restoreState (const juce::MemoryBlock& state)
{
    instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    pumpMessages (30);
}

int HostedPlugin::latency()
{
    pumpMessages (60);
    return instance->getLatencySamples();
}

void HostedPlugin::setPlayHead (juce::AudioPlayHead* playHead)
{
    // The pointer is not owned: the play head must outlive its use by the instance, or be replaced
    // with null first.
    instance->setPlayHead (playHead);
}

void HostedPlugin::setNonRealtime (bool nonRealtime)
{
    instance->setNonRealtime (nonRealtime);
}
} // namespace testhost
