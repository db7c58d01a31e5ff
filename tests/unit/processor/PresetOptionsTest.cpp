/*
 * Runs a PluginProcessor against a scratch documents folder and checks how options kept as id and
 * value entries in preset files are looked up, edited and spread over the folder. Each test opens
 * the folder before the processor, because constructing the processor uses the Default preset
 * there. Single lookups and edits touch the Default alone, while the folder-wide writer runs
 * either directly on the test thread or as jobs on the processor's pool. Tests that queue jobs
 * drain that pool before reading files. The preset file lock and the two global option values are
 * shared by all processors in the module, so tests that change them put them back.
 */
#include "processor/PluginProcessor.h"
#include "processor/SetGlobalOptionJob.h"
#include "tests/support/PresetTestFolder.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <thread>

using namespace testsupport;

namespace
{
// Plain concatenation with no XML escaping, so neither argument may contain quotes, ampersands or
// angle brackets.
juce::String extra (const juce::String& id, const juce::String& value)
{
    return "<EXTRA id=\"" + id + "\" value=\"" + value + "\"/>";
}

// Waits for the pool to run dry; the cap only keeps a broken build from hanging.
void waitForJobs (juce::ThreadPool& pool)
{
    // At most 2000 sleeps of 5 ms, about 10 seconds. Running out of time is not reported here; it
    // shows as a failed expectation in the caller.
    for (int i = 0; i < 2000 && pool.getNumJobs() > 0; ++i)
        juce::Thread::sleep (5);
}

// Only builds the path, so it also serves for a Default that has been deleted.
juce::File defaultFile (const ScopedDocumentsFolder& docs)
{
    return docs.presets().getChildFile ("Default.R573Preset");
}

// Restores the module-wide options that preparing a processor writes.
struct ModuleOptionsGuard
{
    // The member initialisers below take the values when the guard is constructed, so it has to be
    // declared before a processor is prepared. Declared first in a test, it is also destroyed
    // last, after the processor has gone.
    ~ModuleOptionsGuard()
    {
        globalColorblindMode.store (colourBlind);
        globalHissDim.store (hissDim);
    }
    float colourBlind = globalColorblindMode.load();
    float hissDim = globalHissDim.load();
};
} // namespace

TEST (DefaultPresetOption, MissingEntryAnswersIntegerMinusOne)
{
    ScopedDocumentsFolder docs;
    PluginProcessor p;

    const auto v = p.getDefaultPresetOption ("qx_r573_wwidth", "EXTRA");
    // Stored values come back as strings, so the integer type is what tells a missing entry from
    // one whose text happens to be "-1".
    EXPECT_TRUE (v.isInt());
    EXPECT_EQ (static_cast<int> (v), -1);

    // No preset file at all answers the same.
    defaultFile (docs).deleteFile();
    EXPECT_EQ (p.getDefaultPresetOption ("qx_r573_presetname", "EXTRA"), juce::var (-1));
}

