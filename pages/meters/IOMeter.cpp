#include "pages/meters/IOMeter.h"

#include "processor/Identifiers.h"
#include "processor/ModuleGlobals.h"
#include "processor/PluginProcessor.h"
#include "processor/PresetFolderLock.h"
#include "resources/Artwork.h"

#include <atomic>
#include <cmath>

namespace
{
// The detectors are prepared for this rate whatever the host runs at: they take one step
// per poll, so only their coefficients matter, not a real sample rate.
constexpr double detectorRate = 44100.0;

const juce::Colour readoutWarningColour { 0xff8b0000 };
const juce::Colour readoutColourNormal { 0xff000000 };
constexpr float readoutOpacity = 0.7f;

// Raw-input key clicks in this module so far. A meter that has to read the option later
// (a preset job held the files) drops its read once a key has been clicked in between:
// the click's value is newer than anything the files can hold before its job has run.
std::atomic<int> rawInputClicks { 0 };

juce::Rectangle<int> meterPart (int w, int h, int x, int y, int width, int height)
{
    // Parts of the meter on its own 784 x 255 design, truncated toward zero.
    return { w * x / 784, h * y / 255, w * width / 784, h * height / 255 };
}
} // namespace

IOMeter::IOMeter (PluginProcessor& p, Source inputLevelSourceToUse, Source inputPeakSourceToUse,
                  Source outputLevelSourceToUse, Source outputPeakSourceToUse, int modeToUse)
    : processor (p),
      inputLevelSource (std::move (inputLevelSourceToUse)),
      inputPeakSource (std::move (inputPeakSourceToUse)),
      outputLevelSource (std::move (outputLevelSourceToUse)),
      outputPeakSource (std::move (outputPeakSourceToUse)),
      mode (modeToUse)
{
    for (auto* hold : { &inputHold, &outputHold })
    {
        hold->reset (holdRampSteps);
        hold->setCurrentAndTargetValue (scaleFloorDb);
    }

    for (auto* detector : { &inputDetector, &outputDetector })
    {
        detector->prepare (detectorRate);
        detector->setAttackTime (static_cast<double> (baseAttackMs));
        detector->setReleaseTime (static_cast<double> (baseReleaseMs));
    }

    startTimer (pollTimer, pollIntervalMs);

    using resources::ImageId;
    inputNeedleFrames = resources::cutFrames (resources::image (ImageId::vuNeedleInput), needleFrameCount);
    outputNeedleFrames = resources::cutFrames (resources::image (ImageId::vuNeedleOutput), needleFrameCount);
    activityOverlays = { resources::image (ImageId::vuActivityLeftGlow), resources::image (ImageId::vuActivityLeftLamp),
                         resources::image (ImageId::vuActivityRightGlow),
                         resources::image (ImageId::vuActivityRightLamp) };
    const size_t firstGlow = mode == 0 ? 0 : 2;
    glow = ScaledFrames (juce::Array<juce::Image> { activityOverlays[firstGlow], activityOverlays[firstGlow + 1] });
    lampImage = resources::image (ImageId::vuLamp);
    overLampImage = resources::image (ImageId::vuOverloadLamp);

    rawInputToggle.setClickingTogglesState (true);
    rawInputToggle.setLookAndFeel (&rawInputLook);
    addAndMakeVisible (rawInputToggle);
    rawInputToggle.addListener (this);

    // The option lives in the Default preset. A preset job may be rewriting every preset
    // file right now: rather than wait for it, the key shows the module's current value
    // and the option is read as soon as the files are free.
    if (!tryReadRawInputOption())
    {
        rawInputToggle.setToggleState (globalRawInput.load() != 0.0f, juce::dontSendNotification);
        rawInputReadPending = true;
        pendingReadClicks = rawInputClicks.load();
        startTimer (rawInputReadTimer, rawInputReadRetryMs);
    }
}

IOMeter::~IOMeter()
{
    stopTimer (pollTimer);
    rawInputToggle.removeListener (this);
    rawInputToggle.setLookAndFeel (nullptr);
}

//==============================================================================
bool IOMeter::tryReadRawInputOption()
{
    juce::var stored;
    {
        // One try, without waiting: neither for a job of this module nor for another
        // process's pass over the folder. The read below joins this hold.
        const PresetFolderLock lock (processor.getPresetFolder().getFolder(), [] { return true; });
        if (!lock.isLocked())
            return false;
        stored = processor.getDefaultPresetOption (ids::rawInput, ids::extraSection);
    }
    applyRawInputOption (stored);
    return true;
}

