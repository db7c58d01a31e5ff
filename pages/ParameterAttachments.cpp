/*
 * Both helpers look the ID up in the processor's parameter tree first, so the caller ends up
 * owning either a bound attachment or null.
 */
#include "pages/ParameterAttachments.h"

#include "processor/PluginProcessor.h"

std::unique_ptr<juce::SliderParameterAttachment>
makeSliderAttachment (PluginProcessor& processor, const juce::String& parameterID, juce::Slider& slider)
{
    if (auto* parameter = processor.getParameterTree().getParameter (parameterID))
        return std::make_unique<juce::SliderParameterAttachment> (*parameter, slider, &processor.getUndoManager());
    return nullptr;
}

std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>
makeButtonAttachment (PluginProcessor& processor, const juce::String& parameterID, juce::Button& button)
{
    auto& tree = processor.getParameterTree();
    // Checked here because the attachment takes only the ID and looks the parameter up again
    // itself.
    if (tree.getParameter (parameterID) == nullptr)
        return nullptr;
    return std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, parameterID, button);
}