TEST (DefaultPresetOption, SetterAppendsThenEditsInPlace)
{
    ScopedDocumentsFolder docs;
    PluginProcessor p;
    const auto file = defaultFile (docs);
    // The count doubles as the index of the next appended child: with 12 children before, the new
    // entry is child 12 and the count becomes 13.
    const int before = readPreset (file)->getNumChildElements();

    p.setDefaultPresetOption (1400, "qx_r573_wwidth", "EXTRA");
    auto doc = readPreset (file);
    ASSERT_NE (doc, nullptr);
    ASSERT_EQ (doc->getNumChildElements(), before + 1);
    const auto* last = doc->getChildElement (before);
    EXPECT_EQ (last->getTagName(), "EXTRA");
    ASSERT_EQ (last->getNumAttributes(), 2);
    EXPECT_EQ (last->getAttributeName (0), "id");
    EXPECT_EQ (last->getAttributeValue (0), "qx_r573_wwidth");
    EXPECT_EQ (last->getAttributeName (1), "value");
    EXPECT_EQ (last->getAttributeValue (1), "1400");

    // The id exists by now, so the child count must stay at before + 1 and only the value may
    // change.
    p.setDefaultPresetOption (1200, "qx_r573_wwidth", "EXTRA");
    doc = readPreset (file);
    EXPECT_EQ (doc->getNumChildElements(), before + 1);
    EXPECT_EQ (countEntries (*doc, "qx_r573_wwidth"), 1);

    const auto v = p.getDefaultPresetOption ("qx_r573_wwidth", "EXTRA");
    EXPECT_TRUE (v.isString());
    EXPECT_EQ (v.toString(), "1200");

    // Values are stored as the var's text.
    p.setDefaultPresetOption (2.0, "qx_r573_xpndfx_btn", "EXTRA");
    // The expected text comes from juce::var itself, so the check does not depend on how JUCE
    // prints a double.
    EXPECT_EQ (p.getDefaultPresetOption ("qx_r573_xpndfx_btn", "EXTRA").toString(), juce::var (2.0).toString());
}

TEST (DefaultPresetOption, EntriesMatchTheSectionInAnyCaseAndTheIdExactly)
{
    ScopedDocumentsFolder docs;
    // Written before the processor exists, so that it starts with this Default. The first entry
    // varies only the case of the tag, the second only the case of the id.
    writePreset (defaultFile (docs), "<R573><extra id=\"qx_r573_wwidth\" value=\"900\"/>"
                                     "<EXTRA id=\"QX_R573_XPNDFX_BTN\" value=\"2\"/></R573>");
    PluginProcessor p;

    EXPECT_EQ (p.getDefaultPresetOption ("qx_r573_wwidth", "EXTRA"), juce::var ("900"));
    EXPECT_EQ (p.getDefaultPresetOption ("qx_r573_xpndfx_btn", "EXTRA"), juce::var (-1));

    // An id that differs only in case counts as missing, so the setter appends a second entry and
    // leaves the upper-case one as it was.
    p.setDefaultPresetOption (1, "qx_r573_xpndfx_btn", "EXTRA");
    auto doc = readPreset (defaultFile (docs));
    EXPECT_EQ (countEntries (*doc, "qx_r573_xpndfx_btn"), 1);
    EXPECT_EQ (countEntries (*doc, "QX_R573_XPNDFX_BTN"), 1);
}

TEST (DefaultPresetOption, SetterWritesNothingWithoutADefault)
{
    ScopedDocumentsFolder docs;
    PluginProcessor p;
    // The constructor has already provided a Default, so it must be deleted after the processor is
    // built.
    defaultFile (docs).deleteFile();
    const auto other =
        writePreset (docs.presets().getChildFile ("Other.R573Preset"), "<R573>" + extra ("a", "1") + "</R573>");
    const auto bytes = fileBytes (other);

    p.setDefaultPresetOption (1400, "qx_r573_wwidth", "EXTRA");

    // The setter neither falls back to another preset in the folder nor creates a Default of its
    // own.
    EXPECT_EQ (fileBytes (other), bytes);
    EXPECT_FALSE (defaultFile (docs).exists());
}

