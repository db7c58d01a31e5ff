#include "editor/PluginEditor.h"

#include "editor/AbSlots.h"
#include "editor/DesktopOpener.h"
#include "editor/FindControl.h"
#include "editor/SettingsMenu.h"
#include "editor/SettingsOptions.h"
#include "processor/Identifiers.h"
#include "processor/ModuleGlobals.h"
#include "processor/PluginProcessor.h"
#include "resources/EditorTypeface.h"

#include <cmath>

namespace
{
// An "EXTRA" entry read as a whole number: text and absent entries read 0, and so do
// values no int can hold.
int entryAsInt (const juce::var& value)
{
    const auto number = static_cast<double> (value);
    if (!std::isfinite (number) || std::abs (number) > 1.0e9)
        return 0;
    return static_cast<int> (number);
}

// The controls with colour-blind artwork, named after their parameters: the main page's
// shelf and bias switches, the bar's three group switches and its DLY Ips selector.
const std::array<const char*, PluginEditor::numColourBlindLooks> colourBlindControlIds {
    ids::lowShelfSwitch, ids::highShelfSwitch,  ids::biasLowSwitch, ids::biasHighSwitch,
    ids::lofiSwitch,     ids::modulationSwitch, ids::delaySwitch,   ids::delayRate
};

int colourBlindOf (juce::LookAndFeel* look)
{
    if (auto* button = dynamic_cast<LAFs::ButtonLAF*> (look))
        return button->colourBlind;
    if (auto* slider = dynamic_cast<LAFs::SliderLAF*> (look))
        return slider->colourBlind;
    return 0;
}

// The process-wide option as the artwork takes it: its whole part (NaN and values no int
// holds as 0). Compared as a whole number, a stray fraction (0.5 from a damaged preset)
// never looks like a change on every tick.
int wantedColourBlindMode()
{
    const auto mode = static_cast<double> (globalColorblindMode.load());
    return std::isfinite (mode) && std::abs (mode) < 1.0e9 ? static_cast<int> (mode) : 0;
}
} // namespace

PluginEditor::PluginEditor (PluginProcessor& p)
    : AudioProcessorEditor (p),
      processorRef (p),
      content (p),
      versionWindow (p),
      bypassButton (ids::bypass),
      polarityButton (ids::polarity),
      hissDimButton (ids::hissDim),
      stageFocusSlider (ids::stageFocus),
      centerButton (ids::centerSwitch),
      presetBar (p)
{
    auto& tree = processorRef.getParameterTree();
    polarityAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, ids::polarity, polarityButton);
    bypassAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, ids::bypass, bypassButton);
    hissDimAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, ids::hissDim, hissDimButton);
    if (auto* parameter = tree.getParameter (ids::stageFocus))
        stageFocusAttachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, stageFocusSlider,
                                                                                  &processorRef.getUndoManager());
    centerAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, ids::centerSwitch, centerButton);

    resources::installEditorTypeface (getLookAndFeel());

    openDocument = [] (const juce::File& file) { return openWithDefaultApplication (file); };
    buildUserGuidePaths();

    content.getEffectsPageToggle().addListener (this);
    content.getTapeBarToggle().addListener (this);

    applyWindowSize();

    attachButton (settingsButton, settingsLAF, false);

    // Hidden until the first timer tick applies the request.
    addChildComponent (versionWindow);

    startTimer (visibilityTimer, visibilityIntervalMs);
    startTimer (followTimer, followIntervalMs);

    // The effects page's POWER key switches Bypass through this switch.
    content.getEffectsPage().setBypassSwitch (&bypassButton);
    attachButton (bypassButton, bypassLAF, true);
    attachButton (polarityButton, polarityLAF, false);
    attachButton (hissDimButton, hissDimLAF, false);
    attachSlider (stageFocusSlider, stageFocusLAF);
    attachButton (centerButton, centerLAF, false);

    addAndMakeVisible (presetBar);

    attachButton (abSwitchButton, abSwitchLAF, false);
    attachButton (abCopyButton, abCopyLAF, false);
    const bool slotBLive = processorRef.getAbCurrentSlot() != 0;
    abSwitchButton.setToggleState (slotBLive, juce::dontSendNotification);
    abCopyLAF.setAlternateFrames (slotBLive);

    attachButton (cornerButton, cornerLAF, false);

    processorRef.setStateTreeValue (juce::String (JucePlugin_VersionString), ids::version, ids::extraSection);

    findColourBlindLooks();

    // Every click in the window, on any control, reaches mouseDown.
    addMouseListener (this, true);
}

