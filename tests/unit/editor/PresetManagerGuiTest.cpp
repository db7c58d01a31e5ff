/*
 * Runs the preset bar against real preset files in a fresh folder and checks what the list shows,
 * what the processor holds and what ends up on disk. Presets written before open() are seen by the
 * processor's start-up chain and by the new bar; the tests then act through the combo box, the
 * buttons or the timer callbacks. Input serves as the fingerprint of the loaded preset, since the
 * files hold different values for it. Item ids are positions plus one, with 0 for no selection,
 * while the index stored in the state counts from zero. A selection change loads once loadArmed is
 * set, which choose() does before it selects; it then waits for the option jobs, because they
 * rewrite the files in the background.
 */
#include "tests/unit/editor/PresetBarTestRig.h"

#include "processor/PresetFolder.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using testsupport::extraEntry;
using testsupport::fileBytes;
using testsupport::PresetBarRig;
using testsupport::readPreset;

// The presets of most tests: Input tells which one is loaded.
void writeAbc (PresetBarRig& rig)
{
    // Neither the order of writing nor a case-sensitive sort gives the expected list. With the
    // Default that start-up adds, the ids are 1 "Default", 2 "A", 3 "b" and 4 "c", and the tests
    // below rely on these numbers.
    rig.writePreset ("b", 2.0f);
    rig.writePreset ("A", 1.0f);
    rig.writePreset ("c", 3.0f);
}

// Returns -1000 when the file cannot be read or has no Input entry. No test writes that value, so
// a broken file fails the comparison instead of crashing on a null document.
float storedInput (const juce::File& file)
{
    const auto document = readPreset (file);
    const auto* child = document != nullptr ? document->getChildByAttribute ("id", ids::input) : nullptr;
    return child != nullptr ? static_cast<float> (child->getDoubleAttribute ("value")) : -1000.0f;
}

// The marker text differs from any entry value expected here, so a failure message tells an
// unreadable file from a wrong or missing entry.
juce::String presetEntry (const juce::File& file, const char* id)
{
    const auto document = readPreset (file);
    return document != nullptr ? testsupport::entryValue (*document, id) : juce::String ("<unreadable>");
}
} // namespace

TEST (PresetBar, ListsDefaultFirstThenTheRestIgnoringCaseWithIdsFromPositions)
{
    PresetBarRig rig;
    writeAbc (rig);
    rig.writePreset ("sub/B2", 4.0f);
    rig.open();

    // "B2" lies in a subfolder but is listed by its base name among the others. Ignoring case it
    // falls between "b" and "c"; a case-sensitive sort would put it before "b".
    EXPECT_EQ (rig.itemTexts(), juce::StringArray ({ "Default", "A", "b", "B2", "c" }));
    const auto& files = rig.bar->getPresetFiles();
    ASSERT_EQ (files.size(), 5);
    // Files and items must run in parallel, because loading and saving go from the selected id to
    // the file at id - 1.
    for (int i = 0; i < files.size(); ++i)
    {
        EXPECT_EQ (rig.box().getItemId (i), i + 1);
        EXPECT_EQ (PresetFolder::getBaseName (files[i]), rig.box().getItemText (i));
    }
    EXPECT_EQ (files[3], rig.preset ("sub/B2"));
}

TEST (PresetBar, OpeningSelectsTheCurrentPresetAndLoadsNothing)
{
    PresetBarRig rig;
    writeAbc (rig);
    rig.open();
    // Closing the bar leaves the processor and its state alive, so each openBar() below stands for
    // the user reopening the editor on a running plug-in.
    rig.bar.reset();

    // The live state is "b" (loaded earlier) with a change made since.
    rig.openBar();
    rig.choose (3);
    ASSERT_FLOAT_EQ (rig.input(), 2.0f);
    rig.bar.reset();
    rig.proc().setPresetLoadPending (false); // as the editor does after a load
    rig.setInput (-5.0f);
    // Taken after the change to Input, so the comparison at the end catches any write to the state
    // by the new bar, not just a reload of the preset.
    const auto before = rig.state();

    rig.openBar();
    // Gives change messages posted while the bar was built the time to arrive; a load triggered
    // that way would otherwise go unnoticed.
    testsupport::dispatchMessages (50);

    EXPECT_EQ (rig.box().getSelectedId(), 3);
    EXPECT_EQ (rig.box().getText(), "b");
    EXPECT_FLOAT_EQ (rig.input(), -5.0f);
    EXPECT_EQ (rig.bar->getComboLAF().loadArmed, 0);
    EXPECT_EQ (rig.bar->presetLoaded, 0);
    EXPECT_FALSE (rig.proc().isPresetLoadPending());
    EXPECT_EQ (rig.state(), before);
}