TEST (GlobalOption, WrittenIntoEveryPresetThatHasExtrasAndNowhereElse)
{
    ScopedDocumentsFolder docs;
    PluginProcessor p;
    const auto dir = docs.presets();

    // Placed in a subfolder to show that the writer descends below the presets folder.
    const auto withExtras =
        writePreset (dir.getChildFile ("sub/x.R573Preset"), "<R573>" + extra ("a", "1") + "</R573>");
    const auto paramsOnly = writePreset (dir.getChildFile ("params.R573Preset"),
                                         "<R573><PARAM id=\"qx_r573_input_sldr\" value=\"0\"/></R573>");
    // The option appears twice with an unrelated entry between, so a writer that stopped at the
    // first match would leave the 6 behind.
    const auto twice = writePreset (dir.getChildFile ("twice.R573Preset"),
                                    "<R573>" + extra ("qx_r573_cblind_btn", "5") + extra ("b", "2") +
                                        extra ("qx_r573_cblind_btn", "6") + "</R573>");
    const auto otherRoot =
        writePreset (dir.getChildFile ("other.R573Preset"), "<NOTR573>" + extra ("a", "1") + "</NOTR573>");
    const auto junk = dir.getChildFile ("junk.R573Preset");
    const char junkBytes[] = "no blob here";
    // sizeof counts the terminating zero, so 13 bytes are written for the 12 characters. The
    // comparisons below use the same size.
    junk.replaceWithData (junkBytes, sizeof (junkBytes));
    const auto paramsOnlyBytes = fileBytes (paramsOnly);
    const auto otherRootBytes = fileBytes (otherRoot);

    const auto text = juce::var (2.0).toString();
    // This direct call does its work on the test thread, so the files can be read straight
    // afterwards without draining the pool.
    p.writeGlobalOptionToPresets (2.0, "qx_r573_cblind_btn", "EXTRA", 0);

    for (const auto& file : { defaultFile (docs), withExtras })
    {
        auto doc = readPreset (file);
        ASSERT_NE (doc, nullptr);
        EXPECT_EQ (entryValue (*doc, "qx_r573_cblind_btn"), text) << file.getFileName();
        EXPECT_EQ (countEntries (*doc, "qx_r573_cblind_btn"), 1);
        // Added as the last child, with id first and value second.
        const auto* last = doc->getChildElement (doc->getNumChildElements() - 1);
        EXPECT_EQ (last->getAttributeName (0), "id");
        EXPECT_EQ (last->getAttributeName (1), "value");
    }

    auto twiceDoc = readPreset (twice);
    // Existing duplicates are both updated; they are neither merged nor joined by a third entry.
    ASSERT_EQ (countEntries (*twiceDoc, "qx_r573_cblind_btn"), 2);
    for (const auto* child : twiceDoc->getChildIterator())
    {
        if (child->getStringAttribute ("id") == "qx_r573_cblind_btn")
        {
            EXPECT_EQ (child->getStringAttribute ("value"), text);
        }
    }

    EXPECT_EQ (fileBytes (paramsOnly), paramsOnlyBytes);
    EXPECT_EQ (fileBytes (otherRoot), otherRootBytes);
    EXPECT_EQ (fileBytes (junk), juce::MemoryBlock (junkBytes, sizeof (junkBytes)));

    EXPECT_EQ (p.getDefaultPresetOption ("qx_r573_cblind_btn", "EXTRA"), juce::var (text));

    // Any number of further changes leave the junk alone too.
    for (int i = 0; i < 3; ++i)
        p.writeGlobalOptionToPresets (i, "qx_metertheme_btn", "EXTRA", 0);
    EXPECT_EQ (fileBytes (junk), juce::MemoryBlock (junkBytes, sizeof (junkBytes)));
}

