#include "pages/BarGUI.h"

#include "pages/ParameterAttachments.h"
#include "processor/PluginProcessor.h"
#include "resources/Artwork.h"

namespace
{
// The background spans the bar's width at the artwork's own proportions.
constexpr int backgroundWidth = 1568;
constexpr int backgroundHeight = 354;

// A knob's full range takes two heights of mouse travel; the short lever of the mode
// switch a little less than one.
constexpr double knobDragHeights = 2.0;
constexpr double leverDragHeights = 0.8;

// Shows a switch dimmed (1) or normal (0). The look repaints its button at every call, so
// it is called only when the frames it shows differ from the ones asked for.
void showState (LAFs::ButtonLAF& look, int state)
{
    const auto& frames = look.getFrames();
    if (look.getOffImage() == frames[0] && look.getOnImage() == frames[state == 0 ? 1 : 0])
        return;
    look.setState (state);
}
} // namespace

BarGUI::BarGUI (PluginProcessor& p)
    : juce::AudioProcessorEditor (p),
      pluginProcessor (p),
      lofiSwitch (ids::lofiSwitch),
      lofiRange (ids::lofiRange),
      modulationSwitch (ids::modulationSwitch),
      modulationMode (ids::modulationMode),
      flangeSwitch (ids::flange),
      flutter (ids::flutter),
      wow (ids::wow),
      delaySwitch (ids::delaySwitch),
      delayRate (ids::delayRate),
      delayFeedback (ids::delayFeedback),
      delayOffset (ids::delayOffset),
      delayBlend (ids::delayBlend),
      delayLowPass (ids::delayLowPass),
      delayHighPass (ids::delayHighPass),
      grid (*this, designWidth, designHeight, PageGrid::Precision::singlePrecision),
      modulationSwitchAttachment (makeButtonAttachment (p, ids::modulationSwitch, modulationSwitch)),
      modulationModeAttachment (makeSliderAttachment (p, ids::modulationMode, modulationMode)),
      wowAttachment (makeSliderAttachment (p, ids::wow, wow)),
      flutterAttachment (makeSliderAttachment (p, ids::flutter, flutter)),
      flangeAttachment (makeButtonAttachment (p, ids::flange, flangeSwitch)),
      lofiSwitchAttachment (makeButtonAttachment (p, ids::lofiSwitch, lofiSwitch)),
      lofiRangeAttachment (makeSliderAttachment (p, ids::lofiRange, lofiRange)),
      delaySwitchAttachment (makeButtonAttachment (p, ids::delaySwitch, delaySwitch)),
      delayFeedbackAttachment (makeSliderAttachment (p, ids::delayFeedback, delayFeedback)),
      delayOffsetAttachment (makeSliderAttachment (p, ids::delayOffset, delayOffset)),
      delayBlendAttachment (makeSliderAttachment (p, ids::delayBlend, delayBlend)),
      delayRateAttachment (makeSliderAttachment (p, ids::delayRate, delayRate)),
      delayLowPassAttachment (makeSliderAttachment (p, ids::delayLowPass, delayLowPass)),
      delayHighPassAttachment (makeSliderAttachment (p, ids::delayHighPass, delayHighPass))
{
    // The background covers the bar; the veil is drawn over the controls.
    setOpaque (true);
    background = ScaledFrames (resources::image (resources::ImageId::barBackground));

    // The Modulation and DLY switches announce their state at once, so the Flange look and
    // the delay speeds' lit frame start from it.
    grid.attachButton (modulationSwitch, modulationSwitchLook, this, true);
    grid.attachSlider (modulationMode, modulationModeLook, this);
    grid.attachButton (fastArea, modeAreaLook, this);
    grid.attachButton (slowArea, modeAreaLook, this);
    grid.attachSlider (flutter, flutterLook, this);
    grid.attachSlider (wow, wowLook, this);
    grid.attachButton (flangeSwitch, flangeLook, this);
    // Lo-fi SW takes clicks on its legend window, not on the label printed beside it; the
    // delay speeds only on their labels, the left 35 %.
    lofiSwitch.hitX = 0.0f;
    lofiSwitch.hitY = 0.0f;
    lofiSwitch.hitW = 0.6f;
    lofiSwitch.hitH = 1.0f;
    grid.attachButton (lofiSwitch, lofiSwitchLook, this);
    grid.attachSlider (lofiRange, lofiRangeLook, this);
    delayRate.hitMode = 1;
    delayRate.hitRectX = 0.0f;
    delayRate.hitRectY = 0.0f;
    delayRate.hitRectW = 0.35f;
    delayRate.hitRectH = 1.0f;
    grid.attachSlider (delayRate, delayRateLook, this);
    grid.attachSlider (delayFeedback, delayFeedbackLook, this);
    grid.attachSlider (delayOffset, delayOffsetLook, this);
    grid.attachSlider (delayBlend, delayBlendLook, this);
    grid.attachSlider (delayLowPass, delayLowPassLook, this);
    grid.attachSlider (delayHighPass, delayHighPassLook, this);
    grid.attachButton (delaySwitch, delaySwitchLook, this, true);

    startTimer (groupLookTimer, groupLookIntervalMs);
    startTimer (veilTimer, veilIntervalMs);
    applyGroupLooks();
    fadeVeil();
    // An editor opened with the tape through shows the veil at once, without a fade.
    veilOpacity =
        pluginProcessor.getSettingValues().get (SettingSlots::tapeSwitchSlot) == 1.0f ? veilOpacityThrough : 0.0f;
}

