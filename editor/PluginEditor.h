#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PluginProcessor;

// The editor window. Until the pages exist it shows the product name on a plain background.
class PluginEditor : public juce::AudioProcessorEditor
{
public:
    explicit PluginEditor (PluginProcessor& p);
    ~PluginEditor() override = default;

    void paint (juce::Graphics& g) override;

private:
    PluginProcessor& processorRef;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
