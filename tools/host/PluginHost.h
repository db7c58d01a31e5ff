#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace testhost
{
// The built VST3 bundle of this build tree (never the installed copy).
juce::File builtBundle();

// Runs the message loop for a while: latency changes and parameter updates of a
// hosted VST3 reach the host asynchronously through the message thread.
void pumpMessages (int milliseconds = 60);

// Runs the message loop until the condition holds or the time is up; true when it held. What
// a hosted VST3 reports passes through the plug-in's own message thread first, which a loaded
// machine can hold up for a long while: wait for what is looked at, not for a fixed time.
bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMs = 10000);

// A VST3 instance driven the way a DAW drives one.
class HostedPlugin
{
public:
    // Loads the bundle's first plug-in class; check isLoaded() and getError().
    explicit HostedPlugin (const juce::File& bundle = builtBundle(), double sampleRate = 44100.0, int blockSize = 512);
    ~HostedPlugin();

    bool isLoaded() const noexcept { return instance != nullptr; }
    const juce::String& getError() const noexcept { return error; }
    juce::AudioPluginInstance& plugin() noexcept { return *instance; }
    const juce::PluginDescription& description() const noexcept { return desc; }

    bool setLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output);
    bool supportsLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output) const;

    // Releases and prepares again (a prepared instance ignores an identical prepare).
    void prepare (double sampleRate, int blockSize, bool doublePrecision = false);

    // By the hosted ID, or by the plug-in's own parameter ID (see vst3ParameterID).
    juce::AudioProcessorParameter* parameter (const juce::String& id) const;
    juce::AudioProcessorParameter* parameter (int index) const;
    juce::String parameterID (int index) const;
    int numParameters() const;

    // Sets a normalised value as automation would; the plug-in sees it at the next block.
    void setNormalised (const juce::String& id, float normalised);
    void setNormalised (int index, float normalised);
    juce::String text (const juce::String& id) const;
    juce::String textFor (const juce::String& id, float normalised) const;
    float valueForText (const juce::String& id, const juce::String& text) const;

    void process (juce::AudioBuffer<float>& buffer);
    void process (juce::AudioBuffer<double>& buffer);
    void processBypassed (juce::AudioBuffer<float>& buffer);

    // Processes a silent block so pending parameter changes reach the processor.
    void flushParameters (int numSamples = 32);

    juce::MemoryBlock saveState();
    void restoreState (const juce::MemoryBlock& state);

    // Pumps the message loop first, so a latency change has reached the host.
    int latency();

    void setPlayHead (juce::AudioPlayHead* playHead);

    // The number under which JUCE's VST3 wrapper publishes a parameter ID: the
    // ID's hash with the top bit cleared. Hosted parameters report this number.
    static juce::String vst3ParameterID (const juce::String& pluginParameterID);
    void setNonRealtime (bool nonRealtime);

private:
    juce::PluginDescription desc;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
    double rate = 44100.0;
    int block = 512;
    bool prepared = false;
    juce::MidiBuffer midi;
};
} // namespace testhost