BarGUI::~BarGUI()
{
    for (auto* button : std::initializer_list<juce::Button*> { &modulationSwitch, &fastArea, &slowArea, &flangeSwitch,
                                                               &lofiSwitch, &delaySwitch })
    {
        button->removeListener (this);
        button->setLookAndFeel (nullptr);
    }
    for (auto* slider :
         std::initializer_list<juce::Slider*> { &modulationMode, &flutter, &wow, &lofiRange, &delayRate, &delayFeedback,
                                                &delayOffset, &delayBlend, &delayLowPass, &delayHighPass })
    {
        slider->removeListener (this);
        slider->setLookAndFeel (nullptr);
    }
}

int BarGUI::attachmentCount() const noexcept
{
    int n = 0;
    for (bool made :
         { modulationSwitchAttachment != nullptr, modulationModeAttachment != nullptr, wowAttachment != nullptr,
           flutterAttachment != nullptr, flangeAttachment != nullptr, lofiSwitchAttachment != nullptr,
           lofiRangeAttachment != nullptr, delaySwitchAttachment != nullptr, delayFeedbackAttachment != nullptr,
           delayOffsetAttachment != nullptr, delayBlendAttachment != nullptr, delayRateAttachment != nullptr,
           delayLowPassAttachment != nullptr, delayHighPassAttachment != nullptr })
        n += made ? 1 : 0;
    return n;
}

//==============================================================================
void BarGUI::resized()
{
    using Geometry = PageGrid::ImageGeometry;
    grid.placeButton (138, 48, 200, 35, lofiSwitch, lofiSwitchLook);
    grid.placeSlider (148, 155, 90, 140, lofiRange, lofiRangeLook, {}, knobDragHeights);
    grid.placeButton (407, 48, 200, 35, modulationSwitch, modulationSwitchLook);
    grid.placeSlider (545, 167, 67.5, 84, modulationMode, modulationModeLook, Geometry { 29.7, 36.96, 0.5, 1.0 },
                      leverDragHeights);
    grid.placeButton (540, 155, 67.5, 33, slowArea, modeAreaLook);
    grid.placeButton (540, 218, 67.5, 33, fastArea, modeAreaLook);
    grid.placeSlider (440, 155, 90, 140, wow, wowLook, {}, knobDragHeights);
    grid.placeSlider (615, 155, 90, 140, flutter, flutterLook, {}, knobDragHeights);
    grid.placeButton (292, 150, 102, 102, flangeSwitch, flangeLook);
    grid.placeButton (1054, 48, 200, 35, delaySwitch, delaySwitchLook);
    grid.placeSlider (877, 155, 89, 140, delayFeedback, delayFeedbackLook, {}, knobDragHeights);
    grid.placeSlider (1034, 155, 89, 140, delayOffset, delayOffsetLook, {}, knobDragHeights);
    grid.placeSlider (1189, 155, 91, 140, delayBlend, delayBlendLook, {}, knobDragHeights);
    grid.placeSlider (1345, 148, 228, 120, delayRate, delayRateLook, {}, knobDragHeights);
    grid.placeSlider (834, 48, 120, 70, delayHighPass, delayHighPassLook, Geometry { 34, 34, 0.5, 0 }, knobDragHeights);
    grid.placeSlider (1339, 48, 120, 70, delayLowPass, delayLowPassLook, Geometry { 34, 34, 0.5, 0 }, knobDragHeights);
}