void IOMeter::applyRawInputOption (const juce::var& stored)
{
    // Stored as the key's state + 1. A stored 0 (never set) reads as off; a missing entry
    // comes back as -1 and leaves -2, which the processor treats as on like any value but 0.
    float r = static_cast<float> (static_cast<int> (stored) - 1);
    if (r == -1.0f)
        r = 0.0f;
    globalRawInput.exchange (r);
    rawInputToggle.setToggleState (r != 0.0f, juce::dontSendNotification);
}

void IOMeter::buttonClicked (juce::Button* button)
{
    if (button != &rawInputToggle)
        return;

    const bool on = rawInputToggle.getToggleState();
    const int stored = (on ? 1 : 0) + 1;

    // The user's choice stands over a read still waiting for the preset files.
    ++rawInputClicks;
    rawInputReadPending = false;
    stopTimer (rawInputReadTimer);

    processor.setStateTreeValue (stored, ids::rawInput, ids::extraSection);
    processor.queueGlobalOptionJob (stored, ids::rawInput);
    globalRawInput.exchange (on ? 1.0f : 0.0f);
    processor.setStateChangedFlag (true);

    if (partnerToggle != nullptr)
    {
        partnerToggle->setToggleState (on, juce::dontSendNotification);
        partnerToggle->repaint();
    }
}

//==============================================================================
void IOMeter::setScrewPosition (float screw)
{
    // Turned up the needles slow down a lot; turned down they only get a little quicker.
    const float perUnit = screw > 0.0f ? 0.6f : 0.1f;
    const float attackMs = baseAttackMs * perUnit * screw + baseAttackMs;
    const float releaseMs = baseReleaseMs * perUnit * screw + baseReleaseMs;
    for (auto* detector : { &inputDetector, &outputDetector })
    {
        detector->setAttackTime (static_cast<double> (attackMs));
        detector->setReleaseTime (static_cast<double> (releaseMs));
    }
}

int IOMeter::frameForLevel (double levelDb, int themeToUse) noexcept
{
    float p = 0.0f;
    if (themeToUse == classicTheme)
    {
        // 0 VU is -18 dB; the needle law follows the printed VU scale.
        const double c = juce::jlimit (static_cast<double> (scaleFloorDb), static_cast<double> (classicTopDb), levelDb);
        if (c <= static_cast<double> (classicKneeDb))
            p = static_cast<float> ((c + 60.0) * 0.08 / 22.0);
        else
            p = static_cast<float> (0.000114526 * c * c * c + 0.0110098 * c * c + 0.36455 * c + 4.31829);
    }
    else
    {
        static const juce::NormalisableRange<float> dbfsScale (0.0f, 1.0f, 0.00001f, 3.1f);
        const float c = juce::jlimit (scaleFloorDb, modernTopDb, static_cast<float> (levelDb));
        p = dbfsScale.convertTo0to1 ((c - scaleFloorDb) / (modernTopDb - scaleFloorDb));
    }
    return juce::jlimit (0, needleFrameCount - 1,
                         static_cast<int> (std::roundf (static_cast<float> (needleFrameCount - 1) * p)));
}

int IOMeter::needleFrame (float levelDb, LevelDetector& detector, int themeToUse) noexcept
{
    const float x = levelDb > -100.0f ? std::pow (10.0f, levelDb * 0.05f) : 0.0f;
    const double y = detector.processSample (static_cast<double> (x));
    const double d = y > 0.0 ? juce::jmax (20.0 * std::log10 (y), -100.0) : -100.0;
    return frameForLevel (d, themeToUse);
}

float IOMeter::activityOpacity() const noexcept
{
    if (processor.getSettingValues().get (SettingSlots::tapeSwitchSlot) == 1.0f || !processor.isHostPlaying() ||
        inputLevel < activityFloorDb)
        return 0.0f;

    float change = 0.0f;
    for (int band = 0; band < 5; ++band)
        change += std::abs (static_cast<float> (processor.getBand (band).getGainDisplayValue()));
    return juce::jmin (fullActivityDb, change) / fullActivityDb;
}

juce::String IOMeter::readoutText (float heldDb)
{
    return juce::String (static_cast<double> (heldDb), 2);
}

juce::Colour IOMeter::readoutColour (float heldDb) noexcept
{
    return heldDb >= readoutWarningDb ? readoutWarningColour : readoutColourNormal;
}

juce::Rectangle<int> IOMeter::getInputReadoutArea() const noexcept
{
    return meterPart (getWidth(), getHeight(), 60, 185, 170, 50);
}

juce::Rectangle<int> IOMeter::getOutputReadoutArea() const noexcept
{
    return meterPart (getWidth(), getHeight(), 530, 185, 170, 50);
}

juce::Rectangle<int> IOMeter::getLampArea() const noexcept
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const int side = static_cast<int> (0.1f * w);
    return { static_cast<int> (0.83f * w), static_cast<int> (0.13f * h), side, side };
}

