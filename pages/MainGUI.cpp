#include "pages/MainGUI.h"

#include "processor/Identifiers.h"
#include "processor/PluginProcessor.h"
#include "resources/Artwork.h"

#include <cmath>

namespace
{
using resources::ImageId;

// The background keeps the artwork's proportions across the page's width.
constexpr int backgroundWidth = 1568;
constexpr int backgroundHeight = 510;

// The lever takes its whole travel over this share of its height.
constexpr double shelfLeverDragFactor = 0.8;

// An "EXTRA" entry as a whole number: absent or not a number reads as 0, and a value
// beyond any that a setting uses is limited rather than overflowing.
int storedInteger (const juce::var& stored)
{
    const auto value = static_cast<double> (stored);
    if (!std::isfinite (value))
        return 0;
    return static_cast<int> (juce::jlimit (-1.0e6, 1.0e6, value));
}

// The same for a plain number (the screw).
double storedNumber (const juce::var& stored)
{
    const auto value = static_cast<double> (stored);
    return std::isfinite (value) ? value : 0.0;
}

// Shows a switch dimmed while bypassed (its off frame whatever its state). Restated only
// when the look shows otherwise, so an idle page repaints nothing and a look whose
// frames were reloaded is put right at the next tick.
void showBypassed (LAFs::ButtonLAF& look, bool bypassed)
{
    if (!look.getOffImage().isValid())
        return;
    const bool shownDimmed = look.getOnImage() == look.getOffImage();
    if (shownDimmed != bypassed)
        look.setState (bypassed ? 1 : 0);
}
} // namespace

//==============================================================================
IOMeter::Source MainGUI::makeMeterSource (PluginProcessor& source, bool output, Reading reading, int channel)
{
    if (reading == Reading::level)
        return [&source, output, channel] { return static_cast<float> (source.getLevelMeterValue (output, channel)); };
    return [&source, output, channel] { return static_cast<float> (source.getPeakMeterValue (output, channel)); };
}

MainGUI::MainGUI (PluginProcessor& p)
    : juce::AudioProcessorEditor (p),
      backgroundImage (resources::image (ImageId::mainBackground)),
      pluginProcessor (p),
      grid (*this, designWidth, designHeight),
      leftMeter (p, makeMeterSource (p, false, Reading::level, 0), makeMeterSource (p, false, Reading::peak, 0),
                 makeMeterSource (p, true, Reading::level, 0), makeMeterSource (p, true, Reading::peak, 0), 0),
      rightMeter (p, makeMeterSource (p, false, Reading::level, 1), makeMeterSource (p, false, Reading::peak, 1),
                  makeMeterSource (p, true, Reading::level, 1), makeMeterSource (p, true, Reading::peak, 1), 1),
      inputKnob (ids::input),
      outputKnob (ids::output),
      linkSwitch (ids::ioLink),
      lowShelfSwitch (ids::lowShelfSwitch),
      lowShelfGainKnob (ids::lowShelfGain),
      highShelfSwitch (ids::highShelfSwitch),
      highShelfGainKnob (ids::highShelfGain),
      lowBiasSwitch (ids::biasLowSwitch),
      lowBiasKnob (ids::biasLow),
      highBiasSwitch (ids::biasHighSwitch),
      highBiasKnob (ids::biasHigh),
      tapeSwitch (ids::tapeMode),
      formulaSwitch (ids::tapeFormula),
      ipsSwitch (ids::tapeSpeed),
      shelfPositionSwitch (ids::shelfPosition),
      linker (p, inputKnob, outputKnob),
      vuScrew (ids::vuScrew),
      infoDumpAttachment (p.getParameterTree(), ids::infoDump, infoDumpSwitch),
      inputAttachment (p.getParameterTree(), ids::input, inputKnob),
      outputAttachment (p.getParameterTree(), ids::output, outputKnob),
      shelfPositionAttachment (p.getParameterTree(), ids::shelfPosition, shelfPositionSwitch),
      lowShelfSwitchAttachment (p.getParameterTree(), ids::lowShelfSwitch, lowShelfSwitch),
      lowShelfGainAttachment (p.getParameterTree(), ids::lowShelfGain, lowShelfGainKnob),
      highShelfSwitchAttachment (p.getParameterTree(), ids::highShelfSwitch, highShelfSwitch),
      highShelfGainAttachment (p.getParameterTree(), ids::highShelfGain, highShelfGainKnob),
      ipsAttachment (p.getParameterTree(), ids::tapeSpeed, ipsSwitch),
      tapeAttachment (p.getParameterTree(), ids::tapeMode, tapeSwitch),
      formulaAttachment (p.getParameterTree(), ids::tapeFormula, formulaSwitch),
      lowBiasSwitchAttachment (p.getParameterTree(), ids::biasLowSwitch, lowBiasSwitch),
      lowBiasAttachment (p.getParameterTree(), ids::biasLow, lowBiasKnob),
      highBiasSwitchAttachment (p.getParameterTree(), ids::biasHighSwitch, highBiasSwitch),
      highBiasAttachment (p.getParameterTree(), ids::biasHigh, highBiasKnob)
{
    // The background covers the page; the meters are not opaque, so their repaints show
    // the faces and overlays the page draws under them.
    setOpaque (true);
    background = ScaledFrames (backgroundImage);

    // The two raw-input keys always agree.
    leftMeter.partnerToggle = &rightMeter.getRawInputToggle();
    rightMeter.partnerToggle = &leftMeter.getRawInputToggle();
    addAndMakeVisible (leftMeter);
    addAndMakeVisible (rightMeter);

    // The page hears its children's mouse too: a press on a meter face flips the theme.
    addMouseListener (this, true);

    startTimer (stateTimer, stateIntervalMs);
    timerCallback (stateTimer);

    restoreLink();
    attachControls();
    refreshReadouts();
    restoreMeterTheme();
    restoreScrew();
}