PluginEditor::~PluginEditor()
{
    stopTimer (visibilityTimer);
    stopTimer (followTimer);
    stopTimer (repaintRampTimer);
    removeMouseListener (this);
    if (resizableCorner != nullptr)
        resizableCorner->setLookAndFeel (nullptr);
    content.getEffectsPageToggle().removeListener (this);
    content.getTapeBarToggle().removeListener (this);
    content.getTransition().callback = nullptr;

    // The menu and the warning belong to this window: they go with it. A menu stays open
    // after its window has gone; only one menu of the module is open at a time (a click
    // elsewhere closes it), so the open one is this window's.
    if (settingsMenuOpen)
        juce::PopupMenu::dismissAllActiveMenus();
    if (auto* warning = missingFileWarning.getComponent())
        delete warning;

    // A preset loaded in the last moments before the editor closed has not been followed by
    // timer 8 yet; without this the input/output link would stay deaf until the next load.
    processorRef.setPresetLoadPending (false);
}

//==============================================================================
WindowSizeLimits PluginEditor::limitsForDesignHeight (int designHeight)
{
    std::optional<juce::Rectangle<int>> userArea;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        userArea = display->userArea;
    return WindowSizeLimits::forDisplay (userArea, designHeight);
}

void PluginEditor::restoreWindowSize()
{
    const auto storedWidth = static_cast<double> (processorRef.getStateTreeValue (ids::windowWidth, ids::extraSection));

    auto& effectsToggle = content.getEffectsPageToggle();
    auto& barToggle = content.getTapeBarToggle();

    int effects = entryAsInt (processorRef.getStateTreeValue (ids::expandFx, ids::extraSection)) - 1;
    if (effects == -1)
        effects = PluginGUI::effectsPageShownByDefault;
    effectsToggle.setToggleState (effects != 0, juce::dontSendNotification);

    int lowBar = entryAsInt (processorRef.getStateTreeValue (ids::expandLowerBar, ids::extraSection)) - 1;
    if (lowBar == -1)
        lowBar = PluginGUI::tapeBarShownByDefault;
    barToggle.setToggleState (lowBar != 0, juce::dontSendNotification);

    const int designHeight = PluginGUI::designHeightFor (effectsToggle.getToggleState(), barToggle.getToggleState());
    processorRef.getSettingValues().set (SettingSlots::designHeightSlot, static_cast<float> (designHeight));

    // A width from a project or a preset file may be anything: it opens within the limits.
    const auto limits = limitsForDesignHeight (designHeight);
    const int width = limits.widthFor (storedWidth);
    const int height = WindowSizeLimits::heightFor (width, designHeight);

    const bool sameSize = getWidth() == width && getHeight() == height;
    setBounds (getX(), getY(), width, height);
    // The layout follows the design height even when the size stays.
    if (sameSize)
        resized();
    repaint();
}

void PluginEditor::applyWindowSize()
{
    restoreWindowSize();

    const int designHeight = content.getDesignHeight();
    const auto limits = limitsForDesignHeight (designHeight);

    setResizable (true, true);
    // The ratio first: setting the limits fits the present bounds to the constrainer, which
    // must not fit them to the ratio of the previous design height.
    if (auto* sizeConstrainer = getConstrainer())
        sizeConstrainer->setFixedAspectRatio (juce::jmax (0.0, limits.aspectRatio()));
    setResizeLimits (limits.minWidth, limits.minHeight, limits.maxWidth, limits.maxHeight);
    // Made again with every change of the limits.
    if (resizableCorner != nullptr)
        resizableCorner->setLookAndFeel (&hiddenCornerLook);

    addAndMakeVisible (content, 0);

    // The limits may have moved the bounds by a rounding pixel: the stored width stands.
    restoreWindowSize();
}