//==============================================================================
void IOMeter::resized()
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    needleArea = { 0.17f * w, 0.3f * h, 0.7f * w, 0.58f * h };

    rawInputToggle.setBounds (meterPart (getWidth(), getHeight(), 90, 150, 82, 50));
    rawInputLook.setImageGeometry (static_cast<float> (rawInputToggle.getWidth()),
                                   static_cast<float> (rawInputToggle.getHeight()), 0.0f, 0.0f, 0.0f, 0.0f);
    shown = {};
}

void IOMeter::timerCallback (int timerID)
{
    switch (timerID)
    {
    case pollTimer:
        pollSources();
        repaintWhatChanged();
        break;

    case inputHoldTimer:
        stopTimer (inputHoldTimer);
        inputMayFall = 1;
        break;

    case outputHoldTimer:
        stopTimer (outputHoldTimer);
        outputMayFall = 1;
        break;

    case overloadLampTimer:
        stopTimer (overloadLampTimer);
        overLamp = false;
        if (theme == classicTheme)
            repaint (getLampArea());
        break;

    case rawInputReadTimer:
        if (rawInputClicks.load() != pendingReadClicks)
        {
            // A key was clicked meanwhile: its value is the module's value now.
            stopTimer (rawInputReadTimer);
            rawInputReadPending = false;
            rawInputToggle.setToggleState (globalRawInput.load() != 0.0f, juce::dontSendNotification);
        }
        else if (tryReadRawInputOption())
        {
            stopTimer (rawInputReadTimer);
            rawInputReadPending = false;
            rawInputToggle.repaint();
        }
        break;

    default: break;
    }
}

void IOMeter::pollSources()
{
    inputLevel = juce::jlimit (scaleFloorDb, 12.0f, inputLevelSource() + 3.0f);
    inputPeak = juce::jlimit (scaleFloorDb, 12.0f, inputPeakSource());
    updateHold (inputHold, inputLevel, inputMayFall, inputHoldTimer, inputHoldMs);

    outputLevel = juce::jlimit (scaleFloorDb, 12.0f, outputLevelSource() + 3.0f);
    outputPeak = juce::jlimit (scaleFloorDb, 12.0f, outputPeakSource());
    updateHold (outputHold, outputLevel, outputMayFall, outputHoldTimer, outputHoldMs);

    updateOverload();
}

void IOMeter::updateHold (juce::SmoothedValue<float>& hold, float level, int& mayFall, int holdTimer, int holdMs)
{
    if (level >= hold.getCurrentValue())
    {
        // A rise shows at once and holds from now.
        hold.setTargetValue (level);
        hold.skip (holdRiseSkip);
        mayFall = 0;
        startTimer (holdTimer, holdMs);
    }
    else if (mayFall != 0)
    {
        hold.setTargetValue (level);
        hold.skip (holdFallSkip);
    }
}

void IOMeter::updateOverload()
{
    if (outputPeak > overTracker)
        overTracker = outputPeak;
    else if (overTracker > inputPeak)
        overArmed = true;

    if (inputPeak > overloadInputPeakDb && overArmed)
    {
        overArmed = false;
        overLamp = true;
        startTimer (overloadLampTimer, overloadLampMs);
        overTracker = inputPeak;
    }
}

void IOMeter::repaintWhatChanged()
{
    if (shown.theme != theme)
    {
        repaint();
        return;
    }
    if (theme == modernTheme)
    {
        // The glow lies over the whole meter.
        pollsSinceGlowRepaint = juce::jmin (pollsSinceGlowRepaint + 1, glowRepaintPolls);
        const int alpha = juce::roundToInt (activityOpacity() * 255.0f);
        if (alpha != shown.activityAlpha &&
            (pollsSinceGlowRepaint >= glowRepaintPolls || alpha == 0 || shown.activityAlpha <= 0))
        {
            pollsSinceGlowRepaint = 0;
            repaint();
            return;
        }
    }

    // Where the needles would be after this poll's detector step.
    auto nextInput = inputDetector;
    auto nextOutput = outputDetector;
    const int inputFrame = needleFrame (inputLevel, nextInput, theme);
    const int outputFrame = needleFrame (outputLevel, nextOutput, theme);

    bool painting = false;
    auto repaintPart = [this, &painting] (juce::Rectangle<int> area)
    {
        repaint (area);
        painting = true;
    };

    if (inputFrame != shown.inputFrame || outputFrame != shown.outputFrame)
        repaintPart (needleArea.getSmallestIntegerContainer());

    const float inputHeld = inputHold.getCurrentValue();
    if (readoutText (inputHeld) != shown.inputText || readoutColour (inputHeld).getARGB() != shown.inputColour)
        repaintPart (getInputReadoutArea());
    const float outputHeld = outputHold.getCurrentValue();
    if (readoutText (outputHeld) != shown.outputText || readoutColour (outputHeld).getARGB() != shown.outputColour)
        repaintPart (getOutputReadoutArea());

    if (theme == classicTheme && (overLamp ? 1 : 0) != shown.lamp)
        repaintPart (getLampArea());

    // Nothing to draw: the needles settle within their frames without a paint.
    if (!painting)
    {
        inputDetector = nextInput;
        outputDetector = nextOutput;
    }
}

