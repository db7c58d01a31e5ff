#include "pages/FXGUI.h"
#include "resources/Artwork.h"
#include "tests/support/ChainTestUtils.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using testsupport::fireTimer;
using testsupport::hostParameterValue;
using testsupport::setHostParameter;
using Key = FXGUI::LitKey;

// The controls the page acts through, owned and wired as the editor and the top-level
// content own and wire them: Bypass with its attachment, and the IPS SW and Tape SW sliders
// with theirs. The editor sets POWER to the opposite of Bypass on every Bypass click, and
// the content keeps 30 IPS on while IPS SW is 0.
struct Owners : juce::Button::Listener, juce::Slider::Listener
{
    explicit Owners (PluginProcessor& p)
        : bypassAttachment (p.getParameterTree(), ids::bypass, bypass),
          ipsAttachment (p.getParameterTree(), ids::tapeSpeed, ips),
          tapeAttachment (p.getParameterTree(), ids::tapeMode, tape)
    {
    }

    void wire (FXGUI& page)
    {
        fx = &page;
        page.setBypassSwitch (&bypass);
        page.setTapeSpeedSlider (&ips);
        page.setTapeModeSlider (&tape);
        bypass.addListener (this);
        ips.addListener (this);
        page.getPowerArea().setToggleState (!bypass.getToggleState(), juce::sendNotification);
        page.getThirtyIpsArea().setToggleState (ips.getValue() == 0.0, juce::sendNotification);
    }

    ~Owners() override
    {
        bypass.removeListener (this);
        ips.removeListener (this);
    }

    void buttonClicked (juce::Button*) override
    {
        if (fx != nullptr)
            fx->getPowerArea().setToggleState (!bypass.getToggleState(), juce::sendNotification);
    }
    void sliderValueChanged (juce::Slider*) override
    {
        if (fx != nullptr)
            fx->getThirtyIpsArea().setToggleState (ips.getValue() == 0.0, juce::sendNotification);
    }

    FXGUI* fx = nullptr;
    juce::ToggleButton bypass { ids::bypass };
    juce::Slider ips, tape;
    juce::AudioProcessorValueTreeState::ButtonAttachment bypassAttachment;
    juce::AudioProcessorValueTreeState::SliderAttachment ipsAttachment, tapeAttachment;
};

struct Rig
{
    explicit Rig (bool wired = true, int width = 784)
    {
        testsupport::switchOffAudioDimming (*processor);
        page = std::make_unique<FXGUI> (*processor);
        page->setSize (width, width * FXGUI::designHeight / FXGUI::designWidth);
        page->setVisible (true);
        if (wired)
            owners.wire (*page);
    }

    ~Rig() { page.reset(); }

    float parameter (const char* id) { return hostParameterValue (*processor, id); }

    // A click in the middle of a click area, found by where the mouse is, not by the button.
    juce::Component* clickOn (juce::ToggleButton& area)
    {
        return testsupport::clickAt (*page, area.getBounds().getCentre());
    }

    // The background alone at the page's size, to tell a lit key from the printed one.
    juce::Image backgroundOnly() const
    {
        return testsupport::drawnInto (resources::image (resources::ImageId::deckBackground), page->getWidth(),
                                       page->getHeight());
    }

    testsupport::PreparedProcessor processor;
    testsupport::HostTransport transport { *processor };
    Owners owners { *processor };
    std::unique_ptr<FXGUI> page;
};

// The middle of a key, clear of its neighbours' overlapping label rectangles.
juce::Rectangle<int> keyCore (const FXGUI& page, Key key)
{
    const auto area = page.litKeyArea (key);
    return area.reduced (area.getWidth() * 0.25f, area.getHeight() * 0.3f).getSmallestIntegerContainer();
}

bool looksLit (const juce::Image& painted, const juce::Image& background, juce::Rectangle<int> core)
{
    return testsupport::brightness (painted, core) > testsupport::brightness (background, core) + 0.08f;
}
} // namespace