TEST (PresetBar, OpeningWithAStaleIndexShowsThePresetOfTheStatesName)
{
    // Another instance added "a0" after this state was saved: the state's index now points
    // at the preset before its own.
    PresetBarRig rig;
    writeAbc (rig);
    rig.open();
    rig.choose (3); // "b", index 2
    rig.bar.reset();
    rig.writePreset ("a0", 9.0f);

    rig.openBar();
    EXPECT_EQ (rig.itemTexts(), juce::StringArray ({ "Default", "A", "a0", "b", "c" }));
    // The stored index 2 now belongs to "a0" and would select id 3. The stored name "b" is found
    // at position 3, which gives id 4.
    EXPECT_EQ (rig.box().getSelectedId(), 4);
    EXPECT_EQ (rig.box().getText(), "b");
}

TEST (PresetBar, AStateWithoutEditorEntriesShowsEmpty)
{
    PresetBarRig rig;
    rig.open();
    // This state holds the Input parameter and no editor entries, so it has neither a preset name
    // nor an index.
    const auto bare = testsupport::blobFromXml (testsupport::presetWithInput (1.5f));
    rig.proc().setStateInformation (bare.getData(), static_cast<int> (bare.getSize()));
    rig.bar.reset();

    rig.openBar();
    EXPECT_EQ (rig.bar->getCurrentPresetName(), "Empty");
    EXPECT_EQ (rig.box().getText(), "Empty");
    EXPECT_EQ (rig.box().getSelectedId(), 0);

    // A preset that happens to be called "Empty" is not selected for it: a save would go there.
    rig.writePreset ("Empty", 3.0f);
    rig.bar->refreshPresetList();
    // Before this file existed the box showed the text "Empty". Now that a real preset has that
    // name the box stays blank, and id 0 leaves Save without a target.
    EXPECT_EQ (rig.box().getSelectedId(), 0);
    EXPECT_EQ (rig.box().getText(), "");

    // Entries but no name: the list is left as the index shows it.
    rig.setEntry (ids::meterTheme, 1);
    // One entry in the section is enough to end the "Empty" case. The missing name then reads as
    // the text "false", which matches no file, and the refresh ends on id 1.
    EXPECT_EQ (rig.bar->getCurrentPresetName(), "false");
    rig.bar->refreshPresetList();
    EXPECT_EQ (rig.box().getSelectedId(), 1);
}

TEST (PresetBar, LoadingKeepsTheEditorSettingsClearsTheMarkAndResendsEveryParameter)
{
    // Records each value the processor is told about and passes it on, so the processor still
    // reacts as usual. The rig makes its own processor, which is why this test sets up folder,
    // processor and bar by hand.
    struct CountingProcessor : PluginProcessor
    {
        std::map<juce::String, std::vector<float>> sent;
        void parameterChanged (const juce::String& id, float value) override
        {
            sent[id].push_back (value);
            PluginProcessor::parameterChanged (id, value);
        }
    };

    testsupport::ScopedDocumentsFolder documents;
    // The file carries editor settings that differ from the live ones set below, so the result
    // shows which side won. It has no expandLowerBar entry, so that setting must also survive
    // being absent from the preset.
    testsupport::writePreset (documents.presets().getChildFile ("A.R573Preset"),
                              testsupport::presetWithInput (4.0f, extraEntry (ids::expandFx, "1") +
                                                                      extraEntry (ids::meterTheme, "1") +
                                                                      extraEntry (ids::vuScrew, "0.75")));
    CountingProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    processor.setStateTreeValue (2, ids::expandFx, ids::extraSection);
    processor.setStateTreeValue (2, ids::expandLowerBar, ids::extraSection);
    processor.setStateTreeValue (2, ids::meterTheme, ids::extraSection);
    processor.setStateTreeValue (-0.3, ids::vuScrew, ids::extraSection);
    processor.setStateTreeValue (1, ids::redDotState, ids::extraSection);
    // Both the stored mark and the pending one are set, so that the load has something to clear in
    // each place.
    processor.setRedDotPending (true);

    PresetManagerGui bar (processor);
    bar.setSize (450, 38);
    // Drops what start-up and opening sent; whatever is recorded from here on comes from the load.
    processor.sent.clear();
    bar.getComboLAF().loadArmed = 1;
    // The synchronous notification runs the whole load inside this call, so the results can be
    // checked without dispatching messages.
    bar.getPresetBox().setSelectedId (2, juce::sendNotificationSync);

    EXPECT_FLOAT_EQ (processor.getParameterTree().getRawParameterValue (ids::input)->load(), 4.0f);
    const auto entry = [&] (const char* id) { return processor.getStateTreeValue (id, ids::extraSection); };
    // The value was set as an integer and comes back as a double after the load.
    EXPECT_TRUE (entry (ids::expandFx).isDouble());
    EXPECT_EQ (static_cast<double> (entry (ids::expandFx)), 2.0);
    EXPECT_EQ (static_cast<double> (entry (ids::expandLowerBar)), 2.0);
    EXPECT_EQ (static_cast<double> (entry (ids::meterTheme)), 2.0);
    // The setting passes through a float on its way, so it comes back as -0.3f widened to double,
    // about -0.30000001, and would not equal the double -0.3.
    EXPECT_EQ (static_cast<double> (entry (ids::vuScrew)), static_cast<double> (-0.3f));
    EXPECT_EQ (entry (ids::presetName).toString(), "A");
    EXPECT_EQ (static_cast<int> (entry (ids::presetIndex)), 1);
    EXPECT_EQ (static_cast<int> (entry (ids::redDotState)), 0);
    EXPECT_FALSE (processor.isRedDotPending());
    EXPECT_EQ (bar.presetLoaded, 1);
    EXPECT_TRUE (processor.isPresetLoadPending());

    // Every host parameter is sent once more with the value it now has.
    ASSERT_EQ (processor.getParameterIDs().size(), ids::numHostParameters);
    for (const auto& id : processor.getParameterIDs())
    {
        // An id absent from the map was not sent by the load at all. The last value sent is the
        // one compared, since that is what a listener is left with.
        const auto it = processor.sent.find (id);
        ASSERT_NE (it, processor.sent.end()) << id;
        EXPECT_EQ (it->second.back(), processor.getParameterTree().getRawParameterValue (id)->load()) << id;
    }

    // A change within the first second after the load does not mark the state ...
    auto* input = processor.getParameterTree().getParameter (ids::input);
    // The timer callbacks are called directly, so the test does not have to wait for the real
    // second to pass. Until the bar's delay callback has run, the processor's tick must ignore
    // parameter changes.
    input->setValueNotifyingHost (input->convertTo0to1 (-2.0f));
    processor.timerCallback (PresetManagerGui::processorMarkTimer);
    EXPECT_EQ (static_cast<int> (entry (ids::redDotState)), 0);

    // ... one after it does, at the processor's next tick.
    bar.timerCallback (PresetManagerGui::markDelayTimer);
    input->setValueNotifyingHost (input->convertTo0to1 (-3.0f));
    processor.timerCallback (PresetManagerGui::processorMarkTimer);
    EXPECT_EQ (static_cast<int> (entry (ids::redDotState)), 1);

    // There is no rig to do the closing here. The timer is stopped and the load's background jobs
    // are waited for before the processor and then the folder go out of scope.
    processor.stopTimer (PresetManagerGui::processorMarkTimer);
    for (int i = 0; i < 1000 && processor.getPool().getNumJobs() > 0; ++i)
        juce::Thread::sleep (5);
}

