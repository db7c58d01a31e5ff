#include "editor/controls/SliderLinker.h"

#include "processor/PluginProcessor.h"

SliderLinker::SliderLinker (PluginProcessor& p, juce::Slider& a, juce::Slider& b)
    : processor (p),
      sliderA (&a),
      sliderB (&b)
{
    b.addListener (this);
    a.addListener (this);
    a.addMouseListener (this, true);
    b.addMouseListener (this, true);
}

SliderLinker::~SliderLinker()
{
    for (auto* slider : { sliderA.getComponent(), sliderB.getComponent() })
        if (slider != nullptr)
        {
            slider->removeListener (this);
            slider->removeMouseListener (this);
        }
}

void SliderLinker::setLinked (bool shouldBeLinked)
{
    linked = shouldBeLinked;
    notification = juce::sendNotification;
    rebase();
}

void SliderLinker::rebase()
{
    if (auto* a = sliderA.getComponent())
        startA = static_cast<float> (a->getValue());
    if (auto* b = sliderB.getComponent())
        startB = static_cast<float> (b->getValue());
}

bool SliderLinker::isInUserGesture (const juce::Slider* slider) const noexcept
{
    if (slider == sliderA.getComponent())
        return gesturesA > 0;
    if (slider == sliderB.getComponent())
        return gesturesB > 0;
    return false;
}

void SliderLinker::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isShiftDown() && !event.mods.isCtrlDown())
        rebase();
}

void SliderLinker::sliderDragStarted (juce::Slider* slider)
{
    const bool wasIdle = gesturesA == 0 && gesturesB == 0;
    if (slider == sliderA.getComponent())
        ++gesturesA;
    else if (slider == sliderB.getComponent())
        ++gesturesB;
    // Between gestures the host or a state may have moved either value: start from where
    // they are now, so the other slider does not jump.
    if (wasIdle)
        rebase();
}

void SliderLinker::sliderDragEnded (juce::Slider* slider)
{
    if (slider == sliderA.getComponent())
        gesturesA = juce::jmax (0, gesturesA - 1);
    else if (slider == sliderB.getComponent())
        gesturesB = juce::jmax (0, gesturesB - 1);
}

void SliderLinker::sliderValueChanged (juce::Slider* s)
{
    // A preset is being loaded; its values stand as they are.
    if (processor.isPresetLoadPending())
        return;
    // Only the user's hand moves the other slider: the host, a state restore and the value
    // this linker gave the other slider itself all arrive outside a gesture on it.
    if (!isInUserGesture (s))
        return;

    auto* a = sliderA.getComponent();
    auto* b = sliderB.getComponent();
    if (a == nullptr || b == nullptr)
        return;

    const auto keys = readModifierKeys();
    const bool shiftOnly = keys.isShiftDown() && !keys.isAltDown() && !keys.isCtrlDown();
    const bool shiftAlt = keys.isShiftDown() && keys.isAltDown() && !keys.isCtrlDown();

    // Pressing or releasing a key mid-drag starts again from here, so nothing jumps.
    if (shiftOnly != lastShiftOnly || shiftAlt != lastShiftAlt)
        rebase();
    lastShiftOnly = shiftOnly;
    lastShiftAlt = shiftAlt;

    if (!linked && !shiftOnly && !shiftAlt)
        return;

    const bool movedA = s == a;
    const float delta = static_cast<float> (s->getValue()) - (movedA ? startA : startB);
    const bool opposite = shiftOnly || (!shiftAlt && reverseWhenLinked);
    const float change = opposite ? -delta : delta;

    // The slider limits the value to its range: the follower stops at its end.
    if (movedA)
        b->setValue (startB + change, notification);
    else if (bDrivesA)
        a->setValue (startA + change, notification);
}
