#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Keeps the preset folder to one operation at a time: presetFileLock among the threads of
// this module, and a lock on a file beside the folder among processes. Hosts often run
// plug-ins in processes of their own, and two hosts may run at once, all over one folder:
// without it, one process's pass could read a preset, the other save over it, and the pass
// then write the old content back.
//
// The lock between processes is the operating system's lock on an open file. It goes with
// the process that holds it, however that process ends, so a crash never leaves the folder
// locked: the file left behind locks nothing. The file sits next to the folder
// (".Presets.lock" beside "Presets"), outside every walk of the passes, and is never
// deleted: a process that deleted it while another waited on it would let a third lock a
// new file of the same name at the same time.
//
// Re-entrant on one thread, like presetFileLock: a chain holds it across its passes and
// each pass takes it again. Message thread or pool threads; never the audio thread.
class PresetFolderLock
{
public:
    // Blocks until presetFileLock is held, then waits for the other processes for up to
    // sharedWaitMs. Past that (a process stopped while holding the lock) the operation goes
    // on with presetFileLock alone, as it does where the lock file cannot be made or locked
    // (a folder that cannot be created, a file system without locks): a host stalled for
    // good would be worse than the rare lost change.
    explicit PresetFolderLock (const juce::File& presetFolder, int sharedWaitMs = sharedWaitLimitMs);

    // Polls instead of blocking, and gives up as soon as shouldStop returns true (a pool job
    // that is asked to exit). Between tries it holds neither lock, so it never keeps a thread
    // of this module waiting while it waits for another process. isLocked says whether it
    // got in.
    PresetFolderLock (const juce::File& presetFolder, const std::function<bool()>& shouldStop);

    ~PresetFolderLock();

    // True once presetFileLock is held: always for the blocking form.
    bool isLocked() const noexcept { return locked; }

    // True while other processes are kept out of the folder as well.
    bool isSharedWithOtherProcesses() const noexcept { return shared; }

    // The lock file of a preset folder; none for an unnamed folder.
    static juce::File getLockFile (const juce::File& presetFolder);

    // Far longer than a pass over even a large folder holds it.
    static constexpr int sharedWaitLimitMs = 5000;

private:
    // Joins this thread's hold on the folder, or locks the lock file for it. False while
    // another process holds it and the caller still waits; true otherwise, with or without
    // the lock between processes (isSharedWithOtherProcesses). Called under presetFileLock.
    bool enterFolder (bool goOnWhenBusy);
    void leaveFolder();

    juce::String lockPath;
    bool locked = false;
    bool shared = false;

    JUCE_DECLARE_NON_COPYABLE (PresetFolderLock)
};