TEST (PresetBar, PreviousOnTheFirstAndNextOnTheLastDoNothing)
{
    PresetBarRig rig;
    writeAbc (rig);
    rig.open();
    auto& bar = *rig.bar;

    struct Case
    {
        int selected;
        bool previous;
        int expectedId;
        float expectedInput;
    };
    // Input is put at -7 before every click, so -7 afterwards means nothing was loaded. The first
    // two cases are the ends of the list; in the others the value is that of the preset stepped
    // to, for example from 2 ("A") next to 3 ("b") gives 2.
    const Case cases[] = { { 1, true, 1, -7.0f }, { 4, false, 4, -7.0f }, { 2, false, 3, 2.0f },
                           { 3, true, 2, 1.0f },  { 4, true, 3, 2.0f },   { 1, false, 2, 1.0f } };
    for (const auto& c : cases)
    {
        // Disarmed for each case, so the last check sees what this click did and not what an
        // earlier step left behind.
        bar.getComboLAF().loadArmed = 0;
        // Without a notification the selection moves and no load runs, which leaves the click as
        // the sole cause of a change.
        rig.box().setSelectedId (c.selected, juce::dontSendNotification);
        rig.setInput (-7.0f);
        bar.buttonClicked (c.previous ? &bar.getPreviousButton() : &bar.getNextButton());
        EXPECT_EQ (rig.box().getSelectedId(), c.expectedId) << c.selected << (c.previous ? " previous" : " next");
        EXPECT_FLOAT_EQ (rig.input(), c.expectedInput) << c.selected << (c.previous ? " previous" : " next");
        // Stepping arms the list; a step that goes nowhere does not.
        EXPECT_EQ (bar.getComboLAF().loadArmed, c.expectedId != c.selected ? 1 : 0);
    }
}

