/*
 * Builds the settings menu without showing it and compares its items, then drives the option
 * functions behind it against a real processor. In the option tests a toggle or a store changes
 * the live value at once, and jobs on the processor's pool bring the preset files up to date
 * later, so a test drains the pool before it reads a file. The preset folder is a scoped one,
 * declared ahead of the processors so that it outlives them and their jobs. Two options live in
 * module-wide globals, and the tests that write those hold a guard.
 */
#include "editor/SettingsMenu.h"
#include "editor/SettingsOptions.h"
#include "processor/Identifiers.h"
#include "processor/ModuleGlobals.h"
#include "processor/PluginProcessor.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/PresetTestFolder.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace testsupport;

namespace
{
// Keeps the module-wide options as they were before the test.
struct ModuleOptionsGuard
{
    // Runs as well when a failed ASSERT leaves the test early, so a changed option can't leak into
    // the next test.
    ~ModuleOptionsGuard()
    {
        globalColorblindMode.store (colourBlind);
        globalHissDim.store (hissDim);
    }
    // These initialisers take the snapshot, so the guard has to be declared before the first store
    // to either global.
    float colourBlind = globalColorblindMode.load();
    float hissDim = globalHissDim.load();
};

// Blocks until the pool has no jobs left, because the preset files are written there and not by
// the call that changes an option.
void waitForJobs (juce::ThreadPool& pool)
{
    // Gives up after 2000 sleeps of 5 ms, about ten seconds, without reporting it: a stuck job
    // then shows as a failed check in the caller rather than a hang.
    for (int i = 0; i < 2000 && pool.getNumJobs() > 0; ++i)
        juce::Thread::sleep (5);
}

// Filled by position from brace lists, so the order of the fields matters.
struct Entry
{
    int id;
    juce::String text;
    juce::String path; // the submenus above the item, joined by " > "
};

// Every item of a menu in menu order with the submenus it sits in.
void collect (const juce::PopupMenu& menu, const juce::String& path, std::vector<Entry>& out,
              std::vector<juce::String>& submenus)
{
    // The iterator stays on one level by default. The descent is done by hand, since only then is
    // the path above an item known.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
        {
            // At the top level the path is the bare text, "User Guide"; one level down it becomes
            // "User Guide > Print Mode".
            const auto inner = path.isEmpty() ? item.text : path + " > " + item.text;
            // Recorded before its contents are visited, so a parent comes ahead of its children in
            // the list.
            submenus.push_back (inner);
            collect (*item.subMenu, inner, out, submenus);
        }
        else
        {
            out.push_back ({ item.itemID, item.text, path });
        }
    }
}

// An id that isn't in the menu counts as unticked; that the items exist is checked by the menu
// order test.
bool isTicked (const juce::PopupMenu& menu, int id)
{
    const auto* item = SettingsMenu::findItem (menu, id);
    return item != nullptr && item->isTicked;
}

// Takes the name without its extension, which is appended here.
juce::File presetFile (const ScopedDocumentsFolder& docs, const char* name)
{
    return docs.presets().getChildFile (juce::String (name) + ids::presetExtension);
}
} // namespace

TEST (SettingsMenu, ItemsIdsTextsAndSubmenusInMenuOrder)
{
    // Empty braces give default ticks; this test looks at ids, texts and places only.
    const auto menu = SettingsMenu::build ({});
    std::vector<Entry> items;
    std::vector<juce::String> submenus;
    collect (menu, {}, items, submenus);

    const std::vector<Entry> expected {
        { 1, "About", "" },
        { 4, "English", "User Guide > Print Mode" },
        { 6, "German", "User Guide > Print Mode" },
        { 8, "Japanese", "User Guide > Print Mode" },
        { 11, "English", "User Guide > Dark Mode" },
        { 13, "German", "User Guide > Dark Mode" },
        { 15, "Japanese", "User Guide > Dark Mode" },
        { 17, "Set Default Size", "" },
        { 18, "Audio Dimming Transition", "" },
        { 19, "Hiss Dim", "" },
        { 20, "Colorblind Mode", "" },
        { 21, "Modern", "VU Theme" },
        { 22, "Classic ", "VU Theme" }, // the trailing blank is part of the name
    };
    // Has to stop the test on a mismatch, since the loop below indexes both lists by the expected
    // size.
    ASSERT_EQ (items.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (items[i].id, expected[i].id) << i;
        EXPECT_EQ (items[i].text, expected[i].text) << i;
        EXPECT_EQ (items[i].path, expected[i].path) << i;
    }
    EXPECT_EQ (submenus, (std::vector<juce::String> { "User Guide", "User Guide > Print Mode", "User Guide > Dark Mode",
                                                      "VU Theme" }));

    // The second argument makes this iterator go into the submenus too, so the guide and theme
    // items are covered.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        EXPECT_TRUE (it.getItem().isEnabled) << it.getItem().text;
}