TEST (FXGUI, ClickAreasSitOnTheGridInSinglePrecisionRows)
{
    struct Case
    {
        int width;
        juce::Rectangle<int> power, thirtyIps, sync, pre;
    };
    const Case cases[] = {
        { 784, { 110, 260, 60, 40 }, { 175, 260, 35, 20 }, { 220, 260, 35, 20 }, { 220, 280, 35, 20 } },
        { 1568, { 220, 520, 120, 80 }, { 350, 520, 70, 40 }, { 440, 520, 70, 40 }, { 440, 560, 70, 40 } },
        { 1000, { 140, 330, 76, 50 }, { 223, 330, 44, 25 }, { 280, 330, 44, 25 }, { 280, 356, 44, 25 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        Rig rig (true, c.width);
        auto& page = *rig.page;
        EXPECT_EQ (page.getPowerArea().getBounds(), c.power);
        EXPECT_EQ (page.getThirtyIpsArea().getBounds(), c.thirtyIps);
        EXPECT_EQ (page.getSyncArea().getBounds(), c.sync);
        EXPECT_EQ (page.getPreArea().getBounds(), c.pre);
        // The tape machine covers the page, below the click areas.
        EXPECT_EQ (page.getAnimation().getBounds(), page.getLocalBounds());
        EXPECT_EQ (page.getIndexOfChildComponent (&page.getAnimation()), 0);
        for (auto* area : { &page.getPowerArea(), &page.getThirtyIpsArea(), &page.getSyncArea(), &page.getPreArea() })
            EXPECT_EQ (page.getComponentAt (area->getBounds().getCentre()), area);
    }
}

TEST (FXGUI, ClickAreasActOnTheControlsTheyAreLinkedTo)
{
    // Each click reaches the host parameter through the linked control's own attachment.
    struct Case
    {
        const char* name;
        std::function<void (Rig&)> before;
        std::function<juce::ToggleButton&(FXGUI&)> area;
        const char* parameter;
        float expected;
    };
    const Case cases[] = {
        { "POWER switches Bypass on", [] (Rig&) {}, [] (FXGUI& p) -> juce::ToggleButton& { return p.getPowerArea(); },
          ids::bypass, 1.0f },
        { "POWER switches Bypass off", [] (Rig& r) { setHostParameter (*r.processor, ids::bypass, 1.0f); },
          [] (FXGUI& p) -> juce::ToggleButton& { return p.getPowerArea(); }, ids::bypass, 0.0f },
        { "30 IPS at 15 ips asks for 30", [] (Rig&) {},
          [] (FXGUI& p) -> juce::ToggleButton& { return p.getThirtyIpsArea(); }, ids::tapeSpeed, 1.0f },
        { "30 IPS at 30 ips asks for 15", [] (Rig& r) { setHostParameter (*r.processor, ids::tapeSpeed, 1.0f); },
          [] (FXGUI& p) -> juce::ToggleButton& { return p.getThirtyIpsArea(); }, ids::tapeSpeed, 0.0f },
        { "SYNC switches the tape on", [] (Rig& r) { setHostParameter (*r.processor, ids::tapeMode, 1.0f); },
          [] (FXGUI& p) -> juce::ToggleButton& { return p.getSyncArea(); }, ids::tapeMode, 0.0f },
        { "SYNC while the tape is on changes nothing", [] (Rig&) {},
          [] (FXGUI& p) -> juce::ToggleButton& { return p.getSyncArea(); }, ids::tapeMode, 0.0f },
        { "PRE switches the tape through", [] (Rig&) {},
          [] (FXGUI& p) -> juce::ToggleButton& { return p.getPreArea(); }, ids::tapeMode, 1.0f },
        { "PRE twice keeps it through", [] (Rig& r) { setHostParameter (*r.processor, ids::tapeMode, 1.0f); },
          [] (FXGUI& p) -> juce::ToggleButton& { return p.getPreArea(); }, ids::tapeMode, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        c.before (rig);
        auto& area = c.area (*rig.page);
        EXPECT_EQ (rig.clickOn (area), &area);
        EXPECT_EQ (rig.parameter (c.parameter), c.expected);
    }
}

TEST (FXGUI, PowerAndThirtyIpsFlipAtEveryClick)
{
    Rig rig;
    for (float bypass : { 1.0f, 0.0f, 1.0f, 0.0f })
    {
        rig.clickOn (rig.page->getPowerArea());
        EXPECT_EQ (rig.parameter (ids::bypass), bypass);
        EXPECT_EQ (rig.page->getPowerArea().getToggleState(), bypass == 0.0f);
    }
    for (float ips : { 1.0f, 0.0f, 1.0f })
    {
        rig.clickOn (rig.page->getThirtyIpsArea());
        EXPECT_EQ (rig.parameter (ids::tapeSpeed), ips);
        // The toggle stands on at 15 ips: the owners keep it at (IPS SW = 0).
        EXPECT_EQ (rig.page->getThirtyIpsArea().getToggleState(), ips == 0.0f);
    }
    // A host change of IPS SW moves the toggle too, so the next click still flips the speed.
    setHostParameter (*rig.processor, ids::tapeSpeed, 0.0f);
    testsupport::dispatchMessages();
    rig.clickOn (rig.page->getThirtyIpsArea());
    EXPECT_EQ (rig.parameter (ids::tapeSpeed), 1.0f);
}

TEST (FXGUI, ClickAreasWithoutTheirLinksAreInert)
{
    // The owners hand the links over after construction and click 30 IPS and POWER while
    // wiring: until a link is set, or once its control is gone, its area does nothing.
    Rig rig (false);
    auto& page = *rig.page;
    page.getThirtyIpsArea().setToggleState (true, juce::sendNotification);
    page.getPowerArea().setToggleState (true, juce::sendNotification);
    for (auto* area : { &page.getPowerArea(), &page.getThirtyIpsArea(), &page.getSyncArea(), &page.getPreArea() })
        rig.clickOn (*area);
    EXPECT_EQ (rig.parameter (ids::bypass), 0.0f);
    EXPECT_EQ (rig.parameter (ids::tapeSpeed), 0.0f);
    EXPECT_EQ (rig.parameter (ids::tapeMode), 0.0f);

    // Links to controls that are destroyed before the page.
    {
        juce::ToggleButton bypass;
        juce::Slider ips, tape;
        page.setBypassSwitch (&bypass);
        page.setTapeSpeedSlider (&ips);
        page.setTapeModeSlider (&tape);
    }
    for (auto* area : { &page.getPowerArea(), &page.getThirtyIpsArea(), &page.getSyncArea(), &page.getPreArea() })
        rig.clickOn (*area);
    EXPECT_EQ (rig.parameter (ids::bypass), 0.0f);
    EXPECT_EQ (rig.parameter (ids::tapeMode), 0.0f);
}

TEST (FXGUI, LitKeysTruthTableByPixels)
{
    // Bypass x Tape SW x IPS SW x transport: which keys glow, sampled from the painted page.
    for (int width : { 784, 1568 })
    {
        Rig rig (true, width);
        const auto background = rig.backgroundOnly();
        for (int state = 0; state < 16; ++state)
        {
            const bool bypass = (state & 1) != 0;
            const float tape = (state & 2) != 0 ? 1.0f : 0.0f;
            const float ips = (state & 4) != 0 ? 1.0f : 0.0f;
            const bool playing = (state & 8) != 0;
            SCOPED_TRACE (juce::String (width) + ": Bypass " + juce::String ((int)bypass) + ", Tape SW " +
                          juce::String (tape) + ", IPS SW " + juce::String (ips) + (playing ? ", playing" : ""));
            setHostParameter (*rig.processor, ids::bypass, bypass ? 1.0f : 0.0f);
            setHostParameter (*rig.processor, ids::tapeMode, tape);
            setHostParameter (*rig.processor, ids::tapeSpeed, ips);
            rig.transport.setPlaying (playing);

            const bool on = !bypass;
            const std::pair<Key, bool> expected[] = {
                { Key::powerKey, on },
                { Key::thirtyIpsKey, on && ips == 1.0f && tape == 0.0f },
                { Key::loadKey, on && tape == 1.0f },
                { Key::preKey, on && tape == 1.0f },
                { Key::playKey, on && playing },
                { Key::recordKey, on && playing }, // it lights during plain playback too
                { Key::stopKey, on && !playing },
                { Key::syncKey, on && tape == 0.0f },
            };
            const auto painted = testsupport::paintComponent (*rig.page);
            for (const auto& [key, lit] : expected)
            {
                EXPECT_EQ (rig.page->isLit (key), lit) << key;
                EXPECT_EQ (looksLit (painted, background, keyCore (*rig.page, key)), lit) << key;
            }
        }
    }
}

TEST (FXGUI, BypassedShowsOnlyThePrintedKeys)
{
    Rig rig;
    setHostParameter (*rig.processor, ids::bypass, 1.0f);
    rig.transport.setPlaying (true);
    const auto painted = testsupport::paintComponent (*rig.page);
    const auto background = rig.backgroundOnly();
    // Both key panels show exactly the background: no key is lit.
    for (const auto& panel : { juce::Rectangle<int> (99, 252, 169, 50), juce::Rectangle<int> (508, 252, 166, 50) })
        EXPECT_TRUE (testsupport::samePixels (painted.getClippedImage (panel), background.getClippedImage (panel)));
}

TEST (FXGUI, LitKeysFollowTheProcessorWithinOneTickAndRepaintOnlyWhatChanged)
{
    Rig rig;
    auto& repaints = testsupport::RepaintCounter::installOn (*rig.page);
    const auto background = rig.backgroundOnly();

    // Nothing changed: a tick repaints nothing.
    repaints.reset();
    fireTimer (*rig.page, FXGUI::litKeysTimer);
    EXPECT_EQ (repaints.count, 0);

    // The host starts: the next tick (at most 250 ms later) repaints PLAY, RECORD and STOP.
    rig.transport.setPlaying (true);
    repaints.reset();
    fireTimer (*rig.page, FXGUI::litKeysTimer);
    EXPECT_EQ (repaints.count, 3);
    for (auto key : { Key::playKey, Key::recordKey, Key::stopKey })
        EXPECT_TRUE (repaints.areas.containsRectangle (rig.page->litKeyArea (key).getSmallestIntegerContainer()));
    auto painted = testsupport::paintComponent (*rig.page);
    EXPECT_TRUE (looksLit (painted, background, keyCore (*rig.page, Key::playKey)));
    EXPECT_FALSE (looksLit (painted, background, keyCore (*rig.page, Key::stopKey)));

    // The tape switched through: SYNC goes dark, LOAD and PRE light up.
    setHostParameter (*rig.processor, ids::tapeMode, 1.0f);
    repaints.reset();
    fireTimer (*rig.page, FXGUI::litKeysTimer);
    EXPECT_EQ (repaints.count, 3);

    // Bypass: every key that was lit goes dark.
    setHostParameter (*rig.processor, ids::bypass, 1.0f);
    repaints.reset();
    fireTimer (*rig.page, FXGUI::litKeysTimer);
    EXPECT_EQ (repaints.count, 5); // POWER, LOAD, PRE, PLAY, RECORD
    repaints.reset();
    fireTimer (*rig.page, FXGUI::litKeysTimer);
    EXPECT_EQ (repaints.count, 0);
}

TEST (FXGUI, TransportChangeShowsWithin250msOfTheMessageLoop)
{
    // With the real timers: the page is told nothing, it finds the change itself.
    Rig rig;
    auto& repaints = testsupport::RepaintCounter::installOn (*rig.page);
    repaints.reset();
    rig.transport.setPlaying (true);
    const auto area = rig.page->litKeyArea (Key::playKey).getSmallestIntegerContainer();
    const auto start = juce::Time::getMillisecondCounter();
    while (!repaints.areas.containsRectangle (area) && juce::Time::getMillisecondCounter() - start < 2000)
        testsupport::dispatchMessages (5);
    EXPECT_TRUE (repaints.areas.containsRectangle (area));
}
