#include "processor/PluginProcessor.h"
#include "processor/StateBlobFormat.h"

#include <cmath>

namespace
{
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");
} // namespace

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree copy;
    {
        const juce::ScopedLock sl (stateTreeLock);
        // Writes every parameter's current value into its child under the
        // parameter tree's lock, then copies the tree.
        copy = parameters.copyState();
    }

    if (auto xml = copy.createXml())
        stateblob::write (*xml, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = stateblob::read (data, sizeInBytes);
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase (ids::productCode))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (!tree.isValid())
        return;

    const juce::ScopedLock sl (stateTreeLock);

    // Each parameter binds to the last child that carries its ID, of any type.
    const int numParameters = parameterIDs.size();
    std::vector<int> boundChild (static_cast<size_t> (numParameters), -1);
    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        const int index = parameterIDs.indexOf (tree.getChild (i).getProperty (idProperty).toString());
        if (index >= 0)
            boundChild[static_cast<size_t> (index)] = i;
    }

    // A value that reads as NaN would reach every DSP object it drives; such a
    // child counts as carrying no value, so the parameter takes its default.
    for (int index = 0; index < numParameters; ++index)
    {
        const int childIndex = boundChild[static_cast<size_t> (index)];
        if (childIndex < 0)
            continue;

        auto child = tree.getChild (childIndex);
        if (child.hasProperty (valueProperty) && std::isnan (static_cast<float> (child.getProperty (valueProperty))))
            if (auto* p = parameters.getParameter (parameterIDs[index]))
                child.setProperty (valueProperty, p->convertFrom0to1 (p->getDefaultValue()), nullptr);
    }

    // Parameters the document does not carry keep their current values: their
    // children are added, after everything the document holds, before the tree
    // replaces the state (the parameter tree itself would fall back to defaults).
    // They go in the order in which the parameter tree creates its own children.
    juce::StringArray missing;
    for (int index = 0; index < numParameters; ++index)
        if (boundChild[static_cast<size_t> (index)] < 0)
            missing.add (parameterIDs[index]);
    missing.sort (false);

    for (const auto& id : missing)
    {
        juce::ValueTree child (ids::paramSection);
        child.setProperty (idProperty, id, nullptr);
        if (const auto* value = parameters.getRawParameterValue (id))
            child.setProperty (valueProperty, value->load(), nullptr);
        tree.appendChild (child, nullptr);
    }

    // Rebinds every parameter (notifying the host and parameterChanged for each
    // value that changes) and clears the undo history.
    parameters.replaceState (tree);

    // Every bound child now holds its parameter's value, also where the parameter
    // snapped the document's value to its range or steps.
    for (int index = 0; index < numParameters; ++index)
    {
        const int childIndex = boundChild[static_cast<size_t> (index)];
        const auto* value = parameters.getRawParameterValue (parameterIDs[index]);
        if (childIndex < 0 || value == nullptr)
            continue;

        auto child = tree.getChild (childIndex);
        const float current = value->load();
        if (static_cast<float> (child.getProperty (valueProperty)) != current)
            child.setProperty (valueProperty, current, nullptr);
    }
}

void PluginProcessor::setStateTreeValue (juce::var value, juce::String id, juce::String section)
{
    if (section.isEmpty())
        return; // not a possible child type

    const juce::ScopedLock sl (stateTreeLock);
    auto& state = parameters.state;

    bool matched = false;
    for (auto child : state)
    {
        if (child.getType().toString().equalsIgnoreCase (section) &&
            child.getProperty (idProperty).toString().equalsIgnoreCase (id))
        {
            child.setProperty (valueProperty, value, &undoManager);
            matched = true;
        }
    }

    if (!matched)
    {
        juce::ValueTree child { juce::Identifier (section) };
        child.setProperty (idProperty, id, &undoManager);
        child.setProperty (valueProperty, value, &undoManager);
        state.appendChild (child, &undoManager);
    }
}

juce::var PluginProcessor::getStateTreeValue (juce::String id, juce::String section)
{
    if (section.isEmpty())
        return missingStateValue;

    const juce::ScopedLock sl (stateTreeLock);
    const auto& state = parameters.state;

    // The section must exist with exactly this type before any entry is looked for.
    if (!state.getChildWithName (juce::Identifier (section)).isValid())
        return missingStateValue;

    for (auto child : state)
        if (child.getType().toString().equalsIgnoreCase (section) &&
            child.getProperty (idProperty).toString().equalsIgnoreCase (id))
            return child.getPropertyAsValue (valueProperty, &undoManager).getValue();

    return missingStateValue;
}