TEST (GlobalOption, HissDimAddsAndChangesNothing)
{
    ScopedDocumentsFolder docs;
    const auto dir = docs.presets();
    writePreset (defaultFile (docs), "<R573><PARAM id=\"qx_r573_hissdim_sldr\" value=\"0\"/></R573>");
    PluginProcessor p;

    // Both presets have an EXTRA entry, so another option id would be added to them. The parameter
    // stands before the extras in one and after them in the other, so the result cannot hinge on
    // their order.
    const auto a =
        writePreset (dir.getChildFile ("a.R573Preset"), "<R573><PARAM id=\"qx_r573_hissdim_sldr\" value=\"0\"/>" +
                                                            extra ("qx_r573_presetname", "a") + "</R573>");
    const auto b =
        writePreset (dir.getChildFile ("b.R573Preset"),
                     "<R573>" + extra ("x", "1") + "<PARAM id=\"qx_r573_hissdim_sldr\" value=\"1\"/></R573>");
    const auto defaultBytes = fileBytes (defaultFile (docs)), aBytes = fileBytes (a), bBytes = fileBytes (b);

    p.writeGlobalOptionToPresets (2.0, "qx_r573_hissdim_sldr", "EXTRA", 0);

    EXPECT_EQ (fileBytes (defaultFile (docs)), defaultBytes);
    EXPECT_EQ (fileBytes (a), aBytes);
    EXPECT_EQ (fileBytes (b), bBytes);
    // A PARAM with the same id does not answer a lookup in the EXTRA section, so -1 also proves
    // that no entry was added.
    EXPECT_EQ (p.getDefaultPresetOption ("qx_r573_hissdim_sldr", "EXTRA"), juce::var (-1));
}

TEST (GlobalOption, JobRunsOnTheProcessorsPool)
{
    ScopedDocumentsFolder docs;
    PluginProcessor p;

    p.queueGlobalOptionJob (2, "qx_metertheme_btn");
    waitForJobs (p.getPool());

    auto doc = readPreset (defaultFile (docs));
    ASSERT_NE (doc, nullptr);
    EXPECT_EQ (entryValue (*doc, "qx_metertheme_btn"), "2");

    // A job without a processor must still report that it finished. It is run directly here,
    // without a pool.
    SetGlobalOptionJob orphan (nullptr, 1, "qx_metertheme_btn", "EXTRA", 0);
    EXPECT_EQ (orphan.getJobName(), "SetGlobalOptionJob");
    EXPECT_EQ (orphan.runJob(), juce::ThreadPoolJob::jobHasFinished);
}

TEST (GlobalOption, DestroyingTheProcessorStopsItsJobsCleanly)
{
    ScopedDocumentsFolder docs;
    const auto dir = docs.presets();
    // The number of files and the 2000 characters of padding make each pass over the folder long,
    // so jobs are likely to be unfinished when the processor is destroyed.
    for (int i = 0; i < 150; ++i)
        writePreset (dir.getChildFile ("p" + juce::String (i) + ".R573Preset"),
                     "<R573>" + extra ("qx_r573_presetname", "p") +
                         extra ("pad", juce::String::repeatedString ("x", 2000)) + "</R573>");

    {
        PluginProcessor p;
        for (int i = 0; i < 20; ++i)
            p.queueGlobalOptionJob (i % 2 == 0 ? 1 : 2, "qx_r573_iorawin_btn");
        // Gives the pool time to start a job, so that destruction can meet running jobs as well as
        // queued ones.
        juce::Thread::sleep (5);
    }

    // No thread still holds the lock.
    bool lockFree = false;
    // A JUCE critical section can be re-entered by the thread that owns it, so a try from the test
    // thread would not notice a lock that this thread had kept. The join below makes the result
    // ready to read.
    std::thread other (
        [&lockFree]
        {
            lockFree = presetFileLock.tryEnter();
            if (lockFree)
                presetFileLock.exit();
        });
    other.join();
    EXPECT_TRUE (lockFree);

    // Every file is whole: a blob whose option, if written at all, holds a queued value.
    const auto files = dir.findChildFiles (juce::File::findFiles, true, "*");
    // The 150 presets plus the Default. A leftover temporary file would raise the count, and
    // hidden files are listed too because the search flags do not exclude them.
    EXPECT_EQ (files.size(), 151);
    for (const auto& file : files)
    {
        EXPECT_FALSE (file.getFileName().startsWithChar ('.')) << file.getFileName();
        auto doc = readPreset (file);
        ASSERT_NE (doc, nullptr) << file.getFileName();
        // The entry may be absent, since a stopped job need not have reached this file. If
        // present, it must be one of the two values queued above.
        const auto v = entryValue (*doc, "qx_r573_iorawin_btn");
        EXPECT_TRUE (v == "<none>" || v == "1" || v == "2") << v;
    }

    // Another instance gets the lock and the folder.
    PluginProcessor next;
    EXPECT_FALSE (next.getAbStateA().isEmpty());
}

