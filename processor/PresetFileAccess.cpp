#include "processor/PresetFileAccess.h"

#if !JUCE_WINDOWS
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace presetfiles
{
bool isRegularFile (const juce::File& file)
{
#if JUCE_WINDOWS
    return file.existsAsFile();
#else
    struct stat info;
    return stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
#endif
}

bool isLink (const juce::File& file)
{
    return file.isSymbolicLink();
}

bool mayReplace (const juce::File& file)
{
#if JUCE_WINDOWS
    return file.existsAsFile() && !file.isSymbolicLink() && file.hasWriteAccess();
#else
    struct stat info;
    const auto* path = file.getFullPathName().toRawUTF8();
    if (lstat (path, &info) != 0 || !S_ISREG (info.st_mode))
        return false;

    const auto user = geteuid();
    if (info.st_uid == user)
        return (info.st_mode & S_IWUSR) != 0;
    if (user == 0)
        return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return access (path, W_OK) == 0;
#endif
}

bool replaceContent (const juce::File& file, const void* data, size_t size)
{
    const juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (!out.openedOk() || !out.write (data, size))
            return false;
    }
    // The stream writes its last bytes as it closes; a full disk shows as a short
    // file. (No sync to the disk: as with JUCE's own replaceWithData, that would
    // cost milliseconds per file over a folder of thousands.)
    if (temporary.getFile().getSize() != static_cast<juce::int64> (size))
        return false;

#if !JUCE_WINDOWS
    struct stat info;
    if (lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode))
    {
        const auto* path = temporary.getFile().getFullPathName().toRawUTF8();
        // Owner first: changing it clears set-id bits that the mode then restores.
        // Only a privileged process may give the file back to another user; for
        // anyone else the file is theirs already.
        if ((info.st_uid != geteuid() || info.st_gid != getegid()) && chown (path, info.st_uid, info.st_gid) != 0)
        {
            // Keeping the permission bits matters more than the group.
        }
        if (chmod (path, info.st_mode & 07777) != 0)
            return false;
    }
#endif

    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace presetfiles
