#include "editor/lookandfeel/SliderLAF.h"

#include "resources/Artwork.h"

#include <cmath>

namespace LAFs
{
namespace
{
constexpr float defaultLabelHeight = 17.0f;
// The value label's text box: its height and where it sits, as fractions of the page width
// (the label is as wide as 0.16 of the page and sits at the slider's bottom edge).
constexpr double labelScale = 0.835;
constexpr double labelHeightFraction = 0.027;
constexpr double labelDropFraction = 0.0135;
constexpr double labelWidthFraction = 0.16;
constexpr float labelFontFraction = 0.8f;
constexpr float labelTextBoxHeightFraction = 0.01f;

const juce::Colour labelBackground = juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x99));

juce::Image clipHalf (const juce::Image& image, bool lower)
{
    if (!image.isValid())
        return {};
    const int half = static_cast<int> (static_cast<float> (image.getHeight()) * 0.5f);
    return image.getClippedImage ({ 0, lower ? half : 0, image.getWidth(), half });
}

bool onlyButton (const juce::ModifierKeys& mods, bool left)
{
    // One button and no keys: a Shift- or Ctrl-click is not a switch click.
    if (mods.testFlags (juce::ModifierKeys::allKeyboardModifiers))
        return false;
    const auto buttons = mods.getRawFlags() & juce::ModifierKeys::allMouseButtonModifiers;
    return buttons == (left ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys::rightButtonModifier);
}

bool containsHalfOpen (juce::Rectangle<float> area, juce::Point<int> p)
{
    const auto x = static_cast<float> (p.x), y = static_cast<float> (p.y);
    return area.getX() <= x && x < area.getRight() && area.getY() <= y && y < area.getBottom();
}
} // namespace

SliderLAF::SliderLAF (int styleToUse, int variantToUse)
    : variant (variantToUse),
      style (styleToUse),
      labelFont (defaultLabelHeight, juce::Font::plain)
{
    // Bar styles would get a frame from the slider's outline colour; these controls have none.
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    loadImages (style);
}

SliderLAF::~SliderLAF()
{
    // The page destroys the slider first; should it not, the slider must not keep
    // listeners or a drag callback that are gone.
    if (auto* slider = attachedSlider.getComponent())
    {
        slider->removeListener (this);
        slider->removeMouseListener (this);
        slider->removeKeyListener (this);
        if (variant != knob)
            slider->onDragStart = nullptr;
    }
}

//==============================================================================
void SliderLAF::loadImages (int styleToLoad)
{
    frames.clear();
    positionFrames.clear();
    positionsSideBySide = false;
    positionCount = 0;
    zeroMarker = {};
    inactiveImage = {};

    juce::Image strip;
    if (const auto* art = resources::sliderStyle (styleToLoad))
    {
        if (art->frames > 0)
            frameCount = art->frames;
        strip = resources::image (art->filmstrip);
        zeroMarker = resources::image (art->zeroMarker);
        inactiveImage = resources::image (art->inactiveImage);

        positionCount = art->positions;
        positionsSideBySide = art->layout == resources::PositionLayout::sideBySide;
        const bool useColourBlind = colourBlind != 0 && art->colourBlindPositionImage != resources::ImageId::none;
        for (int i = 0; i < positionCount; ++i)
        {
            const auto pair = resources::image (useColourBlind ? art->colourBlindPositionImage
                                                               : art->positionImages[static_cast<size_t> (i)]);
            positionFrames.emplace_back (clipHalf (pair, false), clipHalf (pair, true));
        }
    }
    frames = resources::cutFrames (strip, frameCount);
}

void SliderLAF::setImageGeometry (float width, float height, float newDrawWidth, float newDrawHeight,
                                  float newCentreFractionX, float newCentreFractionY)
{
    imageWidth = width;
    imageHeight = height;
    if (newDrawWidth > 0.0f)
        drawWidth = newDrawWidth;
    if (newDrawHeight > 0.0f)
        drawHeight = newDrawHeight;
    if (newCentreFractionX > 0.0f)
        centreFractionX = newCentreFractionX;
    if (newCentreFractionY > 0.0f)
        centreFractionY = newCentreFractionY;
    attachPending = true;
}

void SliderLAF::setActive (bool flag)
{
    const int newInactive = flag ? 1 : 0;
    if (newInactive == inactive)
        return;
    inactive = newInactive;
    if (style != 0)
        if (auto* slider = attachedSlider.getComponent())
            slider->repaint();
}