void PluginEditor::storeWindowWidth()
{
    processorRef.setStateTreeValue (getWidth(), ids::windowWidth, ids::extraSection);
    processorRef.setStateChangedFlag (true);
}

void PluginEditor::applyExpandedSize()
{
    const int designHeight = PluginGUI::designHeightFor (content.getEffectsPageToggle().getToggleState(),
                                                         content.getTapeBarToggle().getToggleState());
    processorRef.getSettingValues().set (SettingSlots::designHeightSlot, static_cast<float> (designHeight));

    processorRef.setStateTreeValue (getWidth(), ids::windowWidth, ids::extraSection);
    processorRef.setDefaultPresetOption (getWidth(), ids::windowWidth, ids::extraSection);

    applyWindowSize();

    rampBounds = getScreenBounds();
    startTimer (repaintRampTimer, repaintRampStartMs);
    processorRef.setStateChangedFlag (true);
}

void PluginEditor::startExpandTransition (juce::Button& toggle)
{
    const auto* id = &toggle == &content.getEffectsPageToggle() ? ids::expandFx : ids::expandLowerBar;
    const int stored = toggle.getToggleState() ? 2 : 1;
    processorRef.setDefaultPresetOption (stored, id, ids::extraSection);
    processorRef.setStateTreeValue (stored, id, ids::extraSection);

    // The window changes size only once the overlay has covered it.
    auto& transition = content.getTransition();
    transition.setAlwaysOnTop (true);
    transition.start (*this);
    transition.callback = [safeThis = juce::Component::SafePointer<PluginEditor> (this)]
    {
        if (safeThis != nullptr)
            safeThis->applyExpandedSize();
    };
}

//==============================================================================
void PluginEditor::restoreSettings()
{
    processorRef.setStateTreeValue (getWidth(), ids::windowWidth, ids::extraSection);

    for (int band = 0; band < 5; ++band)
        processorRef.getBand (band).getGainDisplay().reset();

    // The link switch of the loaded state; absent means linked.
    const int link = entryAsInt (processorRef.getStateTreeValue (ids::ioLink, ids::extraSection)) - 1;
    if (auto* linkSwitch = dynamic_cast<juce::Button*> (findControl (content, ids::ioLink)))
        linkSwitch->setToggleState (link != 0, juce::sendNotification);

    // The meter theme of the loaded state; absent means "Modern". The faces drawn follow
    // the switch, whatever number the entry holds.
    auto& mainPage = content.getMainPage();
    const int theme =
        juce::jmax (entryAsInt (processorRef.getStateTreeValue (ids::meterTheme, ids::extraSection)) - 1, 0);
    mainPage.getMeterThemeSwitch().setToggleState (theme != 0, juce::sendNotification);
    mainPage.showMeterTheme (theme != 0 ? IOMeter::classicTheme : IOMeter::modernTheme);
}

void PluginEditor::setControlsVisible (bool visible)
{
    for (auto* c :
         std::initializer_list<juce::Component*> { &settingsButton, &content, &bypassButton, &polarityButton,
                                                   &presetBar, &abSwitchButton, &abCopyButton, &cornerButton })
        c->setVisible (visible);

    // The stereo controls mean nothing on a mono bus.
    const bool stereo = visible && hasStereoInput();
    stageFocusSlider.setVisible (stereo);
    centerButton.setVisible (stereo);
}

bool PluginEditor::hasStereoInput() const
{
    const auto* bus = processorRef.getBus (true, 0);
    return bus != nullptr && bus->getNumberOfChannels() >= 2;
}

//==============================================================================
int PluginEditor::gridX (double x) const noexcept
{
    return static_cast<int> (x * 0.5 * getWidth() / designWidth);
}

int PluginEditor::gridY (double y) const noexcept
{
    const int designHeight = content.getDesignHeight();
    return designHeight > 0 ? static_cast<int> (y * 0.5 * getHeight() / designHeight) : 0;
}

void PluginEditor::placeButton (double x, double y, double w, double h, juce::Button& button, LAFs::ButtonLAF& look)
{
    button.setBounds (gridX (x), gridY (y), gridX (w), gridY (h));
    look.setImageGeometry (static_cast<float> (button.getWidth()), static_cast<float> (button.getHeight()), 0.0f, 0.0f,
                           0.0f, 0.0f);
}

