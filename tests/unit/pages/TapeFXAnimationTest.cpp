/*
 * Steps a tape machine animation timer by timer and checks its speed, reel positions, fades,
 * repaints and painted pixels. The rig changes host parameters and the transport, which the
 * animation takes up on a later transport or fade tick, so a test sets a value, fires the timer
 * concerned and then reads the result. Transport ticks ramp the speed and start or stop the reel
 * timers, reel ticks move a position by 0.5 plus that speed, and fade ticks move the opacities of
 * the empty deck and the two reel sets. Most tests fire single timers, while runFor interleaves
 * the four on one millisecond clock.
 */
#include "pages/TapeFXAnimation.h"
#include "resources/Artwork.h"
#include "tests/support/ChainTestUtils.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using testsupport::fireTimer;
using testsupport::setHostParameter;
using Anim = TapeFXAnimation;

// Allows for the rounding of a few dozen float additions, yet stays far below one speed step of
// about 0.042, so a tick too many or too few still fails.
constexpr float tolerance = 1.0e-4f;

// An animation on a prepared processor at the page's design size, with the host's transport
// in the test's hand. Timers are driven by hand; none fires on its own (no message loop runs).
struct Rig
{
    // The speed and the transport are set before the animation is built because its constructor
    // already looks at them: with the host playing it takes the first step of the spin-up itself.
    explicit Rig (bool playing = false, float ips = 0.0f)
    {
        testsupport::switchOffAudioDimming (*processor);
        setHostParameter (*processor, ids::tapeSpeed, ips);
        transport.setPlaying (playing);
        animation = std::make_unique<Anim> (*processor);
        animation->setBounds (0, 0, 784, 330);
        animation->setVisible (true);
    }

    // The animation goes while the processor and the transport it was built on still exist. The
    // order of the members below gives the same guarantee.
    ~Rig() { animation.reset(); }

    // Play, bypass and ips show no effect until the next transport tick, and tape and formula none
    // until the next fade tick. A speed value of 0 stands for 15 ips and 1 for 30 ips.
    void play (bool shouldPlay) { transport.setPlaying (shouldPlay); }
    void bypass (bool on) { setHostParameter (*processor, ids::bypass, on ? 1.0f : 0.0f); }
    void ips (float value) { setHostParameter (*processor, ids::tapeSpeed, value); }
    void tape (float value) { setHostParameter (*processor, ids::tapeMode, value); }
    void formula (float value) { setHostParameter (*processor, ids::tapeFormula, value); }

    void tick() { fireTimer (*animation, Anim::transportTimer); }

    // Transport ticks until the speed settles (neither spin flag set), at most `limit`.
    int ticksToSettle (int limit = 200)
    {
        // The tick comes before the check, because right after a change neither flag is set yet
        // and the speed would look settled. The result is therefore at least 1, and -1 means that
        // the limit ran out.
        for (int n = 1; n <= limit; ++n)
        {
            tick();
            if (!animation->isSpinningUp() && !animation->isSpinningDown())
                return n;
        }
        return -1;
    }

    // Not the opposite of reelsRest: with one reel timer running and the other stopped both are
    // false, so the tests that care about a half-started machine ask for both.
    bool reelsTurn() const
    {
        return animation->isTimerRunning (Anim::leftReelTimer) && animation->isTimerRunning (Anim::rightReelTimer);
    }
    bool reelsRest() const
    {
        return !animation->isTimerRunning (Anim::leftReelTimer) && !animation->isTimerRunning (Anim::rightReelTimer);
    }

    // Runs the page's clock for a while, firing every running timer at its own pace, as the
    // message loop would; `each` runs after every millisecond in which a timer fired.
    void runFor (int milliseconds, const std::function<void()>& each = {})
    {
        // The loop uses the timer id as the index here, so the order must follow the numbering of
        // the ids. A timer added to the animation needs an entry here and a higher loop bound.
        const int intervals[] = { Anim::leftReelIntervalMs, Anim::rightReelIntervalMs, Anim::transportIntervalMs,
                                  Anim::fadeIntervalMs };
        for (int t = 1; t <= milliseconds; ++t, ++clock)
        {
            bool fired = false;
            // Timers due in the same millisecond fire in id order, the reels before the transport.
            // A reel timer that the transport tick starts therefore waits for its next multiple,
            // and whether it runs is asked anew each time.
            for (int id = 0; id < 4; ++id)
                if (clock % intervals[id] == 0 && animation->isTimerRunning (id))
                {
                    fireTimer (*animation, id);
                    fired = true;
                }
            if (fired && each)
                each();
        }
    }

