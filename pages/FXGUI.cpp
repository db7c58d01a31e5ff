#include "pages/FXGUI.h"

#include "processor/PluginProcessor.h"
#include "resources/Artwork.h"

namespace
{
using resources::ImageId;

struct KeyLayout
{
    ImageId image;
    int x, y, w, h; // on the page's 2x grid
};

// In drawing order (FXGUI::LitKey); each lit image is drawn at its own size on the grid.
constexpr KeyLayout keyLayout[FXGUI::numLitKeys] = {
    { ImageId::deckLitPower, 211, 521, 136, 75 }, { ImageId::deckLit30Ips, 339, 520, 99, 42 },
    { ImageId::deckLitLoad, 1132, 521, 91, 41 },  { ImageId::deckLitPre, 431, 559, 87, 37 },
    { ImageId::deckLitPlay, 1227, 559, 109, 37 }, { ImageId::deckLitRecord, 1029, 559, 109, 37 },
    { ImageId::deckLitStop, 1135, 559, 94, 37 },  { ImageId::deckLitSync, 434, 522, 90, 42 },
};

// The background spans the page's width at the artwork's own proportions.
constexpr int backgroundWidth = 1568;
constexpr int backgroundHeight = 660;
} // namespace

FXGUI::FXGUI (PluginProcessor& p)
    : juce::AudioProcessorEditor (p),
      pluginProcessor (p),
      animation (p),
      grid (*this, designWidth, designHeight, PageGrid::Precision::singlePrecision)
{
    // The background covers the page; the animation lies over it and under the click areas.
    setOpaque (true);
    addAndMakeVisible (animation);

    background = ScaledFrames (resources::image (ImageId::deckBackground));
    for (int i = 0; i < numLitKeys; ++i)
        litImages[static_cast<size_t> (i)] = resources::image (keyLayout[i].image);

    for (int i = 0; i < numLitKeys; ++i)
        litAtLastTick[static_cast<size_t> (i)] = isLit (static_cast<LitKey> (i));
    startTimer (litKeysTimer, litKeysIntervalMs);

    grid.attachButton (powerArea, powerLook, this);
    grid.attachButton (thirtyIpsArea, thirtyIpsLook, this);
    grid.attachButton (preArea, preLook, this);
    grid.attachButton (syncArea, syncLook, this);
}

FXGUI::~FXGUI()
{
    for (auto* area : { &powerArea, &thirtyIpsArea, &preArea, &syncArea })
    {
        area->removeListener (this);
        area->setLookAndFeel (nullptr);
    }
}

void FXGUI::setBypassSwitch (juce::Button* newBypassSwitch)
{
    bypassSwitch = newBypassSwitch;
}

void FXGUI::setTapeSpeedSlider (juce::Slider* newIpsSwitch)
{
    ipsSwitch = newIpsSwitch;
}

void FXGUI::setTapeModeSlider (juce::Slider* newTapeSwitch)
{
    tapeSwitch = newTapeSwitch;
}

//==============================================================================
bool FXGUI::isLit (LitKey key) const noexcept
{
    const auto& slots = pluginProcessor.getSettingValues();
    // With Bypass on the whole strip is dark.
    if (slots.get (SettingSlots::bypassSlot) != 0.0f)
        return false;

    const float tape = slots.get (SettingSlots::tapeSwitchSlot);
    const bool playing = pluginProcessor.isHostPlaying();
    switch (key)
    {
    case powerKey: return true;
    case thirtyIpsKey: return slots.get (SettingSlots::ipsSwitchSlot) == 1.0f && tape == 0.0f;
    case loadKey:
    case preKey: return tape == 1.0f;
    case playKey:
    case recordKey: return playing; // the deck records what it plays
    case stopKey: return !playing;
    case syncKey: return tape == 0.0f;
    case numLitKeys: break;
    }
    return false;
}

juce::Rectangle<float> FXGUI::litKeyArea (LitKey key) const noexcept
{
    const auto& k = keyLayout[juce::jlimit (0, numLitKeys - 1, static_cast<int> (key))];
    return grid.imageArea (k.x, k.y, k.w, k.h);
}

//==============================================================================
void FXGUI::paint (juce::Graphics& g)
{
    const int width = getWidth();
    const int backgroundBottom = width * backgroundHeight / backgroundWidth;
    background.draw (g, 0, juce::Rectangle<int> (0, 0, width, backgroundBottom).toFloat());
    // The page is opaque: a height beyond the artwork's proportions shows black, not garbage.
    if (backgroundBottom < getHeight())
    {
        g.setColour (juce::Colours::black);
        g.fillRect (0, backgroundBottom, width, getHeight() - backgroundBottom);
    }

    for (int i = 0; i < numLitKeys; ++i)
        if (isLit (static_cast<LitKey> (i)))
            g.drawImage (litImages[static_cast<size_t> (i)], litKeyArea (static_cast<LitKey> (i)),
                         juce::RectanglePlacement::stretchToFit);
}

void FXGUI::resized()
{
    animation.setBounds (getLocalBounds());
    grid.placeButton (220, 520, 120, 80, powerArea, powerLook);
    grid.placeButton (350, 520, 70, 40, thirtyIpsArea, thirtyIpsLook);
    grid.placeButton (440, 520, 70, 40, syncArea, syncLook);
    grid.placeButton (440, 560, 70, 40, preArea, preLook);
}

void FXGUI::buttonClicked (juce::Button* button)
{
    // Each link is checked: the owners hand them over after construction, and the top-level
    // content clicks 30 IPS (and the editor POWER) while it is still wiring the page.
    if (button == &powerArea)
    {
        // POWER on means Bypass off; Bypass's own attachment tells the host.
        if (auto* bypass = bypassSwitch.getComponent())
            bypass->setToggleState (!powerArea.getToggleState(), juce::sendNotification);
    }
    else if (button == &thirtyIpsArea)
    {
        // The toggle stands on while IPS SW is 0 (15 ips), so turning it off asks for 30 ips.
        if (auto* ips = ipsSwitch.getComponent())
            ips->setValue (thirtyIpsArea.getToggleState() ? 0.0 : 1.0, juce::sendNotificationSync);
    }
    else if (button == &syncArea)
    {
        if (auto* tape = tapeSwitch.getComponent())
            tape->setValue (0.0, juce::sendNotificationSync);
    }
    else if (button == &preArea)
    {
        if (auto* tape = tapeSwitch.getComponent())
            tape->setValue (1.0, juce::sendNotificationSync);
    }
}

void FXGUI::timerCallback (int timerID)
{
    if (timerID != litKeysTimer)
        return;

    // Keys follow the processor within a tick; only those whose light changed are repainted.
    for (int i = 0; i < numLitKeys; ++i)
    {
        const auto key = static_cast<LitKey> (i);
        const bool lit = isLit (key);
        auto& last = litAtLastTick[static_cast<size_t> (i)];
        if (lit != last)
        {
            last = lit;
            repaint (litKeyArea (key).getSmallestIntegerContainer());
        }
    }
}
