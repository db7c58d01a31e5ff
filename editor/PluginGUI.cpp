/*
 * Places the pages, strips and controls through one static function, layoutFor, and runs a timer
 * that suspends and resumes parameters. resized() and paint() give layoutFor the same window size,
 * stored design height and toggle states, so the painted strips line up with the placed children.
 * The constructor adds the pages, then the controls that lie over them, then looks up the
 * suspendable controls, and only after that starts the timer that walks them. Slider callbacks
 * keep the Hiss LED and the 30 IPS key in step with the values.
 */
#include "editor/PluginGUI.h"

#include "editor/FindControl.h"
#include "processor/Identifiers.h"
#include "processor/PluginProcessor.h"
#include "resources/Artwork.h"

// Each position here is also the index into suspendable. A new entry needs numSuspendable raised
// with it; raising the count alone would leave a null id at the end.
const std::array<const char*, PluginGUI::numSuspendable> PluginGUI::suspendableIds {
    ids::wow,           ids::flutter,     ids::lofiRange,  ids::delayHighPass, ids::delayLowPass,
    ids::delayFeedback, ids::delayOffset, ids::delayBlend, ids::lowShelfGain,  ids::highShelfGain,
    ids::biasLow,       ids::biasHigh,    ids::hiss
};

PluginGUI::PluginGUI (PluginProcessor& p)
    : AudioProcessorEditor (p),
      processorRef (p),
      effectsPage (p),
      mainPage (p),
      tapeBar (p),
      ledImage (resources::image (resources::ImageId::hissLed)),
      hissKnob (ids::hiss),
      headerStrip (resources::image (resources::ImageId::headerStrip)),
      footerStrip (resources::image (resources::ImageId::footerStrip))
{
    // Without a Hiss parameter the attachment stays empty and the knob moves without driving
    // anything.
    if (auto* parameter = processorRef.getParameterTree().getParameter (ids::hiss))
        hissAttachment =
            std::make_unique<juce::SliderParameterAttachment> (*parameter, hissKnob, &processorRef.getUndoManager());

    // The pages, top to bottom; the toggles and the Hiss knob lie over them.
    addAndMakeVisible (effectsPage);
    addAndMakeVisible (mainPage);
    addAndMakeVisible (tapeBar);

    attachButton (effectsPageToggle, effectsPageToggleLAF);
    attachButton (tapeBarToggle, tapeBarToggleLAF);
    attachSlider (hissKnob, hissLAF);

    // The effects page's 30 IPS and SYNC/PRE keys work the main page's tape switches; its
    // 30 IPS key stays lit while IPS SW is 0, whoever changes it.
    auto& ipsSwitch = mainPage.getTapeSpeedSlider();
    effectsPage.setTapeSpeedSlider (&ipsSwitch);
    ipsSwitch.addListener (this);
    // Adding a listener reports no current value, so the key is set once by hand here;
    // sliderValueChanged takes over from then on.
    effectsPage.getThirtyIpsArea().setToggleState (ipsSwitch.getValue() == 0.0, juce::sendNotification);
    repaint();
    effectsPage.setTapeModeSlider (&mainPage.getTapeModeSlider());

    findSuspendableControls();
    startTimer (suspensionTimer, suspensionIntervalMs);
    // The first pass runs at once instead of 20 ms later: a parameter still suspended in the
    // processor is applied again here if neither key is held.
    timerCallback (suspensionTimer);
}

PluginGUI::~PluginGUI()
{
    stopTimer (suspensionTimer);
    // Done while the main page still exists, since members are destroyed only after this body
    // ends.
    mainPage.getTapeSpeedSlider().removeListener (this);
}

//==============================================================================
int PluginGUI::designHeightFor (bool effectsPageShown, bool tapeBarShown) noexcept
{
    return headerRows + mainPageRows + (effectsPageShown ? effectsPageRows : 0) +
           (tapeBarShown ? tapeBarRows : footerRows);
}