TEST (GlobalOption, WriterWaitingForTheLockLeavesWhenItsJobIsStopped)
{
    ScopedDocumentsFolder docs;
    PluginProcessor p;
    const auto before = fileBytes (defaultFile (docs));

    // Wrapping the write in a pool job gives it a stop signal that removeAllJobs can raise.
    struct Writer : juce::ThreadPoolJob
    {
        explicit Writer (PluginProcessor& proc)
            : juce::ThreadPoolJob ("writer"),
              processor (proc)
        {
        }
        JobStatus runJob() override
        {
            processor.writeGlobalOptionToPresets (2, "qx_metertheme_btn", "EXTRA", 0);
            return jobHasFinished;
        }
        // Held by reference, so the processor must outlive the job.
        PluginProcessor& processor;
    };

    juce::ThreadPool pool (1);
    bool stopped = false;
    {
        // Taken before the job is added, so the writer cannot get the lock first.
        const juce::ScopedLock held (presetFileLock);
        Writer writer (p);
        // The pool does not own the job, which lives in this block, so it must be off the pool
        // before the block ends.
        pool.addJob (&writer, false);
        // Wait until the job is running. One that was still queued would simply be dropped, and
        // the wait for the lock would go untested.
        for (int i = 0; i < 2000 && !pool.isJobRunning (&writer); ++i)
            juce::Thread::sleep (1);
        // A writer blocked on the lock would never finish while it is held here.
        stopped = pool.removeAllJobs (true, 10000);
    }
    // removeAllJobs answers false if the job is still there after its 10 second limit.
    EXPECT_TRUE (stopped);
    EXPECT_EQ (fileBytes (defaultFile (docs)), before);
}

TEST (DefaultPresetOption, PrepareReadsDimmingAndColourBlindMode)
{
    ModuleOptionsGuard guard;
    struct Case
    {
        const char* dimming; // stored entry, nullptr for none
        float expectedDimming;
        const char* colourBlind;
        float expectedColourBlind;
    };
    // Stored numbers count from one and the results from zero: "3" gives 2 and "3.0" is read as a
    // number too. A missing entry or "0" falls back to 1 for dimming and 0 for colour-blind mode,
    // so "0" does not become -1.
    const Case cases[] = {
        { "1", 0.0f, "2", 1.0f }, { "2", 1.0f, nullptr, 0.0f }, { nullptr, 1.0f, "1", 0.0f },
        { "0", 1.0f, "0", 0.0f }, { "3", 2.0f, "3.0", 2.0f },
    };

    for (const auto& c : cases)
    {
        // A new folder and processor for each case, so no stored entry carries over to the next.
        ScopedDocumentsFolder docs;
        PluginProcessor p;
        if (c.dimming != nullptr)
            p.setDefaultPresetOption (c.dimming, "qx_r573_fxdim_btn", "EXTRA");
        if (c.colourBlind != nullptr)
            p.setDefaultPresetOption (c.colourBlind, "qx_r573_cblind_btn", "EXTRA");
        // A value outside the expected results, so a prepare that failed to store anything would
        // be caught even where 0 is expected.
        globalColorblindMode.store (7.0f);

        prepareLikeHost (p, 48000.0, 512);

        EXPECT_EQ (p.getAudioDimming(), c.expectedDimming) << (c.dimming ? c.dimming : "none");
        EXPECT_EQ (globalColorblindMode.load(), c.expectedColourBlind) << (c.colourBlind ? c.colourBlind : "none");
        waitForJobs (p.getPool());
    }
}