TEST (PresetBar, LoadAndSaveActOnTheFileTheListShowsWhileOthersAddPresets)
{
    PresetBarRig rig;
    rig.writePreset ("B", 2.0f);
    rig.writePreset ("D", 4.0f);
    rig.open();
    ASSERT_EQ (rig.itemTexts(), juce::StringArray ({ "Default", "B", "D" }));

    // Meanwhile another instance saves "A" and "C", and its start-up renumbers the folder.
    rig.writePreset ("A", 1.0f);
    rig.writePreset ("C", 3.0f);
    {
        // Constructing a second processor runs its start-up chain over the same folder. Waiting
        // for its jobs makes sure the renumbering is finished before the first bar acts on its old
        // list.
        testsupport::PreparedProcessor other;
        for (int i = 0; i < 1000 && other->getPool().getNumJobs() > 0; ++i)
            juce::Thread::sleep (5);
    }

    // The folder now sorts as Default, A, B, C, D, so position 2 is "B" on disk while the open
    // list still has "D" there. Going by the position in the new folder would load Input 2 instead
    // of 4.
    rig.choose (3); // "D" as the list shows it
    EXPECT_FLOAT_EQ (rig.input(), 4.0f);
    EXPECT_EQ (rig.entry (ids::presetName).toString(), "D");

    rig.setInput (-6.0f);
    rig.bar->buttonClicked (&rig.bar->getSaveButton());
    // The option jobs that loads start may rewrite every file meanwhile; what counts is
    // which preset holds the saved state.
    const struct
    {
        const char* name;
        float input;
    } expected[] = { { "A", 1.0f }, { "B", 2.0f }, { "C", 3.0f }, { "D", -6.0f } };
    // Checks all the presets and not just "D", because a save to the wrong position would show up
    // as -6 in another file or as a name that does not fit its file.
    for (const auto& e : expected)
    {
        EXPECT_EQ (storedInput (rig.preset (e.name)), e.input) << e.name;
        EXPECT_EQ (presetEntry (rig.preset (e.name), ids::presetName), e.name);
    }
    // The flag stays at 1 through the refreshes and the save that follow the load.
    EXPECT_EQ (rig.bar->presetLoaded, 1);
}

TEST (PresetBar, APresetGoneSinceTheListWasMadeIsNeitherLoadedNorWritten)
{
    PresetBarRig rig;
    writeAbc (rig);
    rig.open();
    rig.choose (2);
    rig.setInput (-6.0f);
    const auto before = rig.state();

    ASSERT_TRUE (rig.preset ("c").deleteFile());
    // The load must find the file missing before it touches the state. The list is then rebuilt,
    // and the selection goes back to "A", which the state still names.
    rig.choose (4); // "c", gone
    EXPECT_EQ (rig.state(), before);
    EXPECT_EQ (rig.itemTexts(), juce::StringArray ({ "Default", "A", "b" }));
    EXPECT_EQ (rig.box().getText(), "A");

    // Save over a preset that went away in the meantime brings nothing back.
    ASSERT_TRUE (rig.preset ("A").deleteFile());
    rig.bar->buttonClicked (&rig.bar->getSaveButton());
    EXPECT_FALSE (rig.preset ("A").exists());
    // The failed save also refreshes the list, so the vanished preset can no longer be picked. The
    // state keeps its name and its changed Input.
    EXPECT_EQ (rig.itemTexts(), juce::StringArray ({ "Default", "b" }));
    EXPECT_EQ (rig.state(), before);
}

TEST (PresetBar, TwoPresetsWithOneNameLoadTheOneSelected)
{
    PresetBarRig rig;
    rig.writePreset ("Foo", 1.0f);
    rig.writePreset ("sub/Foo", 2.0f);
    rig.open();
    ASSERT_EQ (rig.itemTexts(), juce::StringArray ({ "Default", "Foo", "Foo" }));

    // Each id in this order differs from the selection before it, so every step is a real change:
    // 1 to 3, 3 to 2, 2 to 3.
    for (const int id : { 3, 2, 3 })
    {
        // The order of two equal names is not fixed by this test; the expected value is taken from
        // whichever file the list has at that position.
        const float expected = rig.bar->getPresetFiles()[id - 1] == rig.preset ("Foo") ? 1.0f : 2.0f;
        rig.choose (id);
        // A refresh that arrives late and selects by name alone would jump to the first "Foo";
        // dispatching gives it the chance to do so before the check.
        testsupport::dispatchMessages (30);
        EXPECT_EQ (rig.box().getSelectedId(), id);
        EXPECT_FLOAT_EQ (rig.input(), expected) << id;
    }

    // A new bar over this state shows the same one of the two.
    rig.bar.reset();
    // The name fits both files, so the stored index 2 has to decide, which gives id 3.
    rig.openBar();
    EXPECT_EQ (rig.box().getSelectedId(), 3);
}

