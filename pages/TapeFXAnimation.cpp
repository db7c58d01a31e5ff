#include "pages/TapeFXAnimation.h"

#include "processor/PluginProcessor.h"
#include "resources/Artwork.h"

#include <cmath>

namespace
{
using resources::ImageId;

ScaledFrames framesOf (ImageId id)
{
    return ScaledFrames (resources::cutFrames (resources::image (id), resources::imageResource (id).frames));
}
} // namespace

TapeFXAnimation::TapeFXAnimation (PluginProcessor& p)
    : processor (p),
      grid (*this, designWidth, designHeight, PageGrid::Precision::singlePrecision)
{
    headBlock = ScaledFrames (resources::image (ImageId::headBlock));
    emptyDeck = ScaledFrames (resources::image (ImageId::deckEmpty));
    capstan = framesOf (ImageId::capstan);

    startTimer (transportTimer, transportIntervalMs);
    startTimer (fadeTimer, fadeIntervalMs);
    followTransport();

    const auto& slots = processor.getSettingValues();
    lastIps = static_cast<int> (slots.get (SettingSlots::ipsSwitchSlot));
    emptyDeckOpacity = slots.get (SettingSlots::tapeSwitchSlot) == 1.0f ? fullOpacity : 0.0f;
    set0Opacity = slots.get (SettingSlots::formulaSwitchSlot) == 0.0f ? fullOpacity : 0.0f;
    set1Opacity = slots.get (SettingSlots::formulaSwitchSlot) == 1.0f ? fullOpacity : 0.0f;

    // Only the set that shows is needed now; the other one's strips are the largest
    // pictures of the editor, decoded on threads of their own until a formula change asks
    // for them.
    for (int set : { 0, 1 })
        if (setShowsAtOpening (processor, set))
            loadReelSet (set);
    for (int set : { 0, 1 })
        if (!setShowsAtOpening (processor, set))
            resources::decodeImagesInBackground (reelImages (set));
}

std::vector<resources::ImageId> TapeFXAnimation::reelImages (int set)
{
    if (set == 0)
        return { ImageId::reelLeftBlue, ImageId::reelRightSpoked };
    return { ImageId::reelLeftCopper, ImageId::reelRightSlotted };
}

bool TapeFXAnimation::setShowsAtOpening (PluginProcessor& processor, int set)
{
    return processor.getSettingValues().get (SettingSlots::formulaSwitchSlot) == static_cast<float> (set);
}

void TapeFXAnimation::loadReelSet (int set) const
{
    auto& left = set == 0 ? leftSet0 : leftSet1;
    auto& right = set == 0 ? rightSet0 : rightSet1;
    if (left.size() == 0)
        left = framesOf (set == 0 ? ImageId::reelLeftBlue : ImageId::reelLeftCopper);
    if (right.size() == 0)
        right = framesOf (set == 0 ? ImageId::reelRightSpoked : ImageId::reelRightSlotted);
}

TapeFXAnimation::~TapeFXAnimation() = default;

//==============================================================================
juce::Rectangle<float> TapeFXAnimation::leftReelArea() const noexcept
{
    return grid.imageArea (97, 110, 604, 342);
}

juce::Rectangle<float> TapeFXAnimation::rightReelArea() const noexcept
{
    return grid.imageArea (868, 110, 605, 342);
}

juce::Rectangle<float> TapeFXAnimation::capstanArea() const noexcept
{
    return grid.imageArea (709, 387, 150, 201);
}

juce::Rectangle<float> TapeFXAnimation::headBlockArea() const noexcept
{
    return grid.imageArea (644, 319, 281, 265);
}

int TapeFXAnimation::frameIndex (float position, int count) noexcept
{
    // Positions stay in 0 .. count; anything else (a NaN included) names no frame.
    if (!(position >= 0.0f && position < static_cast<float> (count)))
        return -1;
    return juce::jmin (static_cast<int> (position), count - 1);
}

float TapeFXAnimation::advance (float position, float step, int count) noexcept
{
    const float next = step + position;
    // At the end of the strip the reel starts over at frame 0; a position that is not a
    // frame any more (it cannot fall below 0 with the speed held at 0 or above) does too.
    if (!(next >= 0.0f && next < static_cast<float> (count)))
        return 0.0f;
    return next;
}

//==============================================================================
void TapeFXAnimation::timerCallback (int timerID)
{
    switch (timerID)
    {
    case leftReelTimer:
    {
        // A tick that leaves the same frame showing, or a deck that the empty deck hides,
        // repaints nothing.
        const int shown = leftFrame();
        leftPosition = advance (leftPosition, 0.5f + speed, leftFrameCount);
        if (deckShows() && leftFrame() != shown)
            repaint (leftReelArea().getSmallestIntegerContainer());
        break;
    }
    case rightReelTimer:
    {
        const int shown = rightFrame();
        rightPosition = advance (rightPosition, 0.5f + speed, rightFrameCount);
        if (deckShows() && rightFrame() != shown)
            repaint (rightReelArea().getSmallestIntegerContainer());
        // The capstan turns with the left reel's position and is brought up to date here.
        if (deckShows() && leftFrame() != capstanFrameShown)
        {
            capstanFrameShown = leftFrame();
            repaint (capstanArea().getSmallestIntegerContainer());
        }
        break;
    }
    case transportTimer: followTransport(); break;
    case fadeTimer: fade(); break;
    default: break;
    }
}

