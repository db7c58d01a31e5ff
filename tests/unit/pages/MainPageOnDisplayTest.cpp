#include "pages/MainGUI.h"

#include "processor/Identifiers.h"
#include "tests/support/DisplayForTests.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/PresetTestFolder.h"

#include <gtest/gtest.h>

#include <thread>

// The main page in a real window on the X display, driven through the window's own mouse
// path (the peer, JUCE's mouse source, the components' listeners) with real timers: which
// press flips the meter theme, the screw turned by the wheel, and the bypassed look.

namespace
{
// Counts the page's paints that cover both meters, and what they showed.
struct WatchedPage : MainGUI
{
    using MainGUI::MainGUI;

    void paint (juce::Graphics& g) override
    {
        MainGUI::paint (g);
        const auto clip = g.getClipBounds();
        if (clip.contains (getLeftMeter().getBounds()) && clip.contains (getRightMeter().getBounds()))
            ++meterPaints;
    }

    int meterPaints = 0;
};

struct OnScreen
{
    OnScreen()
    {
        for (int i = 0; i < 500 && processor->getPool().getNumJobs() > 0; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        page = std::make_unique<WatchedPage> (*processor);
        page->setSize (1568, 510);
        juce::Desktop::setMousePosition ({ 1900, 1190 });
        page->setTopLeftPosition (20, 40);
        page->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        page->setVisible (true);
        testsupport::dispatchUntil ([this] { return page->meterPaints > 0; });
    }

    ~OnScreen()
    {
        page->removeFromDesktop();
        page.reset();
        for (int i = 0; i < 500 && processor->getPool().getNumJobs() > 0; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    void mouse (juce::Point<int> at, juce::ModifierKeys buttons)
    {
        juce::ModifierKeys::currentModifiers = buttons;
        auto* peer = page->getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), buttons,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    void click (juce::Point<int> at)
    {
        mouse (at, {});
        mouse (at, juce::ModifierKeys::leftButtonModifier);
        mouse (at, {});
        // Away again, and past the double-click time, so the next click stands alone.
        mouse ({ 1500, 20 }, {});
        testsupport::dispatchMessages (450);
    }

    void wheel (juce::Point<int> at, float deltaY)
    {
        mouse (at, {});
        juce::MouseWheelDetails details { 0.0f, deltaY, false, false, false };
        page->getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(),
                                           juce::Time::currentTimeMillis(), details);
    }

    bool theme() const { return page->getMeterThemeSwitch().getToggleState(); }

    testsupport::ScopedDocumentsFolder folder;
    testsupport::PreparedProcessor processor;
    std::unique_ptr<WatchedPage> page;
};

const char* const needsDisplay = "needs an X display (tools/test.sh runs the *OnDisplay suites under xvfb-run)";
} // namespace

TEST (MainPageOnDisplay, OnlyAPressOnAMeterFaceFlipsTheTheme)
{
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << needsDisplay;
    OnScreen window;
    auto& page = *window.page;
    ASSERT_FALSE (window.theme());

    // The screw lies over both meters; pressing it turns nothing over.
    window.click (page.getVuScrew().getBounds().getCentre());
    EXPECT_FALSE (window.theme()) << "a press on the screw flipped the theme";

    // The raw-input key on the meter switches, and only it.
    auto& key = page.getLeftMeter().getRawInputToggle();
    const bool keyWas = key.getToggleState();
    window.click (key.getBounds().getCentre() + page.getLeftMeter().getPosition());
    EXPECT_NE (key.getToggleState(), keyWas);
    EXPECT_EQ (page.getRightMeter().getRawInputToggle().getToggleState(), key.getToggleState());
    EXPECT_FALSE (window.theme()) << "a press on the raw-input key flipped the theme";

    // The face itself flips it, and back.
    window.click (page.getRightMeter().getBounds().getTopLeft() + juce::Point<int> (60, 30));
    EXPECT_TRUE (window.theme());
    EXPECT_EQ (page.getLeftMeter().theme, IOMeter::classicTheme);
    window.click (page.getLeftMeter().getBounds().getTopLeft() + juce::Point<int> (300, 40));
    EXPECT_FALSE (window.theme());

    // Put the key back for the tests that follow.
    window.click (key.getBounds().getCentre() + page.getLeftMeter().getPosition());
}

TEST (MainPageOnDisplay, TheWheelTurnsTheScrewAndTheTurnIsKept)
{
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << needsDisplay;
    OnScreen window;
    auto& page = *window.page;
    auto& p = *window.processor;
    const auto screwAt = page.getVuScrew().getBounds().getCentre();

    // At its centre the screw's value label lies over it; the wheel turns the screw there too.
    window.wheel (screwAt, 0.5f);
    testsupport::dispatchMessages (50);
    window.wheel (screwAt, 0.5f);
    const double turned = page.getVuScrew().getValue();
    EXPECT_GT (turned, 0.0);
    EXPECT_NEAR (static_cast<double> (p.getStateTreeValue (ids::vuScrew, ids::extraSection)), turned, 1e-9);
    EXPECT_GT (page.getLeftMeter().getInputDetector().getAttackTime(), 0.5);

    // The page asks the host to take note within a tick of its timer.
    EXPECT_TRUE (testsupport::dispatchUntil ([&p] { return !p.isStateChangedFlagSet(); }));

    // A new page (the editor reopened) shows the same screw.
    MainGUI reopened (p);
    EXPECT_NEAR (reopened.getVuScrew().getValue(), turned, 1e-9);
}

TEST (MainPageOnDisplay, BypassDarkensTheMetersWithoutWaitingForTheNeedles)
{
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << needsDisplay;
    OnScreen window;
    auto& page = *window.page;
    testsupport::dispatchMessages (300);

    const int before = page.meterPaints;
    testsupport::setHostParameter (*window.processor, ids::bypass, 1.0f);
    EXPECT_TRUE (testsupport::dispatchUntil ([&] { return page.meterPaints > before; }))
        << "the meters' faces were never repainted whole";
    EXPECT_TRUE (page.getLinkLook().getOnImage() == page.getLinkLook().getOffImage());
    testsupport::setHostParameter (*window.processor, ids::bypass, 0.0f);
}