void BarGUI::paint (juce::Graphics& g)
{
    const int width = getWidth();
    const int backgroundBottom = width * backgroundHeight / backgroundWidth;
    background.draw (g, 0, juce::Rectangle<int> (0, 0, width, backgroundBottom).toFloat());
    // The bar is opaque: a height beyond the artwork's proportions shows black, not garbage.
    if (backgroundBottom < getHeight())
    {
        g.setColour (juce::Colours::black);
        g.fillRect (0, backgroundBottom, width, getHeight() - backgroundBottom);
    }
}

juce::Rectangle<float> BarGUI::veilArea() const noexcept
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    return { 0.05f * w, 0.0f, 0.9f * w, 0.88f * h };
}

void BarGUI::paintOverChildren (juce::Graphics& g)
{
    if (veilOpacity <= 0.0f)
        return;
    g.setColour (juce::Colours::black.withAlpha (veilOpacity));
    g.fillRect (veilArea());
}

//==============================================================================
void BarGUI::buttonClicked (juce::Button* button)
{
    const bool tapeOn = pluginProcessor.getSettingValues().get (SettingSlots::tapeSwitchSlot) == 0.0f;
    if (button == &modulationSwitch)
    {
        // Switched off with the tape on, Flange shows dimmed; otherwise normal until the next
        // look tick applies the tape and bypass state.
        const bool off = !modulationSwitch.getToggleState() && tapeOn;
        showState (flangeLook, off ? 1 : 0);
        repaint();
    }
    else if (button == &delaySwitch)
    {
        delayRateLook.setActive (!delaySwitch.getToggleState() && tapeOn);
        repaint();
    }
    else if (button == &slowArea)
    {
        modulationMode.setValue (1.0, juce::sendNotificationAsync); // "Slow"
    }
    else if (button == &fastArea)
    {
        modulationMode.setValue (0.0, juce::sendNotificationAsync); // "Fast"
    }
    // Lo-fi SW and Flange SW need nothing here: their attachments carry the clicks.
}

void BarGUI::applyGroupLooks()
{
    const auto& slots = pluginProcessor.getSettingValues();
    const bool dim = static_cast<int> (slots.get (SettingSlots::tapeSwitchSlot)) != 0 ||
                     static_cast<int> (slots.get (SettingSlots::bypassSlot)) != 0;
    const int state = dim ? 1 : 0;
    showState (lofiSwitchLook, state);
    showState (modulationSwitchLook, state);
    // While a group's switch is off, its dependent look keeps what the last click gave it.
    if (modulationSwitch.getToggleState())
        showState (flangeLook, state);
    showState (delaySwitchLook, state);
    if (delaySwitch.getToggleState())
        delayRateLook.setActive (dim);
}

void BarGUI::fadeVeil()
{
    // In single precision throughout: the opacity is a float, and a comparison with the
    // double 0.4 never holds, so the whole bar would repaint every 25 ms for as long as the
    // tape is through. 0.05 steps reach 0.4f in exactly 8 ticks and 0 in 8.
    const float tape = pluginProcessor.getSettingValues().get (SettingSlots::tapeSwitchSlot);
    if (tape == 1.0f && veilOpacity != veilOpacityThrough)
    {
        veilOpacity = static_cast<float> (
            juce::jmin (static_cast<double> (veilOpacityThrough), static_cast<double> (veilOpacity) + veilStep));
        repaint();
    }
    else if (tape == 0.0f && veilOpacity != 0.0f)
    {
        veilOpacity = juce::jmax (veilOpacity - veilStep, 0.0f);
        repaint();
    }
}

void BarGUI::timerCallback (int timerID)
{
    if (timerID == groupLookTimer)
        applyGroupLooks();
    else if (timerID == veilTimer)
        fadeVeil();
}