void PluginEditor::attachButton (juce::Button& button, juce::LookAndFeel& look, bool clickNow)
{
    button.setClickingTogglesState (true);
    button.setLookAndFeel (&look);
    button.addListener (this);
    addAndMakeVisible (button);
    if (clickNow)
        buttonClicked (&button);
}

void PluginEditor::attachSlider (juce::Slider& slider, juce::LookAndFeel& look)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setLookAndFeel (&look);
    slider.addListener (this);
    addAndMakeVisible (slider);
}

void PluginEditor::resized()
{
    content.setBounds (getLocalBounds());

    placeButton (1504, 8, 62, 38, settingsButton, settingsLAF);
    placeButton (5, 8, 60, 38, bypassButton, bypassLAF);
    placeButton (70, 8, 58, 38, polarityButton, polarityLAF);

    stageFocusSlider.setBounds (gridX (132), gridY (8), gridX (58), gridY (38));
    stageFocusLAF.setImageGeometry (static_cast<float> (stageFocusSlider.getWidth()),
                                    static_cast<float> (stageFocusSlider.getHeight()), 0.0f, 0.0f, 0.0f, 0.0f);

    placeButton (194, 8, 58, 38, centerButton, centerLAF);

    // Centred in the top bar.
    const auto& bar = presetBar.designSize;
    presetBar.setBounds (gridX (std::trunc (designWidth - bar.width * 0.5)), gridY (8), gridX (std::trunc (bar.width)),
                         gridY (std::trunc (bar.height)));

    // The about window: half the main page's width and its full height, in the middle.
    const auto mainPage = PluginGUI::layoutFor (getWidth(), getHeight(), content.getDesignHeight(),
                                                content.getEffectsPageToggle().getToggleState(),
                                                content.getTapeBarToggle().getToggleState())
                              .mainPage;
    const int aboutWidth = static_cast<int> (mainPage.getWidth() * 0.5);
    const int aboutHeight = mainPage.getHeight();
    versionWindow.setBounds (static_cast<int> ((getWidth() - aboutWidth) * 0.5),
                             static_cast<int> ((getHeight() - aboutHeight) * 0.5), aboutWidth, aboutHeight);

    placeButton (1100, 8, 96, 38, abSwitchButton, abSwitchLAF);
    placeButton (1200, 8, 64, 38, abCopyButton, abCopyLAF);
    placeButton (1498, std::trunc (2.0 * content.getDesignHeight() - 32), 65, 32, cornerButton, cornerLAF);
}

void PluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    if (versionWindow.showRequest != 0)
    {
        g.drawImage (aboutSnapshot, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
        g.setColour (juce::Colour (veilColour).withAlpha (veilOpacity));
        g.fillAll();
    }
}

void PluginEditor::mouseDown (const juce::MouseEvent& event)
{
    // Any click in the window but on the about window's link closes the about window (the
    // next tick hides it); the link opens the maker's site and leaves it.
    if (versionWindow.showRequest != 0 && event.originalComponent != &versionWindow.getLink())
        versionWindow.showRequest = 0;
}

void PluginEditor::mouseUp (const juce::MouseEvent& event)
{
    if (resizableCorner != nullptr && event.eventComponent == resizableCorner.get())
        keepWidthFromCorner();
}

void PluginEditor::keepWidthFromCorner()
{
    storeWindowWidth();
    processorRef.setStateChangedFlag (true);
    processorRef.setRedDotPending (true);
}

int PluginEditor::getControlParameterIndex (juce::Component& component)
{
    // The component under the mouse may be part of a control (a knob's value label).
    for (auto* c = &component; c != nullptr && c != this; c = c->getParentComponent())
    {
        const auto name = c->getName();
        if (name.isEmpty())
            continue;
        if (auto* parameter = processorRef.getParameterTree().getParameter (name))
            return parameter->getParameterIndex();
    }
    return -1;
}