int SliderLAF::frameIndexFor (int count, float proportion)
{
    return static_cast<int> (std::roundf (static_cast<float> (count - 1) * proportion));
}

//==============================================================================
void SliderLAF::attachTo (juce::Slider& slider)
{
    getSliderLayout (slider); // sets the label font's height for the text box made below
    attachedSlider = &slider;

    // JUCE ignores a listener that is already registered, so attaching again is harmless.
    slider.addListener (this);
    slider.addMouseListener (this, true);
    slider.addKeyListener (this);

    if (variant == knob)
    {
        // The slider makes its text box anew (through createSliderTextBox) when this changes.
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, static_cast<int> (imageWidth),
                                static_cast<int> (imageHeight * labelTextBoxHeightFraction));
        // The slider makes a new label editable by a click; while it cannot be seen it must
        // not open an editor (the fade's ticks keep this from here on).
        if (auto* label = valueLabel.getComponent())
            label->setEditable (labelAlpha >= editableAlpha, false, false);
    }
    else
    {
        // A switch shows its value by its picture: no value label, which would lie invisible
        // over the switch, take its clicks and open an editor nobody sees.
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        // The first press switches the slider's own dragging off for good; the click rules
        // below change the value from then on.
        slider.onDragStart = [this]
        {
            if (style != 0)
                if (auto* s = attachedSlider.getComponent())
                    s->setEnabled (false);
        };
    }
    attachPending = false;
}

void SliderLAF::computeDrawArea()
{
    const auto frame0 = frames.isEmpty() ? juce::Image() : frames.getReference (0);
    if (!frame0.isValid())
    {
        drawArea = {};
        return;
    }
    const auto fw = static_cast<float> (frame0.getWidth());
    const auto fh = static_cast<float> (frame0.getHeight());

    if (centreFractionX > 0.0f || centreFractionY > 0.0f || drawWidth > 0.0f || drawHeight > 0.0f)
    {
        const float w = drawWidth;
        const float h = w * fh / fw;
        // A centre or height given without a drawn width leaves nothing to draw (and no
        // fraction to derive from a zero size).
        if (w <= 0.0f || h <= 0.0f || imageWidth <= 0.0f)
        {
            drawArea = {};
            return;
        }
        if (centreFractionX == 0.0f)
            centreFractionX = (drawWidth * 0.5f) / imageWidth;
        if (centreFractionY == 0.0f)
            centreFractionY = (drawHeight * 0.5f) / h;
        drawArea = { centreFractionX * imageWidth - w * 0.5f, centreFractionY * h - h * 0.5f, w, h };
    }
    else
    {
        drawArea = { 0.0f, 0.0f, imageWidth, imageWidth * fh / fw };
    }
}

bool SliderLAF::hasPositionAreas() const noexcept
{
    return variant == positionSwitch && positionCount > 0;
}

void SliderLAF::drawPositionSwitch (juce::Graphics& g, int value)
{
    // Each position's area, from the control's size: stacked rows or side-by-side columns.
    positionAreas.clear();
    const auto n = static_cast<float> (positionCount);
    for (int i = 0; i < positionCount; ++i)
    {
        const auto f = static_cast<float> (i);
        if (positionsSideBySide)
            positionAreas.emplace_back (f * imageWidth / n, 0.0f, imageWidth / n, imageHeight);
        else
            positionAreas.emplace_back (0.0f, f * imageHeight / n, imageWidth, imageHeight / n);
    }

    const auto draw = [&g] (const juce::Image& image, juce::Rectangle<float> area)
    { g.drawImage (image, area, juce::RectanglePlacement::stretchToFit); };

    if (inactive != 0 && inactiveImage.isValid())
    {
        for (const auto& area : positionAreas)
            draw (inactiveImage, area);
        return;
    }
    if (!juce::isPositiveAndBelow (value, positionCount))
        return;
    for (int i = 0; i < positionCount; ++i)
        draw (positionFrames[static_cast<size_t> (i)].first, positionAreas[static_cast<size_t> (i)]);
    if (inactive == 0)
        draw (positionFrames[static_cast<size_t> (value)].second, positionAreas[static_cast<size_t> (value)]);
}

