#include "processor/PresetFolderLock.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unistd.h>

namespace
{
// The other process of the tests of the preset folder's lock between processes: this
// program started again to hold the lock of a folder, waiting at most the given time for
// it, until it is killed. It says whether it got the lock. A holder whose test died ends
// by itself after a minute.
int holdPresetFolderLock (const char* folder, const char* waitMs)
{
    const PresetFolderLock lock (juce::File (juce::CharPointer_UTF8 (folder)), juce::String (waitMs).getIntValue());
    std::printf ("held %d\n", lock.isSharedWithOtherProcesses() ? 1 : 0);
    std::fflush (stdout);
    for (int i = 0; i < 600; ++i)
        juce::Thread::sleep (100);
    return 0;
}
} // namespace

// Every test process gets a message manager (timers, async updates) and a fresh
// documents folder, so no test ever touches the user's real preset folder.
int main (int argc, char** argv)
{
    if (argc == 4 && std::string_view (argv[1]) == "--hold-preset-folder-lock")
        return holdPresetFolderLock (argv[2], argv[3]);

    testing::InitGoogleTest (&argc, argv);

    // A name no other test process picks: ctest runs many of them at once, and
    // getNonexistentChildFile would hand two of them the same folder.
    const auto tempRoot =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("r573-tests-" + juce::String (getpid()) + "-" + juce::Uuid().toDashedString());
    tempRoot.createDirectory();
    setenv ("R573_DOCUMENTS_DIR", tempRoot.getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        result = RUN_ALL_TESTS();
    }
    tempRoot.deleteRecursively();
    return result;
}