void PluginEditor::buttonClicked (juce::Button* button)
{
    if (button == &content.getEffectsPageToggle() || button == &content.getTapeBarToggle())
    {
        startExpandTransition (*button);
    }
    else if (button == &settingsButton)
    {
        showSettingsMenu();
    }
    else if (button == &abSwitchButton)
    {
        const bool slotB = abSwitchButton.getToggleState();
        abCopyLAF.setAlternateFrames (slotB);
        // The editor's own settings of the loaded slot count as part of the load.
        const bool wasPending = processorRef.isPresetLoadPending();
        processorRef.setPresetLoadPending (true);
        AbSlots::switchTo (processorRef, slotB);
        abCopyButton.repaint();
        restoreSettings();
        processorRef.setPresetLoadPending (wasPending);
    }
    else if (button == &abCopyButton)
    {
        AbSlots::copyLiveToOther (processorRef);
    }
    else if (button == &bypassButton)
    {
        // POWER shows the opposite of Bypass. The page sets Bypass back to what it already
        // is, so the two never chase each other.
        content.getEffectsPage().getPowerArea().setToggleState (!bypassButton.getToggleState(), juce::sendNotification);
        repaint();
    }
    else if (button == &cornerButton)
    {
        keepWidthFromCorner();
    }
}

//==============================================================================
juce::LookAndFeel* PluginEditor::getColourBlindLook (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, numColourBlindLooks) ? colourBlindLooks[static_cast<size_t> (index)]
                                                                 : nullptr;
}

void PluginEditor::findColourBlindLooks()
{
    for (size_t i = 0; i < colourBlindLooks.size(); ++i)
    {
        colourBlindLooks[i] = nullptr;
        if (auto* control = findControl (content, colourBlindControlIds[i]))
        {
            auto* look = &control->getLookAndFeel();
            if (dynamic_cast<LAFs::ButtonLAF*> (look) != nullptr || dynamic_cast<LAFs::SliderLAF*> (look) != nullptr)
                colourBlindLooks[i] = look;
        }
    }
}

void PluginEditor::followColourBlindMode()
{
    juce::LookAndFeel* reference = nullptr;
    for (auto* look : colourBlindLooks)
        if (look != nullptr && reference == nullptr)
            reference = look;
    if (reference == nullptr)
        return;

    const int wanted = wantedColourBlindMode();
    if (colourBlindOf (reference) == wanted)
        return;

    for (auto* look : colourBlindLooks)
    {
        if (auto* button = dynamic_cast<LAFs::ButtonLAF*> (look))
        {
            // A switch the page shows dimmed (bypassed, tape through) has its unlit frame in
            // both states; new artwork keeps that, rather than lighting up until the page's
            // next look.
            const auto& frames = button->getFrames();
            const bool dimmed = frames.size() > 1 && button->getOnImage() == frames.getReference (0);
            button->colourBlind = wanted;
            button->loadImages (button->getStyle());
            if (dimmed)
                button->setState (1);
        }
        else if (auto* slider = dynamic_cast<LAFs::SliderLAF*> (look))
        {
            slider->colourBlind = wanted;
            slider->loadImages (slider->getStyle());
        }
    }
    repaint();
}

void PluginEditor::applyAboutVisibility()
{
    if (versionWindow.showRequest == versionWindow.shownState)
        return;
    versionWindow.setVisible (versionWindow.showRequest != 0);
    setControlsVisible (versionWindow.showRequest == 0);
    versionWindow.shownState = versionWindow.showRequest;
    if (versionWindow.showRequest == 0)
        aboutSnapshot = {}; // nothing shows it any more
    repaint();
}

//==============================================================================
void PluginEditor::prepareSettingsMenu()
{
    processorRef.requestEngineDefaults();
    settingsMenu = SettingsMenu::build (SettingsOptions::ticksFor (processorRef));
}

void PluginEditor::showSettingsMenu()
{
    prepareSettingsMenu();
    settingsMenuOpen = true;
    settingsMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                                makeSettingsMenuCallback());
}

std::function<void (int)> PluginEditor::makeSettingsMenuCallback()
{
    return [safeThis = juce::Component::SafePointer<PluginEditor> (this)] (int result)
    {
        if (safeThis != nullptr)
        {
            safeThis->settingsMenuOpen = false;
            safeThis->handleSettingsMenuResult (result);
        }
    };
}