TEST (GlobalOption, HissDimChangeLeavesEveryPresetAlone)
{
    ModuleOptionsGuard guard;
    ScopedDocumentsFolder docs;
    PluginProcessor p;
    const auto other = writePreset (docs.presets().getChildFile ("Other.R573Preset"),
                                    "<R573><PARAM id=\"qx_r573_hissdim_sldr\" value=\"0\"/>" +
                                        extra ("qx_r573_presetname", "Other") + "</R573>");
    // Work queued by the constructor must be finished before the bytes are recorded, or a late
    // write would look like an effect of the parameter change.
    waitForJobs (p.getPool());
    const auto defaultBytes = fileBytes (defaultFile (docs));
    const auto otherBytes = fileBytes (other);
    // Dated back, so a rewrite would show in the modification times.
    const auto past = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    for (const auto& f : { defaultFile (docs), other })
        f.setLastModificationTime (past);

    auto* hissDim = p.getParameterTree().getParameter (ids::hissDim);
    // Flips to the far end of the normalised range, so the value really changes whatever the
    // parameter started at.
    hissDim->setValueNotifyingHost (hissDim->getValue() < 0.5f ? 1.0f : 0.0f);
    waitForJobs (p.getPool());

    EXPECT_EQ (globalHissDim.load(), p.getParameterTree().getRawParameterValue (ids::hissDim)->load());
    EXPECT_EQ (fileBytes (defaultFile (docs)), defaultBytes);
    EXPECT_EQ (fileBytes (other), otherBytes);
    // A rewrite would stamp the current time, about 60 minutes after the set date. Half of that as
    // the limit leaves room for coarse file system timestamps.
    for (const auto& f : { defaultFile (docs), other })
        EXPECT_LT (f.getLastModificationTime(), past + juce::RelativeTime::minutes (30)) << f.getFileName();
    EXPECT_EQ (p.getDefaultPresetOption (ids::hissDim, "EXTRA"), juce::var (-1));
}

namespace
{
// Modification times of every file below the folder, dated back an hour first
// so that any write shows.
struct DatedFolder
{
    explicit DatedFolder (const juce::File& folder)
        : files (folder.findChildFiles (juce::File::findFiles, true, "*"))
    {
        for (const auto& f : files)
            f.setLastModificationTime (past);
    }

    // The files whose time moved or that appeared since.
    juce::StringArray touched (const juce::File& folder) const
    {
        // Walks the folder as it is now, so new files are reported but deleted ones are not. Names
        // come without their folder.
        juce::StringArray result;
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*"))
            if (!files.contains (f) || f.getLastModificationTime() > past + juce::RelativeTime::minutes (30))
                result.add (f.getFileName());
        return result;
    }

    const juce::Time past = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    // The files present at construction; a file missing from this list counts as new.
    juce::Array<juce::File> files;
};
} // namespace