MainGUI::~MainGUI()
{
    stopTimer (stateTimer);
    removeMouseListener (this);
}

//==============================================================================
void MainGUI::restoreLink()
{
    // Stored as the state + 1; an absent entry leaves -1, which means linked.
    const int state = storedInteger (pluginProcessor.getStateTreeValue (ids::ioLink, ids::extraSection)) - 1;
    linkSwitch.setToggleState (state != 0, juce::dontSendNotification);
    grid.attachButton (linkSwitch, linkLook, this);
    linker.setLinked (state != 0);
}

void MainGUI::attachControls()
{
    grid.attachSlider (inputKnob, inputLook, this);
    grid.attachSlider (outputKnob, outputLook, this);
    grid.attachSlider (shelfPositionSwitch, shelfPositionLook, this);
    grid.attachButton (preArea, clickAreaLook, this);
    grid.attachButton (postArea, clickAreaLook, this);

    // The shelf and bias switches take clicks over their legend window only.
    auto setHitArea = [] (MToggleButton& button, float x, float y, float w, float h)
    {
        button.hitX = x;
        button.hitY = y;
        button.hitW = w;
        button.hitH = h;
    };

    grid.attachSlider (lowShelfGainKnob, lowShelfGainLook, this);
    setHitArea (lowShelfSwitch, 0.3f, 0.0f, 0.8f, 1.0f);
    grid.attachButton (lowShelfSwitch, lowShelfSwitchLook, this);
    grid.attachSlider (highShelfGainKnob, highShelfGainLook, this);
    setHitArea (highShelfSwitch, 0.0f, 0.0f, 0.75f, 1.0f);
    grid.attachButton (highShelfSwitch, highShelfSwitchLook, this);

    setHitArea (lowBiasSwitch, 0.3f, 0.0f, 0.8f, 1.0f);
    grid.attachButton (lowBiasSwitch, lowBiasSwitchLook, this);
    grid.attachSlider (lowBiasKnob, lowBiasLook, this);
    setHitArea (highBiasSwitch, 0.0f, 0.0f, 0.75f, 1.0f);
    grid.attachButton (highBiasSwitch, highBiasSwitchLook, this);
    grid.attachSlider (highBiasKnob, highBiasLook, this);

    grid.attachSlider (tapeSwitch, tapeSwitchLook, this);
    grid.attachSlider (formulaSwitch, formulaSwitchLook, this);
    grid.attachSlider (ipsSwitch, ipsSwitchLook, this);
}

void MainGUI::refreshReadouts()
{
    // Each switch shows whether its knob stands at 0.00.
    lowShelfSwitchLook.setDisplayedValue (lowShelfGainKnob);
    highShelfSwitchLook.setDisplayedValue (highShelfGainKnob);
    lowBiasSwitchLook.setDisplayedValue (lowBiasKnob);
    highBiasSwitchLook.setDisplayedValue (highBiasKnob);
}

