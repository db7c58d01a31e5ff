#include "editor/PluginEditor.h"

#include "processor/Identifiers.h"
#include "processor/PluginProcessor.h"
#include "resources/EditorTypeface.h"

PluginEditor::PluginEditor (PluginProcessor& p)
    : AudioProcessorEditor (p),
      processorRef (p)
{
    resources::installEditorTypeface (getLookAndFeel());
    setSize (784, 255);
}

void PluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff202020));
    g.setColour (juce::Colours::white);
    g.setFont (20.0f);
    g.drawFittedText (ids::productName, getLocalBounds(), juce::Justification::centred, 1);
}
