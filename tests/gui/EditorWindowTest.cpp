#include "tools/host/EditorWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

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

TEST (EditorWindow, TwoHundredOpensAndClosesWhileAudioRuns)
{
    if (!testhost::haveDisplay())
        GTEST_SKIP() << "needs an X display (tools/test.sh runs this under xvfb-run)";

    testhost::HostedPlugin plugin (testhost::builtBundle(), sampleRate, blockSize);
    ASSERT_TRUE (plugin.isLoaded()) << plugin.getError();
    plugin.prepare (sampleRate, blockSize);
    testhost::AudioThread audio (plugin, 2, blockSize, sampleRate);

    constexpr int cycles = 200;
    int opened = 0;
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        testhost::EditorWindow window (plugin.plugin());
        if (window.editor() == nullptr)
            break;
        ++opened;
        // Some cycles close before the window has shown, others after it has drawn.
        testhost::pumpMessages (cycle % 4 == 0 ? 40 : 2);
    }
    EXPECT_EQ (opened, cycles);

    // The last window drew, and after all of it the plug-in still opens one that draws.
    {
        testhost::EditorWindow window (plugin.plugin());
        ASSERT_NE (window.editor(), nullptr);
        testhost::pumpMessages (300);
        EXPECT_GT (drawnFraction (window.grabScreen(), pluginArea (window)), 0.5f);
    }
    testhost::pumpMessages (100);
    EXPECT_EQ (plugin.plugin().getActiveEditor(), nullptr);
    const int blocks = audio.blocks();
    testhost::pumpMessages (100);
    EXPECT_GT (audio.blocks(), blocks);
    EXPECT_TRUE (audio.allFinite());
}

TEST (EditorWindow, HostResizesToOddSizesEndAtASizeTheEditorAllows)
{
    if (!testhost::haveDisplay())
        GTEST_SKIP() << "needs an X display (tools/test.sh runs this under xvfb-run)";

    testhost::HostedPlugin plugin (testhost::builtBundle(), sampleRate, blockSize);
    ASSERT_TRUE (plugin.isLoaded()) << plugin.getError();
    plugin.prepare (sampleRate, blockSize);
    testhost::AudioThread audio (plugin, 2, blockSize, sampleRate);

    testhost::EditorWindow window (plugin.plugin());
    ASSERT_NE (window.editor(), nullptr);
    testhost::pumpMessages (400);
    const auto opened = pluginArea (window);
    ASSERT_GE (opened.getWidth(), 784);
    const double aspect = static_cast<double> (opened.getWidth()) / opened.getHeight();
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    // Below the smallest size, far above the largest, other aspect ratios, and an odd size
    // close to an allowed one.
    const juce::Point<int> asked[] = { { 100, 100 }, { 5000, 5000 }, { 1500, 300 }, { 700, 2000 },
                                       { 801, 643 }, { 1, 1 },       { 1000, 777 } };
    for (const auto size : asked)
    {
        SCOPED_TRACE (size.toString());
        window.resizeContent (size.x, size.y);
        testhost::pumpMessages (250);
        const auto area = pluginArea (window);
        EXPECT_GE (area.getWidth(), 784) << area.toString();
        EXPECT_LE (area.getWidth(), juce::jmax (784, screen.getWidth())) << area.toString();
        EXPECT_LE (area.getHeight(), juce::jmax (opened.getHeight(), screen.getHeight())) << area.toString();
        EXPECT_NEAR (static_cast<double> (area.getWidth()) / area.getHeight(), aspect, 0.01) << area.toString();
    }
    EXPECT_GT (drawnFraction (window.grabScreen(), pluginArea (window)), 0.5f);
    EXPECT_TRUE (audio.allFinite());
}

TEST (EditorWindow, FourInstancesOpenAtOnceAndOneClosesWhileTheOthersRun)
{
    if (!testhost::haveDisplay())
        GTEST_SKIP() << "needs an X display (tools/test.sh runs this under xvfb-run)";

    constexpr int count = 4;
    std::vector<std::unique_ptr<testhost::HostedPlugin>> plugins;
    std::vector<std::unique_ptr<testhost::AudioThread>> audio;
    std::vector<std::unique_ptr<testhost::EditorWindow>> windows;
    for (int i = 0; i < count; ++i)
    {
        plugins.push_back (std::make_unique<testhost::HostedPlugin> (testhost::builtBundle(), sampleRate, blockSize));
        ASSERT_TRUE (plugins.back()->isLoaded()) << plugins.back()->getError();
        plugins.back()->prepare (sampleRate, blockSize);
        audio.push_back (std::make_unique<testhost::AudioThread> (*plugins.back(), 2, blockSize, sampleRate));
    }
    for (int i = 0; i < count; ++i)
    {
        windows.push_back (std::make_unique<testhost::EditorWindow> (plugins[static_cast<size_t> (i)]->plugin()));
        ASSERT_NE (windows.back()->editor(), nullptr);
        // Side by side in two rows, overlapping little: a bare X server keeps no pixels of a
        // covered window.
        windows.back()->setTopLeftPosition (800 * (i % 2), 570 * (i / 2));
    }
    testhost::pumpMessages (600);

    windows[1].reset();
    testhost::pumpMessages (300);
    EXPECT_EQ (plugins[1]->plugin().getActiveEditor(), nullptr);
    for (size_t i : { 0u, 2u, 3u })
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (plugins[i]->plugin().getActiveEditor(), windows[i]->editor());
        testhost::pumpMessages (100);
        EXPECT_GT (drawnFraction (windows[i]->grabScreen(), pluginArea (*windows[i])), 0.5f);
    }

    const int blocks = audio[1]->blocks();
    testhost::pumpMessages (200);
    for (size_t i = 0; i < audio.size(); ++i)
        EXPECT_TRUE (audio[i]->allFinite()) << i;
    EXPECT_GT (audio[1]->blocks(), blocks);
    windows.clear();
    audio.clear();
}