TEST (PresetBar, SaveKeepsTheOptionsTheJobWroteIntoTheFile)
{
    PresetBarRig rig;
    rig.writePreset ("A", 1.0f);
    rig.open();

    // The settings menu turns dimming off and colour-blind mode on: the jobs write every
    // file, while the live state still holds what the Default had at start-up.
    rig.proc().writeGlobalOptionToPresets (1, ids::audioDimming, ids::extraSection, 0);
    rig.proc().writeGlobalOptionToPresets (2.0, ids::colourBlind, ids::extraSection, 0);

    // The text is made by juce::var itself, so the comparison follows the way a double is written
    // into the file.
    const auto colourBlindOn = juce::var (2.0).toString();
    for (const int id : { 1, 2 })
    {
        // Selects without loading. The live state therefore keeps its outdated options, and a save
        // that simply wrote the state would put them back into the file.
        rig.box().setSelectedId (id, juce::dontSendNotification);
        rig.bar->buttonClicked (&rig.bar->getSaveButton());
        const auto file = rig.bar->getPresetFiles()[id - 1];
        EXPECT_EQ (presetEntry (file, ids::audioDimming), "1") << file.getFileName();
        EXPECT_EQ (presetEntry (file, ids::colourBlind), colourBlindOn) << file.getFileName();
    }
    // The processor's own view of the Default preset must agree with the files after both saves,
    // since new presets are given these options.
    EXPECT_EQ (rig.proc().getDefaultPresetOption (ids::audioDimming, ids::extraSection).toString(), "1");
    EXPECT_EQ (rig.proc().getDefaultPresetOption (ids::colourBlind, ids::extraSection).toString(), colourBlindOn);

    // A new preset takes them from the Default preset.
    rig.saveAs (rig.documents.presets().getChildFile ("New"));
    EXPECT_EQ (presetEntry (rig.preset ("New"), ids::audioDimming), "1");
    EXPECT_EQ (presetEntry (rig.preset ("New"), ids::colourBlind), colourBlindOn);
    // The option has to replace the entry copied from the live state; adding a second one with the
    // same id would leave it open which of them a reader finds.
    EXPECT_EQ (testsupport::countEntries (*readPreset (rig.preset ("New")), ids::colourBlind), 1);
}

TEST (PresetBar, SaveAsGivesTheChosenNameThePresetExtension)
{
    struct Case
    {
        const char* chosen;
        const char* saved;
    };
    // The preset extension is recognised in any case and written in its standard form. Any other
    // ending belongs to the name: "My.Preset" becomes "My.Preset.R573Preset", not "My.R573Preset".
    const Case cases[] = { { "Bar", "Bar" },
                           { "Bar2.R573Preset", "Bar2" },
                           { "Bar3.r573preset", "Bar3" },
                           { "My.Preset", "My.Preset" },
                           { "sub/Deep", "sub/Deep" } };
    for (const auto& c : cases)
    {
        // A fresh folder for each case lets the count of two files below hold: the Default and the
        // new preset. A third would mean that a file was also left under the name as chosen.
        PresetBarRig rig;
        rig.open();
        rig.documents.presets().getChildFile ("sub").createDirectory();
        rig.saveAs (rig.documents.presets().getChildFile (c.chosen));

        const auto file = rig.preset (c.saved);
        ASSERT_TRUE (file.existsAsFile()) << c.chosen;
        // The list is rebuilt by the save, so the new preset's position is looked up. The selected
        // id must be that position plus one and the stored index the position itself.
        const int index = rig.bar->getPresetFiles().indexOf (file);
        ASSERT_GE (index, 0) << c.chosen;
        EXPECT_EQ (rig.box().getSelectedId(), index + 1) << c.chosen;
        EXPECT_EQ (rig.box().getText(), PresetFolder::getBaseName (file)) << c.chosen;
        EXPECT_EQ (rig.entry (ids::presetName).toString(), PresetFolder::getBaseName (file)) << c.chosen;
        EXPECT_EQ (static_cast<int> (rig.entry (ids::presetIndex)), index) << c.chosen;
        EXPECT_EQ (rig.documents.presets().findChildFiles (juce::File::findFiles, true).size(), 2) << c.chosen;
        EXPECT_EQ (rig.chooserStart, rig.documents.presets());
        EXPECT_EQ (rig.chooserPattern, "*.R573Preset");
    }
}

TEST (PresetBar, SaveAsOutsideTheFolderNeverLoadsThePresetOfThatNameInside)
{
    PresetBarRig rig;
    rig.writePreset ("Foo", 1.0f);
    rig.open();
    const auto inside = fileBytes (rig.preset ("Foo"));
    rig.setInput (-4.0f);

    // The list has been opened before: a selection change would load.
    rig.bar->getComboLAF().loadArmed = 1;
    const auto outside = rig.documents.outside().getChildFile ("Foo.R573Preset");
    // The box has to show "Foo" for the file outside, although the list has an item of that name.
    // Selecting this item while the list is armed would load the inside preset and turn Input from
    // -4 into 1.
    rig.saveAs (outside);
    testsupport::dispatchMessages (50);

    ASSERT_TRUE (outside.existsAsFile());
    EXPECT_EQ (presetEntry (outside, ids::presetName), "Foo");
    EXPECT_FLOAT_EQ (rig.input(), -4.0f);
    EXPECT_EQ (fileBytes (rig.preset ("Foo")), inside);
    EXPECT_EQ (rig.box().getText(), "Foo");
    EXPECT_FALSE (rig.proc().isStateChangedFlagSet());
}