PluginGUI::Layout PluginGUI::layoutFor (int width, int height, int designHeight, bool effectsPageShown,
                                        bool tapeBarShown)
{
    Layout layout;
    // Every rectangle stays empty, which also keeps the divisions by dh below from dividing by
    // zero.
    if (designHeight <= 0)
        return layout;

    const double W = width, H = height, dh = designHeight;
    const double fx = effectsPageShown ? 1.0 : 0.0;
    // Scales design rows to pixels and drops the fraction. At design height 630 in a window 945
    // high, the 25 header rows give 37.5, so the effects page starts at 37.
    const auto down = [&] (double rows) { return static_cast<int> (rows * H / dh); };
    const auto across = [&] (double units) { return static_cast<int> (units * W / designWidth); };

    // The effects page under the header, the main page one row lower (its artwork starts
    // with a row the header covers otherwise), the bar right after the main page's rows.
    layout.effectsPage = { 0, down (headerRows), width, down (effectsPageRows) };
    layout.mainPage = { 0, down (fx * effectsPageRows + headerRows + 1), width, down (mainPageRows) };
    layout.tapeBar = { 0, down (fx * effectsPageRows + headerRows + mainPageRows), width, down (tapeBarRows) };

    // The toggles sit on the page's centre line: one at the main page's top edge, one at
    // the window's bottom edge.
    const double wm = layout.mainPage.getWidth(), ym = layout.mainPage.getY();
    // Both sides follow the width alone, so the toggles keep their shape when only the height
    // changes: at 784 across they are 19 x 15.
    const int toggleW = static_cast<int> (0.025 * W), toggleH = static_cast<int> (0.025 * 0.79 * W);
    layout.effectsToggle = { static_cast<int> (0.495 * wm), static_cast<int> (ym + 0.004 * wm), toggleW, toggleH };
    layout.tapeBarToggle = { static_cast<int> (0.495 * wm), static_cast<int> (H - 1.1 * 0.025 * 0.79 * W), toggleW,
                             toggleH };

    // Row 258 counts from the window's top without the effects page; with it shown the knob moves
    // down 330 rows to 588. The artwork is drawn at 17 units inside this larger area.
    layout.hissKnob = { across (606.25), down (fx * effectsPageRows + 258), across (46.5), down (35) };
    layout.hissDrawWidth = static_cast<float> (17.0 * W / designWidth);
    layout.hissDrawHeight = static_cast<float> (17.0 * H / dh);
    // The halves turn the figures into design units: 622 across, 15 wide, 6.5 high. The LED is
    // thus centred on the knob at 629.5 and ends at row 257.5, just above it. These stay
    // fractional, unlike the integer bounds.
    layout.hissLed = { static_cast<float> (W * 1244 * 0.5 / designWidth),
                       static_cast<float> ((fx * effectsPageRows + 251) * H / dh),
                       static_cast<float> (W * 30 * 0.5 / designWidth), static_cast<float> (H * 13 * 0.5 / dh) };

    // The strips keep their own proportions at any width (1568 x 50 and 1568 x 40).
    layout.header = { 0.0f, 0.0f, static_cast<float> (width), static_cast<float> ((width * 50) / 1568) };
    // With the bar shown the footer keeps its empty default, which is what paint() tests before
    // drawing it.
    if (!tapeBarShown)
        layout.footer = { 0.0f, static_cast<float> (H - footerRows * H / dh), static_cast<float> (width),
                          static_cast<float> ((width * 40) / 1568) };
    return layout;
}

// Read from the processor's settings, not worked out from the toggles. The slot must match the
// toggle states before resized() runs, or the rows are scaled against the wrong total.
int PluginGUI::getDesignHeight() const noexcept
{
    return static_cast<int> (processorRef.getSettingValues().get (SettingSlots::designHeightSlot));
}

//==============================================================================
void PluginGUI::resized()
{
    const bool effectsShown = effectsPageToggle.getToggleState();
    const bool barShown = tapeBarToggle.getToggleState();
    const auto layout = layoutFor (getWidth(), getHeight(), getDesignHeight(), effectsShown, barShown);

    effectsPage.setVisible (effectsShown);
    effectsPage.setBounds (layout.effectsPage);
    mainPage.setBounds (layout.mainPage);
    tapeBar.setVisible (barShown);
    tapeBar.setBounds (layout.tapeBar);

    effectsPageToggle.setBounds (layout.effectsToggle);
    effectsPageToggleLAF.setImageGeometry (static_cast<float> (layout.effectsToggle.getWidth()),
                                           static_cast<float> (layout.effectsToggle.getHeight()), 0, 0, 0, 0);
    tapeBarToggle.setBounds (layout.tapeBarToggle);
    tapeBarToggleLAF.setImageGeometry (static_cast<float> (layout.tapeBarToggle.getWidth()),
                                       static_cast<float> (layout.tapeBarToggle.getHeight()), 0, 0, 0, 0);

    hissKnob.setBounds (layout.hissKnob);
    hissLAF.setImageGeometry (static_cast<float> (layout.hissKnob.getWidth()),
                              static_cast<float> (layout.hissKnob.getHeight()), layout.hissDrawWidth,
                              layout.hissDrawHeight, 0.5f, 0.0f);

    // Known before the LED is first drawn, so the first rise of Hiss above 0 repaints it.
    hissLedArea = layout.hissLed;
}