void MainGUI::restoreMeterTheme()
{
    // Stored as the theme + 1; absent or 0 is "Modern", any value above 1 "Classic ".
    const int theme =
        juce::jmax (storedInteger (pluginProcessor.getStateTreeValue (ids::meterTheme, ids::extraSection)) - 1, 0);
    meterThemeSwitch.setClickingTogglesState (true);
    meterThemeSwitch.addListener (this);
    meterThemeSwitch.setToggleState (theme != 0, juce::dontSendNotification);
    buttonClicked (&meterThemeSwitch);
}

void MainGUI::restoreScrew()
{
    vuScrew.setRange (screwMinimum, screwMaximum, static_cast<double> (screwStep));
    // The slider limits a stored value to its range and snaps it to the step.
    vuScrew.setValue (storedNumber (pluginProcessor.getStateTreeValue (ids::vuScrew, ids::extraSection)),
                      juce::dontSendNotification);
    vuScrew.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    grid.attachSlider (vuScrew, vuScrewLook, this);

    const auto screw = static_cast<float> (vuScrew.getValue());
    leftMeter.setScrewPosition (screw);
    rightMeter.setScrewPosition (screw);
}

void MainGUI::storeScrew()
{
    const double screw = vuScrew.getValue();
    pluginProcessor.setStateTreeValue (screw, ids::vuScrew, ids::extraSection);
    pluginProcessor.queueGlobalOptionJob (screw, ids::vuScrew);
    pluginProcessor.setStateChangedFlag (true);
}

void MainGUI::showMeterTheme (int theme)
{
    if (theme != 0)
    {
        unlitOverlayImage = resources::image (ImageId::mainUnlitClassic);
        litOverlayImage = resources::image (ImageId::mainLitClassic);
    }
    else
    {
        // The lit dBFS faces are printed on the background.
        unlitOverlayImage = resources::image (ImageId::mainUnlitModern);
        litOverlayImage = {};
    }
    unlitOverlay = ScaledFrames (unlitOverlayImage);
    litOverlay = ScaledFrames (litOverlayImage);
}

//==============================================================================
bool MainGUI::isMeterFace (const juce::Component* component) const noexcept
{
    // The meter itself, not one of its children (the raw-input key), and not a control
    // that lies over the meter's bounds (the screw): the component the press went to.
    return component == &leftMeter || component == &rightMeter;
}

void MainGUI::mouseDown (const juce::MouseEvent& event)
{
    if (!isMeterFace (event.eventComponent))
        return;

    meterThemeSwitch.setToggleState (!meterThemeSwitch.getToggleState(), juce::sendNotificationSync);
    const int stored = (meterThemeSwitch.getToggleState() ? 1 : 0) + 1;
    pluginProcessor.setStateTreeValue (stored, ids::meterTheme, ids::extraSection);
    pluginProcessor.queueGlobalOptionJob (stored, ids::meterTheme);
}

void MainGUI::buttonClicked (juce::Button* button)
{
    if (button == &linkSwitch)
    {
        const bool linked = linkSwitch.getToggleState();
        linker.setLinked (linked);
        pluginProcessor.setStateTreeValue ((linked ? 1 : 0) + 1, ids::ioLink, ids::extraSection);
        pluginProcessor.setStateChangedFlag (true);
    }
    else if (button == &preArea)
    {
        // The attachment sends SHLF Pos SW = 1 (pre).
        shelfPositionSwitch.setValue (1.0, juce::sendNotificationSync);
    }
    else if (button == &postArea)
    {
        shelfPositionSwitch.setValue (0.0, juce::sendNotificationSync);
    }
    else if (button == &meterThemeSwitch)
    {
        const int theme = meterThemeSwitch.getToggleState() ? IOMeter::classicTheme : IOMeter::modernTheme;
        showMeterTheme (theme);
        leftMeter.theme = theme;
        rightMeter.theme = theme;
        repaint (leftMeter.getBounds());
        repaint (rightMeter.getBounds());
    }
}

void MainGUI::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &vuScrew)
    {
        const auto screw = static_cast<float> (vuScrew.getValue());
        leftMeter.setScrewPosition (screw);
        rightMeter.setScrewPosition (screw);
    }
    refreshReadouts();
}

void MainGUI::sliderDragStarted (juce::Slider* slider)
{
    // JUCE brackets every user change of a slider with these two calls: a drag, a
    // double-click or Alt-click back to 0, a wheel move, a typed value. They can nest
    // (a double-click within a press).
    if (slider == &vuScrew && screwGestures++ == 0)
        screwAtGestureStart = vuScrew.getValue();
}