TEST (PresetBar, SaveAsIntoAFolderThatCannotBeWrittenWarnsAndKeepsTheState)
{
    PresetBarRig rig;
    rig.open();
    // Set before the snapshot, so a failed save that cleared the mark would differ from it.
    rig.setEntry (ids::redDotState, 1);
    const auto before = rig.state();

    const auto folder = rig.documents.outside().getChildFile ("locked");
    folder.createDirectory();
    // Declared after the rig, so it is destroyed first and the folder is writable again before the
    // rig's documents folder goes.
    testsupport::UnwritableFolder locked (folder);
    if (!locked.ok)
        GTEST_SKIP() << "no way to make a folder unwritable here";

    rig.saveAs (folder.getChildFile ("Nope"));

    ASSERT_EQ (rig.warnings.size(), 1u);
    EXPECT_EQ (rig.warnings[0].first, "Error whilst saving");
    EXPECT_EQ (rig.warnings[0].second, "Couldn't write to the specified file!");
    EXPECT_EQ (rig.state(), before);
    EXPECT_EQ (static_cast<int> (rig.entry (ids::redDotState)), 1);
}

TEST (PresetBar, SaveOverAPresetThatMayNotBeWrittenWarnsAndKeepsTheMark)
{
    // Three reasons for Save to refuse a file: its own permission, that of its folder, and content
    // in a form it does not rewrite.
    enum Lock
    {
        readOnlyFile,
        unwritableFolder,
        notThisSystemsFile
    };
    for (const auto lock : { readOnlyFile, unwritableFolder, notThisSystemsFile })
    {
        PresetBarRig rig;
        // In the last case nothing is locked. The file has an entry with a nested element, and
        // Save must leave such a file byte for byte as it is.
        const auto file = rig.writePreset (
            "sub/A", 1.0f,
            lock == notThisSystemsFile ? "<EXTRA id=\"later\" value=\"1\"><NESTED/></EXTRA>" : juce::String());
        if (lock == readOnlyFile)
            file.setReadOnly (true);
        rig.open();
        rig.choose (2);
        rig.setEntry (ids::redDotState, 1);
        // The load has just set this to 1. Cleared here, it would show a failed save that reports
        // itself as done.
        rig.bar->presetLoaded = 0;
        // Read after choose() has waited for the option jobs, so no background write can change
        // the bytes between here and the comparison.
        const auto bytes = fileBytes (file);

        std::unique_ptr<testsupport::UnwritableFolder> folder;
        if (lock == unwritableFolder)
        {
            // Locked this late because opening and choosing have jobs that write to the presets.
            // The lock covers the subfolder that holds the file, not the whole presets folder.
            folder = std::make_unique<testsupport::UnwritableFolder> (file.getParentDirectory());
            if (!folder->ok)
                continue; // no way to make a folder unwritable here
        }

        rig.bar->buttonClicked (&rig.bar->getSaveButton());

        ASSERT_EQ (rig.warnings.size(), 1u) << lock;
        EXPECT_EQ (rig.warnings[0].first, "Error whilst saving") << lock;
        EXPECT_EQ (rig.warnings[0].second, "Couldn't write to the specified file!") << lock;
        EXPECT_EQ (static_cast<int> (rig.entry (ids::redDotState)), 1) << lock;
        EXPECT_EQ (rig.bar->presetLoaded, 0) << lock;
        EXPECT_EQ (fileBytes (file), bytes) << lock;
        // Both locks are undone before the rig leaves scope at the end of the pass, so closing it
        // finds ordinary files and folders.
        folder.reset();
        file.setReadOnly (false);
    }
}

TEST (PresetBar, CancellingSaveAsChangesNothing)
{
    PresetBarRig rig;
    writeAbc (rig);
    rig.open();
    rig.choose (3);
    rig.setEntry (ids::redDotState, 1);
    const auto state = rig.state();
    juce::Array<juce::MemoryBlock> files;
    for (const auto& f : rig.bar->getPresetFiles())
        files.add (fileBytes (f));

    // An empty juce::File is the chooser's answer for a cancel. It must be caught before a name or
    // an extension is made from it.
    rig.saveAs (juce::File());

    EXPECT_EQ (rig.state(), state);
    for (int i = 0; i < files.size(); ++i)
        EXPECT_EQ (fileBytes (rig.bar->getPresetFiles()[i]), files[i]);
    // The Default and the three presets; a fifth file would mean that the cancelled save had
    // written something.
    EXPECT_EQ (rig.documents.presets().findChildFiles (juce::File::findFiles, true).size(), 4);
    EXPECT_EQ (rig.box().getSelectedId(), 3);
    EXPECT_TRUE (rig.warnings.empty());
}