    testsupport::PreparedProcessor processor;
    testsupport::HostTransport transport { *processor };
    std::unique_ptr<Anim> animation;
    // Kept between calls so that the timers hold their phase: ten runs of 1 ms fire the same
    // timers as one run of 10 ms. It starts at 1 because 0 is a multiple of every interval and
    // would fire all running timers at once.
    int clock = 1;
};

// The mean colour of an area, weighted by opacity.
juce::Colour meanColour (const juce::Image& image, juce::Rectangle<int> area)
{
    // Samples every second pixel each way, which is enough for a mean: 240 x 100 pixels give 6000
    // samples. An area with no opacity at all returns transparent black instead of dividing by
    // zero.
    double r = 0, g = 0, b = 0, w = 0;
    for (int y = area.getY(); y < area.getBottom(); y += 2)
        for (int x = area.getX(); x < area.getRight(); x += 2)
        {
            const auto c = image.getPixelAt (x, y);
            const double a = c.getFloatAlpha();
            r += a * c.getFloatRed();
            g += a * c.getFloatGreen();
            b += a * c.getFloatBlue();
            w += a;
        }
    if (w <= 0)
        return juce::Colours::transparentBlack;
    return juce::Colour::fromFloatRGBA (static_cast<float> (r / w), static_cast<float> (g / w),
                                        static_cast<float> (b / w), 1.0f);
}
} // namespace

TEST (TapeFXAnimation, CutsEveryFrameOnceAtItsSize)
{
    Rig rig;
    struct Case
    {
        // Points into arrays that the animation holds, so the rig has to outlive the cases.
        const juce::Array<juce::Image>* frames;
        int count, width, height;
    };
    const Case cases[] = {
        { &rig.animation->leftReelFrames (0), 90, 604, 342 },  { &rig.animation->leftReelFrames (1), 90, 604, 342 },
        { &rig.animation->rightReelFrames (0), 60, 605, 342 }, { &rig.animation->rightReelFrames (1), 60, 605, 342 },
        { &rig.animation->capstanFrames(), 90, 150, 201 },
    };
    for (const auto& c : cases)
    {
        // Stops the test on a wrong count, since the comparisons after the loop index the first
        // frame of the reel sets.
        ASSERT_EQ (c.frames->size(), c.count);
        for (const auto& frame : *c.frames)
        {
            EXPECT_EQ (frame.getWidth(), c.width);
            EXPECT_EQ (frame.getHeight(), c.height);
        }
    }
    // The two sets are different reels.
    EXPECT_FALSE (testsupport::samePixels (rig.animation->leftReelFrames (0)[0], rig.animation->leftReelFrames (1)[0]));
    EXPECT_FALSE (
        testsupport::samePixels (rig.animation->rightReelFrames (0)[0], rig.animation->rightReelFrames (1)[0]));
}

