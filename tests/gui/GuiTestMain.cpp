#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <unistd.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // The plug-in's preset folder goes to a fresh temporary folder, never the user's.
    // A name no other test process picks: ctest runs many of them at once, and
    // getNonexistentChildFile would hand two of them the same folder.
    const auto tempRoot =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("r573-gui-tests-" + juce::String (getpid()) + "-" + juce::Uuid().toDashedString());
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
