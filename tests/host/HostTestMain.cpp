#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // The plug-in's preset folder goes to a fresh temporary folder, never the user's.
    const auto tempRoot = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("r573-host-tests-", "", false);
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