TEST (SettingsMenu, TicksFollowWhatTheyAreGiven)
{
    struct Case
    {
        SettingsMenu::Ticks ticks;
        bool dimming, hiss, colourBlind, modern, classic;
    };
    // Theme 0 ticks Modern, while 1 and the out-of-range 7 both tick Classic, so each row has
    // exactly one theme ticked.
    const Case cases[] = {
        { { true, false, false, 0 }, true, false, false, true, false },
        { { false, true, true, 1 }, false, true, true, false, true },
        { { false, false, false, 7 }, false, false, false, false, true },
    };
    for (const auto& c : cases)
    {
        const auto menu = SettingsMenu::build (c.ticks);
        EXPECT_EQ (isTicked (menu, SettingsMenu::audioDimming), c.dimming);
        EXPECT_EQ (isTicked (menu, SettingsMenu::hissDim), c.hiss);
        EXPECT_EQ (isTicked (menu, SettingsMenu::colourBlindMode), c.colourBlind);
        EXPECT_EQ (isTicked (menu, SettingsMenu::themeModern), c.modern);
        EXPECT_EQ (isTicked (menu, SettingsMenu::themeClassic), c.classic);
        // About, the six guides and the default size are plain commands and stay unticked whatever
        // the ticks say.
        for (int plain : { 1, 4, 6, 8, 11, 13, 15, 17 })
            EXPECT_FALSE (isTicked (menu, plain)) << plain;
    }
}

