#pragma once

#include "pages/PageGrid.h"
#include "pages/ScaledFrames.h"
#include "resources/ArtworkCatalogue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class PluginProcessor;

// The moving parts of the effects page's tape deck: the two reels, the head block and the
// capstan, and an empty deck that fades in while the tape stage is switched through. The
// reels turn while the host plays and Bypass is off, spin up and run down like a real
// transport, turn faster at 30 ips than at 15 ips, and cross-fade between the two reel sets
// when the tape formula changes.
//
// A child of the effects page covering the whole page; it has no controls. Rectangles are
// given on the page's 2x grid of 1568 x 660 units and scaled by the component's width over
// 784 and height over 330. Only what moves is repainted: the left reel at 40 Hz, the right
// reel and the capstan at about 59 Hz while the reels turn; the whole component only during
// a fade. Every frame is cut from its filmstrip once: the reel set that shows at
// construction, the other one when a formula change first brings it in.
//
// Message thread only: it reads the processor's setting slots and its host-playing flag
// from its timers.
class TapeFXAnimation : public juce::Component,
                        public juce::Button::Listener,
                        public juce::Slider::Listener,
                        public juce::MultiTimer
{
public:
    static constexpr int leftReelTimer = 0;  // advances the left reel
    static constexpr int rightReelTimer = 1; // advances the right reel and the capstan
    static constexpr int transportTimer = 2; // follows the transport, Bypass and IPS SW
    static constexpr int fadeTimer = 3;      // fades the empty deck and the reel sets
    static constexpr int leftReelIntervalMs = 25;
    static constexpr int rightReelIntervalMs = 17;
    static constexpr int transportIntervalMs = 10;
    static constexpr int fadeIntervalMs = 40;

    // The effects page's design size; positions are given on a grid twice as large.
    static constexpr int designWidth = 784;
    static constexpr int designHeight = 330;

    static constexpr int leftFrameCount = 90;  // left reels and capstan
    static constexpr int rightFrameCount = 60; // right reels

    // Frame advance per reel tick is 0.5 + speed. The speed climbs by speedUpStep per
    // transport tick to the first value at or above the target (15 ips: 1, 30 ips: 2) and
    // falls by 0.084 (15 ips) or 0.056 (30 ips); a stop ends once it is at or below 0.55.
    static constexpr float initialSpeed = 0.6f;
    static constexpr float speedUpStep = 0.042000003f;
    static constexpr float slowDownStep15 = 0.084f;
    static constexpr float slowDownStep30 = 0.056f;
    static constexpr float restSpeed = 0.55f;
    static constexpr float speed15 = 1.0f;
    static constexpr float speed30 = 2.0f;
    static constexpr float fadeStep = 0.2f;
    static constexpr float fullOpacity = 1.0f;

    explicit TapeFXAnimation (PluginProcessor& processor);
    ~TapeFXAnimation() override;

    void paint (juce::Graphics& g) override;
    void timerCallback (int timerID) override;

    // The deck takes no input of its own: clicks go to the effects page's click areas above it.
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void paintOverChildren (juce::Graphics&) override {}
    void resized() override {}
    void buttonClicked (juce::Button*) override {}
    void sliderValueChanged (juce::Slider*) override {}

    // Where each part is drawn at the current size, in this component's pixels.
    juce::Rectangle<float> leftReelArea() const noexcept;
    juce::Rectangle<float> rightReelArea() const noexcept;
    juce::Rectangle<float> capstanArea() const noexcept;
    juce::Rectangle<float> headBlockArea() const noexcept;

    // The frame each list shows now: trunc (position), or -1 when that names no frame.
    int leftFrame() const noexcept { return frameIndex (leftPosition, leftFrameCount); }
    int rightFrame() const noexcept { return frameIndex (rightPosition, rightFrameCount); }

    float getSpeed() const noexcept { return speed; }
    float getTargetSpeed() const noexcept { return targetSpeed; }
    float getLeftPosition() const noexcept { return leftPosition; }
    float getRightPosition() const noexcept { return rightPosition; }
    bool isSpinningUp() const noexcept { return spinUp; }
    bool isSpinningDown() const noexcept { return spinDown; }
    float getEmptyDeckOpacity() const noexcept { return emptyDeckOpacity; }
    float getReelSetOpacity (int set) const noexcept { return set == 0 ? set0Opacity : set1Opacity; }

    // The frame lists: left and right reels of set 0 ("456") and set 1 ("900"), and the capstan.
    // A set that has not shown yet is cut from its strips here (waiting for its decoding).
    const juce::Array<juce::Image>& leftReelFrames (int set) const
    {
        loadReelSet (set);
        return (set == 0 ? leftSet0 : leftSet1).getFrames();
    }
    const juce::Array<juce::Image>& rightReelFrames (int set) const
    {
        loadReelSet (set);
        return (set == 0 ? rightSet0 : rightSet1).getFrames();
    }

    // The strips of reel set 0 or 1, and whether a set shows as the page opens (the one the
    // tape formula names).
    static std::vector<resources::ImageId> reelImages (int set);
    static bool setShowsAtOpening (PluginProcessor& processor, int set);
    const juce::Array<juce::Image>& capstanFrames() const noexcept { return capstan.getFrames(); }

    // The pixel memory of the frames scaled for the present size so far.
    size_t scaledCopyBytes() const noexcept;

private:
    static int frameIndex (float position, int count) noexcept;
    static float advance (float position, float step, int count) noexcept;

    // Cuts a reel set's frames from its strips unless it has them.
    void loadReelSet (int set) const;
    void followTransport();
    void fade();
    void drawReelPair (juce::Graphics& g, ScaledFrames& set0, ScaledFrames& set1, int frame,
                       juce::Rectangle<float> area, bool formula900);
    // The reels, head block and capstan show unless the empty deck covers them fully.
    bool deckShows() const noexcept { return emptyDeckOpacity < fullOpacity; }

    PluginProcessor& processor;
    const PageGrid grid;

    // The reel sets are cut when first needed (mutable: a const look at a set cuts it).
    mutable ScaledFrames leftSet0, leftSet1, rightSet0, rightSet1;
    ScaledFrames capstan;
    ScaledFrames headBlock, emptyDeck;

    float leftPosition = 0.0f;
    float rightPosition = 0.0f;
    int capstanFrameShown = -1; // the capstan frame its last repaint asked for

    bool lastPlaying = false;
    bool lastBypassed = false;
    int lastIps = -1;

    bool spinUp = false;
    float speed = initialSpeed;
    bool spinDown = false;
    float targetSpeed = speed30;
    bool slowTo15 = false;

    float emptyDeckOpacity = 0.0f;
    float set0Opacity = 0.0f;
    float set1Opacity = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapeFXAnimation)
};