void TapeFXAnimation::followTransport()
{
    const auto& slots = processor.getSettingValues();
    const bool playing = processor.isHostPlaying();
    const bool bypassed = slots.get (SettingSlots::bypassSlot) != 0.0f;
    const float ipsSlot = slots.get (SettingSlots::ipsSwitchSlot);
    const int ips = static_cast<int> (ipsSlot);

    if (playing != lastPlaying || bypassed != lastBypassed || ips != lastIps)
    {
        targetSpeed = ipsSlot == 0.0f ? speed15 : speed30;
        if (ips != lastIps && playing)
        {
            if (ips > lastIps)
                spinUp = true;
            else
            {
                spinDown = true;
                slowTo15 = true;
            }
        }
        lastPlaying = playing;
        lastBypassed = bypassed;
        lastIps = ips;
    }

    if (playing && !bypassed)
    {
        if (!(isTimerRunning (leftReelTimer) && isTimerRunning (rightReelTimer)))
        {
            spinUp = true;
            startTimer (leftReelTimer, leftReelIntervalMs);
            startTimer (rightReelTimer, rightReelIntervalMs);
        }
    }
    else if (isTimerRunning (leftReelTimer) || isTimerRunning (rightReelTimer))
    {
        spinDown = true;
    }

    if (spinUp)
    {
        speed += speedUpStep;
        if (speed >= targetSpeed)
            spinUp = false;
    }

    if (spinDown)
    {
        if (slowTo15)
        {
            if (speed <= speed15)
            {
                spinDown = false;
                slowTo15 = false;
            }
        }
        else if (speed <= restSpeed)
        {
            // The reels stand on the frames they show; the speed reached stays for the next start.
            spinDown = false;
            stopTimer (leftReelTimer);
            stopTimer (rightReelTimer);
        }
        // Held at 0: a slow-down towards 15 ips that begins at or below 15 ips still takes a
        // step, and quick changes of IPS SW with the transport or Bypass would otherwise
        // drive the speed below -0.5, the positions below 0 and the reels out of sight.
        speed = juce::jmax (0.0f, speed - (ipsSlot == 0.0f ? slowDownStep15 : slowDownStep30));
    }
}

namespace
{
// One fade step towards 0 or full, landing on the end exactly: float steps of 0.2 leave a
// few units in the last place, which would take a sixth step (and a sixth repaint).
float stepUp (float opacity)
{
    const float next = opacity + TapeFXAnimation::fadeStep;
    return next > TapeFXAnimation::fullOpacity - TapeFXAnimation::fadeStep * 0.5f ? TapeFXAnimation::fullOpacity : next;
}

float stepDown (float opacity)
{
    const float next = opacity - TapeFXAnimation::fadeStep;
    return next < TapeFXAnimation::fadeStep * 0.5f ? 0.0f : next;
}
} // namespace

void TapeFXAnimation::fade()
{
    const auto& slots = processor.getSettingValues();

    const float tape = slots.get (SettingSlots::tapeSwitchSlot);
    if (tape == 1.0f && emptyDeckOpacity < fullOpacity)
    {
        emptyDeckOpacity = stepUp (emptyDeckOpacity);
        repaint();
    }
    else if (tape == 0.0f && emptyDeckOpacity > 0.0f)
    {
        emptyDeckOpacity = stepDown (emptyDeckOpacity);
        repaint();
    }

    // The new set rises under the old one first (hidden by it), then the old one fades out.
    auto crossFade = [this] (int incomingSet, float& incoming, float& outgoing, ScaledFrames& outgoingLeft,
                             ScaledFrames& outgoingRight)
    {
        if (incoming < fullOpacity)
        {
            loadReelSet (incomingSet);
            incoming = stepUp (incoming);
        }
        else if (outgoing > 0.0f)
        {
            outgoing = stepDown (outgoing);
            repaint();
            if (outgoing <= 0.0f)
            {
                // A set that no longer shows needs no scaled frames.
                outgoingLeft.release();
                outgoingRight.release();
            }
        }
    };
    const float formula = slots.get (SettingSlots::formulaSwitchSlot);
    if (formula == 0.0f)
        crossFade (0, set0Opacity, set1Opacity, leftSet1, rightSet1);
    else if (formula == 1.0f)
        crossFade (1, set1Opacity, set0Opacity, leftSet0, rightSet0);
}

//==============================================================================
void TapeFXAnimation::drawReelPair (juce::Graphics& g, ScaledFrames& set0, ScaledFrames& set1, int frame,
                                    juce::Rectangle<float> area, bool formula900)
{
    // The current formula's set is drawn first and the other on top, so a set that is
    // fading out lies over the one that replaces it.
    if (formula900)
    {
        set1.draw (g, frame, area, set1Opacity);
        set0.draw (g, frame, area, set0Opacity);
    }
    else
    {
        set0.draw (g, frame, area, set0Opacity);
        set1.draw (g, frame, area, set1Opacity);
    }
}

void TapeFXAnimation::paint (juce::Graphics& g)
{
    // Under a fully faded-in empty deck nothing of the turning machine shows.
    if (deckShows())
    {
        const bool formula900 = processor.getSettingValues().get (SettingSlots::formulaSwitchSlot) == 1.0f;
        const int left = leftFrame();
        drawReelPair (g, leftSet0, leftSet1, left, leftReelArea(), formula900);
        drawReelPair (g, rightSet0, rightSet1, rightFrame(), rightReelArea(), formula900);
        headBlock.draw (g, 0, headBlockArea());
        capstan.draw (g, left, capstanArea());
    }
    emptyDeck.draw (g, 0, getLocalBounds().toFloat(), emptyDeckOpacity);
}

size_t TapeFXAnimation::scaledCopyBytes() const noexcept
{
    size_t bytes = 0;
    for (const ScaledFrames* frames : std::initializer_list<const ScaledFrames*> {
             &leftSet0, &leftSet1, &rightSet0, &rightSet1, &capstan, &headBlock, &emptyDeck })
        bytes += frames->copiedBytes();
    return bytes;
}