TEST (SettingsOptions, TicksReadTheProcessorTheModuleAndTheState)
{
    ModuleOptionsGuard guard;
    ScopedDocumentsFolder docs;
    PluginProcessor p;

    struct Case
    {
        float hissDim, colourBlind;
        juce::var theme;
        bool hiss, blind;
        // Counted from 0 like the menu's themes, while the state counts from 1: a stored 2 is
        // expected back as 1.
        int expectedTheme;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The rows share one processor, so a stored theme stays until the next row replaces it. The
    // void row has to come first to see a state without an entry.
    const Case cases[] = {
        { 0.0f, 0.0f, juce::var(), false, false, 0 }, // theme never set
        { 1.0f, 1.0f, 2, true, true, 1 },             // "Classic "
        { 0.6f, 1.9f, 1, false, true, 0 },            // whole parts: 0 and 1
        { nan, nan, "garbage", false, false, 0 },     // not numbers read as off
        { -1.0f, 0.0f, 0, true, false, 0 },           // "0" is never set, which is Modern
    };
    for (const auto& c : cases)
    {
        globalHissDim.store (c.hissDim);
        globalColorblindMode.store (c.colourBlind);
        if (!c.theme.isVoid())
            p.setStateTreeValue (c.theme, ids::meterTheme, ids::extraSection);
        const auto ticks = SettingsOptions::ticksFor (p);
        EXPECT_EQ (ticks.hissDim, c.hiss) << c.hissDim;
        EXPECT_EQ (ticks.colourBlindMode, c.blind) << c.colourBlind;
        EXPECT_EQ (ticks.meterTheme, c.expectedTheme) << c.theme.toString();
    }
}

// The item ticks and turns over from the processor's own value. The preset files follow
// through a job, later, and may not follow at all: read from them, a missing or unwritable
// Default preset left the item always ticked and every choice turning dimming off.
TEST (SettingsOptions, AudioDimmingTicksAndTogglesFromTheProcessorEvenWithoutADefaultPreset)
{
    ScopedDocumentsFolder docs;
    PreparedProcessor prepared;
    auto& p = prepared.processor;
    // Lets the jobs queued so far finish while the folder still exists, so that none of them is at
    // work when it is deleted.
    waitForJobs (p.getPool());
    ASSERT_TRUE (SettingsOptions::ticksFor (p).audioDimming); // on by default

    // The folder goes away: nothing can read or write the options any more.
    docs.presets().deleteRecursively();
    ASSERT_FALSE (docs.presets().exists());

    // Read straight after the call with no wait, so the value must have changed on the calling
    // thread.
    SettingsOptions::toggleAudioDimming (p);
    EXPECT_EQ (p.getAudioDimming(), 0.0f);
    EXPECT_FALSE (SettingsOptions::ticksFor (p).audioDimming);
    EXPECT_TRUE (p.isStateChangedFlagSet());

    // At once again, before any job could have run: back on.
    SettingsOptions::toggleAudioDimming (p);
    EXPECT_EQ (p.getAudioDimming(), 1.0f);
    EXPECT_TRUE (SettingsOptions::ticksFor (p).audioDimming);
    // The jobs of both toggles now run without a folder, and that must leave the processor's value
    // alone.
    waitForJobs (p.getPool());
    EXPECT_EQ (p.getAudioDimming(), 1.0f);
}

TEST (SettingsOptions, AudioDimmingReachesEveryPresetFileAfterThePoolDrains)
{
    ScopedDocumentsFolder docs;
    PreparedProcessor prepared;
    auto& p = prepared.processor;
    // A second preset without a dimming entry, to show that the option is added to files other
    // than the Default.
    writePreset (presetFile (docs, "Other"), "<R573><EXTRA id=\"qx_r573_presetname\" value=\"Other\"/></R573>");
    waitForJobs (p.getPool());

    // No entry in the Default: ticked; choosing it writes 1 (off) everywhere.
    ASSERT_EQ (p.getDefaultPresetOption (ids::audioDimming, ids::extraSection), juce::var (-1));
    // The files hold 1 for off and 2 for on, while the processor holds 0.0 and 1.0.
    SettingsOptions::toggleAudioDimming (p);
    waitForJobs (p.getPool());
    for (const char* name : { "Default", "Other" })
    {
        const auto doc = readPreset (presetFile (docs, name));
        // The document is dereferenced on the next line, so an unreadable file has to end the test
        // here.
        ASSERT_NE (doc, nullptr) << name;
        EXPECT_EQ (entryValue (*doc, ids::audioDimming), "1") << name;
    }
    EXPECT_EQ (p.getAudioDimming(), 0.0f);
    // Not a state entry: a project does not carry it.
    EXPECT_EQ (p.getStateTreeValue (ids::audioDimming, ids::extraSection).toString(),
               PluginProcessor::missingStateValue);

    SettingsOptions::toggleAudioDimming (p);
    waitForJobs (p.getPool());
    for (const char* name : { "Default", "Other" })
        EXPECT_EQ (entryValue (*readPreset (presetFile (docs, name)), ids::audioDimming), "2") << name;

    // A new instance reads it from the Default when it prepares.
    SettingsOptions::toggleAudioDimming (p);
    // The Default must already hold 1 when the second instance prepares, or that instance could
    // read the older 2.
    waitForJobs (p.getPool());
    PreparedProcessor second;
    EXPECT_EQ (second->getAudioDimming(), 0.0f);
    // The second instance has a pool of its own, drained here while the folder is still there.
    waitForJobs (second->getPool());
}

TEST (SettingsOptions, ColourBlindModeFlipsForTheModuleAndReachesEveryPresetFile)
{
    ModuleOptionsGuard guard;
    ScopedDocumentsFolder docs;
    PreparedProcessor prepared;
    auto& p = prepared.processor;
    writePreset (presetFile (docs, "Other"), "<R573><EXTRA id=\"qx_r573_presetname\" value=\"Other\"/></R573>");
    waitForJobs (p.getPool());
    // It is never toggled itself; it sees the change through the shared global.
    PluginProcessor other; // another instance in the module

    struct Step
    {
        float before;
        float after;
        double stored;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Zero flips to 1 and the other start values, NaN included, go to 0. The stored number is the
    // new value plus one: 0 becomes 1 and is stored as 2, 3 becomes 0 and is stored as 1.
    const Step steps[] = { { 0.0f, 1.0f, 2.0 }, { 1.0f, 0.0f, 1.0 }, { nan, 0.0f, 1.0 }, { 3.0f, 0.0f, 1.0 } };
    for (const auto& step : steps)
    {
        globalColorblindMode.store (step.before);
        SettingsOptions::toggleColourBlindMode (p);
        EXPECT_EQ (globalColorblindMode.load(), step.after) << step.before;
        EXPECT_EQ (SettingsOptions::ticksFor (other).colourBlindMode, step.after != 0.0f);
        waitForJobs (p.getPool());
        // The expected text is made from a double, so it has whatever form JUCE gives a double,
        // unlike the plain "1" and "2" of the dimming entry.
        for (const char* name : { "Default", "Other" })
            EXPECT_EQ (entryValue (*readPreset (presetFile (docs, name)), ids::colourBlind),
                       juce::var (step.stored).toString())
                << name << " " << step.before;
        EXPECT_EQ (p.getDefaultPresetOption (ids::colourBlind, ids::extraSection).toString(),
                   juce::var (step.stored).toString());
    }
}

TEST (SettingsOptions, MeterThemeGoesIntoTheStateAndEveryPresetFile)
{
    ScopedDocumentsFolder docs;
    PreparedProcessor prepared;
    auto& p = prepared.processor;
    writePreset (presetFile (docs, "Other"), "<R573><EXTRA id=\"qx_r573_presetname\" value=\"Other\"/></R573>");
    waitForJobs (p.getPool());
    ASSERT_EQ (SettingsOptions::meterThemeOf (p), 0);

    // Goes there, back and there again, so a return to 0 is covered and the last round leaves
    // theme 1 for the restore below.
    for (int theme : { 1, 0, 1 })
    {
        SettingsOptions::storeMeterTheme (p, theme);
        EXPECT_EQ (SettingsOptions::meterThemeOf (p), theme);
        // The state holds the theme plus one and is checked before the drain, as it must not
        // depend on the file jobs.
        EXPECT_EQ (static_cast<int> (p.getStateTreeValue (ids::meterTheme, ids::extraSection)), theme + 1);
        waitForJobs (p.getPool());
        for (const char* name : { "Default", "Other" })
            EXPECT_EQ (entryValue (*readPreset (presetFile (docs, name)), ids::meterTheme), juce::String (theme + 1))
                << name;
    }

    // The state carries it: it comes back with a project.
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    PluginProcessor restored;
    // The size is cast because setStateInformation takes an int.
    restored.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    EXPECT_EQ (SettingsOptions::meterThemeOf (restored), 1);
}
