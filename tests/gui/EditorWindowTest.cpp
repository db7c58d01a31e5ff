#include "tools/host/EditorWindow.h"

#include <gtest/gtest.h>

// The built VST3's editor in a real top-level X11 window, the way a DAW opens it, while
// audio runs on another thread: it opens, draws, follows a resize and closes cleanly.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// How much of the window is not the host's black: the plug-in's own window drew there.
float drawnFraction (const juce::Image& screen, juce::Rectangle<int> area)
{
    area = area.getIntersection (screen.getBounds());
    if (area.isEmpty())
        return 0.0f;
    int drawn = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (screen.getPixelAt (x, y).getPerceivedBrightness() > 0.02f)
                ++drawn;
    return static_cast<float> (drawn) / static_cast<float> (area.getWidth() * area.getHeight());
}

// Where the plug-in's own window sits in ours: JUCE's VST3 view puts it in the editor's
// first child, at the size the plug-in accepted.
juce::Rectangle<int> pluginArea (testhost::EditorWindow& window)
{
    auto* editor = window.editor();
    auto* embedded = editor->getNumChildComponents() > 0 ? editor->getChildComponent (0) : editor;
    return window.getLocalArea (embedded, embedded->getLocalBounds());
}
} // namespace

TEST (EditorWindow, OpensDrawsResizesAndClosesWhileAudioRuns)
{
    if (!testhost::haveDisplay())
        GTEST_SKIP() << "needs an X display (tools/test.sh runs this under xvfb-run)";

    testhost::HostedPlugin plugin (testhost::builtBundle(), sampleRate, blockSize);
    ASSERT_TRUE (plugin.isLoaded()) << plugin.getError();
    plugin.prepare (sampleRate, blockSize);
    testhost::AudioThread audio (plugin, 2, blockSize, sampleRate);

    {
        testhost::EditorWindow window (plugin.plugin());
        ASSERT_NE (window.editor(), nullptr);
        testhost::pumpMessages (600);

        EXPECT_TRUE (window.isOnDesktop());
        EXPECT_TRUE (window.isShowing());
        EXPECT_EQ (plugin.plugin().getActiveEditor(), window.editor());
        const auto opened = window.editor()->getBounds();
        EXPECT_GE (opened.getWidth(), 784);
        EXPECT_GT (opened.getHeight(), 0);

        // The plug-in painted its own window inside ours.
        const auto screen = window.grabScreen();
        ASSERT_TRUE (screen.isValid());
        const auto openedArea = pluginArea (window);
        EXPECT_EQ (openedArea.getWidth(), opened.getWidth());
        EXPECT_GT (drawnFraction (screen, openedArea), 0.5f);

        // A user drags the window bigger: the plug-in takes the new size or keeps the one it
        // allows, and its window stays drawn.
        const juce::Rectangle<int> asked (opened.getWidth() * 3 / 2, opened.getHeight() * 3 / 2);
        window.resizeContent (asked.getWidth(), asked.getHeight());
        testhost::pumpMessages (400);
        const auto resizedArea = pluginArea (window);
        EXPECT_TRUE (resizedArea.getWidth() == asked.getWidth() || resizedArea.getWidth() == opened.getWidth())
            << resizedArea.toString();
        EXPECT_GE (resizedArea.getWidth(), 784);
        EXPECT_GT (resizedArea.getHeight(), 0);
        EXPECT_GT (drawnFraction (window.grabScreen(), resizedArea), 0.5f);

        EXPECT_GT (audio.blocks(), 10);
    }

    // Closed: the editor is gone, the plug-in and its audio go on.
    testhost::pumpMessages (200);
    EXPECT_EQ (plugin.plugin().getActiveEditor(), nullptr);
    const int blocksAtClose = audio.blocks();
    testhost::pumpMessages (200);
    EXPECT_GT (audio.blocks(), blocksAtClose);
    EXPECT_TRUE (audio.allFinite());
}

TEST (EditorWindow, OpensAgainAfterClosing)
{
    if (!testhost::haveDisplay())
        GTEST_SKIP() << "needs an X display (tools/test.sh runs this under xvfb-run)";

    testhost::HostedPlugin plugin (testhost::builtBundle(), sampleRate, blockSize);
    ASSERT_TRUE (plugin.isLoaded()) << plugin.getError();
    plugin.prepare (sampleRate, blockSize);
    testhost::AudioThread audio (plugin, 2, blockSize, sampleRate);

    for (int cycle = 0; cycle < 3; ++cycle)
    {
        SCOPED_TRACE (cycle);
        testhost::EditorWindow window (plugin.plugin());
        ASSERT_NE (window.editor(), nullptr);
        testhost::pumpMessages (250);
        EXPECT_GT (drawnFraction (window.grabScreen(), pluginArea (window)), 0.5f);
    }
    testhost::pumpMessages (100);
    EXPECT_EQ (plugin.plugin().getActiveEditor(), nullptr);
    EXPECT_TRUE (audio.allFinite());
}