void MainGUI::sliderDragEnded (juce::Slider* slider)
{
    if (slider != &vuScrew || screwGestures == 0)
        return;
    if (--screwGestures == 0 && vuScrew.getValue() != screwAtGestureStart)
        storeScrew();
}

void MainGUI::timerCallback (int timerID)
{
    if (timerID != stateTimer)
        return;

    if (pluginProcessor.isStateChangedFlagSet())
    {
        pluginProcessor.setStateChangedFlag (false);
        infoDumpSwitch.triggerClick();
    }
    followProcessorState();
}

void MainGUI::followProcessorState()
{
    const int tape = static_cast<int> (tapeSwitch.getValue());
    const int bypass = static_cast<int> (pluginProcessor.getSettingValues().get (SettingSlots::bypassSlot));

    // Through or bypassed, the tape's formula and speed do nothing: their switches lose
    // their lit frame; bypassed, the tape switch too.
    formulaSwitchLook.setActive (tape != 0 || bypass != 0);
    ipsSwitchLook.setActive (tape != 0 || bypass != 0);
    tapeSwitchLook.setActive (bypass != 0);

    for (auto* look : { &linkLook, &lowShelfSwitchLook, &highShelfSwitchLook, &lowBiasSwitchLook, &highBiasSwitchLook })
        showBypassed (*look, bypass != 0);

    // Bypassed, the meters go dark: the page draws the unlit faces over everything.
    if (bypass != bypassSeen)
    {
        bypassSeen = bypass;
        repaint();
    }
}

//==============================================================================
void MainGUI::paint (juce::Graphics& g)
{
    const int width = getWidth();
    const int backgroundBottom = width * backgroundHeight / backgroundWidth;
    background.draw (g, 0, juce::Rectangle<int> (0, 0, width, backgroundBottom).toFloat());
    // The page is opaque: rows beyond the artwork's proportions show black, not garbage.
    if (backgroundBottom < getHeight())
    {
        g.setColour (juce::Colours::black);
        g.fillRect (0, backgroundBottom, width, getHeight() - backgroundBottom);
    }

    const auto page = getLocalBounds().toFloat();
    if (pluginProcessor.getSettingValues().get (SettingSlots::bypassSlot) != 0.0f)
        unlitOverlay.draw (g, 0, page);
    else if (meterThemeSwitch.getToggleState())
        litOverlay.draw (g, 0, page);
}

void MainGUI::resized()
{
    using Geometry = PageGrid::ImageGeometry;

    grid.placeComponent (392, 50, 404, 203, leftMeter);
    grid.placeComponent (796, 50, 404, 203, rightMeter);
    grid.placeSlider (761, 210, 70, 70, vuScrew, vuScrewLook, Geometry { 30, 30, 0.5, 0 });
    grid.placeButton (764, 463, 66, 40, linkSwitch, linkLook);
    grid.placeSlider (481, 277, 160, 230, inputKnob, inputLook);
    grid.placeSlider (939, 277, 160, 230, outputKnob, outputLook);

    grid.placeButton (188, 130, 67.5, 35, preArea, clickAreaLook);
    grid.placeSlider (188, 149, 67.5, 84, shelfPositionSwitch, shelfPositionLook, Geometry { 29.7, 36.96, 0.5, 1.0 },
                      shelfLeverDragFactor);
    grid.placeButton (188, 205, 67.5, 35, postArea, clickAreaLook);

    grid.placeButton (60, 85, 120, 34, lowShelfSwitch, lowShelfSwitchLook);
    grid.placeSlider (101, 140, 93, 130, lowShelfGainKnob, lowShelfGainLook);
    grid.placeButton (255, 85, 120, 34, highShelfSwitch, highShelfSwitchLook);
    grid.placeSlider (245, 140, 93, 130, highShelfGainKnob, highShelfGainLook);

    grid.placeSlider (734, 273, 118, 190, tapeSwitch, tapeSwitchLook);
    grid.placeSlider (1266, 139, 205, 101, formulaSwitch, formulaSwitchLook);
    grid.placeSlider (1266, 320, 205, 101, ipsSwitch, ipsSwitchLook);

    grid.placeButton (60, 268, 120, 34, lowBiasSwitch, lowBiasSwitchLook);
    grid.placeSlider (101, 322, 93, 130, lowBiasKnob, lowBiasLook);
    grid.placeButton (255, 268, 120, 34, highBiasSwitch, highBiasSwitchLook);
    grid.placeSlider (245, 322, 93, 130, highBiasKnob, highBiasLook);
}