void SliderLAF::drawRotarySlider (juce::Graphics& g, int, int, int, int, float sliderPos, float, float,
                                  juce::Slider& slider)
{
    if (attachPending)
        attachTo (slider);

    computeDrawArea();
    const double value = slider.getValue();
    const auto drawFrame = [&] (int index)
    {
        if (juce::isPositiveAndBelow (index, frames.size()))
            g.drawImage (frames.getReference (index), drawArea, juce::RectanglePlacement::stretchToFit);
    };

    if (variant == steppingSwitch)
        drawFrame (static_cast<int> (value));
    else if (hasPositionAreas())
        drawPositionSwitch (g, static_cast<int> (value));
    else
        drawFrame (frameIndexFor (frameCount, sliderPos));

    // The marker reads "off": the value shown to four decimals is zero.
    if (std::round (value * 10000.0) / 10000.0 == 0.0)
        g.drawImage (zeroMarker, drawArea, juce::RectanglePlacement::stretchToFit);
}

//==============================================================================
juce::Label* SliderLAF::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V2::createSliderTextBox (slider);
    label->setJustificationType (juce::Justification::centred);
    label->setFont (labelFont);
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    label->setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    label->setColour (juce::Label::backgroundColourId, labelBackground);
    label->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::black);
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    // Shown only while the mouse is over the knob (or fading).
    label->setAlpha (labelAlpha);
    valueLabel = label;
    return label;
}

juce::Slider::SliderLayout SliderLAF::getSliderLayout (juce::Slider& slider)
{
    // The label is sized from the page the slider sits on. A page may install the
    // look-and-feel before it adds the slider (JUCE lays the slider out at once); until the
    // slider has a parent its own width stands in, and the page's layout redoes it.
    const auto* parent = slider.getParentComponent();
    const int pageWidth = parent != nullptr ? parent->getWidth() : slider.getWidth();
    const double scaled = pageWidth * labelScale;
    const int th = static_cast<int> (scaled * labelHeightFraction);
    const int tw = static_cast<int> (pageWidth * labelWidthFraction);

    juce::Slider::SliderLayout layout;
    layout.sliderBounds = {};
    layout.textBoxBounds = { slider.getWidth() / 2 - tw / 2,
                             static_cast<int> (slider.getHeight() - scaled * labelDropFraction) - th / 2, tw, th };
    labelFont.setHeight (static_cast<float> (th) * labelFontFraction);
    return layout;
}

void SliderLAF::fillTextEditorBackground (juce::Graphics&, int, int, juce::TextEditor& editor)
{
    // No fill: the label behind shows. Called on every paint of the editor, so change the
    // editor only when it differs: setting its font repaints it, which would paint forever.
    if (editor.getJustificationType() != juce::Justification::centred)
        editor.setJustification (juce::Justification::centred);

    juce::Font wanted (juce::Font::getDefaultSansSerifFontName(), juce::jlimit (0.1f, 10000.0f, labelFont.getHeight()),
                       juce::Font::plain);
    wanted.setHorizontalScale (labelFont.getHorizontalScale());
    if (editor.getFont() != wanted)
        editor.applyFontToAllText (wanted);
}

//==============================================================================
bool SliderLAF::animatesLabel() const noexcept
{
    return style != 0 && attachedSlider != nullptr && valueLabel != nullptr;
}

void SliderLAF::setLabelAlpha (float alpha)
{
    labelAlpha = juce::jlimit (0.0f, 1.0f, alpha);
    if (auto* label = valueLabel.getComponent())
        label->setAlpha (labelAlpha);
}

void SliderLAF::mouseEnter (const juce::MouseEvent&)
{
    if (!animatesLabel())
        return;
    stopTimer (fadeOutTimer);
    // Already fully shown: nothing to animate.
    if (labelAlpha < 1.0f)
        startTimer (fadeInTimer, fadeInIntervalMs);
}

void SliderLAF::mouseMove (const juce::MouseEvent& event)
{
    if (!isTimerRunning (fadeInTimer))
        mouseEnter (event);
}

void SliderLAF::mouseExit (const juce::MouseEvent&)
{
    if (animatesLabel())
        startTimer (fadeOutDelayTimer, fadeOutDelayMs);
}

void SliderLAF::timerCallback (int timerID)
{
    auto* slider = attachedSlider.getComponent();
    auto* label = valueLabel.getComponent();
    if (style == 0 || slider == nullptr || label == nullptr)
    {
        // Nothing to animate (the label went with its slider): a timer that cannot act stops.
        stopTimer (timerID);
        return;
    }

    if (timerID == fadeInTimer)
    {
        setLabelAlpha (labelAlpha + fadeInStep);
        if (labelAlpha >= 1.0f)
            stopTimer (fadeInTimer);
    }
    else if (timerID == fadeOutDelayTimer)
    {
        if (slider->isMouseOverOrDragging (true) || label->isMouseOverOrDragging (true) || label->isBeingEdited())
            return;
        stopTimer (fadeOutDelayTimer);
        startTimer (fadeOutTimer, fadeOutIntervalMs);
    }
    else if (timerID == fadeOutTimer)
    {
        setLabelAlpha (labelAlpha - fadeOutStep);
        if (labelAlpha <= 0.0f)
        {
            stopTimer (fadeOutTimer);
            label->hideEditor (true);
        }
    }

    // Editable by a click exactly while it can be seen, judged after this tick's step: the
    // last step of the fade-out must not leave an invisible label that opens an editor.
    label->setEditable (labelAlpha >= editableAlpha, false, false);
}