TEST (PresetBar, AHiddenNameIsNeverSaved)
{
    // Listings delete hidden preset files as leftovers of interrupted writes.
    PresetBarRig rig;
    rig.open();
    // The name would become ".secret.R573Preset", which the next listing would delete. It is
    // refused with a warning, so the user does not lose the preset silently.
    rig.saveAs (rig.documents.presets().getChildFile (".secret"));
    EXPECT_FALSE (rig.documents.presets().getChildFile (".secret.R573Preset").exists());
    EXPECT_EQ (rig.warnings.size(), 1u);
}

TEST (PresetBar, SaveWithNothingSelectedChangesNothing)
{
    PresetBarRig rig;
    rig.open();
    const auto bare = testsupport::blobFromXml (testsupport::presetWithInput (1.5f));
    rig.proc().setStateInformation (bare.getData(), static_cast<int> (bare.getSize()));
    rig.bar->refreshPresetList();
    ASSERT_EQ (rig.box().getSelectedId(), 0);
    const auto before = rig.state();
    const auto defaultBytes = fileBytes (rig.preset ("Default"));

    // With id 0 the position would be -1, which is no file. The save must stop there and not fall
    // back to the Default, whose bytes are compared for that reason.
    rig.bar->buttonClicked (&rig.bar->getSaveButton());
    EXPECT_EQ (rig.state(), before);
    EXPECT_EQ (fileBytes (rig.preset ("Default")), defaultBytes);
}

TEST (PresetBar, ChoosingTheSelectedPresetAgainReloadsIt)
{
    PresetBarRig rig;
    writeAbc (rig);
    rig.open();
    rig.choose (2);
    rig.setInput (-9.0f);

    // The list's change callback gave the selected item an action; the popup runs it
    // when that item is chosen again.
    juce::PopupMenu::Item* chosen = nullptr;
    // The iterator also enters submenus. The pointer kept from it refers to the item inside the
    // box's own menu, so it is used while that menu is unchanged.
    for (juce::PopupMenu::MenuItemIterator it (*rig.box().getRootMenu(), true); it.next();)
    {
        if (it.getItem().itemID == 2)
            chosen = &it.getItem();
        else
            EXPECT_EQ (it.getItem().action, nullptr);
    }
    ASSERT_NE (chosen, nullptr);
    ASSERT_NE (chosen->action, nullptr);
    // A combo box sends no change when the id it already has is selected again, so without this
    // action a second choice of "A" would leave Input at -9.
    chosen->action();
    EXPECT_FLOAT_EQ (rig.input(), 1.0f);

    // Stepping moves the action along with the selection.
    rig.bar->buttonClicked (&rig.bar->getNextButton());
    // Next went from 2 to 3. Item 2 must have lost its action and item 3 gained one, or the list
    // would reload a preset that is no longer selected.
    for (juce::PopupMenu::MenuItemIterator it (*rig.box().getRootMenu(), true); it.next();)
        EXPECT_EQ (it.getItem().action != nullptr, it.getItem().itemID == 3) << it.getItem().itemID;
}

TEST (PresetBar, CallbacksArrivingAfterTheBarClosedDoNothing)
{
    PresetBarRig rig;
    writeAbc (rig);
    rig.open();
    rig.choose (2);

    // A copy of the action, because the menu and its items are destroyed together with the bar.
    // The chooser's callback is moved out of the rig for the same kind of late call.
    std::function<void()> itemAction;
    for (juce::PopupMenu::MenuItemIterator it (*rig.box().getRootMenu(), true); it.next();)
        if (it.getItem().itemID == 2)
            itemAction = it.getItem().action;
    ASSERT_NE (itemAction, nullptr);

    rig.bar->buttonClicked (&rig.bar->getSaveAsButton());
    auto chooserDone = std::move (rig.pendingChoice);
    ASSERT_NE (chooserDone, nullptr);

    // The editor closes while the chooser and the list are open.
    rig.bar.reset();
    rig.setInput (-9.0f);
    // Both callbacks were made by a bar that no longer exists. They have to notice this before
    // they use it, since the processor and the folder are still there and a save or a load would
    // show.
    chooserDone (rig.documents.presets().getChildFile ("Late"));
    itemAction();

    EXPECT_FALSE (rig.preset ("Late").exists());
    EXPECT_FLOAT_EQ (rig.input(), -9.0f);
}