void PluginEditor::handleSettingsMenuResult (int result)
{
    if (const int guide = UserGuides::indexOf (result); guide >= 0)
    {
        const auto& path = userGuidePaths[static_cast<size_t> (guide)];
        openUserGuide (path.isNotEmpty() ? juce::File (path) : juce::File());
        return;
    }

    switch (result)
    {
    case SettingsMenu::about:
        processorRef.captureHostInfo();
        showAboutOverlay();
        break;
    case SettingsMenu::setDefaultSize:
        processorRef.setDefaultPresetOption (getWidth(), ids::windowWidth, ids::extraSection);
        storeWindowWidth();
        processorRef.setStateChangedFlag (true);
        break;
    case SettingsMenu::audioDimming: SettingsOptions::toggleAudioDimming (processorRef); break;
    case SettingsMenu::hissDim:
        // Its attachment changes the host parameter, whose handler does the rest.
        hissDimButton.setToggleState (!hissDimButton.getToggleState(), juce::sendNotificationSync);
        break;
    case SettingsMenu::colourBlindMode: SettingsOptions::toggleColourBlindMode (processorRef); break;
    case SettingsMenu::themeModern:
    case SettingsMenu::themeClassic:
    {
        const bool classic = result == SettingsMenu::themeClassic;
        // The main page's switch applies the theme to the meters.
        if (auto* themeSwitch = dynamic_cast<juce::Button*> (findControl (content, ids::meterTheme)))
            themeSwitch->setToggleState (classic, juce::sendNotificationSync);
        SettingsOptions::storeMeterTheme (processorRef, classic ? 1 : 0);
        break;
    }
    default: break; // dismissed
    }
}

void PluginEditor::buildUserGuidePaths()
{
    userGuidePaths = UserGuides::buildPaths();
}

void PluginEditor::openUserGuide (const juce::File& file)
{
    if (file != juce::File() && file.existsAsFile())
    {
        // A failing opener leaves everything as it was.
        if (openDocument)
            openDocument (file);
        return;
    }
    showMissingFileWarning();
}

void PluginEditor::setUpMissingFileWarning (juce::DialogWindow::LaunchOptions& options)
{
    auto label = std::make_unique<juce::Label> (juce::String(), "File does not exist!");
    label->setSize (300, 200);
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, juce::Colour (0xfff5f5f5));

    options.dialogTitle = "WARNING";
    options.dialogBackgroundColour = juce::Colour (0xff555555);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    options.useBottomRightCornerResizer = false;
    options.content.setOwned (label.release());
}

void PluginEditor::showMissingFileWarning()
{
    if (auto* open = missingFileWarning.getComponent())
    {
        open->toFront (true);
        return;
    }
    juce::DialogWindow::LaunchOptions options;
    setUpMissingFileWarning (options);
    options.componentToCentreAround = this;
    missingFileWarning = options.launchAsync();
}

void PluginEditor::showAboutOverlay()
{
    const auto area = getLocalBounds();
    if (area.isEmpty())
        return;
    const auto snapshot = createComponentSnapshot (area, true, 1.0f);
    versionWindow.showRequest = 1;
    aboutSnapshot = snapshot.createCopy();
    juce::ImageConvolutionKernel blur (7);
    blur.createGaussianBlur (3.0f);
    blur.applyToImage (aboutSnapshot, snapshot, aboutSnapshot.getBounds());
}

void PluginEditor::stepRepaintRamp()
{
    // Hosts may settle the window's size a while after a resize: repaint when they have
    // moved it, and otherwise leave the window alone.
    const auto bounds = getScreenBounds();
    if (bounds != rampBounds)
    {
        rampBounds = bounds;
        repaint();
    }

    const int interval = getTimerInterval (repaintRampTimer);
    stopTimer (repaintRampTimer);
    if (interval <= repaintRampLastMs)
        startTimer (repaintRampTimer, interval + 1);
}

void PluginEditor::timerCallback (int timerID)
{
    applyAboutVisibility();

    if (timerID == followTimer)
    {
        if (presetBar.presetLoaded != 0)
        {
            presetBar.presetLoaded = 0;
            processorRef.setPresetLoadPending (false);
            presetBar.clearRedDot();
            restoreSettings();
            repaint();
        }
        followColourBlindMode();
    }
    else if (timerID == repaintRampTimer)
    {
        stepRepaintRamp();
    }
}