//==============================================================================
void IOMeter::drawReadout (juce::Graphics& g, juce::Rectangle<int> area, float heldDb)
{
    g.setColour (readoutColour (heldDb));
    g.setOpacity (readoutOpacity);
    g.drawFittedText (readoutText (heldDb), area, juce::Justification::centred, 1);
}

void IOMeter::paint (juce::Graphics& g)
{
    const auto h = static_cast<float> (getHeight());
    const auto clip = g.getClipBounds();
    // A part is known to be on screen only when this paint covered all of it.
    auto covers = [&clip] (juce::Rectangle<int> area) { return clip.contains (area); };

    juce::Font font (juce::Font::getDefaultSansSerifFontName(), juce::jlimit (0.1f, 10000.0f, 0.13f * h),
                     juce::Font::bold);
    font.setHorizontalScale (0.8f);
    g.setFont (font);

    // Output under input, each one detector step per paint.
    const int outputFrame = needleFrame (outputLevel, outputDetector, theme);
    const int inputFrame = needleFrame (inputLevel, inputDetector, theme);
    g.drawImage (outputNeedleFrames[outputFrame], needleArea, juce::RectanglePlacement::stretchToFit);
    g.drawImage (inputNeedleFrames[inputFrame], needleArea, juce::RectanglePlacement::stretchToFit);

    const float inputHeld = inputHold.getCurrentValue();
    const float outputHeld = outputHold.getCurrentValue();
    drawReadout (g, getInputReadoutArea(), inputHeld);
    drawReadout (g, getOutputReadoutArea(), outputHeld);

    // A paint of part of the meter draws the glow as the rest of the face shows it, so no
    // patch of another brightness appears where only the needles were redrawn.
    const bool all = covers (getLocalBounds());
    float activity = 0.0f;
    if (theme == modernTheme)
        activity = all || shown.theme != theme || shown.activityAlpha < 0
                       ? activityOpacity()
                       : static_cast<float> (shown.activityAlpha) / 255.0f;
    const auto lampArea =
        juce::Rectangle<float> (0.83f * static_cast<float> (getWidth()), 0.13f * h,
                                0.1f * static_cast<float> (getWidth()), 0.1f * static_cast<float> (getWidth()));
    g.setOpacity (1.0f);
    if (theme == classicTheme)
        g.drawImage (lampImage, lampArea, juce::RectanglePlacement::stretchToFit);

    if (theme == modernTheme && activity > 0.0f)
    {
        const auto area = getLocalBounds().toFloat();
        glow.draw (g, 0, area, activity);
        glow.draw (g, 1, area, activity);
    }

    if (theme == classicTheme && overLamp)
    {
        g.setOpacity (1.0f);
        g.drawImage (overLampImage, lampArea, juce::RectanglePlacement::stretchToFit);
    }

    // Remember what is on screen now; a part this paint did not fully cover, and whose
    // picture changed, is marked unknown so the next poll redraws it.
    shown.theme = all ? theme : (theme == shown.theme ? theme : -1);
    auto note = [&covers] (auto& field, auto value, juce::Rectangle<int> area, auto unknown)
    { field = covers (area) || field == value ? value : unknown; };
    note (shown.inputFrame, inputFrame, needleArea.getSmallestIntegerContainer(), -1);
    note (shown.outputFrame, outputFrame, needleArea.getSmallestIntegerContainer(), -1);
    note (shown.inputText, readoutText (inputHeld), getInputReadoutArea(), juce::String());
    note (shown.outputText, readoutText (outputHeld), getOutputReadoutArea(), juce::String());
    note (shown.inputColour, readoutColour (inputHeld).getARGB(), getInputReadoutArea(), juce::uint32 (0));
    note (shown.outputColour, readoutColour (outputHeld).getARGB(), getOutputReadoutArea(), juce::uint32 (0));
    note (shown.activityAlpha, juce::roundToInt (activity * 255.0f), getLocalBounds(), -1);
    note (shown.lamp, overLamp ? 1 : 0, lampArea.getSmallestIntegerContainer(), -1);
}