TEST (TapeFXAnimation, AreasScaleFromTheGridWithTheIntegerProductsFirst)
{
    Rig rig;
    struct Case
    {
        int width, height;
        juce::Rectangle<float> left, right, capstan, head;
    };
    // The comparison is exact, so these expressions must keep their order: 709 * 1000 is computed
    // as an integer and only then halved and divided as a float. At 1568 x 660 a grid unit is one
    // pixel, so the first case lists the layout numbers themselves.
    const Case cases[] = {
        { 1568, 660, { 97, 110, 604, 342 }, { 868, 110, 605, 342 }, { 709, 387, 150, 201 }, { 644, 319, 281, 265 } },
        { 784,
          330,
          { 48.5f, 55, 302, 171 },
          { 434, 55, 302.5f, 171 },
          { 354.5f, 193.5f, 75, 100.5f },
          { 322, 159.5f, 140.5f, 132.5f } },
        { 1000,
          421,
          { 97 * 1000 * 0.5f / 784, 110 * 421 * 0.5f / 330, 604 * 1000 * 0.5f / 784, 342 * 421 * 0.5f / 330 },
          { 868 * 1000 * 0.5f / 784, 110 * 421 * 0.5f / 330, 605 * 1000 * 0.5f / 784, 342 * 421 * 0.5f / 330 },
          { 709 * 1000 * 0.5f / 784, 387 * 421 * 0.5f / 330, 150 * 1000 * 0.5f / 784, 201 * 421 * 0.5f / 330 },
          { 644 * 1000 * 0.5f / 784, 319 * 421 * 0.5f / 330, 281 * 1000 * 0.5f / 784, 265 * 421 * 0.5f / 330 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        rig.animation->setSize (c.width, c.height);
        EXPECT_EQ (rig.animation->leftReelArea(), c.left);
        EXPECT_EQ (rig.animation->rightReelArea(), c.right);
        EXPECT_EQ (rig.animation->capstanArea(), c.capstan);
        EXPECT_EQ (rig.animation->headBlockArea(), c.head);
    }
}

TEST (TapeFXAnimation, SpeedTickTable)
{
    // Ticks of 10 ms from the first transport tick that sees the change until the speed
    // settles, the speed it settles at, and whether the reels still turn.
    struct Case
    {
        const char* name;
        std::function<void (Rig&)> before; // brings the rig to the starting state
        std::function<void (Rig&)> change;
        int ticks;
        float speed;
        bool turning;
    };
    // The counts follow from the step sizes. Spinning up adds 0.042 a tick from 0.6: nine ticks
    // reach 0.978, the tenth 1.02, and 30 ips needs 24 more to reach 2.028. Stopping from 15 ips
    // takes 0.588 off in 7 ticks, 0.084 each, but from 30 ips 1.568 in 28 ticks, 0.056 each.
    // Bypass off again climbs from 0.432, not from 0.6, hence 14 ticks instead of 10. A changed
    // step constant moves most rows.
    const Case cases[] = {
        { "start at 15 ips", [] (Rig&) {}, [] (Rig& r) { r.play (true); }, 10, 1.02f, true },
        { "start at 30 ips", [] (Rig& r) { r.ips (1.0f); }, [] (Rig& r) { r.play (true); }, 34, 2.028f, true },
        { "stop from 15 ips",
          [] (Rig& r)
          {
              r.play (true);
              r.ticksToSettle();
          },
          [] (Rig& r) { r.play (false); }, 7, 0.432f, false },
        { "stop from 30 ips",
          [] (Rig& r)
          {
              r.ips (1.0f);
              r.play (true);
              r.ticksToSettle();
          },
          [] (Rig& r) { r.play (false); }, 28, 0.460f, false },
        { "30 to 15 ips while playing",
          [] (Rig& r)
          {
              r.ips (1.0f);
              r.play (true);
              r.ticksToSettle();
          },
          [] (Rig& r) { r.ips (0.0f); }, 14, 0.852f, true },
        { "15 to 30 ips while playing",
          [] (Rig& r)
          {
              r.play (true);
              r.ticksToSettle();
          },
          [] (Rig& r) { r.ips (1.0f); }, 24, 2.028f, true },
        { "Bypass on while playing",
          [] (Rig& r)
          {
              r.play (true);
              r.ticksToSettle();
          },
          [] (Rig& r) { r.bypass (true); }, 7, 0.432f, false },
        { "Bypass off again while playing",
          [] (Rig& r)
          {
              r.play (true);
              r.ticksToSettle();
              r.bypass (true);
              r.ticksToSettle();
          },
          [] (Rig& r) { r.bypass (false); }, 14, 1.02f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        // Building the animation with the host stopped must leave both reel timers off, or the
        // turning check below would prove nothing.
        EXPECT_TRUE (rig.reelsRest());
        c.before (rig);
        c.change (rig);
        EXPECT_EQ (rig.ticksToSettle(), c.ticks);
        EXPECT_NEAR (rig.animation->getSpeed(), c.speed, tolerance);
        // Asked both ways because a single running reel would make both answers false.
        EXPECT_EQ (rig.reelsTurn(), c.turning);
        EXPECT_EQ (rig.reelsRest(), !c.turning);
    }
}

TEST (TapeFXAnimation, SpinUpClimbsOneStepPerTick)
{
    Rig rig;
    rig.play (true);
    // Built up by repeated addition, as the speed is, so both gather similar rounding. The flag
    // must drop on the tenth tick itself, not one tick later.
    float expected = Anim::initialSpeed;
    for (int n = 1; n <= 10; ++n)
    {
        rig.tick();
        expected += Anim::speedUpStep;
        EXPECT_NEAR (rig.animation->getSpeed(), expected, tolerance) << n;
        EXPECT_EQ (rig.animation->isSpinningUp(), n < 10) << n;
    }
}

TEST (TapeFXAnimation, ReelsStandWhileTheHostIsStoppedAndCostNothing)
{
    Rig rig;
    // Installed after the rig has sized and shown the animation, and reset, so that repaints from
    // setting it up do not count.
    auto& repaints = testsupport::RepaintCounter::installOn (*rig.animation);
    repaints.reset();
    rig.runFor (2000);
    EXPECT_TRUE (rig.reelsRest());
    EXPECT_EQ (rig.animation->getLeftPosition(), 0.0f);
    EXPECT_EQ (rig.animation->getRightPosition(), 0.0f);
    EXPECT_NEAR (rig.animation->getSpeed(), Anim::initialSpeed, tolerance);
    EXPECT_EQ (repaints.count, 0);

    // Playing while bypassed does not start them either.
    rig.bypass (true);
    rig.play (true);
    rig.runFor (500);
    EXPECT_TRUE (rig.reelsRest());
    EXPECT_EQ (repaints.count, 0);
}

TEST (TapeFXAnimation, HostPlayingWhenTheEditorOpensStartsTheReels)
{
    Rig rig (true, 1.0f);
    EXPECT_TRUE (rig.reelsTurn());
    EXPECT_TRUE (rig.animation->isSpinningUp());
    // One fewer than the 34 ticks of a start at 30 ips from rest.
    EXPECT_EQ (rig.ticksToSettle(), 33); // the constructor's own run took the first step
    EXPECT_NEAR (rig.animation->getSpeed(), 2.028f, tolerance);
}

TEST (TapeFXAnimation, PositionsAdvanceAndWrapAtTheEndOfTheirStrips)
{
    Rig rig;
    rig.play (true);
    rig.ticksToSettle();
    // Only reel timers fire in the loops below, so the settled speed, and with it this step, stays
    // fixed throughout.
    const float step = 0.5f + rig.animation->getSpeed(); // 1.52 at 15 ips

    struct Case
    {
        int timer, frames;
        std::function<float()> position;
        std::function<int()> frame;
    };
    const Case cases[] = {
        { Anim::leftReelTimer, 90, [&] { return rig.animation->getLeftPosition(); },
          [&] { return rig.animation->leftFrame(); } },
        { Anim::rightReelTimer, 60, [&] { return rig.animation->getRightPosition(); },
          [&] { return rig.animation->rightFrame(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frames);
        float expected = c.position();
        int wraps = 0;
        // From 0 at 1.52 a step the left reel passes 90 on step 60 (91.2) and wraps 3 times in 200
        // steps. The right one passes 60 on step 40 (60.8) and wraps 5 times.
        for (int n = 0; n < 200; ++n)
        {
            fireTimer (*rig.animation, c.timer);
            expected += step;
            if (expected >= static_cast<float> (c.frames))
            {
                // Carrying the remainder over would leave 1.2 after the left reel's first wrap,
                // and the check for exactly 0 would fail.
                expected = 0.0f; // exactly 0, not the remainder
                ++wraps;
                EXPECT_EQ (c.position(), 0.0f);
            }
            EXPECT_NEAR (c.position(), expected, 1.0e-3f);
            // The frame is the position with its fraction cut off: 1.52 shows frame 1 and 3.04
            // shows frame 3.
            EXPECT_EQ (c.frame(), static_cast<int> (c.position()));
        }
        EXPECT_GE (wraps, 3);
    }
}

TEST (TapeFXAnimation, EachReelTimerRepaintsOnlyWhatItMoves)
{
    for (int width : { 784, 1568 })
    {
        SCOPED_TRACE (width);
        Rig rig;
        rig.animation->setSize (width, width * 330 / 784);
        rig.play (true);
        // This tick lifts the speed to 0.642, so one reel tick moves a position from 0 to 1.142.
        // That crosses into frame 1, and without a new frame there would be no repaint to look at.
        rig.tick();
        auto& repaints = testsupport::RepaintCounter::installOn (*rig.animation);

        repaints.reset();
        fireTimer (*rig.animation, Anim::leftReelTimer);
        EXPECT_FALSE (repaints.wholeComponent);
        EXPECT_EQ (repaints.areas.getBounds(), rig.animation->leftReelArea().getSmallestIntegerContainer());

        repaints.reset();
        fireTimer (*rig.animation, Anim::rightReelTimer);
        EXPECT_FALSE (repaints.wholeComponent);
        // The right reel's timer drives the capstan too. At 784 wide the reel covers x 434 to 737
        // and the capstan 354 to 430. The bounds of the two together do not show that the gap
        // between was spared, which is why the count of 2 is checked as well.
        juce::RectangleList<int> expected (rig.animation->rightReelArea().getSmallestIntegerContainer());
        expected.add (rig.animation->capstanArea().getSmallestIntegerContainer());
        EXPECT_EQ (repaints.areas.getBounds(), expected.getBounds());
        EXPECT_EQ (repaints.count, 2);

        // The transport and fade ticks repaint nothing while nothing fades.
        repaints.reset();
        rig.tick();
        fireTimer (*rig.animation, Anim::fadeTimer);
        EXPECT_EQ (repaints.count, 0);
    }
}

TEST (TapeFXAnimation, ReelTicksRepaintOnlyWhenTheShownFrameChangesAndTheDeckShows)
{
    Rig rig;
    rig.play (true);
    rig.ticksToSettle();
    rig.play (false);
    // The step is now 0.5 + 0.432 = 0.932. From position 0 the first tick still shows frame 0 and
    // the second, at 1.864, shows frame 1, so 40 ticks give both outcomes. The reel timers are
    // stopped by now, but firing their callback directly still moves the reels.
    rig.ticksToSettle(); // at rest at 0.432: a tick moves a reel by less than a frame
    auto& repaints = testsupport::RepaintCounter::installOn (*rig.animation);

    for (int timer : { Anim::leftReelTimer, Anim::rightReelTimer })
    {
        SCOPED_TRACE (timer);
        auto frame = [&] { return timer == 0 ? rig.animation->leftFrame() : rig.animation->rightFrame(); };
        int changes = 0, unchanged = 0;
        for (int n = 0; n < 40; ++n)
        {
            const int before = frame();
            repaints.reset();
            fireTimer (*rig.animation, timer);
            const auto reel = timer == 0 ? rig.animation->leftReelArea() : rig.animation->rightReelArea();
            // The capstan's repaint comes from the same timer as the right reel's but ends at x
            // 430, left of the reel's 434, so it cannot pass for a repaint of the reel.
            const bool repainted = repaints.areas.intersects (reel.getSmallestIntegerContainer());
            EXPECT_EQ (repainted, frame() != before) << n;
            (frame() != before ? changes : unchanged) += 1;
        }
        EXPECT_GT (changes, 0);
        EXPECT_GT (unchanged, 0);
    }

    // The tape switched through: once the empty deck covers the machine, turning it shows
    // nothing and repaints nothing.
    rig.tape (1.0f);
    // Five steps of 0.2 bring the empty deck to full opacity. These ticks repaint the whole
    // component, so the counter is reset after them.
    for (int n = 0; n < 5; ++n)
        fireTimer (*rig.animation, Anim::fadeTimer);
    repaints.reset();
    for (int n = 0; n < 40; ++n)
    {
        fireTimer (*rig.animation, Anim::leftReelTimer);
        fireTimer (*rig.animation, Anim::rightReelTimer);
    }
    EXPECT_EQ (repaints.count, 0);
}

TEST (TapeFXAnimation, RapidStartsAndStopsKeepEveryFrameInRange)
{
    // Automation flipping Bypass or the transport together with IPS SW on every 10 ms tick:
    // each slow-down towards 15 ips that begins below 15 ips still takes a step down, and
    // without a floor the speed sinks below -0.5, the positions fall below 0 and stop
    // wrapping, and the reels vanish.
    struct Case
    {
        const char* name;
        std::function<void (Rig&, int)> step; // the automation for tick n
    };
    // The patterns differ in length on purpose: flips on alternate ticks, one stop in three, and
    // two on after two off, so that changes land in different phases of a ramp.
    const Case cases[] = {
        { "Bypass with IPS SW while playing",
          [] (Rig& r, int n)
          {
              r.bypass (n % 2 == 1);
              r.ips (n % 2 == 1 ? 1.0f : 0.0f);
          } },
        { "transport with IPS SW",
          [] (Rig& r, int n)
          {
              r.play (n % 2 == 0);
              r.ips (n % 2 == 1 ? 1.0f : 0.0f);
          } },
        { "transport alone", [] (Rig& r, int n) { r.play (n % 3 != 2); } },
        { "Bypass alone", [] (Rig& r, int n) { r.bypass (n % 4 >= 2); } },
        { "IPS SW alone while playing", [] (Rig& r, int n) { r.ips (n % 2 == 1 ? 1.0f : 0.0f); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Starts with the host playing, since the Bypass and IPS SW cases leave the transport
        // alone and would otherwise test a machine at rest.
        Rig rig (true);
        int n = 0;
        bool inRange = true;
        auto check = [&]
        {
            const auto& a = *rig.animation;
            const bool ok = a.getSpeed() >= 0.0f && a.leftFrame() >= 0 && a.leftFrame() < Anim::leftFrameCount &&
                            a.rightFrame() >= 0 && a.rightFrame() < Anim::rightFrameCount;
            if (!ok && inRange)
                ADD_FAILURE() << "after " << n << " cycles: speed " << a.getSpeed() << ", left position "
                              << a.getLeftPosition() << ", right position " << a.getRightPosition();
            // Once false it stays false, so the first bad state is reported with its values and
            // the loop ends, instead of one failure for each later tick.
            inRange = inRange && ok;
        };
        for (n = 0; n < 120 && inRange; ++n)
        {
            c.step (rig, n);
            // Ten consecutive milliseconds hold exactly one multiple of 10, so each cycle gets one
            // transport tick, along with whichever reel and fade ticks fall due.
            rig.runFor (Anim::transportIntervalMs, check);
        }

        // Playing again with Bypass off, the reels turn and show a frame of each strip.
        rig.bypass (false);
        rig.play (true);
        // 300 transport ticks, far more than the 34 of the longest spin-up. The last cycle is n =
        // 119, which leaves the cases with IPS SW at 30 ips. A slow-down to 15 ips would settle at
        // 0.852 and miss the bound of 1 below.
        rig.runFor (3000, check);
        EXPECT_TRUE (rig.reelsTurn());
        EXPECT_GE (rig.animation->getSpeed(), 1.0f);
        EXPECT_TRUE (inRange);
    }
}

TEST (TapeFXAnimation, EmptyDeckCoversTheMachineAndLeavesTheKeysClear)
{
    // The machine is left undrawn under a fully faded-in empty deck: the deck must be opaque
    // wherever a reel, the head block or the capstan is drawn, and clear over the lit keys
    // that the page draws below it.
    const auto deck = resources::image (resources::ImageId::deckEmpty);
    // The rectangles below are in grid units, which match the image's pixels only at this width.
    ASSERT_EQ (deck.getWidth(), 1568);
    auto opaque = [&] (juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (deck.getPixelAt (x, y).getAlpha() != 255)
                    return false;
        return true;
    };
    // The same left reel, right reel, capstan and head block rectangles as in the area test at
    // 1568 x 660. If one moves in the layout, it has to move here and the artwork must still cover
    // it.
    for (const auto& machine : { juce::Rectangle<int> (97, 110, 604, 342), juce::Rectangle<int> (868, 110, 605, 342),
                                 juce::Rectangle<int> (709, 387, 150, 201), juce::Rectangle<int> (644, 319, 281, 265) })
        EXPECT_TRUE (opaque (machine)) << machine.toString();
    for (const auto& key : { juce::Rectangle<int> (211, 521, 136, 75), juce::Rectangle<int> (339, 520, 99, 42),
                             juce::Rectangle<int> (1132, 521, 91, 41), juce::Rectangle<int> (431, 559, 87, 37),
                             juce::Rectangle<int> (1227, 559, 109, 37), juce::Rectangle<int> (1029, 559, 109, 37),
                             juce::Rectangle<int> (1135, 559, 94, 37), juce::Rectangle<int> (434, 522, 90, 42) })
        EXPECT_TRUE (testsupport::isBlank (deck.getClippedImage (key))) << key.toString();
}

TEST (TapeFXAnimation, EmptyDeckFadesInAndOutOver200ms)
{
    Rig rig;
    auto& repaints = testsupport::RepaintCounter::installOn (*rig.animation);
    // Scaled to the animation's size, so that the painted result can be compared with it pixel by
    // pixel.
    const auto deck = testsupport::drawnInto (resources::image (resources::ImageId::deckEmpty), 784, 330);
    const juce::Rectangle<int> reel (60, 60, 240, 100); // inside the left reel, clear of the head block

    for (float tape : { 1.0f, 0.0f })
    {
        SCOPED_TRACE (tape);
        rig.tape (tape);
        for (int n = 1; n <= 5; ++n)
        {
            repaints.reset();
            fireTimer (*rig.animation, Anim::fadeTimer);
            EXPECT_NEAR (rig.animation->getEmptyDeckOpacity(),
                         tape == 1.0f ? 0.2f * static_cast<float> (n) : 1.0f - 0.2f * static_cast<float> (n),
                         tolerance);
            EXPECT_TRUE (repaints.wholeComponent);
        }
        // Exact, unlike the steps before it: the fade has to land on its end value for the next
        // tick to find nothing left to do.
        EXPECT_EQ (rig.animation->getEmptyDeckOpacity(), tape);
        repaints.reset();
        fireTimer (*rig.animation, Anim::fadeTimer);
        EXPECT_EQ (repaints.count, 0);

        // Through: the reels are hidden under the empty deck; on: they show.
        const auto painted = testsupport::paintComponent (*rig.animation);
        // Works in both directions: with the tape through the area must equal the bare deck, and
        // with the tape on it must differ from it.
        EXPECT_EQ (testsupport::samePixels (painted.getClippedImage (reel), deck.getClippedImage (reel)), tape == 1.0f);
    }
}

TEST (TapeFXAnimation, OpensWithTheFadesAlreadyWhereTheSwitchesStand)
{
    struct Case
    {
        float tape, formula;
    };
    for (const auto& c : { Case { 0, 0 }, Case { 1, 0 }, Case { 0, 1 }, Case { 1, 1 } })
    {
        SCOPED_TRACE (juce::String (c.tape) + " " + juce::String (c.formula));
        // Built without the rig, which creates its animation before tape or formula can be set. No
        // timer is fired, so the opacities read below are those the constructor chose.
        testsupport::PreparedProcessor processor;
        setHostParameter (*processor, ids::tapeMode, c.tape);
        setHostParameter (*processor, ids::tapeFormula, c.formula);
        Anim animation (*processor);
        EXPECT_EQ (animation.getEmptyDeckOpacity(), c.tape);
        EXPECT_EQ (animation.getReelSetOpacity (0), 1.0f - c.formula);
        EXPECT_EQ (animation.getReelSetOpacity (1), c.formula);
    }
}

TEST (TapeFXAnimation, FormulaChangeShowsTheNewReelsOnlyAfterTheOldHaveFaded)
{
    Rig rig;
    auto& repaints = testsupport::RepaintCounter::installOn (*rig.animation);
    // At this size the left reel spans x 48.5 to 350.5 and the head block begins at 322, so x 60
    // to 300 takes in the reel without the block's colour.
    const juce::Rectangle<int> reel (60, 60, 240, 100);
    // Positive for the blue set and negative for the copper one. A difference of two channels
    // tells the sets apart without naming exact colours.
    auto blueOverRed = [&]
    {
        const auto c = meanColour (testsupport::paintComponent (*rig.animation), reel);
        return c.getFloatBlue() - c.getFloatRed();
    };
    ASSERT_GT (blueOverRed(), 0.05f); // "456": the blue reel

    rig.formula (1.0f);
    // The copper set rises under the blue one without a repaint...
    for (int n = 1; n <= 5; ++n)
    {
        repaints.reset();
        fireTimer (*rig.animation, Anim::fadeTimer);
        EXPECT_NEAR (rig.animation->getReelSetOpacity (1), 0.2f * static_cast<float> (n), tolerance);
        EXPECT_EQ (rig.animation->getReelSetOpacity (0), 1.0f);
        // Set 0 is still fully opaque and lies on top, so a repaint here would redraw the same
        // picture.
        EXPECT_EQ (repaints.count, 0);
    }
    EXPECT_GT (blueOverRed(), 0.0f);
    // ...then the blue one fades out over 200 ms, repainting as it goes.
    for (int n = 1; n <= 5; ++n)
    {
        repaints.reset();
        fireTimer (*rig.animation, Anim::fadeTimer);
        EXPECT_NEAR (rig.animation->getReelSetOpacity (0), 1.0f - 0.2f * static_cast<float> (n), tolerance);
        EXPECT_TRUE (repaints.wholeComponent);
    }
    EXPECT_EQ (rig.animation->getReelSetOpacity (0), 0.0f);
    EXPECT_LT (blueOverRed(), -0.05f); // "900": the copper reel
    repaints.reset();
    fireTimer (*rig.animation, Anim::fadeTimer);
    EXPECT_EQ (repaints.count, 0);
}

TEST (TapeFXAnimation, PaintsTheShownFramesWhereTheLayoutPutsThem)
{
    Rig rig;
    rig.animation->setSize (1568, 660);
    rig.play (true);
    // The speed climbs by 0.042 before each reel step, so the seven steps add up to 7 x 1.1 + 28 x
    // 0.042 = 8.876 and both reels show frame 8. A frame other than 0 proves that the painting
    // follows the position.
    for (int n = 0; n < 7; ++n)
    {
        rig.tick();
        fireTimer (*rig.animation, Anim::leftReelTimer);
        fireTimer (*rig.animation, Anim::rightReelTimer);
    }
    const int left = rig.animation->leftFrame();
    const int right = rig.animation->rightFrame();
    ASSERT_GT (left, 0);
    ASSERT_GT (right, 0);

    // At the full size every frame is drawn at its own pixel size: the part of each reel
    // that nothing else covers shows exactly that frame.
    const auto painted = testsupport::paintComponent (*rig.animation);
    // The head block covers x 644 to 925 from y 319 down. The left area ends at x 637 and the
    // right one starts at 930, so both miss it. Moving them back by the reel's origin turns page
    // positions into frame positions: the right area starts 62 pixels into its frame.
    const juce::Rectangle<int> leftClear (97, 110, 540, 200), rightClear (930, 110, 540, 200);
    EXPECT_TRUE (testsupport::samePixels (
        painted.getClippedImage (leftClear),
        rig.animation->leftReelFrames (0)[left].getClippedImage (leftClear.translated (-97, -110))));
    EXPECT_TRUE (testsupport::samePixels (
        painted.getClippedImage (rightClear),
        rig.animation->rightReelFrames (0)[right].getClippedImage (rightClear.translated (-868, -110))));
    // The button strip stays clear for the page's lit keys.
    EXPECT_TRUE (testsupport::isBlank (painted.getClippedImage ({ 200, 510, 330, 100 })));
}