TEST (PresetBar, TheListsTextColourIsSetBeforeItIsFirstPainted)
{
    PresetBarRig rig;
    rig.open();
    // The combo box keeps its text in a label, its first child. The pointer is kept to see later
    // whether painting replaced it.
    auto* label = dynamic_cast<juce::Label*> (rig.box().getChildComponent (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colours::black);

    // Painted twice, so a change made during the first paint would have taken effect by the
    // second.
    testsupport::paintComponent (*rig.bar);
    testsupport::paintComponent (*rig.bar);
    // Painting rebuilt nothing: the same label shows the name, in black.
    ASSERT_EQ (rig.box().getChildComponent (0), label);
    EXPECT_EQ (label->getText(), "Default");
}

TEST (PresetBar, LayoutFollowsTheBarsGrid)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> save, previous, box, next, saveAs;
    };
    // The second case is half the design size, so the edges are halved: the box goes from 100 and
    // 250 to 50 and 125. Next would start at 176.5 and lands on 176.
    const Case cases[] = {
        { 450, 38, { 0, 0, 70, 38 }, { 76, 0, 22, 38 }, { 100, 0, 250, 38 }, { 353, 0, 22, 38 }, { 380, 0, 70, 38 } },
        { 225, 19, { 0, 0, 35, 19 }, { 38, 0, 11, 19 }, { 50, 0, 125, 19 }, { 176, 0, 11, 19 }, { 190, 0, 35, 19 } },
    };
    PresetBarRig rig;
    rig.open();
    for (const auto& c : cases)
    {
        rig.bar->setSize (c.width, c.height);
        EXPECT_EQ (rig.bar->getSaveButton().getBounds(), c.save) << c.width;
        EXPECT_EQ (rig.bar->getPreviousButton().getBounds(), c.previous) << c.width;
        EXPECT_EQ (rig.box().getBounds(), c.box) << c.width;
        EXPECT_EQ (rig.bar->getNextButton().getBounds(), c.next) << c.width;
        EXPECT_EQ (rig.bar->getSaveAsButton().getBounds(), c.saveAs) << c.width;
    }
    // After the bar was resized to 225 by 19 the design size must still be the original one, as it
    // is the base for the scale.
    EXPECT_EQ (rig.bar->designSize.width, 450.0f);
    EXPECT_EQ (rig.bar->designSize.height, 38.0f);
}

TEST (PresetBar, TheRedDotShowsTheMarkAndIsRedrawnOnlyWhenItChanges)
{
    PresetBarRig rig;
    rig.open();
    auto& bar = *rig.bar;
    // A hidden component ignores repaint requests, so nothing would be counted without this.
    bar.setVisible (true);
    auto& repaints = testsupport::RepaintCounter::installOn (bar);

    // The pixel at (3, 3) lies inside the dot's 9 by 9 area. The limits leave room for blending at
    // the dot's edge while still ruling out other colours.
    const auto isRed = [] (const juce::Image& image)
    {
        const auto c = image.getPixelAt (3, 3);
        return c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60;
    };

    EXPECT_FALSE (isRed (testsupport::paintComponent (bar)));
    // Discards the requests made while setting up, so the counts below start with the first tick.
    repaints.count = 0;
    bar.timerCallback (PresetManagerGui::redDotTimer);
    EXPECT_EQ (repaints.count, 0);

    rig.setEntry (ids::redDotState, 1);
    bar.timerCallback (PresetManagerGui::redDotTimer);
    EXPECT_EQ (repaints.count, 1);
    EXPECT_TRUE (isRed (testsupport::paintComponent (bar)));
    // The mark is unchanged since the previous tick, so the count must stay at 1; repainting on
    // every tick would cost time for nothing.
    bar.timerCallback (PresetManagerGui::redDotTimer);
    EXPECT_EQ (repaints.count, 1);

    bar.clearRedDot();
    bar.timerCallback (PresetManagerGui::redDotTimer);
    // Clearing the mark and the tick after it may add one repaint between them, not one each.
    EXPECT_EQ (repaints.count, 2);
    EXPECT_FALSE (isRed (testsupport::paintComponent (bar)));
    EXPECT_EQ (bar.getRedDotArea(), juce::Rectangle<float> (0.0f, 0.0f, 9.0f, 9.0f));
}

TEST (PresetBar, TheButtonsHaveTheirStylesAndATenthOfASecondRelease)
{
    PresetBarRig rig;
    rig.open();
    auto& bar = *rig.bar;
    const struct
    {
        LAFs::ButtonLAF* laf;
        int style;
    } looks[] = {
        { &bar.getSaveLAF(), 25 }, { &bar.getSaveAsLAF(), 26 }, { &bar.getPreviousLAF(), 27 }, { &bar.getNextLAF(), 28 }
    };
    for (const auto& look : looks)
    {
        EXPECT_EQ (look.laf->getStyle(), look.style);
        EXPECT_EQ (look.laf->releaseTimeMs, PresetManagerGui::buttonReleaseMs);
    }
    // Compares addresses: the button has to use the bar's own look object, as an equal style in a
    // different object would not receive the settings checked above.
    EXPECT_EQ (&bar.getSaveButton().getLookAndFeel(), static_cast<juce::LookAndFeel*> (&bar.getSaveLAF()));
    EXPECT_EQ (&bar.getNextButton().getLookAndFeel(), static_cast<juce::LookAndFeel*> (&bar.getNextLAF()));
}