//==============================================================================
void SliderLAF::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    auto* slider = attachedSlider.getComponent();
    auto* label = valueLabel.getComponent();
    if (slider != nullptr && label != nullptr && event.eventComponent == label)
        slider->mouseWheelMove (event.getEventRelativeTo (slider), wheel);
}

void SliderLAF::mouseDown (const juce::MouseEvent& event)
{
    auto* slider = attachedSlider.getComponent();
    if (slider == nullptr || style == 0)
        return;

    // The event's modifiers are JUCE's current keys combined with the buttons its mouse
    // source holds.
    const auto& mods = event.mods;

    // Fine dragging: Ctrl with the left button, or the right button, drags in velocity mode.
    if (mods.isLeftButtonDown())
        slider->setVelocityModeParameters (fineSensitivity, fineThreshold, fineOffset, true,
                                           juce::ModifierKeys::ctrlModifier);
    if (mods.isRightButtonDown())
        slider->setVelocityModeParameters (fineSensitivity, fineThreshold, fineOffset, true,
                                           juce::ModifierKeys::rightButtonModifier);

    if (variant == steppingSwitch)
        clickSteppingSwitch (event, *slider);
    else if (hasPositionAreas())
        clickPositionSwitch (event, *slider);
}

void SliderLAF::clickSteppingSwitch (const juce::MouseEvent& event, juce::Slider& slider)
{
    const bool left = event.mods.isLeftButtonDown(), right = event.mods.isRightButtonDown();
    if (!left && !right)
        return;
    int v = static_cast<int> (slider.getValue()) + (left ? 1 : -1);
    if (v >= stepCount)
        v = 0;
    else if (v < 0)
        v = stepCount - 1;
    setValueAsGesture (slider, v);
}

void SliderLAF::clickPositionSwitch (const juce::MouseEvent& event, juce::Slider& slider)
{
    // The press in the slider's coordinates: a press on one of its children (its value
    // label, say) arrives in the child's.
    const auto press = event.getEventRelativeTo (&slider).getMouseDownPosition();
    const int current = static_cast<int> (slider.getValue());

    if (onlyButton (event.mods, true))
    {
        if (positionCount == 2)
        {
            // Two positions: the first one's area selects it, anywhere else the second.
            setValueAsGesture (slider, !positionAreas.empty() && containsHalfOpen (positionAreas[0], press) ? 0 : 1);
            return;
        }
        for (size_t i = 0; i < positionAreas.size(); ++i)
            if (containsHalfOpen (positionAreas[i], press))
            {
                setValueAsGesture (slider, static_cast<int> (i));
                return;
            }
    }
    else if (onlyButton (event.mods, false))
    {
        const int next = current + 1;
        setValueAsGesture (slider, next > positionCount - 1 ? 0 : next);
    }
}

void SliderLAF::setValueAsGesture (juce::Slider& slider, double value)
{
    if (slider.getValue() == value)
        return;
    // A click is one complete gesture for the host (as a toggle button's click is): begin,
    // the value, end. The first press of a switch comes inside the slider's own drag
    // gesture, which already brackets it.
    if (sliderGestureOpen)
    {
        slider.setValue (value, juce::sendNotificationSync);
        return;
    }
    const juce::Slider::ScopedDragNotification gesture (slider);
    slider.setValue (value, juce::sendNotificationSync);
}

void SliderLAF::sliderDragStarted (juce::Slider*)
{
    sliderGestureOpen = true;
}

void SliderLAF::sliderDragEnded (juce::Slider*)
{
    sliderGestureOpen = false;
}

bool SliderLAF::keyPressed (const juce::KeyPress&, juce::Component*)
{
    // Keys pressed or released while the plug-in window had no focus reach JUCE's modifier
    // state only when asked for.
    static_cast<void> (juce::ModifierKeys::getCurrentModifiersRealtime());
    return false;
}
} // namespace LAFs