// A write that would store the bytes a file already holds is left out: a host
// preparing, rendering and starting new instances over an unchanged folder
// writes nothing.
TEST (GlobalOption, PreparingRenderingAndNewInstancesWriteNothing)
{
    ModuleOptionsGuard guard;
    ScopedDocumentsFolder docs;
    const auto dir = docs.presets();
    {
        // Created and destroyed in its own scope, only to leave its preset behind before the main
        // instance starts.
        PluginProcessor first; // the Default
    }
    writePreset (dir.getChildFile ("Lead.R573Preset"),
                 "<R573><PARAM id=\"qx_r573_hissdim_sldr\" value=\"0\"/>" + extra ("qx_r573_presetname", "Lead") +
                     extra ("qx_r573_presetindex", "1") + extra ("qx_metertheme_btn", "2") + "</R573>");
    writePreset (dir.getChildFile ("sub/Pad.R573Preset"), "<R573><PARAM id=\"qx_r573_hissdim_sldr\" value=\"1\"/>" +
                                                              extra ("qx_r573_presetname", "Pad") +
                                                              extra ("qx_metertheme_btn", "2") + "</R573>");

    PluginProcessor p;
    // Brings the Default to the value the other two presets already hold, so that setting 2 again
    // below changes no file.
    p.setDefaultPresetOption (2, ids::meterTheme, ids::extraSection);
    waitForJobs (p.getPool());
    // Must follow the drained pool, as a late write would otherwise count as touched. The three
    // files are the Default, Lead and Pad in its subfolder.
    const DatedFolder dated (dir);
    ASSERT_EQ (dated.files.size(), 3);

    prepareLikeHost (p, 48000.0, 512);
    waitForJobs (p.getPool());
    juce::AudioBuffer<double> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
    {
        buffer.clear();
        // One non-zero sample per block, so the rendered input is not pure silence.
        buffer.setSample (0, 0, 0.5);
        p.processBlock (buffer, midi);
    }
    p.releaseResources();
    prepareLikeHost (p, 48000.0, 512);
    waitForJobs (p.getPool());
    EXPECT_EQ (dated.touched (dir).joinIntoString (", "), "") << "after preparing twice";

    // Options set to the values they hold already.
    p.writeGlobalOptionToPresets (2, ids::meterTheme, ids::extraSection, 0);
    p.setDefaultPresetOption (2, ids::meterTheme, ids::extraSection);
    EXPECT_EQ (dated.touched (dir).joinIntoString (", "), "") << "after unchanged options";

    PluginProcessor second;
    // Uses another sample rate and block size while the first instance is still alive; neither
    // difference may reach the files.
    testsupport::prepareLikeHost (second, 44100.0, 256);
    waitForJobs (second.getPool());
    EXPECT_EQ (dated.touched (dir).joinIntoString (", "), "") << "after a new instance";

    // A real change is still written, and only where it changes something.
    p.writeGlobalOptionToPresets (1, ids::meterTheme, ids::extraSection, 0);
    auto touched = dated.touched (dir);
    // The order in which the folder search returns files is not fixed, so the names are sorted
    // before comparison.
    touched.sort (false);
    EXPECT_EQ (touched.joinIntoString (", "), "Default.R573Preset, Lead.R573Preset, Pad.R573Preset");
}

TEST (GlobalOption, QuickSuccessiveChangesLeaveTheNewestValueInEveryPreset)
{
    // A user turning the screw with the mouse wheel queues a job per notch; the pool runs
    // them on several threads, and the files must end up with the last value, not
    // whichever job took the preset files last.
    ScopedDocumentsFolder docs;
    PluginProcessor p;
    const auto dir = docs.presets();
    // The unrelated entry matters: presets without any extras would be skipped by the writer.
    for (int i = 0; i < 6; ++i)
        writePreset (dir.getChildFile ("p" + juce::String (i) + ".R573Preset"),
                     "<R573>" + extra ("a", "1") + "</R573>");
    waitForJobs (p.getPool());

    for (int round = 0; round < 5; ++round)
    {
        // Rises from 30 to 34 over the rounds, so files still holding the previous round's result
        // fail the check.
        const int last = 30 + round;
        // Queued in ascending order, so the newest value is also the highest: round 0 queues 31
        // jobs, for 0 to 30, and must end at 30.
        for (int value = 0; value <= last; ++value)
            p.queueGlobalOptionJob (value, ids::vuScrew);
        waitForJobs (p.getPool());
        EXPECT_EQ (static_cast<int> (p.getDefaultPresetOption (ids::vuScrew, ids::extraSection)), last) << round;
        for (int i = 0; i < 6; ++i)
        {
            auto doc = readPreset (dir.getChildFile ("p" + juce::String (i) + ".R573Preset"));
            ASSERT_NE (doc, nullptr);
            EXPECT_EQ (entryValue (*doc, ids::vuScrew), juce::String (last)) << round << " file " << i;
        }
    }
}
