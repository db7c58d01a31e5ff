#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class PluginProcessor;

// Attachments between a page's controls and the host parameters, made only when the
// processor has the parameter: without one the control stays inert (it moves, no
// parameter follows) instead of binding to nothing. Knobs and switches drawn as sliders
// use the processor's undo manager. Message thread only.
std::unique_ptr<juce::SliderParameterAttachment>
makeSliderAttachment (PluginProcessor& processor, const juce::String& parameterID, juce::Slider& slider);

std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>
makeButtonAttachment (PluginProcessor& processor, const juce::String& parameterID, juce::Button& button);
