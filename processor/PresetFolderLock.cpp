#include "processor/PresetFolderLock.h"

#include "processor/ModuleGlobals.h"

#include <chrono>
#include <thread>
#include <vector>

#if JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace
{
//==============================================================================
// The operating system's lock on an open file. Only its holder's open file counts: another
// open of the same file, in this process or another, waits for it, and closing the file (or
// ending the process) lets it go.
#if JUCE_WINDOWS
using LockHandle = HANDLE;
const LockHandle noLockHandle = INVALID_HANDLE_VALUE;
#else
using LockHandle = int;
constexpr LockHandle noLockHandle = -1;
#endif

enum class Attempt
{
    locked,
    busy,  // held by another open of the file
    failed // cannot be locked here
};

LockHandle openLockFile (const juce::String& path)
{
    // Made on first use, with the folders above it. Whoever can read the file can lock it,
    // so a lock file made by another user still serves.
    juce::File (path).getParentDirectory().createDirectory();
#if JUCE_WINDOWS
    const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    auto handle = CreateFileW (path.toWideCharPointer(), GENERIC_READ | GENERIC_WRITE, sharing, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        handle = CreateFileW (path.toWideCharPointer(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle;
#else
    // Not inherited by programs the host starts, which would otherwise keep the lock alive;
    // a link put in its place is not followed.
    const auto* name = path.toRawUTF8();
    int handle = ::open (name, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (handle < 0 && errno == EACCES)
        handle = ::open (name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    return handle;
#endif
}

Attempt tryLockFile (LockHandle handle)
{
#if JUCE_WINDOWS
    OVERLAPPED firstByte {};
    if (LockFileEx (handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &firstByte))
        return Attempt::locked;
    return GetLastError() == ERROR_LOCK_VIOLATION ? Attempt::busy : Attempt::failed;
#else
    // A lock on the open file itself (not a per-process record lock), so two modules loaded
    // into one process keep each other out too.
    for (;;)
    {
        if (::flock (handle, LOCK_EX | LOCK_NB) == 0)
            return Attempt::locked;
        if (errno != EINTR)
            return errno == EWOULDBLOCK ? Attempt::busy : Attempt::failed;
    }
#endif
}

void closeLockFile (LockHandle handle)
{
#if JUCE_WINDOWS
    OVERLAPPED firstByte {};
    UnlockFileEx (handle, 0, 1, 0, &firstByte);
    CloseHandle (handle);
#else
    ::close (handle);
#endif
}

//==============================================================================
struct HeldFolder
{
    juce::String lockPath;
    LockHandle handle = noLockHandle; // open and locked, or none when going on without
    int depth = 0;
};

// The folders held by this module's one thread inside presetFileLock; only read and changed
// under it.
std::vector<HeldFolder>& heldFolders()
{
    static std::vector<HeldFolder> folders;
    return folders;
}

HeldFolder* findHeld (const juce::String& lockPath)
{
    for (auto& folder : heldFolders())
        if (folder.lockPath == lockPath)
            return &folder;
    return nullptr;
}

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}
} // namespace

//==============================================================================
juce::File PresetFolderLock::getLockFile (const juce::File& presetFolder)
{
    if (presetFolder == juce::File())
        return {};
    return presetFolder.getSiblingFile ("." + presetFolder.getFileName() + ".lock");
}

PresetFolderLock::PresetFolderLock (const juce::File& presetFolder, int sharedWaitMs)
    : lockPath (getLockFile (presetFolder).getFullPathName())
{
    presetFileLock.enter();
    locked = true;

    // Short pauses: the other process takes the lock again as soon as it has let go when it
    // is busy, so only a try soon after a release gets in. A try costs a few microseconds.
    const double start = nowMs();
    while (!enterFolder (nowMs() - start >= sharedWaitMs))
        std::this_thread::sleep_for (std::chrono::microseconds (200));
}

PresetFolderLock::PresetFolderLock (const juce::File& presetFolder, const std::function<bool()>& shouldStop)
    : lockPath (getLockFile (presetFolder).getFullPathName())
{
    // Only the time spent waiting for another process counts towards the limit.
    double busySince = -1.0;
    for (;;)
    {
        if (presetFileLock.tryEnter())
        {
            const bool waitedEnough = busySince >= 0.0 && nowMs() - busySince >= sharedWaitLimitMs;
            if (enterFolder (waitedEnough))
            {
                locked = true;
                return;
            }
            presetFileLock.exit();
            if (busySince < 0.0)
                busySince = nowMs();
        }
        if (shouldStop && shouldStop())
            return;
        juce::Thread::sleep (2);
    }
}

PresetFolderLock::~PresetFolderLock()
{
    if (!locked)
        return;
    leaveFolder();
    presetFileLock.exit();
}

bool PresetFolderLock::enterFolder (bool goOnWhenBusy)
{
    if (lockPath.isEmpty())
        return true; // no folder: nothing to share

    if (auto* held = findHeld (lockPath))
    {
        ++held->depth;
        shared = held->handle != noLockHandle;
        return true;
    }

    auto handle = openLockFile (lockPath);
    const auto attempt = handle == noLockHandle ? Attempt::failed : tryLockFile (handle);
    if (attempt != Attempt::locked && handle != noLockHandle)
    {
        closeLockFile (handle);
        handle = noLockHandle;
    }
    if (attempt == Attempt::busy && !goOnWhenBusy)
        return false;

    // Operations nested in this one go on the same way, without waiting again.
    heldFolders().push_back ({ lockPath, handle, 1 });
    shared = handle != noLockHandle;
    return true;
}

void PresetFolderLock::leaveFolder()
{
    if (lockPath.isEmpty())
        return;
    auto& folders = heldFolders();
    for (auto it = folders.begin(); it != folders.end(); ++it)
    {
        if (it->lockPath != lockPath)
            continue;
        if (--it->depth == 0)
        {
            if (it->handle != noLockHandle)
                closeLockFile (it->handle);
            folders.erase (it);
        }
        return;
    }
}
