#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
int countEntries (PluginProcessor& p, const juce::String& id)
{
    int n = 0;
    for (auto child : p.getParameterTree().state)
        n += child.getProperty ("id").toString().equalsIgnoreCase (id) ? 1 : 0;
    return n;
}
} // namespace

TEST (StateTreeValue, FreshProcessorHoldsOnlyTheDefaultPresetsEntries)
{
    PluginProcessor p;
    // The start-up chain loads the Default preset, which carries its name.
    EXPECT_EQ (p.getStateTreeValue (ids::presetName, ids::extraSection).toString(), "Default");
    for (const char* id : { ids::redDotState, ids::version, ids::windowWidth, ids::expandFx, ids::meterTheme,
                            ids::vuScrew, ids::rawInput, ids::ioLink, ids::bypass })
    {
        const auto v = p.getStateTreeValue (id, ids::extraSection);
        EXPECT_EQ (v.toString(), "Invalid Tree!!") << id;
        EXPECT_EQ (static_cast<int> (v), 0) << id;
        EXPECT_FALSE (static_cast<bool> (v)) << id;
    }
    // Parameters live in "PARAM" children; they can be read as entries of that section.
    EXPECT_EQ (static_cast<float> (p.getStateTreeValue (ids::wow, ids::paramSection)), 10.0f);
}

TEST (StateTreeValue, SetAddsOnceThenEditsInPlace)
{
    PluginProcessor p;
    auto& undo = p.getUndoManager();
    undo.clearUndoHistory();

    const int before = p.getParameterTree().state.getNumChildren();
    p.setStateTreeValue (1, ids::redDotState, ids::extraSection);
    const auto added = p.getStateTreeValue (ids::redDotState, ids::extraSection);
    EXPECT_TRUE (added.isInt()); // as stored until a save and load
    EXPECT_EQ (static_cast<int> (added), 1);
    EXPECT_EQ (p.getParameterTree().state.getNumChildren(), before + 1);
    EXPECT_TRUE (undo.canUndo());

    // Appended last, with "id" then "value".
    const auto last = p.getParameterTree().state.getChild (before);
    EXPECT_EQ (last.getType().toString(), "EXTRA");
    EXPECT_EQ (last.getPropertyName (0).toString(), "id");
    EXPECT_EQ (last.getPropertyName (1).toString(), "value");

    // An id or section that differs only in case edits the same entry.
    p.setStateTreeValue (0, "QX_R573_REDDOTSTATE", "extra");
    EXPECT_EQ (countEntries (p, ids::redDotState), 1);
    EXPECT_EQ (static_cast<int> (p.getStateTreeValue (ids::redDotState, ids::extraSection)), 0);
    EXPECT_EQ (static_cast<int> (p.getStateTreeValue ("Qx_R573_RedDotState", ids::extraSection)), 0);

    // Looking up needs a child whose type is exactly the section.
    EXPECT_EQ (p.getStateTreeValue (ids::redDotState, "extra").toString(), "Invalid Tree!!");
    EXPECT_EQ (p.getStateTreeValue (ids::vuScrew, ids::extraSection).toString(), "Invalid Tree!!");

    // Every matching entry is set; the lookup reads the first.
    p.setStateTreeValue ("x", "second", ids::extraSection);
    juce::ValueTree copy ("EXTRA");
    copy.setProperty ("id", ids::redDotState, nullptr);
    copy.setProperty ("value", 5, nullptr);
    p.getParameterTree().state.appendChild (copy, nullptr);
    p.setStateTreeValue (7, ids::redDotState, ids::extraSection);
    for (auto child : p.getParameterTree().state)
    {
        if (child.getProperty ("id").toString() == ids::redDotState)
        {
            EXPECT_EQ (static_cast<int> (child.getProperty ("value")), 7);
        }
    }
    EXPECT_EQ (static_cast<int> (p.getStateTreeValue (ids::redDotState, ids::extraSection)), 7);
}

TEST (StateTreeValue, LoadingAStateClearsTheUndoHistory)
{
    PluginProcessor p;
    p.setStateTreeValue (2, ids::meterTheme, ids::extraSection);
    EXPECT_TRUE (p.getUndoManager().canUndo());

    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    p.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    EXPECT_FALSE (p.getUndoManager().canUndo());
    EXPECT_EQ (p.getStateTreeValue (ids::meterTheme, ids::extraSection).toString(), "2");
}