void PluginGUI::paint (juce::Graphics& g)
{
    const auto layout = layoutFor (getWidth(), getHeight(), getDesignHeight(), effectsPageToggle.getToggleState(),
                                   tapeBarToggle.getToggleState());
    g.drawImage (headerStrip, layout.header, juce::RectanglePlacement::stretchToFit);
    if (!layout.footer.isEmpty())
        g.drawImage (footerStrip, layout.footer, juce::RectanglePlacement::stretchToFit);
}

// The LED lies within the main page's area, so drawn in paint() it would be covered by that child.
void PluginGUI::paintOverChildren (juce::Graphics& g)
{
    if (hissKnob.getValue() > 0.0)
        g.drawImage (ledImage, hissLedArea, juce::RectanglePlacement::stretchToFit);
}

void PluginGUI::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &hissKnob)
    {
        // Rounded outward, so the LED's fractional edges are redrawn too.
        repaint (hissLedArea.getSmallestIntegerContainer());
    }
    else if (slider == &mainPage.getTapeSpeedSlider())
    {
        effectsPage.getThirtyIpsArea().setToggleState (slider->getValue() == 0.0, juce::sendNotification);
        repaint();
    }
}

//==============================================================================
void PluginGUI::attachButton (juce::Button& button, juce::LookAndFeel& look)
{
    button.setClickingTogglesState (true);
    // The look is not owned by the control and must outlive it; the header declares each look
    // before its control, so the control is destroyed first.
    button.setLookAndFeel (&look);
    addAndMakeVisible (button);
    button.addListener (this);
}

void PluginGUI::attachSlider (juce::Slider& slider, juce::LookAndFeel& look)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setLookAndFeel (&look);
    slider.addListener (this);
    addAndMakeVisible (slider);
}

void PluginGUI::findSuspendableControls()
{
    // The slots are safe pointers: one whose control is deleted later reads as null, and the timer
    // skips it.
    for (size_t i = 0; i < suspendable.size(); ++i)
        suspendable[i] = findControl (*this, suspendableIds[i]);
}

juce::Component* PluginGUI::getSuspendableControl (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, numSuspendable) ? suspendable[static_cast<size_t> (index)].getComponent()
                                                            : nullptr;
}

//==============================================================================
void PluginGUI::timerCallback (int timerID)
{
    if (timerID == suspensionTimer)
        updateSuspension();
}

// Pressing a knob with both keys held suspends it on the next tick. Its state is then 0, which
// keeps needed true after the mouse is released, so later ticks go on reading the keys until they
// can resume it.
void PluginGUI::updateSuspension()
{
    // Only a pressed control or a suspended parameter needs the keys: an idle editor asks the
    // window system nothing.
    bool needed = false;
    for (auto& control : suspendable)
        if (auto* c = control.getComponent())
            needed = needed || isPressed (*c) || !processorRef.getParameterState (c->getName());
    if (!needed)
        return;

    // Read once, so both passes judge the same keyboard state. Suspending needs both keys and
    // resuming needs neither, so one tick never does both; with a single key held nothing changes.
    const auto keys = readModifierKeys();
    for (auto& control : suspendable)
        if (auto* c = control.getComponent())
            suspendControls (*c, *c, keys);
    for (auto& control : suspendable)
        if (auto* c = control.getComponent())
            resumeControls (*c, *c, keys);
}

void PluginGUI::suspendControls (juce::Component& a, juce::Component& b, juce::ModifierKeys keys)
{
    if (!(keys.isCtrlDown() && keys.isAltDown()))
        return;
    if (!isPressed (a) && !isPressed (b))
        return;
    // Already suspended: without this, a held press would repeat the changes and repaint on every
    // tick.
    if (!processorRef.getParameterState (a.getName()) && !processorRef.getParameterState (b.getName()))
        return;

    processorRef.setParameterState (a.getName(), 0);
    processorRef.setParameterState (b.getName(), 0);
    for (auto* c : { &a, &b })
    {
        // Disabled, the knob stops following the drag it is in.
        c->setAlpha (0.5f);
        c->setEnabled (false);
        c->repaint();
    }
}

void PluginGUI::resumeControls (juce::Component& a, juce::Component& b, juce::ModifierKeys keys)
{
    if (keys.isCtrlDown() || keys.isAltDown())
        return;
    // Both are applied already, so nothing is touched. If either one is suspended, the pair is
    // restored together.
    if (processorRef.getParameterState (a.getName()) && processorRef.getParameterState (b.getName()))
        return;

    processorRef.setParameterState (a.getName(), 1);
    processorRef.setParameterState (b.getName(), 1);
    for (auto* c : { &a, &b })
    {
        c->setAlpha (1.0f);
        c->setEnabled (true);
        c->repaint();
    }
}
