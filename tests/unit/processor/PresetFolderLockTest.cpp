#include "processor/PresetFolderLock.h"
#include "processor/PluginProcessor.h"
#include "tests/support/PresetTestFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace testsupport;

namespace
{
// Another process taking the folder's lock: this test program started again in its holding
// mode (tests/support/TestMain.cpp), waiting at most waitMs for the lock. It keeps what it
// got until it is killed, the way a crashed host goes, at the latest when the object goes.
class OtherProcess
{
public:
    OtherProcess (const juce::File& folder, int waitMs)
    {
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        if (!process.start (juce::StringArray { self.getFullPathName(), "--hold-preset-folder-lock",
                                                folder.getFullPathName(), juce::String (waitMs) },
                            juce::ChildProcess::wantStdOut))
            return;
        // Its one line comes once it has the lock or has stopped waiting. Read a byte at a
        // time: a longer read waits for the whole count, that is for the process to end.
        for (char c = 0; c != '\n' && process.readProcessOutput (&c, 1) == 1;)
            reply += juce::String::charToString (static_cast<juce::juce_wchar> (c));
    }

    ~OtherProcess() { kill(); }

    bool answered() const { return reply.startsWith ("held "); }
    bool holdsTheLock() const { return reply.startsWith ("held 1"); }

    void kill()
    {
        if (process.isRunning())
            process.kill();
        process.waitForProcessToFinish (10000);
    }

private:
    juce::ChildProcess process;
    juce::String reply;
};

// Whether another process could take the folder's lock right now.
bool otherProcessGetsIn (const juce::File& folder)
{
    const OtherProcess probe (folder, 0);
    EXPECT_TRUE (probe.answered());
    return probe.holdsTheLock();
}

void waitForJobs (juce::ThreadPool& pool)
{
    for (int i = 0; i < 2000 && pool.getNumJobs() > 0; ++i)
        juce::Thread::sleep (5);
}
} // namespace

TEST (PresetFolderLock, KeepsOtherProcessesOutUntilTheOutermostHoldEnds)
{
    ScopedDocumentsFolder docs;
    const auto folder = docs.presets();
    {
        const PresetFolderLock outer (folder);
        EXPECT_TRUE (outer.isSharedWithOtherProcesses());
        {
            // A chain's passes take it again on the same thread without waiting for themselves.
            const PresetFolderLock inner (folder);
            EXPECT_TRUE (inner.isLocked());
            EXPECT_TRUE (inner.isSharedWithOtherProcesses());
        }
        EXPECT_FALSE (otherProcessGetsIn (folder));
    }
    EXPECT_TRUE (otherProcessGetsIn (folder));

    // The folder's own operations take it the same way: a listing inside a hold joins it.
    {
        const PresetFolderLock held (folder);
        EXPECT_TRUE (PresetFolder (folder).findPresetFiles().isEmpty());
        EXPECT_FALSE (otherProcessGetsIn (folder));
    }
    EXPECT_TRUE (otherProcessGetsIn (folder));
}

TEST (PresetFolderLock, SaveWaitsForAnotherProcessAndGoesOnWhenThatOneDies)
{
    ScopedDocumentsFolder docs;
    PluginProcessor p;
    const auto defaultPreset = docs.presets().getChildFile ("Default.R573Preset");
    const auto before = fileBytes (defaultPreset);

    OtherProcess holder (docs.presets(), PresetFolderLock::sharedWaitLimitMs);
    ASSERT_TRUE (holder.holdsTheLock());

    std::atomic<bool> done { false }, shared { false };
    std::thread saver (
        [&]
        {
            const PresetFolderLock lock (docs.presets());
            shared = lock.isSharedWithOtherProcesses();
            p.setDefaultPresetOption (1234, "qx_r573_wwidth", "EXTRA");
            done = true;
        });

    juce::Thread::sleep (300);
    EXPECT_FALSE (done.load());
    EXPECT_EQ (fileBytes (defaultPreset), before);

    // Killed like a crash: the lock goes with the process, though its lock file stays.
    holder.kill();
    saver.join();
    EXPECT_TRUE (done.load());
    EXPECT_TRUE (shared.load()) << "the save went on without the lock instead of taking it";
    EXPECT_EQ (p.getDefaultPresetOption ("qx_r573_wwidth", "EXTRA").toString(), "1234");
}

TEST (PresetFolderLock, GoesOnWithTheModuleLockAloneWhereNoSharedLockCanBeHad)
{
    ScopedDocumentsFolder docs;
    const auto blocker = docs.root.getChildFile ("not-a-folder");
    blocker.replaceWithText ("x");
    const auto heldFolder = docs.presets();
    const OtherProcess holder (heldFolder, 0);
    ASSERT_TRUE (holder.holdsTheLock());

    struct Case
    {
        const char* what;
        juce::File folder;
    };
    const Case cases[] = {
        { "an unnamed folder", juce::File() },
        { "a folder below a regular file", blocker.getChildFile ("Quorvane/R573 KSV Tape/Presets") },
        { "a folder another process does not let go of", heldFolder },
    };
    for (const auto& c : cases)
    {
        const PresetFolderLock lock (c.folder, 50);
        EXPECT_TRUE (lock.isLocked()) << c.what;
        EXPECT_FALSE (lock.isSharedWithOtherProcesses()) << c.what;
    }
    EXPECT_EQ (blocker.loadFileAsString(), "x");
}

TEST (PresetFolderLock, OptionJobWaitingForAnotherProcessLeavesWhenStopped)
{
    ScopedDocumentsFolder docs;
    PluginProcessor p;
    const auto defaultPreset = docs.presets().getChildFile ("Default.R573Preset");
    waitForJobs (p.getPool());
    const auto before = fileBytes (defaultPreset);

    const OtherProcess holder (docs.presets(), PresetFolderLock::sharedWaitLimitMs);
    ASSERT_TRUE (holder.holdsTheLock());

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
        PluginProcessor& processor;
    };

    juce::ThreadPool pool (1);
    Writer writer (p);
    pool.addJob (&writer, false);
    for (int i = 0; i < 2000 && !pool.isJobRunning (&writer); ++i)
        juce::Thread::sleep (1);
    // A writer blocked on the other process would never finish while that one holds on.
    EXPECT_TRUE (pool.removeAllJobs (true, 10000));
    EXPECT_EQ (fileBytes (defaultPreset), before);
}

TEST (PresetFolderLock, LockFileLiesBesideTheFolderAndOutlivesEveryPass)
{
    ScopedDocumentsFolder docs;
    PluginProcessor p;
    const auto lockFile = PresetFolderLock::getLockFile (docs.presets());
    EXPECT_EQ (lockFile, docs.presets().getSiblingFile (".Presets.lock"));
    ASSERT_TRUE (lockFile.existsAsFile());

    // Old enough to pass for a leftover if it were inside the folder.
    lockFile.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (2));
    const auto listed = p.getPresetFolder().refreshPresets();
    p.writeGlobalOptionToPresets (2, "qx_metertheme_btn", "EXTRA", 0);
    PluginProcessor second;

    EXPECT_TRUE (lockFile.existsAsFile());
    EXPECT_FALSE (listed.contains (lockFile));
    EXPECT_EQ (listed.size(), 1);
    EXPECT_EQ (docs.presets().findChildFiles (juce::File::findFiles, true, "*").size(), 1);
}
